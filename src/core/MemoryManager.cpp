#include "core/MemoryManager.h"

#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

#include "core/Log.h"
#include "gl/GL.h"

namespace {
// The figures the report's accounting uses for the manager itself and for a
// bin record: those of the console build, so reports of both builds compare.
constexpr uint32_t kManagerBytes = 92;
constexpr uint32_t kBinRecordBytes = 36;
constexpr uint32_t kPrimaryTableBytes = CMemoryManager::kPrimaryBinCount * kBinRecordBytes;
constexpr uint32_t kBinPlatformAlignment = 8;

constexpr uint32_t kFirstHeapProbe = 0x1A0B000;
constexpr uint32_t kHeapProbeStep = 512;
constexpr double kBytesPerMB = 1048576.0;
constexpr int64_t kConsoleMemoryBytes = 0x2000000;
constexpr double kConsoleMemoryMB = 31.9;

constexpr size_t kFirstHeapChunkSlots = 16;
constexpr uint32_t kHeapGrainShift = 4;    // heap pointers are 16-byte aligned
constexpr uint32_t kHeapChunkShift = 20;   // a leaf covers one aligned megabyte
constexpr size_t kHeapLeafBits = size_t(1) << (kHeapChunkShift - kHeapGrainShift);

static_assert(alignof(std::max_align_t) >= CMemoryManager::kAlignment,
              "the heap path relies on malloc's alignment");

alignas(CMemoryManager::kAlignment) unsigned char g_emptyBlock[CMemoryManager::kAlignment];

std::atomic<CMemoryManager*> g_memoryManager{nullptr};

void* CLibraryAllocate(size_t size) { return std::malloc(size); }
void* CLibraryReallocate(void* pointer, size_t size) { return std::realloc(pointer, size); }
void CLibraryRelease(void* pointer) { std::free(pointer); }

// aligned_alloc wants a power-of-two alignment and a size that is a multiple
// of it; anything else answers null.
void* CLibraryAllocateAligned(size_t alignment, size_t size)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
    const size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    if (rounded < size) return nullptr;
    return std::aligned_alloc(alignment, rounded ? rounded : alignment);
}

const SMemorySource g_cLibrarySource = {CLibraryAllocate, CLibraryAllocateAligned, CLibraryReallocate, CLibraryRelease};

uint32_t RoundToAlignment(uint32_t size)
{
    return static_cast<uint32_t>((uint64_t(size) + CMemoryManager::kAlignment - 1) &
                                 ~uint64_t(CMemoryManager::kAlignment - 1));
}

// The screen goes to one colour and the program ends: there is no way on from
// here, and the colour tells which way it ended.
[[noreturn]] void HaltWithScreen(GLclampf red, GLclampf green, GLclampf blue)
{
    // The whole screen, whatever scissor box the interrupted frame had set.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(red, green, blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    zglSwapBuffers();
    std::fflush(nullptr);
    std::exit(kMemoryHaltExitCode);
}

[[noreturn]] void HaltOutOfMemory() { HaltWithScreen(1.0f, 0.0f, 0.0f); }
[[noreturn]] void HaltBinsInUse() { HaltWithScreen(0.0f, 1.0f, 0.0f); }

// The title names the fault for a message box; this platform prints the text.
[[noreturn]] void ReportFatal(const char* /*title*/, const char* text)
{
    std::fputs("\n", stdout);
    std::fputs(text, stdout);
    std::fflush(stdout);
    std::exit(kMemoryHaltExitCode);
}

// Checked before any memory is taken, in the order the bins are built, so a
// bad table stops the program with nothing half made.
void ValidateBinTable(const SBinDefinition* table, uint32_t count)
{
    char text[512];
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = table[i].blockSize;
        if (size % kBinPlatformAlignment != 0) {
            std::snprintf(text, sizeof text,
                          "The memory manager has been configured to use\n"
                          "a block size that is incompatible with this\n"
                          "hardware platform.\n\n"
                          "     Bin ID: %u\n"
                          "     Block Size: %u bytes\n"
                          "     Platform Alignment Requirement: %u byte boundaries\n\n"
                          "Please change the block size for this Bin or\n"
                          "disable the memory manager.",
                          i, size, kBinPlatformAlignment);
            ReportFatal("Bad Block Alignment", text);
        }
        if (size <= previous) {
            std::snprintf(text, sizeof text,
                          "The memory manager has encountered a Bin that is\n"
                          "not in the correct block size sort order.\n\n"
                          "     Bin ID: %u\n"
                          "     Block Size: %u bytes\n"
                          "Please change the block size for this Bin or\n"
                          "disable the memory manager.",
                          i, size);
            ReportFatal("Bad Block Size", text);
        }
        previous = size;
    }
}

// Bytes a table's region needs, each block taking its stride; SIZE_MAX when
// the sum is beyond any allocation.
size_t RegionBytes(const SBinDefinition* table, uint32_t count)
{
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        total += uint64_t(RoundToAlignment(table[i].blockSize)) * table[i].blockCount;
        if (total > UINT32_MAX) return SIZE_MAX;
    }
    return static_cast<size_t>(total);
}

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

const SMemorySource& GetCLibraryMemorySource() { return g_cLibrarySource; }

const SBinDefinition CMemoryManager::kDefaultPrimaryBins[kPrimaryBinCount] = {
    {8, 37000}, {16, 150000}, {32, 100000}, {48, 5800}, {56, 2200}, {64, 850}, {96, 4000}, {128, 1650},
};


// ----- locks --------------------------------------------------------------------

