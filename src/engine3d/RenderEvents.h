#pragma once
// Events about the renderer. The application sends CRenderChangeEvent to the
// light manager, the font manager and the engine when a renderer is selected,
// is about to be destroyed, or changes its display mode. CRenderFrameEvent
// has a sink (the overseer) but no source sends it.
#include <cstdint>

#include "engine3d/DisplayMode.h"

class CRenderer;

// Kinds of CRenderChangeEvent.
enum : uint8_t {
    kRenderChangeSelected = 1,
    kRenderChangeDestroying = 2,
    kRenderChangeModeChanged = 3,
};

struct CRenderChangeEvent {
    CRenderer* renderer = nullptr;
    // Both zero unless kind is kRenderChangeModeChanged.
    CDisplayMode newMode;
    CDisplayMode previousMode;
    uint8_t kind = 0;
};

struct CRenderFrameEvent {
    uint32_t frame = 0;
};
