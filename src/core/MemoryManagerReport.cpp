// The memory manager's inspection: its figures, its bins as they stand and
// the "MemInfo" report.
#include "core/MemoryManager.h"

#include <algorithm>
#include <cinttypes>
#include <mutex>
#include <vector>

#include "core/Log.h"
#include "core/MemoryManagerInternal.h"

namespace {
constexpr double kBytesPerMB = 1048576.0;
constexpr uint32_t kConsoleMemoryBytes = 0x2000000;
constexpr double kConsoleMemoryMB = 31.9;

double ToMB(double bytes) { return bytes / kBytesPerMB; }

uint32_t BlocksInUse(const SMemoryBin& bin) { return bin.blockCount - bin.freeBlocks; }

void ReportBins(const std::vector<SMemoryBin>& bins)
{
    uint32_t used = 0, total = 0, usedBytes = 0, totalBytes = 0;
    for (const SMemoryBin& bin : bins) {
        const uint32_t inUse = BlocksInUse(bin);
        Log(kLogInfo,
            "     Bin %02u: Block Size: %u, Blocks: %u / %u (%u bytes / %u bytes), High: %u, Overhead: 0 bytes %s",
            bin.number, bin.blockSize, inUse, bin.blockCount, inUse * bin.blockSize,
            bin.blockCount * bin.blockSize, bin.highInUse, bin.highInUse == bin.blockCount ? "(was filled)" : "");
        used += inUse;
        total += bin.blockCount;
        usedBytes += inUse * bin.blockSize;
        totalBytes += bin.blockCount * bin.blockSize;
    }
    Log(kLogInfo, "%s", "");
    Log(kLogInfo, "     Block Totals");
    Log(kLogInfo, "     Total Blocks: %u / %u (%u bytes / %u bytes)", used, total, usedBytes, totalBytes);
    Log(kLogInfo, "     Bin start address: 0x%08" PRIXPTR, bins.empty() ? uintptr_t(0) : bins.front().firstBlock);
    Log(kLogInfo, "     Bin end address: 0x%08" PRIXPTR, bins.empty() ? uintptr_t(0) : bins.back().lastByte);
}

struct SBinSums {
    double sizeMB = 0, usedMB = 0, freeMB = 0;
};

// The size is the console's: the blocks at their nominal sizes side by side,
// last byte minus first; the room alignment adds here is overhead.
SBinSums SumBins(const std::vector<SMemoryBin>& bins)
{
    SBinSums sums;
    if (bins.empty()) return sums;
    double bytes = 0;
    for (const SMemoryBin& bin : bins) bytes += double(bin.blockCount) * bin.blockSize;
    sums.sizeMB = bytes > 0 ? ToMB(bytes - 1) : 0.0;
    double used = 0, free = 0;
    for (const SMemoryBin& bin : bins) {
        used += double(BlocksInUse(bin)) * bin.blockSize;
        free += double(bin.freeBlocks) * bin.blockSize;
    }
    sums.usedMB = ToMB(used);
    sums.freeMB = ToMB(free);
    return sums;
}
}  // namespace

// ----- inspection -------------------------------------------------------------

void CMemoryManager::SetAllocationTag(uint8_t tag) { m_tag.store(tag, std::memory_order_relaxed); }

uint8_t CMemoryManager::GetAllocationTag() const { return m_tag.load(std::memory_order_relaxed); }

