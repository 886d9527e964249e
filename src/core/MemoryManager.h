#pragma once
// The binned memory manager: small requests come in constant time from bins of
// fixed-size blocks carved out of large regions, everything else is a heap
// block behind an 8-byte header: up to 512 bytes from a region of the
// manager's own, larger ones (and those the region cannot hold) from the C
// library. Eight primary bins live as long as the manager; a secondary set,
// configured per mission, can be installed, switched off and on and
// uninstalled. The manager knows its blocks by address (its regions and a
// keyed word before each C library heap block), hands out 16-byte-aligned
// memory and never answers null: when memory runs out it shows a red screen
// and ends the program.
//
// Any thread may allocate and free. Primary bin blocks pass through a small
// cache per thread and per-bin locks held for a batch, and the heap figures
// of a thread are kept with its cache and added to the manager's every 64 KB,
// so neither path takes a lock in common use. The secondary bins keep their
// free blocks in lists that threads take from and give back to with one
// atomic exchange, behind a small cache per thread of the blocks it freed;
// each thread counts the blocks it took and gave back itself; a removal stops the bins serving, waits for requests under way and
// sums the threads' counts, and while it waits for blocks every free looks
// again, so the last block back releases the bins whichever thread frees it.
// Only installing, switching, removing and reporting take the manager's
// lock. The manager knows its C library heap blocks by a word keyed to their
// address in the 8 bytes of alignment before the header. A bin's blocks are
// carved from its region on first use, so untouched bins cost no memory. The
// figures follow the console's layout (an 8-byte heap header, blocks of their
// nominal size); the extra bytes this platform spends on 16-byte alignment
// are the manager's own and are not reported as the caller's (the regions'
// real size is in the overhead). "High" of a primary bin is sampled when a
// thread's cache refills and at every report, and counts blocks resting in
// other threads' caches as used; that of a secondary bin is the number of
// its blocks ever carved (a block is carved only when all carved before are
// in use, or wait in other threads' caches). The heap highs are exact while one thread allocates and see other
// threads' heap blocks within 64 KB each.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

// Where the manager's own memory comes from: the C library, unless a test
// gives functions that fail or record.
struct SMemorySource {
    void* (*allocate)(size_t size);
    // A power-of-two alignment; the size need not be a multiple of it.
    void* (*allocateAligned)(size_t alignment, size_t size);
    void* (*reallocate)(void* pointer, size_t size);
    void (*release)(void* pointer);
};
const SMemorySource& GetCLibraryMemorySource();

// One entry of a bin table: blocks of blockSize bytes (a multiple of 8,
// strictly increasing along the table), blockCount of them.
struct SBinDefinition {
    uint32_t blockSize;
    uint32_t blockCount;
};

// A bin as reports show it.
struct SMemoryBin {
    uint32_t number;      // index in its table
    uint32_t blockSize;
    uint32_t blockCount;
    uint32_t freeBlocks;
    uint32_t highInUse;   // most blocks in use at once
    uintptr_t firstBlock;
    uintptr_t lastByte;
    uintptr_t freeHead;   // the free block handed out next, 0 when none waits
    uint8_t secondary;    // 0 primary, 1 secondary
    uint32_t stride;      // distance between blocks: the block size rounded up to 16
    uintptr_t carveNext;  // the first block never handed out; past lastByte when all were
};

// Figures of GetStatistics. Addresses are full-width: this platform's
// pointers do not fit the console's 32-bit words.
struct SMemoryStatistics {
    uint32_t allocatedBytes;
    uint32_t overheadBytes;
    uint32_t heapBytes;
    uint32_t highFootprint;
    uintptr_t highHeapEndAddress;
    uintptr_t lowStackAddress;
    uintptr_t primaryTableAddress;
    // The console's 32 MB as the manager's arenas fill it, for reports: this
    // platform's addresses say nothing of it. The program's image lies
    // outside it here (none of it is program), all of it is left for the
    // manager, and the arenas laid end to end from its start reached their
    // highest end at the highest footprint.
    uint32_t programBytes;
    uint32_t availableBytes;
    uint32_t highArenaEnd;
};

// The header directly before a heap block handed out.
struct SHeapBlockHeader {
    uint32_t sizeWord;   // 0xFF000000 | requested size
    uint8_t distance;    // from the C library block's start to the pointer handed out
    uint8_t tag;         // the allocation tag at the time of the allocation
    uint8_t reserved[2]; // 0 in aligned blocks; plain ones hold kPlainHeapBlock in the first
};
constexpr uint8_t kPlainHeapBlock = 1;
static_assert(sizeof(SHeapBlockHeader) == 8);

