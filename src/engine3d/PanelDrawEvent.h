#pragma once
// Sent by the engine for each active panel every frame: phase 0 just before
// the panel is drawn, phase 1 just after. The panel index comes first.
// Particle, lightning and surface controllers and the hidden-object manager
// listen to place what they draw for that view.
#include <cstdint>

#include "core/EventSource.h"

class CCameraView;

enum : uint8_t { kPanelDrawBefore = 0, kPanelDrawAfter = 1 };

struct CPanelDrawEvent {
    uint32_t panel = 0;
    CCameraView* view = nullptr;
    uint8_t phase = kPanelDrawBefore;
};

using CPanelDrawSink = CEventSink<CPanelDrawEvent>;
using CPanelDrawSource = CEventSource<CPanelDrawSink, CPanelDrawEvent>;
