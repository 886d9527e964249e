#pragma once
// Announced by the out-of-world controller when a player is turned back at
// the edge of the playing area: the index of that player (0 or 1).
#include <cstdint>

#include "core/EventSource.h"

struct CConstraintsExitedEvent {
    int32_t lPlayerIndex = 0;
};
using CConstraintsExitedSink = CEventSink<CConstraintsExitedEvent>;
using CConstraintsExitedSource = CEventSource<CConstraintsExitedSink, CConstraintsExitedEvent>;
