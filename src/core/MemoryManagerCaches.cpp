// The thread caches of the memory manager: binding a thread's cache to a
// manager, handing its blocks and counts back when the thread ends or the
// manager goes.
#include "core/MemoryManager.h"

#include <cstdint>
#include <mutex>

#include "core/MemoryManagerInternal.h"

void ReapThreadCache();

constinit std::mutex g_cacheRegistry;

constinit thread_local SThreadCache t_cache;

namespace {
// Hands the thread's blocks back when the thread ends.
struct SCacheReaper {
    bool armed = false;
    ~SCacheReaper() { ReapThreadCache(); }
};
thread_local SCacheReaper t_reaper;

void UnlinkCache(SThreadCache*& head, SThreadCache* cache)
{
    for (SThreadCache** link = &head; *link; link = &(*link)->next) {
        if (*link == cache) {
            *link = cache->next;
            break;
        }
    }
    cache->next = nullptr;
}
}  // namespace

void ReapThreadCache()
{
    std::lock_guard<std::mutex> registry(g_cacheRegistry);
    SThreadCache& cache = t_cache;
    cache.reaped = true;
    CMemoryManager* owner = cache.owner.load(std::memory_order_relaxed);
    if (!owner) return;
    for (uint32_t bin = 0; bin < CMemoryManager::kPrimaryBinCount; ++bin) {
        const uint32_t count = cache.counts[bin].load(std::memory_order_relaxed);
        owner->ReturnBlocks(owner->m_primary[bin], cache.blocks[bin], count, cache.heapLane);
        cache.counts[bin].store(0, std::memory_order_relaxed);
    }
    owner->m_reapedAllocations += cache.allocations.load(std::memory_order_relaxed);
    owner->m_reapedFrees += cache.frees.load(std::memory_order_relaxed);
    owner->NoteStack(cache.lowStack.load(std::memory_order_relaxed));
    owner->MergeHeapFigures(cache);
    owner->ReleaseCachedHeapBlocks(cache);
    owner->MergeSecondaryCounts(cache);
    --owner->m_heapLaneUsers[cache.heapLane];
    UnlinkCache(owner->m_caches, &cache);
    cache.owner.store(nullptr, std::memory_order_relaxed);
}

void CMemoryManager::UnbindThreadCaches()
{
    std::lock_guard<std::mutex> registry(g_cacheRegistry);
    for (SThreadCache* cache = m_caches; cache;) {
        SThreadCache* next = cache->next;
        m_reapedAllocations += cache->allocations.load(std::memory_order_relaxed);
        m_reapedFrees += cache->frees.load(std::memory_order_relaxed);
        MergeHeapFigures(*cache);
        ReleaseCachedHeapBlocks(*cache);
        MergeSecondaryCounts(*cache);
        --m_heapLaneUsers[cache->heapLane];
        for (auto& count : cache->counts) count.store(0, std::memory_order_relaxed);
        cache->allocations.store(0, std::memory_order_relaxed);
        cache->frees.store(0, std::memory_order_relaxed);
        cache->next = nullptr;
        cache->owner.store(nullptr, std::memory_order_release);
        cache = next;
    }
    m_caches = nullptr;
}

// The cache's heap share goes to the manager, under the registry's lock.
void CMemoryManager::MergeHeapFigures(SThreadCache& cache)
{
    m_heapBytes.fetch_add(cache.heapDelta.load(std::memory_order_relaxed), std::memory_order_relaxed);
    RaiseTo(m_highHeapBytes, cache.heapHigh.load(std::memory_order_relaxed));
    RaiseTo(m_highFootprint, cache.footprintHigh.load(std::memory_order_relaxed));
    RaiseTo(m_highHeapEnd, cache.heapEnd.load(std::memory_order_relaxed));
    cache.heapDelta.store(0, std::memory_order_relaxed);
    cache.heapHigh.store(0, std::memory_order_relaxed);
    cache.footprintHigh.store(0, std::memory_order_relaxed);
    cache.heapEnd.store(0, std::memory_order_relaxed);
}