// The exit code of the process when the manager stops it: out of memory (red
// screen), bins released while in use (green screen), a bad bin table. The
// program's code for stopping on an unexpected error (sysexits' EX_SOFTWARE),
// clear of the game flow's own codes.
constexpr int kMemoryHaltExitCode = 70;

// Draws the screen of a halt in one colour (red out of memory, green bins
// released while in use) before the process ends. The graphics stand above
// core: the program installs it (gl/'s registration function does); without
// one the manager only stops. Null removes it.
using PFNMemoryHaltScreen = void (*)(float red, float green, float blue);
void SetMemoryHaltScreen(PFNMemoryHaltScreen draw);

struct SThreadCache;

class CMemoryManager {
public:
    static constexpr uint32_t kPrimaryBinCount = 8;
    static constexpr uint32_t kLargestPrimaryBlock = 128;
    // Secondary bins whose blocks in use each thread counts for itself; the
    // others count in one shared word.
    static constexpr uint32_t kTrackedSecondaryBins = 16;
    static constexpr uint32_t kHeapSizeTag = 0xFF000000u;
    static constexpr uint32_t kLargestHeapRequest = 0x00FFFFFFu;   // the header's 24-bit size field
    static constexpr size_t kAlignment = 16;
    static constexpr size_t kLargestAlignment = 128;               // fits the header's distance byte
    // Plain heap blocks up to this size wait in their thread's cache when
    // freed, for the next request of their 16-byte class.
    static constexpr uint32_t kLargestCachedHeapRequest = 512;
    static constexpr int32_t kResultOutOfMemory = 100;
    static const SBinDefinition kDefaultPrimaryBins[kPrimaryBinCount];

    // Builds the primary bins; IsInitialized tells whether that worked (a
    // manager without them serves everything from the heap).
    explicit CMemoryManager(const SMemorySource& source = GetCLibraryMemorySource());
    ~CMemoryManager();
    CMemoryManager(const CMemoryManager&) = delete;
    CMemoryManager& operator=(const CMemoryManager&) = delete;

    bool IsInitialized() const { return m_primaryBins != nullptr; }

    // Allocation: 0 bytes answer the shared empty block. A request above
    // kLargestHeapRequest that no bin serves, or one the C library cannot
    // meet, stops the program (HaltOutOfMemory, naming the caller the memory
    // hooks noted), or answers null when it came through the hooks' try
    // entries (CurrentAllocationRequest in core/MemoryHooks.h).
    void* Allocate(size_t size);
    // alignment: a power of two up to kLargestAlignment (smaller ones get 16).
    void* AllocateAligned(size_t alignment, size_t size);
    void* Reallocate(void* pointer, size_t size);
    // Null and the empty block are ignored; a block that is not the manager's
    // goes back to the C library.
    void Free(void* pointer);

    // Secondary bins. InstallBins answers 0, kResultOutOfMemory when its table
    // or region cannot be had (no bins installed then), 1 for an empty table.
    int32_t InstallBins(const SBinDefinition* table, uint32_t count, uint32_t smallestRequest);
    void UninstallBins();
    void DisableBins();
    void EnableBins();
    bool HasNoBins() const;
    uint32_t GetBinBlocksInUse() const;
    bool IsUninstallPending() const;
    bool AreBinsEnabled() const;

    // Copied into every heap block's header; the game flow sets it per mission.
    void SetAllocationTag(uint8_t tag);
    uint8_t GetAllocationTag() const;

    void GetStatistics(SMemoryStatistics& statistics) const;
    uint32_t GetAllocationCount() const;
    uint32_t GetFreeCount() const;
    uint32_t GetMaxHeapAlloc() const;
    std::vector<SMemoryBin> GetPrimaryBins() const;
    std::vector<SMemoryBin> GetSecondaryBins() const;
    // The bin whose blocks hold the pointer; false for heap and foreign blocks.
    bool FindBinOfBlock(const void* pointer, SMemoryBin& bin) const;
    // True for the manager's bin blocks and live heap blocks.
    bool OwnsBlock(const void* pointer) const;

    // The usable size of one of the manager's blocks (the bin's block size,
    // the heap block's request), 0 when it is not the manager's.
    size_t GetBlockSize(const void* pointer) const;

