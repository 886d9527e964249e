#pragma once
// What a special power reports about itself. A power fills one on its stack
// and hands it to its host's craft, which passes it on unchanged to the
// craft's own listeners (mission conditions, the HUD).
#include <cstdint>

#include "core/EventSource.h"

class CCraft;
class CGameObject;

struct CZenthPowerEvent {
    enum : uint8_t { kLightning = 1, kShield = 2, kReflex = 3, kShockwave = 4 };
    enum : uint8_t { kReport = 1, kActivated = 2, kFinished = 3 };
    // Details of a report.
    enum : uint32_t { kStruck = 1, kDisabled = 2, kNoTarget = 3, kFriendlyTarget = 4, kInvalidTarget = 5 };

    CCraft* pCraft = nullptr;  // the host's craft
    uint8_t ucPowerKind = 0;
    uint8_t ucEventKind = 0;
    uint8_t ucLevel = 0;   // the entry's activation level
    uint32_t ulDetail = 0;  // what a report says; 0 for the other kinds
    CGameObject* pTarget = nullptr;  // the object a report concerns, or none
};

using CZenthPowerSink = CEventSink<CZenthPowerEvent>;
using CZenthPowerSource = CEventSource<CZenthPowerSink, CZenthPowerEvent>;
