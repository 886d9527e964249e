// The memory manager's construction, its bins and the allocation path. The
// thread caches are in MemoryManagerCaches.cpp, the figures and the report in
// MemoryManagerReport.cpp, the program's manager in MemoryManagerProgram.cpp;
// what they share is in MemoryManagerInternal.h.
#include "core/MemoryManager.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "core/CodeAddress.h"
#include "core/Log.h"
#include "core/MemoryHooks.h"
#include "core/MemoryManagerInternal.h"
#include "platform/host/FrameClock.h"
#include "platform/host/ProcessBarrier.h"

namespace {
// The alignment a bin's block size must keep on the console.
constexpr uint32_t kBinPlatformAlignment = 8;

constexpr uint32_t kFirstHeapProbe = 0x1A0B000;
constexpr uint32_t kHeapProbeStep = 512;

constexpr uintptr_t kHeapGrain = 16;   // heap pointers are 16-byte aligned

// The secondary bins' state.
constexpr uint32_t kSecondaryInstalled = 1;
constexpr uint32_t kSecondaryEnabled = 2;
constexpr uint32_t kSecondaryPending = 4;
constexpr uint32_t kSecondaryServing = kSecondaryInstalled | kSecondaryEnabled;

// A thread that takes or gives back a secondary block writes its own
// counters, then reads the bins' state; the thread removing the bins writes
// the state, then reads everybody's counters. Each side must see the other's
// write, which takes a full barrier between the write and the read on both.
// The system can impose it on all threads of the process at once, at the
// removal's cost only (the common side then needs only the compiler's order);
// where it cannot, both sides pay it.
std::atomic<bool> g_processBarrier{false};

void EnableProcessBarrier()
{
    static const bool registered = RegisterProcessBarrier();
    if (registered) g_processBarrier.store(true, std::memory_order_release);
}

[[gnu::always_inline]] inline void CommonSideBarrier()
{
    if (g_processBarrier.load(std::memory_order_relaxed)) std::atomic_signal_fence(std::memory_order_seq_cst);
    else std::atomic_thread_fence(std::memory_order_seq_cst);
}

void RemovingSideBarrier()
{
    if (!g_processBarrier.load(std::memory_order_acquire) || !RunProcessBarrier())
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

constexpr uint64_t kLowHalf = 0xFFFFFFFFu;

// The link in a free secondary block's first word. Another thread may have
// taken the block off the list and be writing it while a thread that read the
// old head still reads the link; that thread's exchange of the head then
// fails and the value is dropped, so the read is left out of the thread
// checker's view.
#if defined(__clang__) || defined(__GNUC__)
[[gnu::no_sanitize_thread]]
#endif
inline uint32_t LoadLink(uintptr_t block)
{
    return __atomic_load_n(reinterpret_cast<const uint32_t*>(block), __ATOMIC_RELAXED);
}

inline void StoreLink(uintptr_t block, uint32_t link)
{
    __atomic_store_n(reinterpret_cast<uint32_t*>(block), link, __ATOMIC_RELAXED);
}
// A thread's heap bytes not yet added to the manager's stay below this.
constexpr int32_t kHeapFlushBytes = 64 * 1024;

// The word before a heap block's header that marks it as the manager's: its
// address mixed with a number of this run, so that neither a stale copy at
// another address nor a C library block's bytes pass for one by chance.
std::atomic<uint64_t> g_heapMarkKey{0};

uint64_t HeapMarkKey()
{
    uint64_t key = g_heapMarkKey.load(std::memory_order_relaxed);
    if (key) return key;
    uint64_t seed = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    seed ^= reinterpret_cast<uintptr_t>(&seed) * UINT64_C(0xD6E8FEB86659FD93);
    seed |= 1;
    uint64_t expected = 0;
    return g_heapMarkKey.compare_exchange_strong(expected, seed, std::memory_order_relaxed) ? seed : expected;
}

[[gnu::always_inline]] inline uint64_t HeapMark(uintptr_t address, uint64_t key)
{
    const uint64_t mixed = (uint64_t(address) ^ key) * UINT64_C(0x9E3779B97F4A7C15);
    return mixed ^ (mixed >> 29);
}

// The word 16 bytes before a pointer: for the manager's heap blocks their
// mark, for a C library block the library's own bookkeeping in front of it
// (mapped memory either way, though a memory checker would call it out of
// bounds, or freed when the question is about a block already given back).
#if defined(__clang__) || defined(__GNUC__)
[[gnu::no_sanitize_address, gnu::no_sanitize_thread]]
#endif
inline uint64_t WordBeforeHeader(uintptr_t address)
{
    // A plain load: a library copy would be checked all the same.
    typedef uint64_t __attribute__((may_alias)) AliasedWord;
    return *reinterpret_cast<const AliasedWord*>(address - 2 * sizeof(SHeapBlockHeader));
}

static_assert(alignof(std::max_align_t) >= CMemoryManager::kAlignment,
              "the heap path relies on malloc's alignment");

alignas(CMemoryManager::kAlignment) unsigned char g_emptyBlock[CMemoryManager::kAlignment];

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

PFNMemoryHaltScreen g_pfnHaltScreen = nullptr;

// The screen goes to one colour and the program ends: there is no way on from
// here, and the colour tells which way it ended.
[[noreturn]] void HaltWithScreen(float red, float green, float blue)
{
    // The halt's screen is shown without a frame passing: a frame hook (a
    // pad feed taking its lines) could ask for memory again and halt inside
    // the halt.
    host::EndFrameHooks();
    if (g_pfnHaltScreen) g_pfnHaltScreen(red, green, blue);
    std::fflush(nullptr);
    std::exit(kMemoryHaltExitCode);
}

// What was asked for, by which code, and why it could not be had goes to the
// error stream first: the screen's colour alone says nothing on a host.
[[noreturn]] void HaltOutOfMemory(size_t size, const char* why)
{
    char caller[200] = "";
    if (const void* address = CurrentAllocationRequest().caller) DescribeCodeAddress(address, caller, sizeof caller);
    std::fprintf(stderr, "Out of memory: a request for %zu bytes cannot be served: %s.%s%s%s\n", size, why,
                 *caller ? " It was asked for by " : "", caller, *caller ? "." : "");
    HaltWithScreen(1.0f, 0.0f, 0.0f);
}

// A request the heap cannot serve: null for a caller that takes it (the
// nothrow forms of new, the hooks' try entries), else the program stops.
void* RefuseHeapRequest(size_t size, const char* why)
{
    if (CurrentAllocationRequest().mayFail) return nullptr;
    HaltOutOfMemory(size, why);
}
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

[[gnu::always_inline]] inline void Bump(std::atomic<uint32_t>& counter)
{
    counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
}  // namespace

const SMemorySource& GetCLibraryMemorySource() { return g_cLibrarySource; }

void SetMemoryHaltScreen(PFNMemoryHaltScreen draw) { g_pfnHaltScreen = draw; }

const SBinDefinition CMemoryManager::kDefaultPrimaryBins[kPrimaryBinCount] = {
    {8, 37000}, {16, 150000}, {32, 100000}, {48, 5800}, {56, 2200}, {64, 850}, {96, 4000}, {128, 1650},
};

// ----- construction -----------------------------------------------------------

// A source given by a test sees each block come back as it is freed; the C
// library's blocks may wait in threads' caches for the next request.
CMemoryManager::CMemoryManager(const SMemorySource& source)
    : m_source(source),
      m_cacheHeapBlocks(source.allocate == CLibraryAllocate && source.release == CLibraryRelease)
{
    Initialize();
}

CMemoryManager::~CMemoryManager() { Shutdown(); }

void* CMemoryManager::GetEmptyBlock() { return g_emptyBlock; }

namespace {
constexpr uint32_t HeapClassStride(uint32_t heapClass) { return 16 * heapClass + 16; }

// Under AddressSanitizer the small heap blocks stay separate C library
// blocks, whose bounds it checks (and it would poison and unpoison the whole
// region at every manager's start and end).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kHeapRegionInThisBuild = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kHeapRegionInThisBuild = false;
#else
constexpr bool kHeapRegionInThisBuild = true;
#endif
#else
constexpr bool kHeapRegionInThisBuild = true;
#endif
}  // namespace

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

    HeapMarkKey();
    m_overheadBytes = kManagerBytes;
    // The bins' free stacks follow their records in the same block; their
    // pages are touched only as blocks come back.
    size_t blockTotal = 0;
    for (const SBinDefinition& definition : kDefaultPrimaryBins) blockTotal += definition.blockCount;
    void* tableMemory = m_source.allocateAligned(
        alignof(SPrimaryBin), kPrimaryBinCount * sizeof(SPrimaryBin) + kLanes * blockTotal * sizeof(uint32_t));
    if (!tableMemory) return false;
    auto* primary = static_cast<SPrimaryBin*>(tableMemory);
    auto* numbers = reinterpret_cast<uint32_t*>(primary + kPrimaryBinCount);
    for (uint32_t i = 0; i < kPrimaryBinCount; ++i) {
        new (&primary[i]) SPrimaryBin{};
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            primary[i].freeNumbers[lane] = numbers;
            numbers += kDefaultPrimaryBins[i].blockCount;
        }
    }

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
        primary[i].numberBase = m_primaryFirst;
        primary[i].exhausted = &m_exhausted[i];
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
    // Without it the small heap blocks come from the C library, as larger ones do.
    if (m_cacheHeapBlocks && kHeapRegionInThisBuild) InitializeHeapRegion();
    return true;
}

