#pragma once
// What the memory manager's files share and no caller needs: the figures of
// the report's accounting, the thread's cache of blocks with its registry,
// the locks' inline halves and the address look-ups of the allocation path.
// Included only by src/core/MemoryManager*.cpp.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

#include "core/MemoryManager.h"

// The figures the report's accounting uses for the manager itself and for a
// bin record: those of the console build, so reports of both builds compare.
inline constexpr uint32_t kManagerBytes = 92;
inline constexpr uint32_t kBinRecordBytes = 36;
inline constexpr uint32_t kPrimaryTableBytes = CMemoryManager::kPrimaryBinCount * kBinRecordBytes;

inline void RaiseTo(std::atomic<uint32_t>& high, uint32_t value)
{
    uint32_t seen = high.load(std::memory_order_relaxed);
    while (value > seen && !high.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

inline void RaiseTo(std::atomic<uintptr_t>& high, uintptr_t value)
{
    uintptr_t seen = high.load(std::memory_order_relaxed);
    while (value > seen && !high.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

// While the process has a single thread nobody can race it, and the lock's
// atomic operations are skipped (as the C library's allocator does).
inline bool IsSingleThreaded()
{
#if __has_include(<sys/single_threaded.h>)
    return __libc_single_threaded != 0;
#else
    return false;
#endif
}

inline void CMemoryManager::CRecursiveLock::lock()
{
    // A thread is only ever started from outside the manager, so a hold that
    // began without the lock also ends without it.
    if (IsSingleThreaded()) {
        ++m_unlockedDepth;
        return;
    }
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return;
    }
    std::thread::id none{};
    while (!m_owner.compare_exchange_weak(none, self, std::memory_order_acquire, std::memory_order_relaxed)) {
        none = std::thread::id{};
        std::this_thread::yield();
    }
    m_depth = 1;
}

inline void CMemoryManager::CRecursiveLock::unlock()
{
    if (m_unlockedDepth) {
        --m_unlockedDepth;
        return;
    }
    if (--m_depth == 0) m_owner.store(std::thread::id{}, std::memory_order_release);
}

inline void CMemoryManager::CSpinLock::lock()
{
    for (uint32_t spins = 0;; ++spins) {
        if (!m_held.load(std::memory_order_relaxed) && !m_held.exchange(true, std::memory_order_acquire)) return;
        if (spins >= 64) std::this_thread::yield();
    }
}

// A thread's primary blocks at hand, for one manager at a time: allocation
// and release of a bin block touch only this. Blocks come from the central
// lists and go back to them a batch at a time. The counters are written by
// the thread alone and read by reports, hence relaxed atomics.
struct SThreadCache {
    static constexpr uint32_t kCapacity = 64;
    static constexpr uint32_t kBatch = 32;

    std::atomic<CMemoryManager*> owner{nullptr};
    SThreadCache* next = nullptr;   // in the owner's list, under the registry's lock
    bool reaped = false;            // the thread is ending: bind no more
    uint32_t heapLane = 0;          // the lane of the region its heap blocks come from
    std::atomic<uint32_t> allocations{0};
    std::atomic<uint32_t> frees{0};
    std::atomic<uintptr_t> lowStack{UINTPTR_MAX};
    std::atomic<uint32_t> counts[CMemoryManager::kPrimaryBinCount] = {};
    // The secondary bins: 1 while this thread takes a block (it reads the
    // bins then), and the blocks it took less those it gave back of the
    // bins beyond the first ones. Written by the thread, read by removals
    // and reports, reset when the bins go.
    static constexpr uint32_t kTrackedSecondaryBins = CMemoryManager::kTrackedSecondaryBins;
    std::atomic<uint32_t> inSecondary{0};
    std::atomic<int32_t> secondaryHolds{0};
    // Each of the first secondary bins as this thread uses it, in a line
    // with three others: the free blocks it keeps, and the blocks it took
    // and gave back since the bins came (modulo 2^32), written by the thread
    // alone. Their difference is its blocks in use and its holds; they are
    // its allocations and frees of the bin too, so a request or free counts
    // once. When the bins go they are added to the manager's counts.
    // Kept blocks are freed by this thread, for its next requests of their
    // bin: taken from only while the thread says it is taking a block, given
    // to only before the free is counted, so a removal that found no block
    // in use and no request under way may drop them (and does, when it
    // releases the bins). Free blocks, not counted as in use; a thread that
    // ends gives them back to the bins.
    struct SSecondarySlot {
        std::atomic<uint32_t> kept{0};
        std::atomic<uint32_t> taken{0};
        std::atomic<uint32_t> given{0};
        uint32_t unused = 0;
    };
    alignas(64) SSecondarySlot secondary[kTrackedSecondaryBins] = {};
    static constexpr uint32_t kSecondaryCapacity = 64;
    static constexpr uint32_t kSecondaryBatch = kSecondaryCapacity / 2;   // taken off a bin's list at once
    uintptr_t secondaryBlocks[kTrackedSecondaryBins][kSecondaryCapacity] = {};
    // Heap bytes this thread added or took away since it last handed them
    // to the manager (modulo 2^32), and the highs it saw meanwhile.
    std::atomic<uint32_t> heapDelta{0};
    std::atomic<uint32_t> heapHigh{0};
    std::atomic<uint32_t> footprintHigh{0};
    std::atomic<uintptr_t> heapEnd{0};

    // Plain heap blocks freed by this thread, kept for the next request of
    // their 16-byte class instead of going back to the C library at once:
    // the pointers once handed out, class c holding blocks for requests of
    // 16c-15 to 16c bytes.
    static constexpr uint32_t kHeapClasses = CMemoryManager::kLargestCachedHeapRequest / 16 + 1;
    static constexpr uint32_t kHeapCapacity = 16;
    std::atomic<uint32_t> heapCounts[kHeapClasses] = {};
    void* heapBlocks[kHeapClasses][kHeapCapacity] = {};
    // For a region block, its size byte (found when it was freed or taken
    // from its slice, so that handing it out needs no search); null for a
    // C library block.
    uint8_t* heapEntries[kHeapClasses][kHeapCapacity] = {};
    void* blocks[CMemoryManager::kPrimaryBinCount][kCapacity] = {};
};

// Binding and unbinding caches, reaping them and reading them for a report.
// Never held across an allocation.
extern constinit std::mutex g_cacheRegistry;

extern constinit thread_local SThreadCache t_cache;

inline void CMemoryManager::NoteStack(uintptr_t address)
{
    uintptr_t low = m_lowStack.load(std::memory_order_relaxed);
    while (address < low && !m_lowStack.compare_exchange_weak(low, address, std::memory_order_relaxed)) {
    }
}

// A thread's blocks in use of one of the first secondary bins.
inline int32_t TrackedInUse(const SThreadCache::SSecondarySlot& slot, std::memory_order order)
{
    return static_cast<int32_t>(slot.taken.load(order) - slot.given.load(order));
}

// All a thread holds of the secondary bins.
inline int64_t ThreadSecondaryHolds(const SThreadCache& cache, std::memory_order order)
{
    int64_t holds = cache.secondaryHolds.load(order);
    for (const SThreadCache::SSecondarySlot& slot : cache.secondary) holds += TrackedInUse(slot, order);
    return holds;
}

[[gnu::always_inline]] inline uint32_t CMemoryManager::PrimaryBinOfAddress(uintptr_t address) const
{
    // The region's last byte is its last bin's, so some bin holds the
    // address; it follows every bin that ends below it.
    uint32_t index = 0;
    for (uint32_t i = 0; i < kPrimaryBinCount; ++i) index += m_primaryLastBytes[i] < address;
    return index;
}

// kNoSecondaryBin for an address outside the secondary region. A free may ask while
// other threads replace the bins, and must not take a heap block for a
// secondary one: both bounds must be one region's. The first bound is set
// after the last and cleared before it, so a first bound read is followed
// by its own last bound (or none, which reads as below it), and the first is
// read again to see it did not change meanwhile.
[[gnu::always_inline]] inline uint32_t CMemoryManager::SecondaryIndexOfAddress(uintptr_t address) const
{
    uintptr_t first, last;
    do {
        first = m_secondaryFirst.load(std::memory_order_acquire);
        if (!first) return kNoSecondaryBin;
        last = m_secondaryLast.load(std::memory_order_acquire);
    } while (m_secondaryFirst.load(std::memory_order_acquire) != first);
    if (last < first || address < first || address > last) return kNoSecondaryBin;
    // The stretch's first bin, or one after it: bins are seldom smaller
    // than a stretch.
    uint32_t index = m_secondaryByChunk[(address - first) >> m_secondaryChunkShift];
    while (index < m_secondaryCount && m_secondaryLastBytes[index] < address) ++index;
    return index < m_secondaryCount ? index : kNoSecondaryBin;
}

[[gnu::always_inline]] inline CMemoryManager::SSecondaryBin* CMemoryManager::SecondaryBinOfAddress(uintptr_t address) const
{
    const uint32_t index = SecondaryIndexOfAddress(address);
    return index != kNoSecondaryBin ? &m_secondary[index] : nullptr;
}