void CMemoryManager::ReleaseCachedHeapBlocks(SThreadCache& cache)
{
    for (uint32_t c = 0; c < SThreadCache::kHeapClasses; ++c) {
        ReleaseHeapBlocks(cache.heapBlocks[c], cache.heapCounts[c].load(std::memory_order_relaxed));
        cache.heapCounts[c].store(0, std::memory_order_relaxed);
    }
}

// Free heap blocks of one class leave a thread's cache: the region's go
// back to their slice, the others to the C library.
void CMemoryManager::ReleaseHeapBlocks(void* const* blocks, uint32_t count)
{
    // A thread's blocks of a class are mostly of its own lane; those other
    // threads freed to it go back to theirs.
    void* regionBlocks[SThreadCache::kHeapCapacity];
    uint32_t regionCount = 0;
    uint32_t regionSlot = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(blocks[i]);
        if (!IsRegionBlock(address)) {
            m_source.release(static_cast<char*>(blocks[i]) - kAlignment);
            continue;
        }
        const auto slot = static_cast<uint32_t>((address - m_heapFirst) >> kHeapSliceShift);
        if (regionCount && slot != regionSlot) {
            ReturnBlocks(m_heapClasses[regionSlot], regionBlocks, regionCount);
            regionCount = 0;
        }
        regionSlot = slot;
        regionBlocks[regionCount++] = blocks[i];
    }
    if (regionCount) ReturnBlocks(m_heapClasses[regionSlot], regionBlocks, regionCount);
}

// This thread's cache when it serves this manager, bound to it when it
// serves none yet; null when it belongs to another or the thread is ending.
SThreadCache* CMemoryManager::BoundCache()
{
    SThreadCache& cache = t_cache;
    CMemoryManager* owner = cache.owner.load(std::memory_order_relaxed);
    if (owner == this) return &cache;
    if (owner || cache.reaped) return nullptr;
    std::lock_guard<std::mutex> registry(g_cacheRegistry);
    if (cache.reaped || cache.owner.load(std::memory_order_relaxed)) return nullptr;
    cache.next = m_caches;
    m_caches = &cache;
    // The lane fewest threads use now.
    uint32_t lane = 0;
    for (uint32_t i = 1; i < kHeapLanes; ++i)
        if (m_heapLaneUsers[i] < m_heapLaneUsers[lane]) lane = i;
    ++m_heapLaneUsers[lane];
    cache.heapLane = lane;
    cache.owner.store(this, std::memory_order_relaxed);
    // The thread's end hands the cache back.
    if (!t_reaper.armed) t_reaper.armed = true;
    return &cache;
}

// The first bins' counts of a cache that no longer counts them go to the
// manager's: allocations and frees for good, blocks in use to the bins
// while they stay. Under the registry's lock.
void CMemoryManager::RetireSecondaryCounts(SThreadCache& cache)
{
    for (uint32_t i = 0; i < kTrackedSecondaryBins; ++i) {
        SThreadCache::SSecondarySlot& slot = cache.secondary[i];
        const uint32_t taken = slot.taken.load(std::memory_order_relaxed);
        const uint32_t given = slot.given.load(std::memory_order_relaxed);
        if (i < m_secondaryCount) m_secondary[i].reaped += static_cast<int32_t>(taken - given);
        m_reapedAllocations += taken;
        m_reapedFrees += given;
        slot.taken.store(0, std::memory_order_relaxed);
        slot.given.store(0, std::memory_order_relaxed);
    }
}

// A cache going away leaves its counts with the manager; under the
// registry's lock.
void CMemoryManager::MergeSecondaryCounts(SThreadCache& cache)
{
    // The blocks it kept are the bins' (they are the current ones: a release
    // of bins empties every bound cache under the same lock).
    for (uint32_t i = 0; i < kTrackedSecondaryBins; ++i) {
        const uint32_t count = cache.secondary[i].kept.load(std::memory_order_relaxed);
        for (uint32_t k = 0; k < count && i < m_secondaryCount; ++k) PushSecondary(m_secondary[i], cache.secondaryBlocks[i][k]);
        cache.secondary[i].kept.store(0, std::memory_order_relaxed);
    }
    m_reapedSecondaryHolds += ThreadSecondaryHolds(cache, std::memory_order_relaxed);
    cache.secondaryHolds.store(0, std::memory_order_relaxed);
    RetireSecondaryCounts(cache);
}
