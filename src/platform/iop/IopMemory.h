#pragma once
// The I/O processor's 2 MB of memory: one arena addressed by 32-bit offsets,
// the only kind of I/O-processor address that may cross to the main
// program. Every access through such an address is bounds-checked here; the
// system-memory allocator (sysmem) hands out blocks of the arena in 256-byte
// steps and never address 0, so 0 can stand for "no memory".
#include <cstdint>

namespace iop {

constexpr uint32_t kIopMemorySize = 0x200000;
// The bottom of the arena belongs to the kernel and is never allocated.
constexpr uint32_t kIopHeapBase = 0x10000;

// Allocation modes of AllocSysMemory.
enum : int32_t { ALLOC_FIRST = 0, ALLOC_LAST = 1, ALLOC_ADDRESS = 2 };

// A pointer to size bytes at addr, or nullptr when the range leaves the
// arena (a size of 0 needs addr inside it or at its end).
uint8_t* IopMemoryPointer(uint32_t addr, uint32_t size);
// Copies in and out; false (and nothing moved) when the range leaves the
// arena.
bool IopMemoryRead(uint32_t addr, void* dst, uint32_t size);
bool IopMemoryWrite(uint32_t addr, const void* src, uint32_t size);
bool IopMemoryFill(uint32_t addr, uint8_t value, uint32_t size);

// sysmem. AllocSysMemory answers the block's address, 0 when there is no
// room (or, with ALLOC_ADDRESS, when addr is not free for size bytes).
uint32_t AllocSysMemory(int32_t mode, uint32_t size, uint32_t addr);
// 0, or -1 when addr starts no allocated block.
int32_t FreeSysMemory(uint32_t addr);
uint32_t QueryTotalFreeMemSize();
uint32_t QueryMaxFreeMemSize();
// Bytes from addr to the end of the allocated block holding it, 0 when
// addr lies in no allocated block.
uint32_t QueryBlockRoom(uint32_t addr);

// Forgets every allocation and clears the arena (the reboot does this).
void ResetIopMemory();

}  // namespace iop