// The primary bins as they stand: blocks resting in threads' caches are free.
// Their highs take in what is in use now. `bins` must have room reserved for
// eight records: nothing here allocates.
void CMemoryManager::SnapshotPrimary(std::vector<SMemoryBin>* bins, uint32_t* allocations, uint32_t* frees,
                                     uintptr_t* lowStack, SHeapFigures* heap) const
{
    std::lock_guard<std::mutex> registry(g_cacheRegistry);
    uint32_t cached[kPrimaryBinCount] = {};
    uint32_t allocationSum = m_reapedAllocations + m_sharedAllocations.load(std::memory_order_relaxed);
    uint32_t freeSum = m_reapedFrees + m_sharedFrees.load(std::memory_order_relaxed);
    uintptr_t low = m_lowStack.load(std::memory_order_relaxed);
    uint32_t heapBytes = m_heapBytes.load(std::memory_order_relaxed);
    uint32_t highHeapBytes = m_highHeapBytes.load(std::memory_order_relaxed);
    uint32_t highFootprint = m_highFootprint.load(std::memory_order_relaxed);
    uintptr_t highEnd = m_highHeapEnd.load(std::memory_order_relaxed);
    for (const SThreadCache* cache = m_caches; cache; cache = cache->next) {
        for (uint32_t i = 0; i < kPrimaryBinCount; ++i) cached[i] += cache->counts[i].load(std::memory_order_relaxed);
        allocationSum += cache->allocations.load(std::memory_order_relaxed);
        freeSum += cache->frees.load(std::memory_order_relaxed);
        for (const SThreadCache::SSecondarySlot& slot : cache->secondary) {
            allocationSum += slot.taken.load(std::memory_order_relaxed);
            freeSum += slot.given.load(std::memory_order_relaxed);
        }
        low = std::min(low, cache->lowStack.load(std::memory_order_relaxed));
        heapBytes += cache->heapDelta.load(std::memory_order_relaxed);
        highHeapBytes = std::max(highHeapBytes, cache->heapHigh.load(std::memory_order_relaxed));
        highFootprint = std::max(highFootprint, cache->footprintHigh.load(std::memory_order_relaxed));
        highEnd = std::max(highEnd, cache->heapEnd.load(std::memory_order_relaxed));
    }
    if (heap) {
        // What is out now is part of the highs, whichever threads hold it.
        heap->bytes = heapBytes;
        heap->highBytes = std::max(highHeapBytes, heapBytes);
        heap->highFootprint = std::max(highFootprint, m_overheadBytes.load(std::memory_order_relaxed) + heapBytes);
        heap->highEnd = highEnd;
        RaiseTo(m_highHeapBytes, heap->highBytes);
        RaiseTo(m_highFootprint, heap->highFootprint);
    }
    if (allocations) *allocations = allocationSum;
    if (frees) *frees = freeSum;
    if (lowStack) *lowStack = low;
    if (!bins || !m_primary) return;
    for (uint32_t i = 0; i < kPrimaryBinCount; ++i) {
        SPrimaryBin& primary = m_primary[i];
        std::lock_guard<CSpinLock> guard(primary.lock);
        const uint32_t inUse = primary.outstanding - std::min(cached[i], primary.outstanding);
        primary.bin.highInUse = std::max(primary.bin.highInUse, inUse);
        SMemoryBin copy = primary.bin;
        copy.freeBlocks = copy.blockCount - inUse;
        copy.freeHead = 0;
        for (uint32_t lane = 0; lane < kLanes && !copy.freeHead; ++lane) {
            if (const uint32_t count = primary.laneCounts[lane])
                copy.freeHead = m_primaryFirst + uintptr_t(primary.freeNumbers[lane][count - 1]) * kAlignment;
        }
        bins->push_back(copy);
    }
}

void CMemoryManager::GetStatistics(SMemoryStatistics& statistics) const
{
    std::vector<SMemoryBin> primary;
    primary.reserve(kPrimaryBinCount);
    uint32_t allocations, frees;
    uintptr_t lowStack;
    SHeapFigures heap;
    SnapshotPrimary(&primary, &allocations, &frees, &lowStack, &heap);
    uint32_t binBytes = 0;
    for (const SMemoryBin& bin : primary) binBytes += BlocksInUse(bin) * bin.blockSize;
    {
        std::lock_guard<CRecursiveLock> guard(m_lock);
        for (uint32_t i = 0; i < m_secondaryCount; ++i) binBytes += SecondaryInUse(i) * m_secondary[i].bin.blockSize;
    }
    statistics.allocatedBytes = binBytes + heap.bytes;
    statistics.overheadBytes = m_overheadBytes.load(std::memory_order_relaxed);
    statistics.heapBytes = heap.bytes;
    statistics.highFootprint = heap.highFootprint;
    statistics.highHeapEndAddress = heap.highEnd;
    statistics.lowStackAddress = lowStack;
    statistics.primaryTableAddress = reinterpret_cast<uintptr_t>(m_primary);
    statistics.programBytes = 0;
    statistics.availableBytes = kConsoleMemoryBytes - statistics.programBytes;
    statistics.highArenaEnd = statistics.highFootprint;
}

uint32_t CMemoryManager::GetAllocationCount() const
{
    uint32_t allocations;
    SnapshotPrimary(nullptr, &allocations, nullptr, nullptr);
    std::lock_guard<CSpinLock> heap(m_heapLock);
    return allocations + m_heapAllocations;
}