namespace {
// While the process has a single thread nobody can race it, and the lock's
// atomic operations are skipped (as the C library's allocator does).
bool IsSingleThreaded()
{
#if __has_include(<sys/single_threaded.h>)
    return __libc_single_threaded != 0;
#else
    return false;
#endif
}
}  // namespace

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

// ----- thread caches --------------------------------------------------------------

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
    std::atomic<uint32_t> allocations{0};
    std::atomic<uint32_t> frees{0};
    std::atomic<uintptr_t> lowStack{UINTPTR_MAX};
    std::atomic<uint32_t> counts[CMemoryManager::kPrimaryBinCount] = {};
    void* blocks[CMemoryManager::kPrimaryBinCount][kCapacity] = {};
};

void ReapThreadCache();

namespace {
// Binding and unbinding caches, reaping them and reading them for a report.
// Never held across an allocation.
std::mutex g_cacheRegistry;

constinit thread_local SThreadCache t_cache;

void Bump(std::atomic<uint32_t>& counter)
{
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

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

std::atomic<CMemoryManager*> g_retiredManagers{nullptr};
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
        owner->ReturnBlocks(owner->m_primary[bin], cache.blocks[bin], count);
        cache.counts[bin].store(0, std::memory_order_relaxed);
    }
    owner->m_reapedAllocations += cache.allocations.load(std::memory_order_relaxed);
    owner->m_reapedFrees += cache.frees.load(std::memory_order_relaxed);
    owner->NoteStack(cache.lowStack.load(std::memory_order_relaxed));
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
        for (auto& count : cache->counts) count.store(0, std::memory_order_relaxed);
        cache->allocations.store(0, std::memory_order_relaxed);
        cache->frees.store(0, std::memory_order_relaxed);
        cache->next = nullptr;
        cache->owner.store(nullptr, std::memory_order_release);
        cache = next;
    }
    m_caches = nullptr;
}

// ----- construction -----------------------------------------------------------

CMemoryManager::CMemoryManager(const SMemorySource& source) : m_source(source) { Initialize(); }

CMemoryManager::~CMemoryManager() { Shutdown(); }

void* CMemoryManager::GetEmptyBlock() { return g_emptyBlock; }

bool CMemoryManager::Initialize()
{
    uint32_t probe = kFirstHeapProbe;
    while (probe > 0) {
        if (void* block = m_source.allocate(probe)) {
            m_source.release(block);
            break;
        }
        probe = probe > kHeapProbeStep ? probe - kHeapProbeStep : 0;
    }
    m_maxHeapAlloc = probe;

    m_overheadBytes = kManagerBytes;
    void* tableMemory = m_source.allocateAligned(alignof(SPrimaryBin), kPrimaryBinCount * sizeof(SPrimaryBin));
    if (!tableMemory) return false;
    auto* primary = static_cast<SPrimaryBin*>(tableMemory);
    for (uint32_t i = 0; i < kPrimaryBinCount; ++i) new (&primary[i]) SPrimaryBin{};

    const size_t regionBytes = RegionBytes(kDefaultPrimaryBins, kPrimaryBinCount);
    void* region = m_source.allocateAligned(kAlignment, regionBytes);
    if (!region) {
        m_source.release(tableMemory);
        return false;
    }
    m_overheadBytes += kPrimaryTableBytes + static_cast<uint32_t>(regionBytes);

    m_primary = primary;
    m_primaryRegion = region;
    m_primaryRegionBytes = regionBytes;
    m_primaryFirst = reinterpret_cast<uintptr_t>(region);
    m_primaryLast = m_primaryFirst + regionBytes - 1;
    SMemoryBin records[kPrimaryBinCount] = {};
    BuildBins(kDefaultPrimaryBins, kPrimaryBinCount, 0, records, m_primaryFirst);
    for (uint32_t i = 0; i < kPrimaryBinCount; ++i) {
        primary[i].bin = records[i];
        m_primaryLastBytes[i] = records[i].lastByte;
    }
    m_primaryBins = &primary[0].bin;
    m_largestPrimary = kLargestPrimaryBlock;
    uint32_t bin = 0;
    for (uint32_t step = 1; step <= kLargestPrimaryBlock / 8; ++step) {
        while (records[bin].blockSize < step * 8) ++bin;
        m_primaryBySize[step] = static_cast<uint8_t>(bin);
    }
    m_fastFirst = m_primaryFirst;
    m_fastSpan = m_primaryLast - m_primaryFirst;
    return true;
}

// The blocks are not chained here: each is carved from the bin's region the
// first time it is wanted, so a bin costs no memory before its first use.
void CMemoryManager::BuildBins(const SBinDefinition* table, uint32_t count, uint8_t secondary, SMemoryBin* bins,
                               uintptr_t region)
{
    ValidateBinTable(table, count);
    for (uint32_t i = 0; i < count; ++i) {
        SMemoryBin& bin = bins[i];
        bin.number = i;
        bin.blockSize = table[i].blockSize;
        bin.blockCount = table[i].blockCount;
        bin.freeBlocks = bin.blockCount;
        bin.highInUse = 0;
        bin.secondary = secondary;
        bin.stride = RoundToAlignment(bin.blockSize);
        bin.firstBlock = region;
        bin.freeHead = 0;
        bin.carveNext = region;
        region += uintptr_t(bin.stride) * bin.blockCount;
        bin.lastByte = region - 1;
    }
}

