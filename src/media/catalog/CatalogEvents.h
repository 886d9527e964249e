#pragma once
// What the catalog manager tells its listeners. Both events belong to the
// sender: a sink looks at them only during its call (copy what it keeps).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/EventSource.h"
#include "media/sound/SoundEvents.h"

class CActor;

// A dialogue line started or ended.
struct CDialogEvent {
    enum : uint8_t { kStarted = 2, kEnded = 3 };
    uint8_t mucKind = 0;
    CActor* mpActor = nullptr;  // the speaker; may be null
    std::string mText;          // the item's text on a start, empty on an end
    std::string mTalkingHead;   // the talking head's name; may be empty
};

// An item's sample or stream started, ended or paused: exactly one of the
// two event pointers is set.
struct CCatalogMgrSoundEvent {
    CSoundEvent* mpSoundEvent = nullptr;
    CStreamEvent* mpStreamEvent = nullptr;
    std::string_view mItemID;  // the item's ID (trimmed and lower-cased)
};

using CDialogEventSink = CEventSink<CDialogEvent>;
using CDialogEventSource = CEventSource<CDialogEventSink, CDialogEvent>;
using CCatalogMgrSoundEventSink = CEventSink<CCatalogMgrSoundEvent>;
using CCatalogMgrSoundEventSource = CEventSource<CCatalogMgrSoundEventSink, CCatalogMgrSoundEvent>;
