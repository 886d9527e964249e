#pragma once
// The craft's own event: its secondary selection changed. HUD widgets listen
// to one craft through it; the record lives on the sender's stack.
#include <cstdint>

#include "core/EventSource.h"

struct CSecondaryWeaponEvent {
    // A weapon-group index (group 0 is the primary group), or 255 for none.
    uint8_t ucNewSelection = 0;
    uint8_t ucPreviousSelection = 0;
};

using CSecondaryWeaponSink = CEventSink<CSecondaryWeaponEvent>;
using CSecondaryWeaponSource = CEventSource<CSecondaryWeaponSink, CSecondaryWeaponEvent>;

// The craft's power selection changed (a craft with special powers): the
// active power index + 1, or 255 for none.
struct CZenthPowerSelectEvent {
    uint8_t ucNewSelection = 0;
    uint8_t ucPreviousSelection = 0;
};

using CZenthPowerSelectSink = CEventSink<CZenthPowerSelectEvent>;
using CZenthPowerSelectSource = CEventSource<CZenthPowerSelectSink, CZenthPowerSelectEvent>;