    // The "MemInfo" report, through the log at level 4.
    void Report() const;
    // Uninstalls the secondary bins, then releases the primary bins; done
    // once, by the destructor when nobody called it. Threads' caches of its
    // blocks are dropped: no other thread may use the manager any more.
    void Shutdown();

    static void* GetEmptyBlock();

private:
    friend struct SThreadCache;
    friend void ReapThreadCache();
    friend void DestroyMemoryManager();
    friend bool FreeToRetiredManager(void* pointer);
    friend bool ReallocateFromRetiredManager(void* pointer, size_t size, void*& moved);

    // Held by one thread at a time, which may take it again (the log and the
    // halt path allocate while it is held).
    class CRecursiveLock {
    public:
        void lock();
        void unlock();

    private:
        std::atomic<std::thread::id> m_owner{};
        uint32_t m_depth = 0;
        uint32_t m_unlockedDepth = 0;
    };
    // Guards a few words for a moment; never held across an allocation.
    class CSpinLock {
    public:
        void lock();
        void unlock() { m_held.store(false, std::memory_order_release); }

    private:
        std::atomic<bool> m_held{false};
    };
    // A primary bin's free blocks wait in a stack of their numbers (the
    // distance from the region's start in 16-byte steps), room for every
    // block of the bin: a batch moves between a thread's cache and the bin
    // as a copy of numbers, without reading or writing the blocks, whose
    // lines may be cold or another core's.
    // The small heap blocks' classes keep their free blocks the same way.
    // A primary bin keeps one stack for each lane of threads (the lane its
    // heap blocks come from): a thread gives its blocks back to its own lane
    // and takes from it first, so the blocks a thread writes share no cache
    // line with another core's (a single stack dealt blocks freed by one
    // thread to the next taker, and neighbours ended up on different cores).
    // Each lane has room for every block of the bin.
    static constexpr uint32_t kLanes = 4;
    struct alignas(64) SPrimaryBin {
        SMemoryBin bin;
        CSpinLock lock;
        uint32_t outstanding = 0;   // blocks out of the central stacks, cached by threads included
        uint32_t freeCount = 0;     // in all lanes
        uint32_t laneCounts[kLanes] = {};
        uint32_t* freeNumbers[kLanes] = {};   // the small heap blocks' classes use the first only
        uintptr_t numberBase = 0;                  // where block number 0 lies
        std::atomic<bool>* exhausted = nullptr;    // the flag that says nothing is left
    };