uint32_t CMemoryManager::GetFreeCount() const
{
    uint32_t frees;
    SnapshotPrimary(nullptr, nullptr, &frees, nullptr);
    std::lock_guard<CSpinLock> heap(m_heapLock);
    return frees + m_heapFrees;
}

uint32_t CMemoryManager::GetMaxHeapAlloc() const { return m_maxHeapAlloc; }

std::vector<SMemoryBin> CMemoryManager::GetPrimaryBins() const
{
    std::vector<SMemoryBin> bins;
    bins.reserve(kPrimaryBinCount);
    SnapshotPrimary(&bins, nullptr, nullptr, nullptr);
    return bins;
}

std::vector<SMemoryBin> CMemoryManager::GetSecondaryBins() const
{
    // Reserved before the lock: when the program's allocation comes here, the
    // vector's own block may change the secondary bins.
    std::vector<SMemoryBin> bins;
    for (;;) {
        size_t count;
        {
            std::lock_guard<CRecursiveLock> guard(m_lock);
            count = m_secondaryCount;
            if (bins.capacity() >= count) {
                for (uint32_t i = 0; i < count; ++i) bins.push_back(SnapshotSecondary(i));
                return bins;
            }
        }
        bins.reserve(count);
    }
}

bool CMemoryManager::FindBinOfBlock(const void* pointer, SMemoryBin& bin) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (address - m_fastFirst <= m_fastSpan) {
        const std::vector<SMemoryBin> bins = GetPrimaryBins();
        bin = bins[PrimaryBinOfAddress(address)];
        return true;
    }
    std::lock_guard<CRecursiveLock> guard(m_lock);
    const SSecondaryBin* found = SecondaryBinOfAddress(address);
    if (!found) return false;
    bin = SnapshotSecondary(static_cast<uint32_t>(found - m_secondary));
    return true;
}

bool CMemoryManager::OwnsBlock(const void* pointer) const
{
    if (pointer == GetEmptyBlock()) return false;
    return GetBlockSize(pointer) != 0;
}