void CMemoryManager::Shutdown()
{
    if (m_retired) return;
    UnbindThreadCaches();
    std::lock_guard<CRecursiveLock> guard(m_lock);
    if (m_shutDown) return;
    m_shutDown = true;
    UninstallBinsLocked();
    // Blocks still out when the program ends can no longer come back.
    if (m_secondaryBins) ReleaseSecondary();
    if (m_primary) {
        m_fastFirst = UINTPTR_MAX;
        m_fastSpan = 0;
        m_source.release(m_primary);
        m_source.release(m_primaryRegion);
        m_overheadBytes -= kPrimaryTableBytes + static_cast<uint32_t>(m_primaryRegionBytes);
        m_primary = nullptr;
        m_primaryBins = nullptr;
        m_primaryRegion = nullptr;
        m_primaryFirst = m_primaryLast = 0;
        std::fill(std::begin(m_primaryLastBytes), std::end(m_primaryLastBytes), uintptr_t(0));
        m_primaryRegionBytes = 0;
        m_largestPrimary = 0;
    }
    std::lock_guard<CSpinLock> heap(m_heapLock);
    ReleaseHeapBlockSet();
}

// ----- allocation -------------------------------------------------------------

inline void CMemoryManager::NoteStack(uintptr_t address)
{
    uintptr_t low = m_lowStack.load(std::memory_order_relaxed);
    while (address < low && !m_lowStack.compare_exchange_weak(low, address, std::memory_order_relaxed)) {
    }
}

namespace {
// The frame of the manager's own call: as deep as any local of it, and had
// without a store to the stack.
[[gnu::always_inline]] inline void NoteCacheStack(SThreadCache& cache, uintptr_t address)
{
    if (address < cache.lowStack.load(std::memory_order_relaxed))
        cache.lowStack.store(address, std::memory_order_relaxed);
}
}  // namespace