    bool Initialize();
    void NoteStack(uintptr_t address);
    void BuildBins(const SBinDefinition* table, uint32_t count, uint8_t secondary, SMemoryBin* bins,
                   uintptr_t region);
    void* AllocateSlow(size_t size);
    void FreeSlow(void* pointer);
    void* AllocatePrimary(uint32_t binIndex);
    void FreePrimary(uint32_t binIndex, uintptr_t address);
    uint32_t TakeBlocks(SPrimaryBin& primary, void** out, uint32_t wanted, uint32_t lane = 0);
    bool InitializeHeapRegion();
    void ReleaseHeapRegion();
    bool IsRegionBlock(uintptr_t address) const { return address - m_heapFirst < m_heapSpan; }
    uint8_t& RegionEntry(uintptr_t address) const;
    uint32_t RegionBlockSlot(uintptr_t address) const;
    bool KeepRegionBlock(SThreadCache& cache, uintptr_t address);
    void FreeRegionBlock(uintptr_t address);
    bool RefillHeapClass(SThreadCache& cache, uint32_t heapClass);
    void ReleaseHeapBlocks(void* const* blocks, uint32_t count);
    void ReturnBlocks(SPrimaryBin& primary, void* const* blocks, uint32_t count, uint32_t lane = 0);
    uint32_t PrimaryBinOfAddress(uintptr_t address) const;
    void* AllocateHeapBlock(size_t size, size_t distance, bool aligned);
    bool FreeHeapBlockIfOwned(uintptr_t address);
    bool IsHeapBlock(uintptr_t address) const;
    SThreadCache* BoundCache();
    void CountHeapAllocation(uint32_t counted, uintptr_t end);
    void CountHeapFree(uint32_t counted);
    void MergeHeapFigures(SThreadCache& cache);
    void ReleaseCachedHeapBlocks(SThreadCache& cache);
    void WriteHeapHeader(uintptr_t pointer, size_t size, size_t distance, bool aligned);
    void WriteRegionHeader(uintptr_t pointer, size_t size, uint8_t& entry);
    void DropOldestHeapBlocks(SThreadCache& cache, uint32_t heapClass);
    void* TakeCachedHeapBlock(SThreadCache& cache, size_t size);
    bool KeepHeapBlock(SThreadCache& cache, uintptr_t address);
    void NoteHeapAllocation(SThreadCache& cache, uint32_t counted, uintptr_t end);
    void NoteHeapFree(SThreadCache& cache, uint32_t counted);
    void UninstallBinsLocked();
    void FreeBins();
    void ReleaseSecondary();
    void UpdateSecondaryActive();
    // A secondary bin as the threads share it. Its record holds what does not
    // change while the bin is installed. A block is named by its distance
    // from the bin's first block in 16-byte steps, plus 1 (0 names none: the
    // regions are below 4 GB, so a name fits 32 bits); a free block holds the
    // next one's name in its first word.
    struct alignas(64) SSecondaryBin {
        SMemoryBin bin;
        // The first free block's name in the low half, the count of blocks
        // taken off the list in the high half, so that a thread that read an
        // old head cannot put it back.
        std::atomic<uint64_t> head{0};
        std::atomic<uint32_t> carved{0};   // blocks handed out from the untouched part
        // Blocks in use counted here rather than by threads: those of threads
        // without a cache of this manager, and all of a bin beyond the
        // tracked ones; and what ended threads had counted (under the
        // registry's lock).
        std::atomic<int32_t> inUse{0};
        int32_t reaped = 0;
    };
    static bool SizeInRange(size_t size, uint64_t range);
    bool InSecondaryRange(size_t size) const;
    uint32_t SecondaryIndexOfSize(size_t size) const;
    uint32_t CountSecondaryBinsBelow(size_t size) const;
    void* TakeKeptSecondary(SThreadCache& cache, size_t size, uint64_t range);
    [[gnu::noinline]] void* AllocateSecondaryMiss(size_t size, SThreadCache& cache);
    bool AllocateSecondary(size_t size, void*& block, SThreadCache* cache);
    static constexpr uint32_t kNoSecondaryBin = UINT32_MAX;
    uint32_t SecondaryIndexOfAddress(uintptr_t address) const;
    SSecondaryBin* SecondaryBinOfAddress(uintptr_t address) const;
    [[gnu::noinline]] void FreeSecondaryMiss(uint32_t index, uintptr_t address, SThreadCache& cache);
    void* PopSecondary(SSecondaryBin& bin);
    uint32_t PopSecondaryBatch(SSecondaryBin& bin, uintptr_t* out, uint32_t wanted);
    void PushSecondary(SSecondaryBin& bin, uintptr_t address);
    void PushSecondaryChain(SSecondaryBin& bin, const uintptr_t* blocks, uint32_t count);
    void FreeSecondary(SSecondaryBin& bin, uintptr_t address, SThreadCache* cache);
    void* TakeCachedSecondary(SThreadCache& cache, SSecondaryBin& bin, uint32_t index);
    void KeepSecondary(SThreadCache& cache, SSecondaryBin& bin, uint32_t index, uintptr_t address);
    void CountSecondary(SThreadCache* cache, uint32_t index, int32_t change);
    void MergeSecondaryCounts(SThreadCache& cache);
    void RetireSecondaryCounts(SThreadCache& cache);
    int64_t QuiescentSecondaryHolds();
    void ReleaseIfDrained();
    uint32_t SecondaryInUse(uint32_t index) const;
    SMemoryBin SnapshotSecondary(uint32_t index) const;
    struct SHeapFigures {
        uint32_t bytes;
        uint32_t highBytes;
        uint32_t highFootprint;
        uintptr_t highEnd;
    };
    void SnapshotPrimary(std::vector<SMemoryBin>* bins, uint32_t* allocations, uint32_t* frees,
                         uintptr_t* lowStack, SHeapFigures* heap = nullptr) const;
    void UnbindThreadCaches();

    SMemorySource m_source;
    bool m_cacheHeapBlocks;
    mutable CRecursiveLock m_lock;     // the secondary bins and their state
    mutable CSpinLock m_heapLock;      // the heap counts of threads without a cache of this manager