// The region and its tables are asked for at once but only touched as
// blocks are carved and come back: like the bins, they cost nothing before
// use. Not counted in the overhead: the blocks are heap blocks, counted as
// such, as the C library's would be.
bool CMemoryManager::InitializeHeapRegion()
{
    // Each slice's blocks start a little further in than the last one's, so
    // that the first blocks of all classes, which small programs use most,
    // do not all fall on the same cache sets.
    const auto skipOf = [](uint32_t slot) {
        return (slot % kHeapClassCount) * 4160u + (slot / kHeapClassCount) * 576u;
    };
    const auto countOf = [&](uint32_t slot) {
        return static_cast<uint32_t>((kHeapSliceBytes - skipOf(slot)) / HeapClassStride(HeapClassOfSlice(slot)));
    };
    // Each slice's size bytes start on their own line: no two lanes share one.
    size_t blockTotal = 0, sizeTotal = 0;
    for (uint32_t slot = 0; slot < kHeapSlices; ++slot) {
        blockTotal += countOf(slot);
        sizeTotal += (countOf(slot) + 63) / 64 * 64;
    }
    void* tableMemory = m_source.allocateAligned(
        alignof(SPrimaryBin), kHeapSlices * sizeof(SPrimaryBin) + blockTotal * sizeof(uint32_t) + sizeTotal);
    if (!tableMemory) return false;
    void* region = m_source.allocateAligned(kAlignment, kHeapSlices * kHeapSliceBytes);
    if (!region) {
        m_source.release(tableMemory);
        return false;
    }
    auto* classes = static_cast<SPrimaryBin*>(tableMemory);
    auto* numbers = reinterpret_cast<uint32_t*>(classes + kHeapSlices);
    auto* sizes = reinterpret_cast<uint8_t*>(numbers + blockTotal);
    const uintptr_t first = reinterpret_cast<uintptr_t>(region);
    uint32_t sizeOffset = 0;
    for (uint32_t slot = 0; slot < kHeapSlices; ++slot) {
        const uint32_t c = HeapClassOfSlice(slot);
        const uint32_t stride = HeapClassStride(c);
        const uint32_t count = countOf(slot);
        const uintptr_t start = first + uintptr_t(slot) * kHeapSliceBytes + skipOf(slot);
        SPrimaryBin& heapClass = *new (&classes[slot]) SPrimaryBin{};
        // A block's pointer lies 16 bytes into its stride, after the header.
        SMemoryBin& bin = heapClass.bin;
        bin.number = slot;
        bin.blockSize = 16 * c;
        bin.blockCount = count;
        bin.freeBlocks = count;
        bin.stride = stride;
        bin.firstBlock = bin.carveNext = start + kAlignment;
        bin.lastByte = start + uintptr_t(count) * stride - 1;
        heapClass.freeNumbers[0] = numbers;
        heapClass.numberBase = first;
        heapClass.exhausted = &m_heapExhausted[slot];
        numbers += count;
        m_heapSlices[slot] = {static_cast<uint32_t>((uint64_t(1) << 32) / stride + 1), sizeOffset, skipOf(slot)};
        sizeOffset += (count + 63) / 64 * 64;
    }
    m_heapClasses = classes;
    m_heapSizes = sizes;
    m_heapRegion = region;
    m_heapFirst = first;
    m_heapSpan = kHeapSlices * kHeapSliceBytes;
    return true;
}

void CMemoryManager::ReleaseHeapRegion()
{
    if (!m_heapRegion) return;
    m_heapFirst = UINTPTR_MAX;
    m_heapSpan = 0;
    m_source.release(m_heapRegion);
    m_source.release(m_heapClasses);
    m_heapRegion = nullptr;
    m_heapClasses = nullptr;
    m_heapSizes = nullptr;
}

// The size byte of a region block: the block's index in its slice by a
// multiplication (the offset is the index times the stride plus 16, and the
// rounding of the reciprocal is far below the 16).
[[gnu::always_inline]] inline uint8_t& CMemoryManager::RegionEntry(uintptr_t address) const
{
    const uintptr_t offset = address - m_heapFirst;
    const SHeapSlice& slice = m_heapSlices[offset >> kHeapSliceShift];
    const uint64_t within = (offset & (kHeapSliceBytes - 1)) - slice.skip;
    return m_heapSizes[slice.sizes + static_cast<uint32_t>((within * slice.reciprocal) >> 32)];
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
    ReleaseHeapRegion();
    std::lock_guard<CRecursiveLock> guard(m_lock);
    if (m_shutDown) return;
    m_shutDown = true;
    UninstallBinsLocked();
    // Blocks still out when the program ends can no longer come back.
    if (m_secondary) ReleaseSecondary();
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
}

