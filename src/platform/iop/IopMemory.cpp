#include "platform/iop/IopMemory.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "platform/host/ZeroedPages.h"

namespace iop {
namespace {

constexpr uint32_t kGranule = 256;

// No byte of the arena is written before the program writes it.
struct Arena {
    std::mutex mutex;                      // guards the block map only
    CZeroedPages bytes{kIopMemorySize};
    std::map<uint32_t, uint32_t> blocks;   // start -> size (rounded)
};

Arena& GetArena()
{
    static Arena arena;
    return arena;
}

uint32_t RoundUp(uint32_t size) { return (size + kGranule - 1) / kGranule * kGranule; }

// Free gaps between allocated blocks, in address order; calls fn(start, size)
// until it answers true.
template <typename Fn>
bool ForEachGap(const std::map<uint32_t, uint32_t>& blocks, Fn fn)
{
    uint32_t cursor = kIopHeapBase;
    for (const auto& [start, size] : blocks) {
        if (start > cursor && fn(cursor, start - cursor)) return true;
        cursor = start + size;
    }
    return cursor < kIopMemorySize && fn(cursor, kIopMemorySize - cursor);
}

}  // namespace

uint8_t* IopMemoryPointer(uint32_t addr, uint32_t size)
{
    if (addr > kIopMemorySize || size > kIopMemorySize - addr) return nullptr;
    return GetArena().bytes.data() + addr;
}

bool IopMemoryRead(uint32_t addr, void* dst, uint32_t size)
{
    const uint8_t* p = IopMemoryPointer(addr, size);
    if (!p) return false;
    if (size) std::memcpy(dst, p, size);
    return true;
}

bool IopMemoryWrite(uint32_t addr, const void* src, uint32_t size)
{
    uint8_t* p = IopMemoryPointer(addr, size);
    if (!p) return false;
    if (size) std::memcpy(p, src, size);
    return true;
}

bool IopMemoryFill(uint32_t addr, uint8_t value, uint32_t size)
{
    uint8_t* p = IopMemoryPointer(addr, size);
    if (!p) return false;
    if (size) std::memset(p, value, size);
    return true;
}

uint32_t AllocSysMemory(int32_t mode, uint32_t size, uint32_t addr)
{
    if (size == 0 || size > kIopMemorySize) return 0;
    const uint32_t need = RoundUp(size);
    Arena& arena = GetArena();
    std::lock_guard<std::mutex> lock(arena.mutex);
    uint32_t found = 0;
    if (mode == ALLOC_FIRST) {
        ForEachGap(arena.blocks, [&](uint32_t start, uint32_t gap) {
            if (gap < need) return false;
            found = start;
            return true;
        });
    } else if (mode == ALLOC_LAST) {
        ForEachGap(arena.blocks, [&](uint32_t start, uint32_t gap) {
            if (gap >= need) found = start + gap - need;
            return false;
        });
    } else if (mode == ALLOC_ADDRESS) {
        if (addr % kGranule != 0) return 0;
        ForEachGap(arena.blocks, [&](uint32_t start, uint32_t gap) {
            if (addr >= start && addr - start <= gap && gap - (addr - start) >= need) {
                found = addr;
                return true;
            }
            return false;
        });
    }
    if (found) arena.blocks[found] = need;
    return found;
}

int32_t FreeSysMemory(uint32_t addr)
{
    Arena& arena = GetArena();
    std::lock_guard<std::mutex> lock(arena.mutex);
    return arena.blocks.erase(addr) ? 0 : -1;
}

uint32_t QueryTotalFreeMemSize()
{
    Arena& arena = GetArena();
    std::lock_guard<std::mutex> lock(arena.mutex);
    uint32_t total = 0;
    ForEachGap(arena.blocks, [&](uint32_t, uint32_t gap) {
        total += gap;
        return false;
    });
    return total;
}

uint32_t QueryMaxFreeMemSize()
{
    Arena& arena = GetArena();
    std::lock_guard<std::mutex> lock(arena.mutex);
    uint32_t largest = 0;
    ForEachGap(arena.blocks, [&](uint32_t, uint32_t gap) {
        if (gap > largest) largest = gap;
        return false;
    });
    return largest;
}

uint32_t QueryBlockRoom(uint32_t addr)
{
    Arena& arena = GetArena();
    std::lock_guard<std::mutex> lock(arena.mutex);
    auto it = arena.blocks.upper_bound(addr);
    if (it == arena.blocks.begin()) return 0;
    --it;
    if (addr - it->first >= it->second) return 0;
    return it->first + it->second - addr;
}

void ResetIopMemory()
{
    Arena& arena = GetArena();
    std::lock_guard<std::mutex> lock(arena.mutex);
    arena.blocks.clear();
    arena.bytes.Zero();
}

}  // namespace iop