    // The primary region as the free path tests it: UINTPTR_MAX and 0 while
    // there is none, so no address matches.
    uintptr_t m_fastFirst = UINTPTR_MAX;
    uintptr_t m_fastSpan = 0;
    uintptr_t m_primaryFirst = 0;
    uintptr_t m_primaryLast = 0;
    SPrimaryBin* m_primary = nullptr;
    SMemoryBin* m_primaryBins = nullptr;   // the table's records, for reports
    uint32_t m_largestPrimary = 0;
    void* m_primaryRegion = nullptr;
    size_t m_primaryRegionBytes = 0;
    uint8_t m_primaryBySize[kLargestPrimaryBlock / 8 + 1] = {};
    // Per primary bin: nothing left to take or carve. A full bin sends
    // requests to the heap without its lock. Set and cleared under the bin's
    // lock, only when it changes; apart from the bins' records, which their
    // locks keep moving between processors, so that the threads reading it
    // on every request to a full bin find it in their own caches.
    alignas(64) std::atomic<bool> m_exhausted[kPrimaryBinCount] = {};
    // The primary bins' last bytes side by side: a free compares all eight
    // within one cache line instead of walking the bin records.
    uintptr_t m_primaryLastBytes[kPrimaryBinCount] = {};

    // Plain heap blocks of up to kLargestCachedHeapRequest bytes come from a
    // region of the manager's own (when its source is the C library): a
    // slice of 2 MB per 16-byte class in each of four lanes, carved on first
    // use like the bins and kept free in the same number stacks; a full
    // slice sends its class to the C library. The requested sizes lie apart,
    // a byte per block (0 for a free block), so a free knows a block and its
    // size by its address alone and never reads the block itself, whose line
    // is often cold. Each thread takes its blocks from its own lane (threads
    // share one only when more than four are bound), so threads seldom write
    // each other's size bytes and stacks. The blocks keep the header of every
    // heap block.
    static constexpr uint32_t kHeapClassCount = kLargestCachedHeapRequest / 16;
    static constexpr uint32_t kHeapLanes = kLanes;
    static constexpr uint32_t kHeapSlices = kHeapLanes * kHeapClassCount;
    static constexpr uint32_t kHeapSliceShift = 21;
    // The 16-byte class (1 for blocks of up to 16 bytes) of a slice.
    static constexpr uint32_t HeapClassOfSlice(uint32_t slice) { return slice % kHeapClassCount + 1; }
    static constexpr uintptr_t kHeapSliceBytes = uintptr_t(1) << kHeapSliceShift;
    static constexpr uint32_t kHeapBatch = 8;   // blocks a thread's empty class takes at once
    struct SHeapSlice {
        uint32_t reciprocal;   // 2^32 / stride, rounded up: a block's index without a division
        uint32_t sizes;        // where the slice's size bytes start
        uint32_t skip;         // bytes before the first block's stride
    };
    uintptr_t m_heapFirst = UINTPTR_MAX;
    uintptr_t m_heapSpan = 0;
    SHeapSlice m_heapSlices[kHeapSlices] = {};
    uint8_t* m_heapSizes = nullptr;
    SPrimaryBin* m_heapClasses = nullptr;   // the slices' free stacks and carving, lane by lane
    void* m_heapRegion = nullptr;
    uint32_t m_heapLaneUsers[kHeapLanes] = {};   // threads bound to each lane, under the cache registry's lock
    alignas(64) std::atomic<bool> m_heapExhausted[kHeapSlices] = {};