void* CMemoryManager::Allocate(size_t size)
{
    // The common case: a primary size, no mission bins in the way, and a
    // block in this thread's cache.
    if (size - 1 < kLargestPrimaryBlock && !m_secondaryActive.load(std::memory_order_relaxed)) {
        SThreadCache& cache = t_cache;
        if (cache.owner.load(std::memory_order_relaxed) == this) {
            const uint32_t bin = m_primaryBySize[(size + 7) >> 3];
            const uint32_t count = cache.counts[bin].load(std::memory_order_relaxed);
            if (count) {
                NoteCacheStack(cache, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
                cache.counts[bin].store(count - 1, std::memory_order_relaxed);
                Bump(cache.allocations);
                return cache.blocks[bin][count - 1];
            }
        }
    }
    return AllocateSlow(size);
}

void CMemoryManager::Free(void* pointer)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    // One unsigned comparison: below the region wraps round to a large offset.
    if (address - m_fastFirst <= m_fastSpan) {
        SThreadCache& cache = t_cache;
        if (cache.owner.load(std::memory_order_relaxed) == this) {
            const uint32_t bin = PrimaryBinOfAddress(address);
#ifndef NDEBUG
            // A pointer into the middle of a block would be handed out twice.
            const SMemoryBin& record = m_primary[bin].bin;
            ZOV_ASSERT((address - record.firstBlock) % record.stride == 0, "MemoryManager");
#endif
            const uint32_t count = cache.counts[bin].load(std::memory_order_relaxed);
            if (count < SThreadCache::kCapacity) {
                NoteCacheStack(cache, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
                cache.blocks[bin][count] = pointer;
                cache.counts[bin].store(count + 1, std::memory_order_relaxed);
                Bump(cache.frees);
                return;
            }
        }
    }
    FreeSlow(pointer);
}

[[gnu::always_inline]] inline uint32_t CMemoryManager::PrimaryBinOfAddress(uintptr_t address) const
{
    // The region's last byte is its last bin's, so some bin holds the
    // address; it follows every bin that ends below it.
    uint32_t index = 0;
    for (uint32_t i = 0; i < kPrimaryBinCount; ++i) index += m_primaryLastBytes[i] < address;
    return index;
}

// Up to `wanted` blocks off the central list, carving new ones when it runs
// dry. One of them goes to the caller's caller at once, the rest wait in its
// cache: the high is what is out of the list, less those.
uint32_t CMemoryManager::TakeBlocks(SPrimaryBin& primary, void** out, uint32_t wanted)
{
    std::lock_guard<CSpinLock> guard(primary.lock);
    SMemoryBin& bin = primary.bin;
    uint32_t got = 0;
    while (got < wanted && bin.freeHead) {
        const uintptr_t block = bin.freeHead;
        std::memcpy(&bin.freeHead, reinterpret_cast<const void*>(block), sizeof bin.freeHead);
        out[got++] = reinterpret_cast<void*>(block);
    }
    while (got < wanted && bin.carveNext <= bin.lastByte) {
        out[got++] = reinterpret_cast<void*>(bin.carveNext);
        bin.carveNext += bin.stride;
    }
    primary.outstanding += got;
    if (got) bin.highInUse = std::max(bin.highInUse, primary.outstanding - (got - 1));
    return got;
}

void CMemoryManager::ReturnBlocks(SPrimaryBin& primary, void* const* blocks, uint32_t count)
{
    if (!count) return;
    std::lock_guard<CSpinLock> guard(primary.lock);
    SMemoryBin& bin = primary.bin;
    for (uint32_t i = 0; i < count; ++i) {
        const uintptr_t block = reinterpret_cast<uintptr_t>(blocks[i]);
        std::memcpy(blocks[i], &bin.freeHead, sizeof bin.freeHead);
        bin.freeHead = block;
    }
    primary.outstanding -= count;
}

void* CMemoryManager::AllocatePrimary(uint32_t binIndex)
{
    SPrimaryBin& primary = m_primary[binIndex];
    SThreadCache& cache = t_cache;
    CMemoryManager* owner = cache.owner.load(std::memory_order_relaxed);
    if (!owner && !cache.reaped) {
        std::lock_guard<std::mutex> registry(g_cacheRegistry);
        if (!cache.reaped && !cache.owner.load(std::memory_order_relaxed)) {
            cache.next = m_caches;
            m_caches = &cache;
            cache.owner.store(this, std::memory_order_relaxed);
            owner = this;
        }
    }
    if (owner == this) {
        if (!t_reaper.armed) t_reaper.armed = true;
        uint32_t count = cache.counts[binIndex].load(std::memory_order_relaxed);
        if (!count) {
            count = TakeBlocks(primary, cache.blocks[binIndex], SThreadCache::kBatch);
            if (!count) return nullptr;
        }
        cache.counts[binIndex].store(count - 1, std::memory_order_relaxed);
        Bump(cache.allocations);
        return cache.blocks[binIndex][count - 1];
    }
    // Bound to another manager: one block straight from the central list.
    void* block = nullptr;
    if (!TakeBlocks(primary, &block, 1)) return nullptr;
    m_sharedAllocations.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void CMemoryManager::FreePrimary(uint32_t binIndex, uintptr_t address)
{
    SPrimaryBin& primary = m_primary[binIndex];
    void* pointer = reinterpret_cast<void*>(address);
    SThreadCache& cache = t_cache;
    if (cache.owner.load(std::memory_order_relaxed) == this) {
        // Full: the oldest half goes back, the recently freed stay at hand.
        uint32_t count = cache.counts[binIndex].load(std::memory_order_relaxed);
        if (count == SThreadCache::kCapacity) {
            void** blocks = cache.blocks[binIndex];
            ReturnBlocks(primary, blocks, SThreadCache::kBatch);
            std::memmove(blocks, blocks + SThreadCache::kBatch, (count - SThreadCache::kBatch) * sizeof(void*));
            count -= SThreadCache::kBatch;
        }
        cache.blocks[binIndex][count] = pointer;
        cache.counts[binIndex].store(count + 1, std::memory_order_relaxed);
        Bump(cache.frees);
        return;
    }
    ReturnBlocks(primary, &pointer, 1);
    m_sharedFrees.fetch_add(1, std::memory_order_relaxed);
}

void* CMemoryManager::AllocateSlow(size_t size)
{
    NoteStack(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    if (size == 0) return g_emptyBlock;
    if (m_hasSecondary.load(std::memory_order_acquire)) {
        std::lock_guard<CRecursiveLock> guard(m_lock);
        if (m_secondaryBins && m_binsEnabled && !m_uninstallPending && size >= m_smallestRequest &&
            size <= m_largestSecondary) {
            // The primary bins are not tried here: a full mission bin sends
            // the request to the heap.
            if (SMemoryBin* bin = SecondaryBinForSize(size)) {
                ++m_lockedAllocations;
                return PopSecondary(*bin);
            }
            return AllocateHeapBlock(size, kAlignment, false);
        }
    }
    if (size <= m_largestPrimary) {
        if (void* block = AllocatePrimary(m_primaryBySize[(size + 7) >> 3])) return block;
    }
    return AllocateHeapBlock(size, kAlignment, false);
}

void CMemoryManager::FreeSlow(void* pointer)
{
    if (!pointer || pointer == g_emptyBlock) return;
    NoteStack(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (address - m_fastFirst <= m_fastSpan) {
        FreePrimary(PrimaryBinOfAddress(address), address);
        return;
    }
    if (m_hasSecondary.load(std::memory_order_acquire)) {
        std::lock_guard<CRecursiveLock> guard(m_lock);
        if (SMemoryBin* bin = SecondaryBinOfAddress(address)) {
            ++m_lockedFrees;
            PushSecondary(*bin, address);
            return;
        }
    }
    if (FreeHeapBlockIfOwned(address)) return;
    // Given by the C library before the manager served (or past it).
    m_source.release(pointer);
}

SMemoryBin* CMemoryManager::SecondaryBinForSize(size_t size)
{
    // Sizes increase along the table: the first bin that fits comes after
    // all that are too small. Counted without branches, which random request
    // sizes would mispredict.
    uint32_t index = 0;
    for (uint32_t i = 0; i < m_secondaryCount; ++i) index += m_secondaryBins[i].blockSize < size;
    SMemoryBin& bin = m_secondaryBins[index];
    return bin.freeBlocks ? &bin : nullptr;
}

SMemoryBin* CMemoryManager::SecondaryBinOfAddress(uintptr_t address) const
{
    if (!m_secondaryBins || address - m_secondaryFirst > m_secondaryLast - m_secondaryFirst) return nullptr;
    uint32_t index = 0;
    for (uint32_t i = 0; i < m_secondaryCount; ++i) index += m_secondaryBins[i].lastByte < address;
    return &m_secondaryBins[index];
}

void* CMemoryManager::PopSecondary(SMemoryBin& bin)
{
    uintptr_t block = bin.freeHead;
    if (block) {
        std::memcpy(&bin.freeHead, reinterpret_cast<const void*>(block), sizeof bin.freeHead);
    } else {
        block = bin.carveNext;
        bin.carveNext += bin.stride;
    }
    --bin.freeBlocks;
    bin.highInUse = std::max(bin.highInUse, bin.blockCount - bin.freeBlocks);
    m_secondaryAllocatedBytes += bin.blockSize;
    return reinterpret_cast<void*>(block);
}

void CMemoryManager::PushSecondary(SMemoryBin& bin, uintptr_t address)
{
#ifndef NDEBUG
    ZOV_ASSERT((address - bin.firstBlock) % bin.stride == 0, "MemoryManager");
#endif
    m_secondaryAllocatedBytes -= bin.blockSize;
    std::memcpy(reinterpret_cast<void*>(address), &bin.freeHead, sizeof bin.freeHead);
    bin.freeHead = address;
    ++bin.freeBlocks;
    if (m_uninstallPending) {
        if (--m_blocksStillInUse == 0) FreeBins();
    }
}

// `distance` is where the pointer lies in the C library block (16, or the
// alignment); the figures count the console's 8-byte header for a plain
// block and the alignment for an aligned one. The other 8 bytes of a plain
// block's header are this platform's alignment, not the caller's.
void* CMemoryManager::AllocateHeapBlock(size_t size, size_t distance, bool aligned)
{
    // Larger requests do not fit the header's size field.
    if (size > kLargestHeapRequest) HaltOutOfMemory();
    const size_t total = size + distance;
    void* block = aligned ? m_source.allocateAligned(distance, total) : m_source.allocate(total);
    if (!block) HaltOutOfMemory();
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t pointer = start + distance;
    const uint8_t tag = m_tag.load(std::memory_order_relaxed);
    SHeapBlockHeader header{kHeapSizeTag | static_cast<uint32_t>(size), static_cast<uint8_t>(distance), tag,
                            {aligned ? uint8_t(0) : kPlainHeapBlock, 0}};
    std::memcpy(reinterpret_cast<void*>(pointer - sizeof header), &header, sizeof header);
    const uint32_t counted = static_cast<uint32_t>(size + (aligned ? distance : sizeof header));
    {
        std::lock_guard<CSpinLock> guard(m_heapLock);
        if (!InsertHeapBlock(pointer)) {
            m_source.release(block);
            block = nullptr;
        } else {
            m_heapBytes += counted;
            m_highHeapBytes = std::max(m_highHeapBytes, m_heapBytes);
            m_highHeapEnd = std::max(m_highHeapEnd, start + total);
            m_highFootprint = std::max(m_highFootprint, m_overheadBytes.load(std::memory_order_relaxed) + m_heapBytes);
            ++m_heapAllocations;
        }
    }
    if (!block) HaltOutOfMemory();
    return reinterpret_cast<void*>(pointer);
}

bool CMemoryManager::FreeHeapBlockIfOwned(uintptr_t address)
{
    SHeapBlockHeader header;
    {
        std::lock_guard<CSpinLock> guard(m_heapLock);
        if (!EraseHeapBlock(address)) return false;
        std::memcpy(&header, reinterpret_cast<const void*>(address - sizeof header), sizeof header);
        const uint32_t size = header.sizeWord & kLargestHeapRequest;
        const uint32_t counted = size + (header.reserved[0] == kPlainHeapBlock ? uint32_t(sizeof header) : header.distance);
        m_heapBytes -= counted;
        ++m_heapFrees;
    }
    m_source.release(reinterpret_cast<void*>(address - header.distance));
    return true;
}

void* CMemoryManager::AllocateAligned(size_t alignment, size_t size)
{
    ZOV_ASSERT(alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= kLargestAlignment,
               "MemoryManager");
    NoteStack(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    if (size == 0) return g_emptyBlock;
    return AllocateHeapBlock(size, std::max(alignment, kAlignment), true);
}

size_t CMemoryManager::GetBlockSize(const void* pointer) const
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    if (pointer == g_emptyBlock) return 0;
    if (address - m_fastFirst <= m_fastSpan) return m_primary[PrimaryBinOfAddress(address)].bin.blockSize;
    if (m_hasSecondary.load(std::memory_order_acquire)) {
        std::lock_guard<CRecursiveLock> guard(m_lock);
        if (const SMemoryBin* bin = SecondaryBinOfAddress(address)) return bin->blockSize;
    }
    std::lock_guard<CSpinLock> guard(m_heapLock);
    if (!ContainsHeapBlock(address)) return 0;
    SHeapBlockHeader header;
    std::memcpy(&header, reinterpret_cast<const void*>(address - sizeof header), sizeof header);
    return header.sizeWord & kLargestHeapRequest;
}

void* CMemoryManager::Reallocate(void* pointer, size_t size)
{
    NoteStack(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    if (!pointer) return Allocate(size);
    const size_t oldSize = GetBlockSize(pointer);
    if (oldSize == 0 && pointer != g_emptyBlock) {
        // A C library block stays one.
        if (size == 0) {
            m_source.release(pointer);
            return g_emptyBlock;
        }
        void* moved = m_source.reallocate(pointer, size);
        if (!moved) HaltOutOfMemory();
        return moved;
    }
    void* block = Allocate(size);
    std::memcpy(block, pointer, std::min(oldSize, size));
    Free(pointer);
    return block;
}

// ----- secondary bins ---------------------------------------------------------

void CMemoryManager::UpdateSecondaryActive()
{
    m_hasSecondary.store(m_secondaryBins != nullptr, std::memory_order_release);
    m_secondaryActive.store(m_secondaryBins && m_binsEnabled && !m_uninstallPending, std::memory_order_release);
}

int32_t CMemoryManager::InstallBins(const SBinDefinition* table, uint32_t count, uint32_t smallestRequest)
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    if (!table || count == 0) return 1;
    if (m_uninstallPending) {
        FreeBins();
    } else if (m_secondaryBins) {
        UninstallBinsLocked();
        if (m_uninstallPending) FreeBins();
    }
    if (m_secondaryBins) return 0;

    ValidateBinTable(table, count);
    const size_t tableBytes = size_t(count) * sizeof(SMemoryBin);
    auto* bins = static_cast<SMemoryBin*>(m_source.allocate(tableBytes));
    if (!bins) return kResultOutOfMemory;
    std::memset(bins, 0, tableBytes);
    const size_t regionBytes = RegionBytes(table, count);
    void* region = regionBytes == SIZE_MAX ? nullptr : m_source.allocateAligned(kAlignment, std::max(regionBytes, kAlignment));
    if (!region) {
        m_source.release(bins);
        return kResultOutOfMemory;
    }
    m_overheadBytes += count * kBinRecordBytes + static_cast<uint32_t>(regionBytes);

    m_secondaryBins = bins;
    m_secondaryCount = count;
    m_smallestRequest = smallestRequest;
    m_largestSecondary = table[count - 1].blockSize;
    m_secondaryRegion = region;
    m_secondaryRegionBytes = regionBytes;
    m_secondaryFirst = reinterpret_cast<uintptr_t>(region);
    m_secondaryLast = m_secondaryFirst + regionBytes - 1;
    BuildBins(table, count, 1, bins, m_secondaryFirst);
    m_binsEnabled = 1;
    UpdateSecondaryActive();
    return 0;
}

void CMemoryManager::UninstallBins()
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    UninstallBinsLocked();
}

void CMemoryManager::UninstallBinsLocked()
{
    if (!m_secondaryBins || m_uninstallPending) return;
    uint32_t inUse = 0;
    for (uint32_t i = 0; i < m_secondaryCount; ++i) inUse += BlocksInUse(m_secondaryBins[i]);
    if (inUse == 0) {
        FreeBins();
        return;
    }
    m_blocksStillInUse = inUse;
    m_uninstallPending = 1;
    UpdateSecondaryActive();
}

void CMemoryManager::FreeBins()
{
    for (uint32_t i = 0; i < m_secondaryCount; ++i) {
        if (BlocksInUse(m_secondaryBins[i]) != 0) HaltBinsInUse();
    }
    ReleaseSecondary();
}

void CMemoryManager::ReleaseSecondary()
{
    m_source.release(m_secondaryRegion);
    m_source.release(m_secondaryBins);
    m_overheadBytes -= m_secondaryCount * kBinRecordBytes + static_cast<uint32_t>(m_secondaryRegionBytes);
    m_secondaryRegion = nullptr;
    m_secondaryBins = nullptr;
    m_secondaryRegionBytes = 0;
    m_secondaryFirst = m_secondaryLast = 0;
    m_largestSecondary = 0;
    m_smallestRequest = 0;
    m_secondaryCount = 0;
    m_blocksStillInUse = 0;
    m_binsEnabled = 0;
    m_uninstallPending = 0;
    m_secondaryAllocatedBytes = 0;
    UpdateSecondaryActive();
}

void CMemoryManager::DisableBins()
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    m_binsEnabled = 0;
    UpdateSecondaryActive();
}

void CMemoryManager::EnableBins()
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    if (m_secondaryBins) m_binsEnabled = 1;
    UpdateSecondaryActive();
}

bool CMemoryManager::HasNoBins() const
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    return m_secondaryBins == nullptr;
}