// ----- allocation -------------------------------------------------------------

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
    SThreadCache& cache = t_cache;
    // Mission bins in charge of the size serve it, from this thread's cache
    // when it can; anything more is done out of line.
    if (m_secondaryActive.load(std::memory_order_relaxed)) {
        const uint64_t range = m_secondaryRange.load(std::memory_order_relaxed);
        if (SizeInRange(size, range)) {
            if (cache.owner.load(std::memory_order_relaxed) != this) return AllocateSlow(size);
            NoteCacheStack(cache, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
            if (void* block = TakeKeptSecondary(cache, size, range)) return block;
            return AllocateSecondaryMiss(size, cache);
        }
    }
    // The common case: a primary block or a heap block of the size's class
    // in this thread's cache.
    if (size - 1 < kLargestCachedHeapRequest) {
        if (cache.owner.load(std::memory_order_relaxed) == this) {
            if (size <= kLargestPrimaryBlock) {
                const uint32_t bin = m_primaryBySize[(size + 7) >> 3];
                const uint32_t count = cache.counts[bin].load(std::memory_order_relaxed);
                if (count) {
                    NoteCacheStack(cache, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
                    cache.counts[bin].store(count - 1, std::memory_order_relaxed);
                    Bump(cache.allocations);
                    return cache.blocks[bin][count - 1];
                }
                // A full bin's requests go to the heap, as AllocateSlow
                // would send them.
                if (m_cacheHeapBlocks && m_exhausted[bin].load(std::memory_order_relaxed)) {
                    if (void* block = TakeCachedHeapBlock(cache, size)) return block;
                }
            } else if (m_cacheHeapBlocks) {
                if (void* block = TakeCachedHeapBlock(cache, size)) return block;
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
    } else if (IsRegionBlock(address)) {
        SThreadCache& cache = t_cache;
        if (cache.owner.load(std::memory_order_relaxed) == this && KeepRegionBlock(cache, address)) return;
    } else if (m_hasSecondary.load(std::memory_order_acquire)) {
        // The block being freed holds the bins: they stay until it is back.
        SThreadCache& cache = t_cache;
        if (cache.owner.load(std::memory_order_relaxed) == this) {
            const uint32_t index = SecondaryIndexOfAddress(address);
            if (index != kNoSecondaryBin) {
                NoteCacheStack(cache, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
                // The common free inline: the block kept in room this
                // thread has, as FreeSecondary keeps it.
                if (index < kTrackedSecondaryBins) {
                    SThreadCache::SSecondarySlot& slot = cache.secondary[index];
                    const uint32_t count = slot.kept.load(std::memory_order_relaxed);
                    if (count < SThreadCache::kSecondaryCapacity) {
                        cache.secondaryBlocks[index][count] = address;
                        slot.kept.store(count + 1, std::memory_order_relaxed);
                        slot.given.store(slot.given.load(std::memory_order_relaxed) + 1, std::memory_order_release);
                        CommonSideBarrier();
                        if (m_secondaryState.load(std::memory_order_relaxed) & kSecondaryPending) ReleaseIfDrained();
                        return;
                    }
                }
                return FreeSecondaryMiss(index, address, cache);
            }
            if (m_cacheHeapBlocks && KeepHeapBlock(cache, address)) return;
        }
    } else if (m_cacheHeapBlocks) {
        SThreadCache& cache = t_cache;
        if (cache.owner.load(std::memory_order_relaxed) == this && KeepHeapBlock(cache, address)) return;
    }
    FreeSlow(pointer);
}

// Up to `wanted` blocks off the lane's stack, then new ones carved, then off
// the other lanes' stacks: a lane's threads take another lane's blocks only
// when the bin has no untouched block left, so blocks next to each other
// stay with one lane. One of them goes to the caller's caller at once, the
// rest wait in its cache: the high is what is out of the stacks, less those.
uint32_t CMemoryManager::TakeBlocks(SPrimaryBin& primary, void** out, uint32_t wanted, uint32_t lane)
{
    const uintptr_t first = primary.numberBase;
    std::lock_guard<CSpinLock> guard(primary.lock);
    SMemoryBin& bin = primary.bin;
    uint32_t got = 0;
    const auto takeFrom = [&](uint32_t from) {
        uint32_t& count = primary.laneCounts[from];
        const uint32_t taken = std::min(wanted - got, count);
        const uint32_t* numbers = primary.freeNumbers[from] + (count - taken);
        // The top of the stack (the last given back) goes last into the
        // cache, which hands it out first.
        for (uint32_t i = 0; i < taken; ++i)
            out[got + i] = reinterpret_cast<void*>(first + uintptr_t(numbers[i]) * kAlignment);
        count -= taken;
        got += taken;
        primary.freeCount -= taken;
    };
    takeFrom(lane);
    while (got < wanted && bin.carveNext <= bin.lastByte) {
        out[got++] = reinterpret_cast<void*>(bin.carveNext);
        bin.carveNext += bin.stride;
    }
    for (uint32_t step = 1; step < kLanes && primary.freeCount && got < wanted; ++step) takeFrom((lane + step) % kLanes);
    primary.outstanding += got;
    if (!primary.freeCount && bin.carveNext > bin.lastByte) primary.exhausted->store(true, std::memory_order_relaxed);
    if (got) bin.highInUse = std::max(bin.highInUse, primary.outstanding - (got - 1));
    return got;
}

// The blocks' numbers are worked out before the lock, which other threads
// wait for; under it they are only copied onto the stack.
void CMemoryManager::ReturnBlocks(SPrimaryBin& primary, void* const* blocks, uint32_t count, uint32_t lane)
{
    constexpr uint32_t kChunk = SThreadCache::kBatch;
    const uintptr_t first = primary.numberBase;
    while (count) {
        const uint32_t chunk = std::min(count, kChunk);
        uint32_t numbers[kChunk];
        for (uint32_t i = 0; i < chunk; ++i)
            numbers[i] = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(blocks[i]) - first) / kAlignment);
        bool fits;
        {
            std::lock_guard<CSpinLock> guard(primary.lock);
            // More blocks back than the bin has: one was freed twice. The
            // stack has room for the bin's blocks only.
            fits = chunk <= primary.bin.blockCount - primary.freeCount;
            if (fits) {
                uint32_t& laneCount = primary.laneCounts[lane];
                std::memcpy(primary.freeNumbers[lane] + laneCount, numbers, chunk * sizeof numbers[0]);
                laneCount += chunk;
                primary.freeCount += chunk;
                primary.outstanding -= chunk;
                std::atomic<bool>& exhausted = *primary.exhausted;
                if (exhausted.load(std::memory_order_relaxed)) exhausted.store(false, std::memory_order_relaxed);
            }
        }
        // Reported outside the lock: the report allocates.
        ZOV_ASSERT(fits, "MemoryManager");
        blocks += chunk;
        count -= chunk;
    }
}

void* CMemoryManager::AllocatePrimary(uint32_t binIndex)
{
    SPrimaryBin& primary = m_primary[binIndex];
    if (SThreadCache* bound = BoundCache()) {
        SThreadCache& cache = *bound;
        uint32_t count = cache.counts[binIndex].load(std::memory_order_relaxed);
        if (!count) {
            // A full bin is seen without its lock; a block coming back
            // meanwhile is found by a later request.
            if (m_exhausted[binIndex].load(std::memory_order_relaxed)) return nullptr;
            count = TakeBlocks(primary, cache.blocks[binIndex], SThreadCache::kBatch, cache.heapLane);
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
            ReturnBlocks(primary, blocks, SThreadCache::kBatch, cache.heapLane);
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
    if (m_secondaryActive.load(std::memory_order_relaxed) && InSecondaryRange(size)) {
        void* block;
        if (AllocateSecondary(size, block, BoundCache())) return block ? block : AllocateHeapBlock(size, kAlignment, false);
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
    if (IsRegionBlock(address)) {
        FreeRegionBlock(address);
        return;
    }
    if (m_hasSecondary.load(std::memory_order_acquire)) {
        // The block being freed holds the bins: they stay until it is back.
        if (SSecondaryBin* bin = SecondaryBinOfAddress(address)) {
            FreeSecondary(*bin, address, BoundCache());
            return;
        }
    }
    if (FreeHeapBlockIfOwned(address)) return;
    // Given by the C library before the manager served (or past it).
    m_source.release(pointer);
}

// Whether a request is one for the secondary bins, by the range they
// cover (the smallest request in the high half, the largest block size in
// the low one); a hint until the bins' state is read.
[[gnu::always_inline]] inline bool CMemoryManager::SizeInRange(size_t size, uint64_t range)
{
    return size != 0 && size >= (range >> 32) && size <= (range & kLowHalf);
}

[[gnu::always_inline]] inline bool CMemoryManager::InSecondaryRange(size_t size) const
{
    return SizeInRange(size, m_secondaryRange.load(std::memory_order_relaxed));
}

// Sizes increase along the table: the first bin that fits comes after all
// that are too small. Small sizes look it up; larger ones count the bins
// below them without branches, which random request sizes would mispredict.
[[gnu::always_inline]] inline uint32_t CMemoryManager::SecondaryIndexOfSize(size_t size) const
{
    const size_t step = (size + 7) >> 3;
    if (step < m_secondaryLookupSteps) return m_secondaryBySize[step];
    return CountSecondaryBinsBelow(size);
}

uint32_t CMemoryManager::CountSecondaryBinsBelow(size_t size) const
{
    uint32_t index = 0;
    for (uint32_t i = 0; i < m_secondaryCount; ++i) index += m_secondarySizes[i] < size;
    return index;
}

// The common request: a block this thread keeps of one of the first bins,
// with no more than that done inline. The same steps as AllocateSecondary
// takes for it: said under way, bins serving, the block counted as taken.
// Null when there is none to give this way (nothing counted then).
[[gnu::always_inline]] inline void* CMemoryManager::TakeKeptSecondary(SThreadCache& cache, size_t size,
                                                                      uint64_t range)
{
    cache.inSecondary.store(1, std::memory_order_relaxed);
    CommonSideBarrier();
    void* block = nullptr;
    // The bins serving may be others than those whose range was read: then
    // their range differs, or they serve the same sizes.
    if (m_secondaryState.load(std::memory_order_acquire) == kSecondaryServing &&
        m_secondaryRange.load(std::memory_order_relaxed) == range) {
        const uint32_t index = SecondaryIndexOfSize(size);
        if (index < kTrackedSecondaryBins) {
            SThreadCache::SSecondarySlot& slot = cache.secondary[index];
            if (const uint32_t count = slot.kept.load(std::memory_order_relaxed)) {
                slot.kept.store(count - 1, std::memory_order_relaxed);
                block = reinterpret_cast<void*>(cache.secondaryBlocks[index][count - 1]);
                slot.taken.store(slot.taken.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            }
        }
    }
    cache.inSecondary.store(0, std::memory_order_release);
    return block;
}

// The rest of a request of the secondary bins' range by a thread whose
// cache serves this manager, when it kept no block for it.
void* CMemoryManager::AllocateSecondaryMiss(size_t size, SThreadCache& cache)
{
    void* block;
    if (AllocateSecondary(size, block, &cache)) return block ? block : AllocateHeapBlock(size, kAlignment, false);
    return AllocateSlow(size);
}

// True when the secondary bins are in charge of the size (the caller saw it
// in their range): the block then is theirs, or null when its bin is full
// (the request goes to the heap; neither the primary bins nor the next
// secondary bin are tried). `cache` is this thread's when it serves this
// manager.
[[gnu::always_inline]] inline bool CMemoryManager::AllocateSecondary(size_t size, void*& block, SThreadCache* cache)
{
    // Said before the bins are looked at: a removal waits for it to end.
    if (cache) cache->inSecondary.store(1, std::memory_order_relaxed);
    else m_sharedInSecondary.fetch_add(1, std::memory_order_relaxed);
    CommonSideBarrier();
    bool served = false;
    block = nullptr;
    if (m_secondaryState.load(std::memory_order_acquire) == kSecondaryServing) {
        // The bins may be others than those whose range was read.
        if (InSecondaryRange(size)) {
            const uint32_t index = SecondaryIndexOfSize(size);
            served = true;
            if (cache && index < kTrackedSecondaryBins) block = TakeCachedSecondary(*cache, m_secondary[index], index);
            else block = PopSecondary(m_secondary[index]);
            if (block) CountSecondary(cache, index, +1);
        }
    }
    if (cache) cache->inSecondary.store(0, std::memory_order_release);
    else m_sharedInSecondary.fetch_sub(1, std::memory_order_release);
    return served;
}

void* CMemoryManager::PopSecondary(SSecondaryBin& bin)
{
    const SMemoryBin& record = bin.bin;
    uint64_t head = bin.head.load(std::memory_order_acquire);
    while (head & kLowHalf) {
        const uintptr_t first = record.firstBlock + uintptr_t((head & kLowHalf) - 1) * kAlignment;
        const uint64_t next = ((head >> 32) + 1) << 32 | LoadLink(first);
        if (bin.head.compare_exchange_weak(head, next, std::memory_order_acquire, std::memory_order_acquire))
            return reinterpret_cast<void*>(first);
    }
    // Blocks are carved only when the list and the thread's cache are
    // empty, with all carved before in use (or in other threads' caches):
    // on one thread the number carved is the most ever in use at once.
    uint32_t carved = bin.carved.load(std::memory_order_relaxed);
    do {
        if (carved >= record.blockCount) return nullptr;
    } while (!bin.carved.compare_exchange_weak(carved, carved + 1, std::memory_order_relaxed));
    return reinterpret_cast<void*>(record.firstBlock + uintptr_t(carved) * record.stride);
}

// Up to `wanted` blocks off the bin's list at once, the first taken last
// in `out`; none carved. The links are read before the exchange, which
// fails if anything was taken meanwhile (the count in the head's high half
// then differs) or given back (its name differs, and only a taking could
// restore it): what was read is still the list's.
uint32_t CMemoryManager::PopSecondaryBatch(SSecondaryBin& bin, uintptr_t* out, uint32_t wanted)
{
    const uintptr_t firstBlock = bin.bin.firstBlock;
    // A link read from a block another thread took may be anything: the
    // walk stays within the bin's blocks (and the exchange fails).
    const uint64_t names = (bin.bin.lastByte + 1 - firstBlock) / kAlignment;
    uint64_t head = bin.head.load(std::memory_order_acquire);
    for (;;) {
        uint32_t got = 0;
        uint32_t name = static_cast<uint32_t>(head & kLowHalf);
        while (name && name <= names && got < wanted) {
            const uintptr_t block = firstBlock + uintptr_t(name - 1) * kAlignment;
            out[wanted - 1 - got++] = block;
            name = LoadLink(block);
        }
        if (!got) return 0;
        const uint64_t next = ((head >> 32) + got) << 32 | name;
        if (bin.head.compare_exchange_weak(head, next, std::memory_order_acquire, std::memory_order_acquire)) {
            if (got < wanted) std::memmove(out, out + (wanted - got), got * sizeof out[0]);
            return got;
        }
    }
}

void CMemoryManager::PushSecondary(SSecondaryBin& bin, uintptr_t address) { PushSecondaryChain(bin, &address, 1); }

// Blocks go back to the bin's list in one exchange, chained to each other
// first: blocks[0] becomes the head.
void CMemoryManager::PushSecondaryChain(SSecondaryBin& bin, const uintptr_t* blocks, uint32_t count)
{
    const SMemoryBin& record = bin.bin;
    const auto nameOf = [&record](uintptr_t address) {
#ifndef NDEBUG
        ZOV_ASSERT((address - record.firstBlock) % record.stride == 0, "MemoryManager");
#endif
        return static_cast<uint32_t>((address - record.firstBlock) / kAlignment + 1);
    };
    for (uint32_t i = 0; i + 1 < count; ++i) StoreLink(blocks[i], nameOf(blocks[i + 1]));
    const uintptr_t last = blocks[count - 1];
    const uint64_t number = nameOf(blocks[0]);
    uint64_t head = bin.head.load(std::memory_order_relaxed);
    do {
        StoreLink(last, static_cast<uint32_t>(head & kLowHalf));
    } while (!bin.head.compare_exchange_weak(head, (head & ~kLowHalf) | number, std::memory_order_release,
                                             std::memory_order_relaxed));
}

// The block being freed holds the bins until it is counted back; a removal
// under way then looks whether that was the last one. `cache` is this
// thread's when it serves this manager.
[[gnu::always_inline]] inline void CMemoryManager::FreeSecondary(SSecondaryBin& bin, uintptr_t address,
                                                                 SThreadCache* cache)
{
    const auto index = static_cast<uint32_t>(&bin - m_secondary);
    if (cache && index < kTrackedSecondaryBins) KeepSecondary(*cache, bin, index, address);
    else PushSecondary(bin, address);
    CountSecondary(cache, index, -1);
    CommonSideBarrier();
    if (m_secondaryState.load(std::memory_order_relaxed) & kSecondaryPending) ReleaseIfDrained();
}

// The block this thread freed last of a bin; when it keeps none, a batch off
// the bin's list, or one block carved when the list is empty. Null when the
// bin is full.
[[gnu::always_inline]] inline void* CMemoryManager::TakeCachedSecondary(SThreadCache& cache, SSecondaryBin& bin,
                                                                        uint32_t index)
{
    uint32_t count = cache.secondary[index].kept.load(std::memory_order_relaxed);
    if (!count) {
        count = PopSecondaryBatch(bin, cache.secondaryBlocks[index], SThreadCache::kSecondaryBatch);
        if (!count) return PopSecondary(bin);
    }
    cache.secondary[index].kept.store(count - 1, std::memory_order_relaxed);
    return reinterpret_cast<void*>(cache.secondaryBlocks[index][count - 1]);
}

// A freed block waits in the thread's cache; when that is full, the oldest
// half goes back to the bin's list first.
[[gnu::always_inline]] inline void CMemoryManager::KeepSecondary(SThreadCache& cache, SSecondaryBin& bin,
                                                                 uint32_t index, uintptr_t address)
{
    uint32_t count = cache.secondary[index].kept.load(std::memory_order_relaxed);
    uintptr_t* blocks = cache.secondaryBlocks[index];
    if (count == SThreadCache::kSecondaryCapacity) {
        // The halves do not overlap: a copy of fixed size, done in place.
        constexpr uint32_t kHalf = SThreadCache::kSecondaryCapacity / 2;
        PushSecondaryChain(bin, blocks, kHalf);
        std::memcpy(blocks, blocks + kHalf, kHalf * sizeof blocks[0]);
        count = kHalf;
    }
    blocks[count] = address;
    cache.secondary[index].kept.store(count + 1, std::memory_order_relaxed);
}

// A thread's own counters when it has them, else the shared ones. The
// thread's are written by it alone: no atomic exchange; for the first bins
// one counter a request or free. The hold is counted last, after the bins
// were used.
[[gnu::always_inline]] inline void CMemoryManager::CountSecondary(SThreadCache* cache, uint32_t index, int32_t change)
{
    if (!cache) {
        m_secondary[index].inUse.fetch_add(change, std::memory_order_relaxed);
        m_sharedSecondaryHolds.fetch_add(change, std::memory_order_release);
        (change > 0 ? m_sharedAllocations : m_sharedFrees).fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (index < kTrackedSecondaryBins) {
        SThreadCache::SSecondarySlot& slot = cache->secondary[index];
        std::atomic<uint32_t>& counter = change > 0 ? slot.taken : slot.given;
        counter.store(counter.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        return;
    }
    m_secondary[index].inUse.fetch_add(change, std::memory_order_relaxed);
    Bump(change > 0 ? cache->allocations : cache->frees);
    cache->secondaryHolds.store(cache->secondaryHolds.load(std::memory_order_relaxed) + change,
                                std::memory_order_release);
}

// A free of a secondary block that FreeSecondary does in full: its bin
// beyond the first ones, or the thread's room for the bin's blocks full.
void CMemoryManager::FreeSecondaryMiss(uint32_t index, uintptr_t address, SThreadCache& cache)
{
    FreeSecondary(m_secondary[index], address, &cache);
}

// `distance` is where the pointer lies in the C library block (16, or the
// alignment); the figures count the console's 8-byte header for a plain
// block and the alignment for an aligned one. The other 8 bytes of a plain
// block's header are this platform's alignment, not the caller's: they hold
// the block's mark.
void* CMemoryManager::AllocateHeapBlock(size_t size, size_t distance, bool aligned)
{
    // Larger requests do not fit the header's size field.
    static_assert(kLargestHeapRequest == 16777215u, "the message below names the largest block");
    if (size > kLargestHeapRequest)
        return RefuseHeapRequest(size, "more than the heap's largest block (16777215 bytes)");
    const size_t total = size + distance;
    void* block = nullptr;
    if (!aligned && m_cacheHeapBlocks && size <= kLargestCachedHeapRequest) {
        const uint32_t heapClass = static_cast<uint32_t>((size + 15) / 16);
        SThreadCache* cache = BoundCache();
        if (cache) {
            if (void* cached = TakeCachedHeapBlock(*cache, size)) return cached;
            if (RefillHeapClass(*cache, heapClass)) return TakeCachedHeapBlock(*cache, size);
        } else if (m_heapRegion && !m_heapExhausted[heapClass - 1].load(std::memory_order_relaxed)) {
            // Threads tied to another manager share the first lane.
            void* taken = nullptr;
            if (TakeBlocks(m_heapClasses[heapClass - 1], &taken, 1)) {
                const uintptr_t pointer = reinterpret_cast<uintptr_t>(taken);
                WriteRegionHeader(pointer, size, RegionEntry(pointer));
                CountHeapAllocation(static_cast<uint32_t>(size + sizeof(SHeapBlockHeader)), pointer + size);
                return taken;
            }
        }
        // The whole class's size, so that the block serves its class later.
        block = m_source.allocate((size + 15) / 16 * 16 + distance);
    } else {
        block = aligned ? m_source.allocateAligned(distance, total) : m_source.allocate(total);
    }
    if (!block) return RefuseHeapRequest(size, "the C library has no block that large");
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t pointer = start + distance;
    WriteHeapHeader(pointer, size, distance, aligned);
    CountHeapAllocation(static_cast<uint32_t>(size + (aligned ? distance : sizeof(SHeapBlockHeader))), start + total);
    return reinterpret_cast<void*>(pointer);
}

[[gnu::always_inline]] inline void CMemoryManager::WriteHeapHeader(uintptr_t pointer, size_t size, size_t distance,
                                                                   bool aligned)
{
    const uint8_t tag = m_tag.load(std::memory_order_relaxed);
    SHeapBlockHeader header{kHeapSizeTag | static_cast<uint32_t>(size), static_cast<uint8_t>(distance), tag,
                            {aligned ? uint8_t(0) : kPlainHeapBlock, 0}};
    std::memcpy(reinterpret_cast<void*>(pointer - sizeof header), &header, sizeof header);
    const uint64_t mark = HeapMark(pointer, g_heapMarkKey.load(std::memory_order_relaxed));
    std::memcpy(reinterpret_cast<void*>(pointer - 2 * sizeof header), &mark, sizeof mark);
}

// A region block's header and size byte; it needs no mark, its address
// tells it.
[[gnu::always_inline]] inline void CMemoryManager::WriteRegionHeader(uintptr_t pointer, size_t size,
                                                                     uint8_t& entry)
{
    const uint8_t tag = m_tag.load(std::memory_order_relaxed);
    const SHeapBlockHeader header{kHeapSizeTag | static_cast<uint32_t>(size), static_cast<uint8_t>(kAlignment), tag,
                                  {kPlainHeapBlock, 0}};
    std::memcpy(reinterpret_cast<void*>(pointer - sizeof header), &header, sizeof header);
    entry = static_cast<uint8_t>((size + 15) / 16 * 16 - size + 1);
}

namespace {
// The size byte of a block handed out: how far its request lies below the
// top of its class, plus 1.
[[gnu::always_inline]] inline uint32_t RegionBlockSize(uint32_t heapClass, uint32_t entry)
{
    return 16 * heapClass + 1 - entry;
}
}  // namespace

// The slice of a region address, plus 1, when it is where one of the
// slice's blocks starts; 0 for any other address (before the first block,
// between blocks, past the last one).
uint32_t CMemoryManager::RegionBlockSlot(uintptr_t address) const
{
    const auto slot = static_cast<uint32_t>((address - m_heapFirst) >> kHeapSliceShift);
    const SMemoryBin& record = m_heapClasses[slot].bin;
    if (address < record.firstBlock || address > record.lastByte) return 0;
    return (address - record.firstBlock) % record.stride == 0 ? slot + 1 : 0;
}

// A freed region block kept in the thread's cache; false (nothing done) when
// the class is full or the block is not one handed out.
[[gnu::always_inline]] inline bool CMemoryManager::KeepRegionBlock(SThreadCache& cache, uintptr_t address)
{
#ifndef NDEBUG
    // A pointer into the middle of a block would be handed out twice.
    ZOV_ASSERT(RegionBlockSlot(address) != 0, "MemoryManager");
#endif
    const uint32_t heapClass = HeapClassOfSlice(static_cast<uint32_t>((address - m_heapFirst) >> kHeapSliceShift));
    uint8_t& entry = RegionEntry(address);
    const uint32_t mark = entry;
    const uint32_t count = cache.heapCounts[heapClass].load(std::memory_order_relaxed);
    if (!mark || count == SThreadCache::kHeapCapacity) return false;
    entry = 0;
    cache.heapBlocks[heapClass][count] = reinterpret_cast<void*>(address);
    cache.heapEntries[heapClass][count] = &entry;
    cache.heapCounts[heapClass].store(count + 1, std::memory_order_relaxed);
    NoteCacheStack(cache, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    NoteHeapFree(cache, RegionBlockSize(heapClass, mark) + uint32_t(sizeof(SHeapBlockHeader)));
    return true;
}

// A region block that is not handed out (freed twice, or a pointer into a
// block) would be handed out twice: the program stops.
void CMemoryManager::FreeRegionBlock(uintptr_t address)
{
    const uint32_t slot = RegionBlockSlot(address);
    const bool handedOut = slot != 0 && RegionEntry(address) != 0;
    ZOV_ASSERT(handedOut, "MemoryManager");
    SPrimaryBin& store = m_heapClasses[slot - 1];
    const uint32_t heapClass = HeapClassOfSlice(slot - 1);
    if (SThreadCache* cache = BoundCache()) {
        // Full: the oldest half goes back, this block waits in their place.
        if (cache->heapCounts[heapClass].load(std::memory_order_relaxed) == SThreadCache::kHeapCapacity)
            DropOldestHeapBlocks(*cache, heapClass);
        KeepRegionBlock(*cache, address);
        return;
    }
    uint8_t& entry = RegionEntry(address);
    const uint32_t size = RegionBlockSize(heapClass, entry);
    entry = 0;
    void* pointer = reinterpret_cast<void*>(address);
    ReturnBlocks(store, &pointer, 1);
    CountHeapFree(size + uint32_t(sizeof(SHeapBlockHeader)));
}

// A thread's empty class takes a batch from its slice; false when the slice
// has none left (or there is no region).
bool CMemoryManager::RefillHeapClass(SThreadCache& cache, uint32_t heapClass)
{
    const uint32_t slot = cache.heapLane * kHeapClassCount + heapClass - 1;
    if (!m_heapRegion || m_heapExhausted[slot].load(std::memory_order_relaxed)) return false;
    const uint32_t got = TakeBlocks(m_heapClasses[slot], cache.heapBlocks[heapClass], kHeapBatch);
    for (uint32_t i = 0; i < got; ++i) {
        // The size table is not cleared when it is made (a fresh one reads
        // zero anyway): a newly carved block is marked free here, so a block
        // freed before it was ever handed out is caught like a double free.
        uint8_t& entry = RegionEntry(reinterpret_cast<uintptr_t>(cache.heapBlocks[heapClass][i]));
        entry = 0;
        cache.heapEntries[heapClass][i] = &entry;
    }
    cache.heapCounts[heapClass].store(got, std::memory_order_relaxed);
    return got != 0;
}

// The oldest half of a thread's full class leaves the cache.
void CMemoryManager::DropOldestHeapBlocks(SThreadCache& cache, uint32_t heapClass)
{
    constexpr uint32_t kHalf = SThreadCache::kHeapCapacity / 2;
    void** blocks = cache.heapBlocks[heapClass];
    uint8_t** entries = cache.heapEntries[heapClass];
    ReleaseHeapBlocks(blocks, kHalf);
    std::memmove(blocks, blocks + kHalf, (SThreadCache::kHeapCapacity - kHalf) * sizeof blocks[0]);
    std::memmove(entries, entries + kHalf, (SThreadCache::kHeapCapacity - kHalf) * sizeof entries[0]);
    cache.heapCounts[heapClass].store(SThreadCache::kHeapCapacity - kHalf, std::memory_order_relaxed);
}

// A plain heap block of the size's class from the thread's cache, counted
// as a new heap block; null when the class has none.
[[gnu::always_inline]] inline void* CMemoryManager::TakeCachedHeapBlock(SThreadCache& cache, size_t size)
{
    const size_t heapClass = (size + 15) / 16;
    const uint32_t count = cache.heapCounts[heapClass].load(std::memory_order_relaxed);
    if (!count) return nullptr;
    const uintptr_t pointer = reinterpret_cast<uintptr_t>(cache.heapBlocks[heapClass][count - 1]);
    uint8_t* entry = cache.heapEntries[heapClass][count - 1];
    cache.heapCounts[heapClass].store(count - 1, std::memory_order_relaxed);
    NoteCacheStack(cache, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    if (entry) WriteRegionHeader(pointer, size, *entry);
    else WriteHeapHeader(pointer, size, kAlignment, false);
    NoteHeapAllocation(cache, static_cast<uint32_t>(size + sizeof(SHeapBlockHeader)), pointer + size);
    return reinterpret_cast<void*>(pointer);
}

// A freed plain heap block kept in the thread's cache for the next request
// of its class; false (nothing done) for any other block, or a full class.
[[gnu::always_inline]] inline bool CMemoryManager::KeepHeapBlock(SThreadCache& cache, uintptr_t address)
{
    if (!IsHeapBlock(address)) return false;
    SHeapBlockHeader header;
    std::memcpy(&header, reinterpret_cast<const void*>(address - sizeof header), sizeof header);
    const uint32_t size = header.sizeWord & kLargestHeapRequest;
    if (header.reserved[0] != kPlainHeapBlock || size > kLargestCachedHeapRequest) return false;
    const uint32_t heapClass = (size + 15) / 16;
    const uint32_t count = cache.heapCounts[heapClass].load(std::memory_order_relaxed);
    if (count == SThreadCache::kHeapCapacity) return false;
    // Unmarked while it waits: a second free of it is not taken for the
    // manager's.
    const uint64_t cleared = 0;
    std::memcpy(reinterpret_cast<void*>(address - 2 * sizeof header), &cleared, sizeof cleared);
    cache.heapBlocks[heapClass][count] = reinterpret_cast<void*>(address);
    cache.heapEntries[heapClass][count] = nullptr;
    cache.heapCounts[heapClass].store(count + 1, std::memory_order_relaxed);
    NoteCacheStack(cache, reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    NoteHeapFree(cache, size + uint32_t(sizeof header));
    return true;
}

[[gnu::always_inline]] inline void CMemoryManager::NoteHeapAllocation(SThreadCache& cache, uint32_t counted,
                                                                      uintptr_t end)
{
    uint32_t delta = cache.heapDelta.load(std::memory_order_relaxed) + counted;
    const uint32_t bytes = m_heapBytes.load(std::memory_order_relaxed) + delta;
    if (bytes > cache.heapHigh.load(std::memory_order_relaxed)) {
        cache.heapHigh.store(bytes, std::memory_order_relaxed);
        const uint32_t footprint = m_overheadBytes.load(std::memory_order_relaxed) + bytes;
        if (footprint > cache.footprintHigh.load(std::memory_order_relaxed))
            cache.footprintHigh.store(footprint, std::memory_order_relaxed);
    }
    if (end > cache.heapEnd.load(std::memory_order_relaxed)) cache.heapEnd.store(end, std::memory_order_relaxed);
    if (static_cast<int32_t>(delta) > kHeapFlushBytes) {
        m_heapBytes.fetch_add(delta, std::memory_order_relaxed);
        delta = 0;
    }
    cache.heapDelta.store(delta, std::memory_order_relaxed);
    Bump(cache.allocations);
}

[[gnu::always_inline]] inline void CMemoryManager::NoteHeapFree(SThreadCache& cache, uint32_t counted)
{
    uint32_t delta = cache.heapDelta.load(std::memory_order_relaxed) - counted;
    if (static_cast<int32_t>(delta) < -kHeapFlushBytes) {
        m_heapBytes.fetch_add(delta, std::memory_order_relaxed);
        delta = 0;
    }
    cache.heapDelta.store(delta, std::memory_order_relaxed);
    Bump(cache.frees);
}

void CMemoryManager::CountHeapAllocation(uint32_t counted, uintptr_t end)
{
    if (SThreadCache* cache = BoundCache()) {
        NoteHeapAllocation(*cache, counted, end);
        return;
    }
    std::lock_guard<CSpinLock> guard(m_heapLock);
    const uint32_t bytes = m_heapBytes.fetch_add(counted, std::memory_order_relaxed) + counted;
    RaiseTo(m_highHeapBytes, bytes);
    RaiseTo(m_highHeapEnd, end);
    RaiseTo(m_highFootprint, m_overheadBytes.load(std::memory_order_relaxed) + bytes);
    ++m_heapAllocations;
}

void CMemoryManager::CountHeapFree(uint32_t counted)
{
    if (SThreadCache* cache = BoundCache()) {
        NoteHeapFree(*cache, counted);
        return;
    }
    std::lock_guard<CSpinLock> guard(m_heapLock);
    m_heapBytes.fetch_sub(counted, std::memory_order_relaxed);
    ++m_heapFrees;
}

bool CMemoryManager::IsHeapBlock(uintptr_t address) const
{
    // Only the exact pointers handed out count, never one inside a block.
    if (address % kHeapGrain != 0 || address < 2 * sizeof(SHeapBlockHeader)) return false;
    return WordBeforeHeader(address) == HeapMark(address, g_heapMarkKey.load(std::memory_order_relaxed));
}

bool CMemoryManager::FreeHeapBlockIfOwned(uintptr_t address)
{
    SThreadCache* cache = m_cacheHeapBlocks ? BoundCache() : nullptr;
    if (cache && KeepHeapBlock(*cache, address)) return true;
    if (!IsHeapBlock(address)) return false;
    SHeapBlockHeader header;
    std::memcpy(&header, reinterpret_cast<const void*>(address - sizeof header), sizeof header);
    const uint32_t size = header.sizeWord & kLargestHeapRequest;
    const bool plain = header.reserved[0] == kPlainHeapBlock;
    if (cache && plain && size <= kLargestCachedHeapRequest) {
        // Its class is full: the oldest half goes back to the library and
        // this block waits in their place.
        DropOldestHeapBlocks(*cache, (size + 15) / 16);
        return KeepHeapBlock(*cache, address);
    }
    // Unmarked before it goes: the C library may hand the bytes out again.
    const uint64_t cleared = 0;
    std::memcpy(reinterpret_cast<void*>(address - 2 * sizeof header), &cleared, sizeof cleared);
    CountHeapFree(size + (plain ? uint32_t(sizeof header) : header.distance));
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
    if (IsRegionBlock(address)) {
        const uint32_t slot = RegionBlockSlot(address);
        if (!slot) return 0;
        const uint32_t heapClass = HeapClassOfSlice(slot - 1);
        const uint32_t entry = RegionEntry(address);
        return entry ? RegionBlockSize(heapClass, entry) : 0;
    }
    if (m_hasSecondary.load(std::memory_order_acquire)) {
        std::lock_guard<CRecursiveLock> guard(m_lock);
        if (const SSecondaryBin* bin = SecondaryBinOfAddress(address)) return bin->bin.blockSize;
    }
    if (!IsHeapBlock(address)) return 0;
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
        if (!moved) HaltOutOfMemory(size, "the C library could not grow the block to that size");
        return moved;
    }
    void* block = Allocate(size);
    std::memcpy(block, pointer, std::min(oldSize, size));
    Free(pointer);
    return block;
}

// ----- secondary bins ---------------------------------------------------------

// The hints the fast paths read; under the lock.
void CMemoryManager::UpdateSecondaryActive()
{
    const uint32_t state = m_secondaryState.load(std::memory_order_relaxed);
    m_hasSecondary.store(m_secondary != nullptr, std::memory_order_release);
    m_secondaryActive.store(state == kSecondaryServing, std::memory_order_release);
}

int32_t CMemoryManager::InstallBins(const SBinDefinition* table, uint32_t count, uint32_t smallestRequest)
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    if (!table || count == 0) return 1;
    if (IsUninstallPending()) {
        FreeBins();
    } else if (m_secondary) {
        UninstallBinsLocked();
        if (IsUninstallPending()) FreeBins();
    }
    if (m_secondary) return 0;

    ValidateBinTable(table, count);
    // The bins' sizes and last bytes follow their records, side by side.
    // Then the lookup of a bin by the request's size in 8-byte steps, and
    // that of the first bin of each stretch of the region.
    const size_t regionBytes = RegionBytes(table, count);
    const size_t regionSpan = std::max(regionBytes == SIZE_MAX ? 0 : regionBytes, kAlignment);
    uint32_t chunkShift = 12;
    while (((regionSpan - 1) >> chunkShift) >= kSecondaryChunks) ++chunkShift;
    const auto chunks = static_cast<uint32_t>(((regionSpan - 1) >> chunkShift) + 1);
    const uint32_t lookupSteps = std::min(table[count - 1].blockSize / 8, kSecondaryLookupSteps) + 1;
    const size_t tableBytes = size_t(count) * (sizeof(SSecondaryBin) + sizeof(uintptr_t) + sizeof(uint32_t)) +
                              size_t(lookupSteps + chunks) * sizeof(uint32_t);
    void* tableMemory = m_source.allocateAligned(alignof(SSecondaryBin), tableBytes);
    if (!tableMemory) return kResultOutOfMemory;
    void* region = regionBytes == SIZE_MAX ? nullptr : m_source.allocateAligned(kAlignment, std::max(regionBytes, kAlignment));
    if (!region) {
        m_source.release(tableMemory);
        return kResultOutOfMemory;
    }
    m_overheadBytes += count * kBinRecordBytes + static_cast<uint32_t>(regionBytes);
    EnableProcessBarrier();

    auto* bins = static_cast<SSecondaryBin*>(tableMemory);
    auto* lastBytes = reinterpret_cast<uintptr_t*>(bins + count);
    auto* sizes = reinterpret_cast<uint32_t*>(lastBytes + count);
    SMemoryBin record;
    uintptr_t next = reinterpret_cast<uintptr_t>(region);
    for (uint32_t i = 0; i < count; ++i) {
        new (&bins[i]) SSecondaryBin{};
        BuildBins(table + i, 1, 1, &record, next);
        record.number = i;
        bins[i].bin = record;
        lastBytes[i] = record.lastByte;
        sizes[i] = record.blockSize;
        next = record.lastByte + 1;
    }
    uint32_t* bySize = sizes + count;
    for (uint32_t step = 0, index = 0; step < lookupSteps; ++step) {
        while (sizes[index] < step * 8) ++index;
        bySize[step] = index;
    }
    uint32_t* byChunk = bySize + lookupSteps;
    for (uint32_t chunk = 0, index = 0; chunk < chunks; ++chunk) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(region) + (uintptr_t(chunk) << chunkShift);
        while (index + 1 < count && lastBytes[index] < start) ++index;
        byChunk[chunk] = index;
    }
    {
        // Reaped threads' counts are added to the bins under the registry's lock.
        std::lock_guard<std::mutex> registry(g_cacheRegistry);
        m_secondary = bins;
        m_secondaryLastBytes = lastBytes;
        m_secondarySizes = sizes;
        m_secondaryBySize = bySize;
        m_secondaryByChunk = byChunk;
        m_secondaryChunkShift = chunkShift;
        m_secondaryLookupSteps = lookupSteps;
        m_secondaryCount = count;
    }
    m_secondaryRegion = region;
    m_secondaryRegionBytes = regionBytes;
    const uintptr_t first = reinterpret_cast<uintptr_t>(region);
    m_secondaryLast.store(first + std::max(regionBytes, kAlignment) - 1, std::memory_order_release);
    m_secondaryFirst.store(first, std::memory_order_release);
    m_secondaryRange.store(uint64_t(smallestRequest) << 32 | table[count - 1].blockSize, std::memory_order_relaxed);
    // From here on threads take blocks, reading what was set above.
    m_secondaryState.store(kSecondaryServing, std::memory_order_release);
    UpdateSecondaryActive();
    return 0;
}

void CMemoryManager::UninstallBins()
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    UninstallBinsLocked();
}

// No request takes a block once the flag is set; the bins go when their last
// block is back, now or later.
void CMemoryManager::UninstallBinsLocked()
{
    if (!m_secondary || IsUninstallPending()) return;
    m_secondaryState.fetch_or(kSecondaryPending, std::memory_order_acq_rel);
    UpdateSecondaryActive();
    ReleaseIfDrained();
}

// Blocks of the secondary bins out, counted over all threads once no thread
// is taking one any more (the bins no longer serve when this is called).
// Under the lock.
int64_t CMemoryManager::QuiescentSecondaryHolds()
{
    RemovingSideBarrier();
    std::unique_lock<std::mutex> registry(g_cacheRegistry);
    for (;;) {
        bool taking = m_sharedInSecondary.load(std::memory_order_acquire) != 0;
        for (const SThreadCache* cache = m_caches; cache && !taking; cache = cache->next)
            taking = cache->inSecondary.load(std::memory_order_acquire) != 0;
        if (!taking) break;
        // A request that read the bins before they stopped serving ends in
        // a moment.
        registry.unlock();
        std::this_thread::yield();
        registry.lock();
    }
    int64_t holds = m_reapedSecondaryHolds + m_sharedSecondaryHolds.load(std::memory_order_acquire);
    for (const SThreadCache* cache = m_caches; cache; cache = cache->next)
        holds += ThreadSecondaryHolds(*cache, std::memory_order_acquire);
    return holds;
}

// Bins being removed go once nothing holds them. Called by the removal itself
// and by every free while a removal is under way, so the last block back
// releases them, whichever thread frees it.
void CMemoryManager::ReleaseIfDrained()
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    if (m_secondary && IsUninstallPending() && QuiescentSecondaryHolds() == 0) ReleaseSecondary();
}

// New bins over old ones: the old ones must be idle, or the program stops.
void CMemoryManager::FreeBins()
{
    if (QuiescentSecondaryHolds() != 0) HaltBinsInUse();
    ReleaseSecondary();
}

// Every thread's counts of these bins are cleared with them: none takes or
// gives back a block of them any more.
void CMemoryManager::ReleaseSecondary()
{
    SSecondaryBin* const table = m_secondary;
    const uint32_t tableCount = m_secondaryCount;
    m_secondaryState.store(0, std::memory_order_release);
    m_secondaryRange.store(0, std::memory_order_relaxed);
    m_secondaryFirst.store(0, std::memory_order_release);
    m_secondaryLast.store(0, std::memory_order_release);
    {
        std::lock_guard<std::mutex> registry(g_cacheRegistry);
        for (SThreadCache* cache = m_caches; cache; cache = cache->next) {
            cache->secondaryHolds.store(0, std::memory_order_relaxed);
            RetireSecondaryCounts(*cache);
            for (auto& slot : cache->secondary) slot.kept.store(0, std::memory_order_relaxed);
        }
        m_reapedSecondaryHolds = 0;
        m_sharedSecondaryHolds.store(0, std::memory_order_relaxed);
        m_secondary = nullptr;
        m_secondaryLastBytes = nullptr;
        m_secondarySizes = nullptr;
        m_secondaryBySize = nullptr;
        m_secondaryByChunk = nullptr;
        m_secondaryLookupSteps = 0;
        m_secondaryCount = 0;
    }
    m_source.release(m_secondaryRegion);
    m_source.release(table);
    m_overheadBytes -= tableCount * kBinRecordBytes + static_cast<uint32_t>(m_secondaryRegionBytes);
    m_secondaryRegion = nullptr;
    m_secondaryRegionBytes = 0;
    UpdateSecondaryActive();
}

void CMemoryManager::DisableBins()
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    m_secondaryState.fetch_and(~kSecondaryEnabled, std::memory_order_acq_rel);
    UpdateSecondaryActive();
}

void CMemoryManager::EnableBins()
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    if (m_secondary) m_secondaryState.fetch_or(kSecondaryEnabled, std::memory_order_acq_rel);
    UpdateSecondaryActive();
}

bool CMemoryManager::HasNoBins() const
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    return m_secondary == nullptr;
}

// A secondary bin's blocks in use, over all threads' counts: under the lock.
uint32_t CMemoryManager::SecondaryInUse(uint32_t index) const
{
    const SSecondaryBin& bin = m_secondary[index];
    int64_t inUse = bin.inUse.load(std::memory_order_relaxed);
    if (index < kTrackedSecondaryBins) {
        std::lock_guard<std::mutex> registry(g_cacheRegistry);
        inUse += bin.reaped;
        for (const SThreadCache* cache = m_caches; cache; cache = cache->next)
            inUse += TrackedInUse(cache->secondary[index], std::memory_order_relaxed);
    }
    // Threads counting at this moment may leave it a little off.
    return static_cast<uint32_t>(std::clamp<int64_t>(inUse, 0, bin.bin.blockCount));
}

uint32_t CMemoryManager::GetBinBlocksInUse() const
{
    std::lock_guard<CRecursiveLock> guard(m_lock);
    uint32_t inUse = 0;
    for (uint32_t i = 0; i < m_secondaryCount; ++i) inUse += SecondaryInUse(i);
    return inUse;
}

bool CMemoryManager::IsUninstallPending() const
{
    return (m_secondaryState.load(std::memory_order_acquire) & (kSecondaryInstalled | kSecondaryPending)) ==
           (kSecondaryInstalled | kSecondaryPending);
}

bool CMemoryManager::AreBinsEnabled() const
{
    return (m_secondaryState.load(std::memory_order_acquire) & (kSecondaryInstalled | kSecondaryEnabled)) ==
           (kSecondaryInstalled | kSecondaryEnabled);
}

// A secondary bin's record as reports show it; under the lock. Its high is
// the number of blocks carved: a block is carved only when all carved before
// are in use (or, with threads, wait in other threads' caches).
SMemoryBin CMemoryManager::SnapshotSecondary(uint32_t index) const
{
    const SSecondaryBin& bin = m_secondary[index];
    SMemoryBin record = bin.bin;
    const uint32_t inUse = SecondaryInUse(index);
    record.freeBlocks = record.blockCount - inUse;
    record.highInUse = std::max(bin.carved.load(std::memory_order_relaxed), inUse);
    const uint64_t head = bin.head.load(std::memory_order_relaxed) & kLowHalf;
    record.freeHead = head ? record.firstBlock + uintptr_t(head - 1) * kAlignment : 0;
    record.carveNext = record.firstBlock + uintptr_t(bin.carved.load(std::memory_order_relaxed)) * record.stride;
    return record;
}