    // Secondary bins installed, enabled and not being removed: only then do
    // small requests look past the threads' caches. A hint; the state word
    // decides.
    std::atomic<bool> m_secondaryActive{false};
    std::atomic<bool> m_hasSecondary{false};
    // What the secondary bins do: installed, enabled, being removed. Written
    // under the lock.
    std::atomic<uint32_t> m_secondaryState{0};
    // Blocks out and requests under way of threads without a cache of this
    // manager (threads with one count their own); the counts of ended threads
    // (under the registry's lock). The bins being removed go when all blocks
    // out, summed over all threads, are back.
    std::atomic<int64_t> m_sharedSecondaryHolds{0};
    std::atomic<uint32_t> m_sharedInSecondary{0};
    int64_t m_reapedSecondaryHolds = 0;
    // The smallest request and the largest block size, side by side: a
    // request outside them neither says it is under way nor reads the bins.
    std::atomic<uint64_t> m_secondaryRange{0};
    // Read without the lock by the free path: a secondary block being freed
    // was handed out after these were set, and they stay while it is out.
    std::atomic<uintptr_t> m_secondaryFirst{0};
    std::atomic<uintptr_t> m_secondaryLast{0};
    // Set before the state word says "installed", cleared after it says so
    // no more and nothing holds the bins, under the lock and the registry's
    // lock (ended threads' counts go to the bins): whoever holds them reads
    // these without a lock.
    SSecondaryBin* m_secondary = nullptr;
    // Each bin's last byte and block size, side by side after the records:
    // the free and allocation paths compare them all within a line or two.
    uintptr_t* m_secondaryLastBytes = nullptr;
    uint32_t* m_secondarySizes = nullptr;
    // The bin of a request by its size in 8-byte steps, up to
    // kSecondaryLookupSteps (larger requests count the bins below them).
    static constexpr uint32_t kSecondaryLookupSteps = 512;
    uint32_t* m_secondaryBySize = nullptr;
    uint32_t m_secondaryLookupSteps = 0;   // the steps the lookup covers, plus 1
    // The first bin of each stretch of 2^m_secondaryChunkShift bytes of the
    // region, at most kSecondaryChunks of them: a free finds its bin from there.
    static constexpr uint32_t kSecondaryChunks = 4096;
    uint32_t* m_secondaryByChunk = nullptr;
    uint32_t m_secondaryChunkShift = 0;
    uint32_t m_secondaryCount = 0;
    void* m_secondaryRegion = nullptr;
    size_t m_secondaryRegionBytes = 0;

    std::atomic<uint8_t> m_tag{0};
    // The heap figures: threads add their share every 64 KB and when they
    // end (their caches hold the rest), threads without a cache of this
    // manager at once.
    std::atomic<uint32_t> m_heapBytes{0};   // the caller's figures: size + the console's header
    mutable std::atomic<uint32_t> m_highHeapBytes{0};
    mutable std::atomic<uintptr_t> m_highHeapEnd{0};
    mutable std::atomic<uint32_t> m_highFootprint{0};
    uint32_t m_heapAllocations = 0;   // under the heap lock
    uint32_t m_heapFrees = 0;
    // Primary blocks served or taken back without a thread cache, and the
    // counts of thread caches that have gone.
    std::atomic<uint32_t> m_sharedAllocations{0};
    std::atomic<uint32_t> m_sharedFrees{0};
    uint32_t m_reapedAllocations = 0;   // under the cache registry's lock
    uint32_t m_reapedFrees = 0;
    std::atomic<uint32_t> m_overheadBytes{0};
    std::atomic<uintptr_t> m_lowStack{UINTPTR_MAX};
    uint32_t m_maxHeapAlloc = 0;

    SThreadCache* m_caches = nullptr;   // bound thread caches, under the registry's lock
    CMemoryManager* m_nextRetired = nullptr;
    bool m_shutDown = false;
    bool m_retired = false;
};

// The program's one manager, made by the memory hooks' initialiser.
CMemoryManager* GetMemoryManager();

// While it lives, allocations skip the program's manager's secondary bins
// (when they were on): a list that lives past the mission grows without
// taking memory from the per-mission bins.
class CBinsOffScope {
public:
    CBinsOffScope() : mpMemory(GetMemoryManager())
    {
        if (mpMemory && mpMemory->AreBinsEnabled())
            mpMemory->DisableBins();
        else
            mpMemory = nullptr;
    }
    ~CBinsOffScope()
    {
        if (mpMemory) mpMemory->EnableBins();
    }
    CBinsOffScope(const CBinsOffScope&) = delete;
    CBinsOffScope& operator=(const CBinsOffScope&) = delete;

private:
    CMemoryManager* mpMemory;
};
// Creates the manager when there is none; false when it could not get its
// bins (then there is still none).
bool CreateMemoryManager();
// Clears the global pointer first, so what the shut-down frees reaches the C
// library, then retires the manager: its secondary bins are removed, but its
// regions and its record of heap blocks stay until the process ends, so that
// blocks the program frees later (static objects, threads that end last) are
// still recognised and never handed to the C library.
void DestroyMemoryManager();
// For the no-hook paths: a block of a retired manager is taken back by it
// (true); anything else is the caller's to give to the C library (false).
bool FreeToRetiredManager(void* pointer);
// A retired manager's block resized into a C library block; false when the
// pointer is not a retired manager's.
bool ReallocateFromRetiredManager(void* pointer, size_t size, void*& moved);
