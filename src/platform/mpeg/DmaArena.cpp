#include "platform/mpeg/DmaArena.h"

#include <map>

#include "platform/host/ZeroedPages.h"

namespace {

struct Arena {
    // Mapped zero-filled pages, not the C library's heap: a calloc that the
    // library serves from memory it has used before writes every byte of
    // the arena, and the movie uses only a few of its megabytes.
    CZeroedPages bytes{kDmaArenaSize};
    std::map<uint32_t, uint32_t> blocks;  // offset -> rounded size
};

Arena& A()
{
    static Arena arena;
    return arena;
}

}  // namespace

uint32_t DmaArenaAlloc(uint32_t size)
{
    if (size == 0 || size > kDmaArenaSize - kDmaArenaAlignment) return 0;
    const uint32_t rounded = (size + kDmaArenaAlignment - 1) & ~(kDmaArenaAlignment - 1);
    Arena& a = A();
    // First fit: the gaps between blocks in offset order, after the reserved
    // first step.
    uint32_t start = kDmaArenaAlignment;
    for (const auto& [offset, length] : a.blocks) {
        if (offset - start >= rounded) break;
        start = offset + length;
    }
    if (start > kDmaArenaSize || kDmaArenaSize - start < rounded) return 0;
    a.blocks.emplace(start, rounded);
    return start;
}

int32_t DmaArenaFree(uint32_t offset)
{
    return A().blocks.erase(offset) == 1 ? 0 : -1;
}

uint8_t* DmaArenaPointer(uint32_t offset, uint32_t size)
{
    if (offset > kDmaArenaSize || size > kDmaArenaSize - offset) return nullptr;
    return A().bytes.data() + offset;
}

uint32_t DmaArenaOffset(const void* pointer)
{
    const auto p = reinterpret_cast<uintptr_t>(pointer);
    const auto base = reinterpret_cast<uintptr_t>(A().bytes.data());
    return p > base && p < base + kDmaArenaSize ? uint32_t(p - base) : 0;
}

void ResetDmaArena() { A().blocks.clear(); }
