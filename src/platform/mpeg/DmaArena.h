#pragma once
// The memory the DMA controller reaches: one arena addressed by 32-bit
// offsets, the only kind of address that goes into a DMA tag or a channel
// register. The movie's buffers are taken from it; their uncached view is
// the same memory (the host has no cache to bypass). Blocks are 64-byte
// aligned and never at offset 0, so 0 can stand for "none"; every access
// through an offset is bounds-checked. Program threads, which run one at a
// time, are its only users.
#include <cstdint>

constexpr uint32_t kDmaArenaSize = 16u << 20;
constexpr uint32_t kDmaArenaAlignment = 64;

// The block's offset, or 0 when size is 0 or no free run is large enough.
uint32_t DmaArenaAlloc(uint32_t size);
// 0, or -1 when offset starts no allocated block.
int32_t DmaArenaFree(uint32_t offset);
// size bytes at offset, or nullptr when the range leaves the arena.
uint8_t* DmaArenaPointer(uint32_t offset, uint32_t size);
// The offset of a pointer into the arena, 0 for any other pointer.
uint32_t DmaArenaOffset(const void* pointer);
// Forgets every block; the bytes stay as they were, as memory does.
void ResetDmaArena();