uint32_t CMemoryManager::GetBinBlocksInUse() const
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    if (m_uninstallPending) return m_blocksStillInUse;
    uint32_t inUse = 0;
    for (uint32_t i = 0; i < m_secondaryCount; ++i) inUse += BlocksInUse(m_secondaryBins[i]);
    return inUse;
}

bool CMemoryManager::IsUninstallPending() const
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    return m_uninstallPending != 0;
}

bool CMemoryManager::AreBinsEnabled() const
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    return m_binsEnabled != 0;
}

// ----- the set of heap blocks ----------------------------------------------------

struct CMemoryManager::SHeapLeaf {
    uint64_t words[kHeapLeafBits / 64];
    size_t count;   // live blocks in the leaf's megabyte
};

size_t CMemoryManager::HeapChunkSlotOf(uintptr_t key) const
{
    return static_cast<size_t>((key * UINT64_C(0x9E3779B97F4A7C15)) >> m_heapChunkShift);
}

CMemoryManager::SHeapChunk* CMemoryManager::FindHeapChunk(uintptr_t key) const
{
    if (!m_heapChunks) return nullptr;
    for (size_t slot = HeapChunkSlotOf(key);; slot = (slot + 1) & m_heapChunkMask) {
        SHeapChunk& chunk = m_heapChunks[slot];
        if (chunk.key == key) return &chunk;
        if (!chunk.key) return nullptr;
    }
}