void CMemoryManager::Report() const
{
    // A copy first, then the log: logging allocates, and the figures should
    // be those from before.
    std::vector<SMemoryBin> primary = GetPrimaryBins();
    std::vector<SMemoryBin> secondary = GetSecondaryBins();
    SMemoryStatistics statistics;
    GetStatistics(statistics);
    const uint32_t allocations = GetAllocationCount();
    const uint32_t frees = GetFreeCount();
    const uint32_t maxHeapAlloc = m_maxHeapAlloc;
    uint32_t heapBytes, highHeapBytes, secondaryCount;
    bool pending;
    {
        std::lock_guard<CRecursiveLock> guard(m_lock);
        secondaryCount = m_secondaryCount;
        pending = IsUninstallPending();
    }
    {
        SHeapFigures heap;
        SnapshotPrimary(nullptr, nullptr, nullptr, nullptr, &heap);
        heapBytes = statistics.heapBytes;
        highHeapBytes = heap.highBytes;
    }

    Log(kLogInfo, "%s", "");
    Log(kLogInfo, "Memory Manager information - ");
    Log(kLogInfo, "%s", "");
    Log(kLogInfo, "     Primary Bin Information");
    ReportBins(primary);
    Log(kLogInfo, "%s", "");
    if (secondaryCount) {
        Log(kLogInfo, "%s",
            pending ? "     Secondary Bin Information -- Currently being uninstalled" : "     Secondary Bin Information");
        ReportBins(secondary);
    } else {
        Log(kLogInfo, "     There are no secondary bins.");
    }

    // The console's figures are addresses in its 32 MB; this platform's
    // addresses would give negative and meaningless sizes, so the arenas'
    // own figures stand in for them.
    const uint32_t available = statistics.availableBytes;
    const uint32_t footprint = statistics.overheadBytes + heapBytes;
    Log(kLogInfo, "%s", "");
    Log(kLogInfo, "     Overall Totals");
    Log(kLogInfo, "     Total Memory Available: %.6f MB (%u bytes)", ToMB(available), available);
    Log(kLogInfo, "     Max Heap Alloc: %.6f MB (%u bytes)", ToMB(maxHeapAlloc), maxHeapAlloc);
    Log(kLogInfo, "     Current Memory Footprint: %.6f MB (%u bytes)", ToMB(footprint), footprint);
    Log(kLogInfo, "     Current Allocated Memory: %.6f MB (%u bytes)", ToMB(statistics.allocatedBytes),
        statistics.allocatedBytes);
    Log(kLogInfo, "          Current Bin Allocated Memory: %.6f MB (%u bytes)",
        ToMB(statistics.allocatedBytes - heapBytes), statistics.allocatedBytes - heapBytes);
    Log(kLogInfo, "          Current Non-Bin Allocated Memory: %.6f MB (%u bytes)", ToMB(heapBytes), heapBytes);
    Log(kLogInfo, "     Allocations: %u (alloc) / %u (dealloc) / %u (outstanding)", allocations, frees,
        allocations - frees);
    Log(kLogInfo, "     Total Overhead: %u bytes", secondaryCount * kBinRecordBytes + kManagerBytes + kPrimaryTableBytes);

    const uintptr_t highAddress = statistics.highArenaEnd;
    Log(kLogInfo, "%s", "");
    Log(kLogInfo, "     Highs & Lows");
    Log(kLogInfo, "     High Memory Footprint: %.6f MB (%u bytes)", ToMB(statistics.highFootprint),
        statistics.highFootprint);
    Log(kLogInfo, "     High Memory Address: %.6f MB (0x%08" PRIXPTR ", %" PRIuPTR ")", ToMB(double(highAddress)),
        highAddress, highAddress);
    // The console's lowest stack address has no counterpart here: the
    // lowest address seen is of whichever host thread's stack lies lowest,
    // which says nothing of how deep any stack went. The line is left out.

    const double exeMB = ToMB(statistics.programBytes);
    const SBinSums primarySums = SumBins(primary);
    const SBinSums secondarySums = SumBins(secondary);
    const double nonBinSizeMB = kConsoleMemoryMB - exeMB - secondarySums.sizeMB - primarySums.sizeMB;
    const double nonBinUsedMB = ToMB(heapBytes);
    const double nonBinFreeMB = kConsoleMemoryMB - nonBinUsedMB - secondarySums.sizeMB - primarySums.sizeMB - exeMB;
    const double highFootprintMB = exeMB + ToMB(statistics.highFootprint);
    const double highAddressMB = ToMB(double(highAddress));
    // No heap block yet: nothing is fragmented (rather than a division by 0).
    const double fragmentation = highAddressMB > 0 ? 100.0 * (highAddressMB - highFootprintMB) / highAddressMB : 0.0;
    Log(kLogInfo, "NEW MISSION MEM INFO STYLE");
    Log(kLogInfo, "    EXE Size:, %.6f MB", exeMB);
    Log(kLogInfo, "    Primary Bin Size:, %.6f MB", primarySums.sizeMB);
    Log(kLogInfo, "    Primary Bin Used:, %.6f MB", primarySums.usedMB);
    Log(kLogInfo, "    Primary Bin Free:, %.6f MB", primarySums.freeMB);
    Log(kLogInfo, "    Secondary Bin Size:, %.6f MB", secondarySums.sizeMB);
    Log(kLogInfo, "    Secondary Bin Used:, %.6f MB", secondarySums.usedMB);
    Log(kLogInfo, "    Secondary Bin Free:, %.6f MB", secondarySums.freeMB);
    Log(kLogInfo, "%s", "");
    Log(kLogInfo, "    Non-Bin Size:, %.6f MB", nonBinSizeMB);
    Log(kLogInfo, "    Non-Bin Used:, %.6f MB", nonBinUsedMB);
    Log(kLogInfo, "    High Non-Bin Used: %.6f MB", ToMB(highHeapBytes));
    Log(kLogInfo, "    Non-Bin Free:, %.6f MB", nonBinFreeMB);
    Log(kLogInfo, "%s", "");
    Log(kLogInfo, "    Total Used:, %.6f MB", primarySums.usedMB + nonBinUsedMB + secondarySums.usedMB);
    Log(kLogInfo, "    Total Free:, %.6f MB", secondarySums.freeMB + primarySums.freeMB + nonBinFreeMB);
    Log(kLogInfo, "    High Footprint:, %.6f MB", highFootprintMB);
    Log(kLogInfo, "    High Mem Address:, %.6f MB", highAddressMB);
    Log(kLogInfo, "    Non-Bin Fragmentation:, %.6f%%", fragmentation);
}
