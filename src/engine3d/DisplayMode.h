#pragma once
// A display mode as the application and the renderer exchange it.
#include <cstdint>

// Video formats.
enum : uint8_t { kVideoNTSC = 0, kVideoPAL = 1, kVideoNotGiven = 2 };

struct CDisplayMode {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t colorDepth = 0;
    uint8_t windowed = 0;
    uint8_t interlaced = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    uint8_t videoFormat = kVideoNotGiven;
    uint32_t bufferValue = 0;
};