bool CMemoryManager::AddHeapChunk(uintptr_t key, SHeapLeaf* leaf)
{
    if (!m_heapChunks || (m_heapChunkCount + 1) * 2 > m_heapChunkMask + 1) {
        const size_t oldCount = m_heapChunks ? m_heapChunkMask + 1 : 0;
        const size_t newCount = oldCount ? oldCount * 2 : kFirstHeapChunkSlots;
        auto* chunks = static_cast<SHeapChunk*>(m_source.allocate(newCount * sizeof(SHeapChunk)));
        if (!chunks) return false;
        std::memset(chunks, 0, newCount * sizeof(SHeapChunk));
        SHeapChunk* oldChunks = m_heapChunks;
        m_heapChunks = chunks;
        m_heapChunkMask = newCount - 1;
        m_heapChunkShift = 64 - static_cast<uint32_t>(std::countr_zero(newCount));
        for (size_t i = 0; i < oldCount; ++i) {
            if (!oldChunks[i].key) continue;
            size_t slot = HeapChunkSlotOf(oldChunks[i].key);
            while (m_heapChunks[slot].key) slot = (slot + 1) & m_heapChunkMask;
            m_heapChunks[slot] = oldChunks[i];
        }
        if (oldChunks) m_source.release(oldChunks);
    }
    size_t slot = HeapChunkSlotOf(key);
    while (m_heapChunks[slot].key) slot = (slot + 1) & m_heapChunkMask;
    m_heapChunks[slot] = {key, leaf};
    ++m_heapChunkCount;
    return true;
}

