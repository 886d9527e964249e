#pragma once
// The two events of targeting. A target change tells who now aims at what;
// a targeting event tells the targeters of a target entry what happened to
// that entry. Both are light: the receivers look at, and never keep, them.
#include <cstdint>

#include "core/EventSource.h"

class CGameObject;
class CTargeter;
struct STargetEntry;

// A targeter's current target changed; the target is null when it has none.
struct CTargetChangeEvent {
    CTargeter* pTargeter = nullptr;
    CGameObject* pTarget = nullptr;
};

// Sent to each targeter registered with an entry.
struct CTargetingEvent {
    enum : uint8_t {
        kLeftLists = 0,          // the entry leaves the target lists
        kMovedList = 1,          // the object moved to the list of its new affiliation
        kLeftAffiliations = 2,   // the object's affiliation is no longer targetable; the entry is freed next
    };
    STargetEntry* pEntry = nullptr;
    uint8_t ucKind = 0;
    uint8_t ucAffiliation = 0;
};

using CTargetChangeSink = CEventSink<CTargetChangeEvent>;
using CTargetChangeSource = CEventSource<CTargetChangeSink, CTargetChangeEvent>;
using CTargetingSink = CEventSink<CTargetingEvent>;
