#pragma once
// One-time set-up of the GL library: the start, the flicker filter (how the
// two display read circuits are merged) and the sizes of the library's three
// buffers. Later drawing code reads these settings; the values are kept in
// static state and never allocate.
#include <cstdint>

// The buffers whose sizes zglSetPoolSize sets.
enum : int32_t { kZglPoolBuffer = 3, kZglPoolCommand = 4 };

// Starts the library once; later calls do nothing. Always 0.
int32_t zglInit();
bool zglIsInitialized();

// 1 merges both read circuits at half alpha, 0 uses one at full alpha; any
// other mode counts as 1.
void zglSetFlickerFilter(int32_t mode);
int32_t zglGetFlickerFilter();
// The alpha the read circuits are merged with: 0x7F filtered, 0xFF not.
uint8_t zglGetReadCircuitAlpha();

// kind 4 the command pool, 3 the other buffer, any other kind the third.
void zglSetPoolSize(int32_t kind, uint32_t size);
uint32_t zglGetPoolSize(int32_t kind);