void CMemoryManager::RemoveHeapChunk(SHeapChunk* chunk)
{
    // Shift later members of the probe run back, so no search stops early.
    size_t hole = static_cast<size_t>(chunk - m_heapChunks);
    for (size_t next = (hole + 1) & m_heapChunkMask; m_heapChunks[next].key; next = (next + 1) & m_heapChunkMask) {
        const size_t home = HeapChunkSlotOf(m_heapChunks[next].key);
        // Movable when its home does not lie cyclically in (hole, next].
        const bool homeInRange = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
        if (!homeInRange) {
            m_heapChunks[hole] = m_heapChunks[next];
            hole = next;
        }
    }
    m_heapChunks[hole] = {0, nullptr};
    --m_heapChunkCount;
}

bool CMemoryManager::InsertHeapBlock(uintptr_t address)
{
    const uintptr_t key = (address >> kHeapChunkShift) + 1;
    SHeapLeaf* leaf;
    if (SHeapChunk* chunk = FindHeapChunk(key)) {
        leaf = chunk->leaf;
    } else {
        leaf = static_cast<SHeapLeaf*>(m_source.allocate(sizeof(SHeapLeaf)));
        if (!leaf) return false;
        std::memset(leaf, 0, sizeof(SHeapLeaf));
        if (!AddHeapChunk(key, leaf)) {
            m_source.release(leaf);
            return false;
        }
    }
    const size_t bit = (address >> kHeapGrainShift) & (kHeapLeafBits - 1);
    leaf->words[bit / 64] |= uint64_t(1) << (bit % 64);
    ++leaf->count;
    return true;
}

bool CMemoryManager::ContainsHeapBlock(uintptr_t address) const
{
    // Only the exact pointers handed out count, never one inside a block.
    if (address & ((uintptr_t(1) << kHeapGrainShift) - 1)) return false;
    const SHeapChunk* chunk = FindHeapChunk((address >> kHeapChunkShift) + 1);
    if (!chunk) return false;
    const size_t bit = (address >> kHeapGrainShift) & (kHeapLeafBits - 1);
    return (chunk->leaf->words[bit / 64] >> (bit % 64)) & 1;
}

bool CMemoryManager::EraseHeapBlock(uintptr_t address)
{
    if (address & ((uintptr_t(1) << kHeapGrainShift) - 1)) return false;
    SHeapChunk* chunk = FindHeapChunk((address >> kHeapChunkShift) + 1);
    if (!chunk) return false;
    SHeapLeaf* leaf = chunk->leaf;
    const size_t bit = (address >> kHeapGrainShift) & (kHeapLeafBits - 1);
    const uint64_t mask = uint64_t(1) << (bit % 64);
    if (!(leaf->words[bit / 64] & mask)) return false;
    leaf->words[bit / 64] &= ~mask;
    if (--leaf->count == 0) {
        // A megabyte without live blocks gives its leaf back, so blocks the
        // C library maps far away leave nothing behind.
        RemoveHeapChunk(chunk);
        m_source.release(leaf);
    }
    return true;
}

void CMemoryManager::ReleaseHeapBlockSet()
{
    if (!m_heapChunks) return;
    for (size_t i = 0; i <= m_heapChunkMask; ++i) {
        if (m_heapChunks[i].key) m_source.release(m_heapChunks[i].leaf);
    }
    m_source.release(m_heapChunks);
    m_heapChunks = nullptr;
    m_heapChunkMask = 0;
    m_heapChunkShift = 64;
    m_heapChunkCount = 0;
}


// ----- inspection -------------------------------------------------------------

void CMemoryManager::SetAllocationTag(uint8_t tag) { m_tag.store(tag, std::memory_order_relaxed); }

uint8_t CMemoryManager::GetAllocationTag() const { return m_tag.load(std::memory_order_relaxed); }

// The primary bins as they stand: blocks resting in threads' caches are free.
// Their highs take in what is in use now. `bins` must have room reserved for
// eight records: nothing here allocates.
void CMemoryManager::SnapshotPrimary(std::vector<SMemoryBin>* bins, uint32_t* allocations, uint32_t* frees,
                                     uintptr_t* lowStack) const
{
    std::lock_guard<std::mutex> registry(g_cacheRegistry);
    uint32_t cached[kPrimaryBinCount] = {};
    uint32_t allocationSum = m_reapedAllocations + m_sharedAllocations.load(std::memory_order_relaxed);
    uint32_t freeSum = m_reapedFrees + m_sharedFrees.load(std::memory_order_relaxed);
    uintptr_t low = m_lowStack.load(std::memory_order_relaxed);
    for (const SThreadCache* cache = m_caches; cache; cache = cache->next) {
        for (uint32_t i = 0; i < kPrimaryBinCount; ++i) cached[i] += cache->counts[i].load(std::memory_order_relaxed);
        allocationSum += cache->allocations.load(std::memory_order_relaxed);
        freeSum += cache->frees.load(std::memory_order_relaxed);
        low = std::min(low, cache->lowStack.load(std::memory_order_relaxed));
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
        bins->push_back(copy);
    }
}

void CMemoryManager::GetStatistics(SMemoryStatistics& statistics) const
{
    std::vector<SMemoryBin> primary;
    primary.reserve(kPrimaryBinCount);
    uint32_t allocations, frees;
    uintptr_t lowStack;
    SnapshotPrimary(&primary, &allocations, &frees, &lowStack);
    uint32_t binBytes = 0;
    for (const SMemoryBin& bin : primary) binBytes += BlocksInUse(bin) * bin.blockSize;
    {
        std::lock_guard<CRecursiveLock> guard(m_lock);
        binBytes += m_secondaryAllocatedBytes;
    }
    std::lock_guard<CSpinLock> heap(m_heapLock);
    statistics.allocatedBytes = binBytes + m_heapBytes;
    statistics.overheadBytes = m_overheadBytes.load(std::memory_order_relaxed);
    statistics.heapBytes = m_heapBytes;
    statistics.highFootprint = m_highFootprint;
    statistics.highHeapEndAddress = m_highHeapEnd;
    statistics.lowStackAddress = lowStack;
    statistics.primaryTableAddress = reinterpret_cast<uintptr_t>(m_primary);
}

uint32_t CMemoryManager::GetAllocationCount() const
{
    uint32_t allocations;
    SnapshotPrimary(nullptr, &allocations, nullptr, nullptr);
    {
        std::lock_guard<CRecursiveLock> guard(m_lock);
        allocations += m_lockedAllocations;
    }
    std::lock_guard<CSpinLock> heap(m_heapLock);
    return allocations + m_heapAllocations;
}

uint32_t CMemoryManager::GetFreeCount() const
{
    uint32_t frees;
    SnapshotPrimary(nullptr, nullptr, &frees, nullptr);
    {
        std::lock_guard<CRecursiveLock> guard(m_lock);
        frees += m_lockedFrees;
    }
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
                if (m_secondaryBins) bins.assign(m_secondaryBins, m_secondaryBins + count);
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
    const SMemoryBin* found = SecondaryBinOfAddress(address);
    if (!found) return false;
    bin = *found;
    return true;
}

bool CMemoryManager::OwnsBlock(const void* pointer) const
{
    if (pointer == g_emptyBlock) return false;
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
    const uintptr_t primaryFirst = m_primaryFirst;
    uint32_t heapBytes, highHeapBytes, secondaryCount;
    bool pending;
    {
        std::lock_guard<CRecursiveLock> guard(m_lock);
        secondaryCount = m_secondaryCount;
        pending = m_uninstallPending != 0;
    }
    {
        std::lock_guard<CSpinLock> heap(m_heapLock);
        heapBytes = m_heapBytes;
        highHeapBytes = m_highHeapBytes;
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

    // Addresses of this platform are not the console's: figures measured
    // against its 32 MB may come out negative, and are printed signed.
    const int64_t available = kConsoleMemoryBytes - int64_t(statistics.primaryTableAddress);
    const uint32_t footprint = statistics.overheadBytes + heapBytes;
    Log(kLogInfo, "%s", "");
    Log(kLogInfo, "     Overall Totals");
    Log(kLogInfo, "     Total Memory Available: %.6f MB (%" PRId64 " bytes)", ToMB(double(available)), available);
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

    const uintptr_t highAddress = statistics.highHeapEndAddress;
    const uintptr_t lowStack = statistics.lowStackAddress;
    Log(kLogInfo, "%s", "");
    Log(kLogInfo, "     Highs & Lows");
    Log(kLogInfo, "     High Memory Footprint: %.6f MB (%u bytes)", ToMB(statistics.highFootprint),
        statistics.highFootprint);
    Log(kLogInfo, "     High Memory Address: %.6f MB (0x%08" PRIXPTR ", %" PRIuPTR ")", ToMB(double(highAddress)),
        highAddress, highAddress);
    Log(kLogInfo, "     Low Stack Address: %.6f MB (0x%08" PRIXPTR ", %" PRIuPTR ")", ToMB(double(lowStack)), lowStack,
        lowStack);

    const double exeMB = ToMB(double(primaryFirst));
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

// ----- the program's manager ------------------------------------------------------

CMemoryManager* GetMemoryManager() { return g_memoryManager.load(std::memory_order_acquire); }

bool CreateMemoryManager()
{
    if (GetMemoryManager()) return true;
    auto* manager = new CMemoryManager();
    if (!manager->IsInitialized()) {
        delete manager;
        return false;
    }
    g_memoryManager.store(manager, std::memory_order_release);
    return true;
}

void DestroyMemoryManager()
{
    CMemoryManager* manager = g_memoryManager.exchange(nullptr, std::memory_order_acq_rel);
    if (!manager) return;
    // Blocks of the program may still be out (static objects, threads that
    // end after the shut-down): the manager keeps its regions and its record
    // of heap blocks, and takes them back when they come.
    manager->UninstallBins();
    manager->m_retired = true;
    CMemoryManager* head = g_retiredManagers.load(std::memory_order_acquire);
    do {
        manager->m_nextRetired = head;
    } while (!g_retiredManagers.compare_exchange_weak(head, manager, std::memory_order_acq_rel));
}

bool FreeToRetiredManager(void* pointer)
{
    for (CMemoryManager* manager = g_retiredManagers.load(std::memory_order_acquire); manager;
         manager = manager->m_nextRetired) {
        if (pointer == CMemoryManager::GetEmptyBlock() || manager->OwnsBlock(pointer)) {
            manager->Free(pointer);
            return true;
        }
    }
    return false;
}

bool ReallocateFromRetiredManager(void* pointer, size_t size, void*& moved)
{
    for (CMemoryManager* manager = g_retiredManagers.load(std::memory_order_acquire); manager;
         manager = manager->m_nextRetired) {
        if (pointer != CMemoryManager::GetEmptyBlock() && !manager->OwnsBlock(pointer)) continue;
        moved = std::malloc(size ? size : 1);
        if (!moved) return true;
        std::memcpy(moved, pointer, std::min(manager->GetBlockSize(pointer), size));
        manager->Free(pointer);
        return true;
    }
    return false;
}
