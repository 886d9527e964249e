#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/MemoryManager.h"
#include "core/ProgramClasses.h"
#include "gl/GL.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/host/FrameClock.h"
#include "support/CaptureStdout.h"
#include "support/FreshProcess.h"

namespace {
// A C library source that counts, can refuse, and remembers what came back.
struct SSourceLog {
    int calls = 0;            // allocate and allocateAligned calls
    int failCall = 0;         // the call number to refuse (1-based), 0 none
    bool failAll = false;
    size_t failAbove = SIZE_MAX;   // refuse requests larger than this
    int outstanding = 0;
    std::vector<void*> released;
    std::vector<size_t> alignments;
};
SSourceLog g_log;

bool Refuse(size_t size)
{
    ++g_log.calls;
    return g_log.failAll || g_log.calls == g_log.failCall || size > g_log.failAbove;
}

void* LogAllocate(size_t size)
{
    if (Refuse(size)) return nullptr;
    ++g_log.outstanding;
    return std::malloc(size);
}

void* LogAllocateAligned(size_t alignment, size_t size)
{
    if (Refuse(size)) return nullptr;
    g_log.alignments.push_back(alignment);
    ++g_log.outstanding;
    return GetCLibraryMemorySource().allocateAligned(alignment, size);
}

void* LogReallocate(void* pointer, size_t size) { return std::realloc(pointer, size); }

void LogRelease(void* pointer)
{
    g_log.released.push_back(pointer);
    --g_log.outstanding;
    std::free(pointer);
}

const SMemorySource kLogSource = {LogAllocate, LogAllocateAligned, LogReallocate, LogRelease};

struct MemoryManagerSource : testing::Test {
    void SetUp() override { g_log = SSourceLog{}; }
};

SHeapBlockHeader HeaderOf(const void* pointer)
{
    SHeapBlockHeader header;
    std::memcpy(&header, static_cast<const char*>(pointer) - sizeof header, sizeof header);
    return header;
}

// Which bin served a block: "p3", "s0", or "heap".
std::string Server(const CMemoryManager& manager, const void* pointer)
{
    SMemoryBin bin;
    if (manager.FindBinOfBlock(pointer, bin)) return (bin.secondary ? "s" : "p") + std::to_string(bin.number);
    return manager.OwnsBlock(pointer) ? "heap" : "foreign";
}

bool IsAligned(const void* pointer, size_t alignment) { return reinterpret_cast<uintptr_t>(pointer) % alignment == 0; }

// The program installs the halt screen through gl/'s registration function;
// so do these tests, and in every process a death test starts.
[[maybe_unused]] const bool g_haltScreenInstalled = (EnlistGLClasses(), true);

// The halt screens end the process; what they showed is written on the way out.
void PrintFrontPixels()
{
    const CFrameBuffer& frame = GetFrameBuffer();
    std::fprintf(stderr, "front %08X %08X swaps %u\n", frame.GetFrontPixel(0, 0),
                 frame.GetFrontPixel(frame.GetWidth() - 1, frame.GetHeight() - 1), frame.GetSwapCount());
}

std::string EscapeRegex(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (std::strchr("\\.^$|()[]{}*+?", c)) out += '\\';
        out += c;
    }
    return out;
}

std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}
}  // namespace

// ----- bins and the heap -------------------------------------------------------

TEST(MemoryManager, ChoosesTheSmallestPrimaryBinThatFits)
{
    CMemoryManager manager;
    ASSERT_TRUE(manager.IsInitialized());
    const struct { size_t size; const char* server; } cases[] = {
        {1, "p0"},  {8, "p0"},  {9, "p1"},  {16, "p1"},  {17, "p2"},   {33, "p3"},   {49, "p4"},
        {57, "p5"}, {64, "p5"}, {65, "p6"}, {97, "p7"}, {128, "p7"}, {129, "heap"}, {5000, "heap"},
    };
    for (const auto& c : cases) {
        void* block = manager.Allocate(c.size);
        EXPECT_EQ(Server(manager, block), c.server) << c.size;
        EXPECT_TRUE(IsAligned(block, 16)) << c.size;
        std::memset(block, 0xAB, c.size);
        manager.Free(block);
    }
    EXPECT_EQ(manager.GetAllocationCount(), std::size(cases));
    EXPECT_EQ(manager.GetFreeCount(), std::size(cases));
    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.allocatedBytes, 0u);
    EXPECT_EQ(statistics.heapBytes, 0u);
}

TEST(MemoryManager, BinBlocksAreCountedWithoutHeader)
{
    CMemoryManager manager;
    void* a = manager.Allocate(5);
    void* b = manager.Allocate(8);
    void* c = manager.Allocate(100);
    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.allocatedBytes, 8u + 8u + 128u);
    EXPECT_EQ(statistics.heapBytes, 0u);
    const std::vector<SMemoryBin> bins = manager.GetPrimaryBins();
    EXPECT_EQ(bins[0].blockCount - bins[0].freeBlocks, 2u);
    EXPECT_EQ(bins[0].highInUse, 2u);
    EXPECT_EQ(bins[7].blockCount - bins[7].freeBlocks, 1u);
    // The last freed block is the next one handed out.
    manager.Free(a);
    EXPECT_EQ(manager.Allocate(3), a);
    manager.Free(a);
    manager.Free(b);
    manager.Free(c);
    EXPECT_EQ(manager.GetPrimaryBins()[0].highInUse, 2u);
}

// A source whose regions come filled with a pattern: bytes the manager never
// wrote keep it.
void* PatternAllocateAligned(size_t alignment, size_t size)
{
    void* block = GetCLibraryMemorySource().allocateAligned(alignment, size);
    if (block) std::memset(block, 0xA5, size);
    return block;
}
const SMemorySource kPatternSource = {LogAllocate, PatternAllocateAligned, LogReallocate, LogRelease};

bool Untouched(uintptr_t first, uintptr_t last)
{
    for (uintptr_t byte = first; byte <= last; ++byte)
        if (*reinterpret_cast<const unsigned char*>(byte) != 0xA5) return false;
    return true;
}

TEST_F(MemoryManagerSource, BinRegionsAreUntouchedUntilTheirFirstBlockIsAskedFor)
{
    CMemoryManager manager(kPatternSource);
    std::vector<SMemoryBin> bins = manager.GetPrimaryBins();
    for (const SMemoryBin& bin : bins) EXPECT_TRUE(Untouched(bin.firstBlock, bin.lastByte)) << bin.number;
    void* block = manager.Allocate(40);   // bin 3
    std::memset(block, 0, 40);
    manager.Free(block);
    bins = manager.GetPrimaryBins();
    for (const SMemoryBin& bin : bins) {
        if (bin.number != 3) {
            EXPECT_TRUE(Untouched(bin.firstBlock, bin.lastByte)) << bin.number;
        }
    }
    // Only the blocks handed out were written; the rest of bin 3 still waits.
    EXPECT_TRUE(Untouched(bins[3].firstBlock + 64 * bins[3].stride, bins[3].lastByte));
    EXPECT_EQ(bins[3].freeBlocks, bins[3].blockCount);

    const SBinDefinition table[] = {{16, 100}, {64, 100}};
    ASSERT_EQ(manager.InstallBins(table, 2, 0), 0);
    const std::vector<SMemoryBin> secondary = manager.GetSecondaryBins();
    EXPECT_TRUE(Untouched(secondary[0].firstBlock, secondary[1].lastByte));
    manager.Free(manager.Allocate(50));
    EXPECT_TRUE(Untouched(secondary[0].firstBlock, secondary[0].lastByte));
    EXPECT_TRUE(Untouched(secondary[1].firstBlock + secondary[1].stride, secondary[1].lastByte));
}

TEST(MemoryManager, ReportCountsTheConsolesHeaderAndBlockSizes)
{
    CMemoryManager manager;
    void* heap = manager.Allocate(129);
    void* small = manager.Allocate(8);
    CaptureStdout out;
    manager.Report();
    const std::string text = out.Take();
    for (const char* line : {
             "INFO:       Bin 00: Block Size: 8, Blocks: 1 / 37000 (8 bytes / 296000 bytes), High: 1, Overhead: 0 bytes \n",
             "INFO:       Total Blocks: 1 / 301500 (8 bytes / 6947200 bytes)\n",
             "INFO:       Current Allocated Memory: 0.000138 MB (145 bytes)\n",
             "INFO:            Current Bin Allocated Memory: 0.000008 MB (8 bytes)\n",
             "INFO:            Current Non-Bin Allocated Memory: 0.000131 MB (137 bytes)\n",
             "INFO:      Primary Bin Size:, 6.625365 MB\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    manager.Free(heap);
    manager.Free(small);
}

// Eight threads allocate random sizes from every path (bins and heap),
// fill each block with their own pattern, and hand half of their blocks to a
// neighbour to free; nothing may overlap or change under another thread.
// Once with the primary bins alone, once with mission bins that serve most
// sizes and fill up now and then (their overflow goes to the heap).
TEST(MemoryManager, ThreadsAllocateAndFreeAtOnceWithoutOverlap)
{
    const std::vector<SBinDefinition> noMissionBins;
    const std::vector<SBinDefinition> missionBins = {{16, 40}, {64, 300}, {128, 300}, {256, 120}, {512, 60}};
    for (const std::vector<SBinDefinition>* table : {&noMissionBins, &missionBins}) {
        CMemoryManager manager;
        if (!table->empty()) {
            ASSERT_EQ(manager.InstallBins(table->data(), uint32_t(table->size()), 12), 0);
        }
        constexpr int kThreads = 8;
        constexpr int kRounds = 3000;
        struct SBlock {
            unsigned char* pointer;
            size_t size;
            unsigned char fill;
        };
        std::vector<std::vector<SBlock>> handOver(kThreads);
        std::vector<std::mutex> handOverLocks(kThreads);
        std::atomic<int> faults{0};
        std::atomic<int> fromMissionBins{0};
        auto intact = [](const SBlock& block) {
            for (size_t i = 0; i < block.size; ++i)
                if (block.pointer[i] != block.fill) return false;
            return true;
        };
        auto work = [&](int self) {
            std::mt19937 random(1234u + unsigned(self));
            std::vector<SBlock> mine;
            for (int round = 0; round < kRounds; ++round) {
                const size_t size = random() % 4 == 0 ? 1 + random() % 600 : 1 + random() % 128;
                auto* pointer = static_cast<unsigned char*>(manager.Allocate(size));
                SMemoryBin bin;
                if (round % 16 == 0 && manager.FindBinOfBlock(pointer, bin) && bin.secondary) ++fromMissionBins;
                const auto fill = static_cast<unsigned char>(self * 16 + round % 16);
                std::memset(pointer, fill, size);
                mine.push_back({pointer, size, fill});
                if (mine.size() > 64) {
                    const size_t victim = random() % mine.size();
                    SBlock block = mine[victim];
                    mine[victim] = mine.back();
                    mine.pop_back();
                    if (!intact(block)) ++faults;
                    if (random() % 2) {
                        manager.Free(block.pointer);
                    } else {
                        std::lock_guard<std::mutex> guard(handOverLocks[(self + 1) % kThreads]);
                        handOver[(self + 1) % kThreads].push_back(block);
                    }
                }
                if (round % 64 == 0) {
                    std::vector<SBlock> given;
                    {
                        std::lock_guard<std::mutex> guard(handOverLocks[self]);
                        given.swap(handOver[self]);
                    }
                    for (const SBlock& block : given) {
                        if (!intact(block)) ++faults;
                        manager.Free(block.pointer);
                    }
                }
            }
            for (const SBlock& block : mine) {
                if (!intact(block)) ++faults;
                manager.Free(block.pointer);
            }
        };
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
        for (std::thread& thread : threads) thread.join();
        for (auto& given : handOver)
            for (const SBlock& block : given) {
                if (!intact(block)) ++faults;
                manager.Free(block.pointer);
            }
        SCOPED_TRACE(table->empty() ? "primary bins" : "mission bins");
        EXPECT_EQ(faults.load(), 0);
        EXPECT_EQ(fromMissionBins.load() > 0, !table->empty());
        EXPECT_EQ(manager.GetAllocationCount(), uint32_t(kThreads * kRounds));
        EXPECT_EQ(manager.GetFreeCount(), uint32_t(kThreads * kRounds));
        SMemoryStatistics statistics;
        manager.GetStatistics(statistics);
        EXPECT_EQ(statistics.allocatedBytes, 0u);
        for (const SMemoryBin& bin : manager.GetPrimaryBins()) EXPECT_EQ(bin.freeBlocks, bin.blockCount) << bin.number;
        EXPECT_EQ(manager.GetBinBlocksInUse(), 0u);
        for (const SMemoryBin& bin : manager.GetSecondaryBins()) {
            EXPECT_EQ(bin.freeBlocks, bin.blockCount) << bin.number;
            EXPECT_LE(bin.highInUse, bin.blockCount) << bin.number;
        }
    }
}

// Missions come and go while eight threads allocate and free: the main
// thread switches the bins off and on, removes them (they go when the
// threads have given back their last block, whichever thread that is) and
// installs the next set, while another thread reads the figures. No block
// is handed out twice, none of a removed set after its removal began, and
// every set is released.
TEST(MemoryManager, MissionBinsAreRemovedAndReplacedWhileThreadsAllocate)
{
    CMemoryManager manager;
    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    const uint32_t baseOverhead = statistics.overheadBytes;
    constexpr int kThreads = 8;
    constexpr int kMissions = 6;
    std::atomic<bool> stop{false};
    std::atomic<int> faults{0};
    std::atomic<uint32_t> operations{0};
    // Odd while a set is being removed and the next not yet installed.
    std::atomic<int> phase{0};
    auto work = [&](int self) {
        std::mt19937 random(99u + unsigned(self));
        struct SBlock {
            unsigned char* pointer;
            size_t size;
            unsigned char fill;
        };
        std::vector<SBlock> mine(48, SBlock{nullptr, 0, 0});
        for (uint32_t round = 0; !stop.load(std::memory_order_relaxed); ++round) {
            SBlock& slot = mine[random() % mine.size()];
            if (slot.pointer) {
                for (size_t i = 0; i < slot.size; ++i)
                    if (slot.pointer[i] != slot.fill) {
                        ++faults;
                        break;
                    }
                manager.Free(slot.pointer);
            }
            // A request made wholly while a removal is under way (and no
            // new set installed) is not served by mission bins.
            const int before = phase.load();
            slot.size = 1 + random() % 300;
            slot.pointer = static_cast<unsigned char*>(manager.Allocate(slot.size));
            SMemoryBin bin;
            if (before % 2 && manager.FindBinOfBlock(slot.pointer, bin) && bin.secondary && phase.load() == before)
                ++faults;
            slot.fill = static_cast<unsigned char>(self * 32 + round % 32);
            std::memset(slot.pointer, slot.fill, slot.size);
            operations.fetch_add(1, std::memory_order_relaxed);
        }
        for (const SBlock& block : mine) manager.Free(block.pointer);
    };
    std::atomic<bool> reading{true};
    std::thread reader([&] {
        while (reading.load()) {
            SMemoryStatistics figures;
            manager.GetStatistics(figures);
            for (const SMemoryBin& bin : manager.GetSecondaryBins())
                if (bin.freeBlocks > bin.blockCount || bin.highInUse > bin.blockCount) ++faults;
            manager.GetBinBlocksInUse();
            manager.IsUninstallPending();
        }
    });
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(work, i);
    auto waitForOperations = [&](uint32_t count) {
        const uint32_t target = operations.load() + count;
        while (operations.load() < target) std::this_thread::yield();
    };
    int released = 0;
    for (int mission = 0; mission < kMissions; ++mission) {
        const uint32_t step = 16u * uint32_t(1 + mission % 3);
        const SBinDefinition table[] = {{step, 60}, {step * 4, 60}, {256, 80}};
        phase = 2 * mission;
        ASSERT_EQ(manager.InstallBins(table, 3, 8), 0) << mission;
        waitForOperations(1000);
        manager.DisableBins();
        waitForOperations(300);
        manager.EnableBins();
        waitForOperations(500);
        manager.UninstallBins();
        phase = 2 * mission + 1;
        // The threads' frees of their old blocks release the set.
        while (!manager.HasNoBins()) std::this_thread::yield();
        released += manager.GetSecondaryBins().empty();
    }
    stop = true;
    for (std::thread& thread : threads) thread.join();
    reading = false;
    reader.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_EQ(released, kMissions);
    EXPECT_EQ(manager.GetAllocationCount(), manager.GetFreeCount());
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.allocatedBytes, 0u);
    EXPECT_EQ(statistics.overheadBytes, baseOverhead);
}

TEST(MemoryManager, HeapBlockHeaderHoldsSizeDistanceAndTag)
{
    CMemoryManager manager;
    void* first = manager.Allocate(129);
    SHeapBlockHeader header = HeaderOf(first);
    EXPECT_EQ(header.sizeWord, 0xFF000000u | 129u);
    EXPECT_EQ(header.distance, 16u);
    EXPECT_EQ(header.tag, 0u);
    EXPECT_TRUE(IsAligned(first, 16));

    manager.SetAllocationTag(1);
    void* second = manager.Allocate(1000);
    EXPECT_EQ(HeaderOf(second).tag, 1u);
    EXPECT_EQ(HeaderOf(second).sizeWord, 0xFF000000u | 1000u);

    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.heapBytes, 137u + 1008u);
    EXPECT_EQ(statistics.allocatedBytes, 137u + 1008u);
    EXPECT_EQ(statistics.highFootprint, statistics.overheadBytes + 137u + 1008u);
    EXPECT_GE(statistics.highHeapEndAddress, reinterpret_cast<uintptr_t>(second) + 1000u);
    manager.Free(first);
    manager.Free(second);
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.heapBytes, 0u);
    EXPECT_EQ(statistics.allocatedBytes, 0u);
    EXPECT_EQ(statistics.highFootprint, statistics.overheadBytes + 137u + 1008u);
}

TEST(MemoryManager, FullBinSendsRequestToHeapNotToNextBin)
{
    // Which blocks the C library hands out depends on what ran before in the
    // process (the sanitizer's allocator keeps freed blocks back).
    ExpectPassesInFreshProcess([] {
        CMemoryManager manager;
        std::vector<void*> blocks;
        for (uint32_t i = 0; i < CMemoryManager::kDefaultPrimaryBins[0].blockCount; ++i) blocks.push_back(manager.Allocate(8));
        EXPECT_EQ(manager.GetPrimaryBins()[0].freeBlocks, 0u);
        void* overflow = manager.Allocate(8);
        EXPECT_EQ(Server(manager, overflow), "heap");
        EXPECT_EQ(HeaderOf(overflow).sizeWord, 0xFF000000u | 8u);
        EXPECT_EQ(manager.GetPrimaryBins()[1].freeBlocks, manager.GetPrimaryBins()[1].blockCount);
        EXPECT_EQ(manager.GetPrimaryBins()[0].highInUse, manager.GetPrimaryBins()[0].blockCount);
        // While the bin stays full, its requests keep going to the heap (the
        // freed heap block waits in the thread's cache for the next).
        manager.Free(overflow);
        void* again = manager.Allocate(7);
        EXPECT_EQ(again, overflow);
        EXPECT_EQ(HeaderOf(again).sizeWord, 0xFF000000u | 7u);
        manager.Free(again);
        for (void* block : blocks) manager.Free(block);
        EXPECT_EQ(manager.GetPrimaryBins()[0].freeBlocks, manager.GetPrimaryBins()[0].blockCount);

        // Back from the thread's cache in batches, every block serves once more,
        // none twice, before the heap is asked again.
        std::vector<void*> refill;
        for (size_t i = 0; i < blocks.size(); ++i) refill.push_back(manager.Allocate(8));
        EXPECT_EQ(manager.GetPrimaryBins()[0].freeBlocks, 0u);
        std::vector<void*> sortedBlocks = blocks, sortedRefill = refill;
        std::sort(sortedBlocks.begin(), sortedBlocks.end());
        std::sort(sortedRefill.begin(), sortedRefill.end());
        EXPECT_EQ(sortedRefill, sortedBlocks);
        void* second = manager.Allocate(8);
        EXPECT_EQ(Server(manager, second), "heap");
        manager.Free(second);
        for (void* block : refill) manager.Free(block);
        EXPECT_EQ(manager.GetPrimaryBins()[0].freeBlocks, manager.GetPrimaryBins()[0].blockCount);
        EXPECT_EQ(manager.GetAllocationCount(), manager.GetFreeCount());
    });
}

// Blocks one thread gave back are not dealt to another thread while the bin
// still has untouched blocks (neighbouring blocks would be written by two
// cores), yet once it has none they serve any thread: the bin holds as many
// blocks as before.
TEST(MemoryManager, ThreadsKeepTheirOwnBlocksUntilTheBinHasNoOther)
{
    CMemoryManager manager;
    const uint32_t binBlocks = CMemoryManager::kDefaultPrimaryBins[7].blockCount;
    std::vector<void*> first;
    std::atomic<int> phase{0};
    std::thread giver([&] {
        for (uint32_t i = 0; i < binBlocks / 2; ++i) first.push_back(manager.Allocate(128));
        for (void* block : first) manager.Free(block);
        phase = 1;
        while (phase.load() != 2) std::this_thread::yield();
    });
    while (phase.load() != 1) std::this_thread::yield();
    std::sort(first.begin(), first.end());

    std::vector<void*> second;
    std::thread taker([&] {
        const auto take = [&](uint32_t count) {
            for (uint32_t i = 0; i < count; ++i) second.push_back(manager.Allocate(128));
        };
        take(binBlocks / 4);
        const auto given = std::count_if(second.begin(), second.end(), [&](void* block) {
            return std::binary_search(first.begin(), first.end(), block);
        });
        EXPECT_EQ(given, 0);
        // The giver ends and its cached blocks go back to its lane.
        phase = 2;
        giver.join();
        take(binBlocks - binBlocks / 4);
        for (void* block : second) EXPECT_EQ(Server(manager, block), "p7");
        void* overflow = manager.Allocate(128);
        EXPECT_EQ(Server(manager, overflow), "heap");
        manager.Free(overflow);
        for (void* block : second) manager.Free(block);
    });
    taker.join();
    std::sort(second.begin(), second.end());
    EXPECT_EQ(std::adjacent_find(second.begin(), second.end()), second.end());
    EXPECT_EQ(second.size(), binBlocks);
    EXPECT_EQ(manager.GetPrimaryBins()[7].freeBlocks, binBlocks);
    EXPECT_EQ(manager.GetAllocationCount(), manager.GetFreeCount());
}

TEST(MemoryManager, ZeroBytesAnswerTheUncountedEmptyBlock)
{
    CMemoryManager manager;
    void* a = manager.Allocate(0);
    void* b = manager.Allocate(0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, CMemoryManager::GetEmptyBlock());
    EXPECT_EQ(manager.AllocateAligned(64, 0), a);
    manager.Free(a);
    manager.Free(nullptr);
    EXPECT_EQ(manager.GetAllocationCount(), 0u);
    EXPECT_EQ(manager.GetFreeCount(), 0u);
}

TEST(MemoryManager, ReallocateCopiesIntoTheNewBlockAndFreesTheOld)
{
    CMemoryManager manager;
    auto* heap = static_cast<unsigned char*>(manager.Allocate(200));
    for (int i = 0; i < 200; ++i) heap[i] = static_cast<unsigned char>(i);
    auto* small = static_cast<unsigned char*>(manager.Reallocate(heap, 16));
    EXPECT_EQ(Server(manager, small), "p1");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(small[i], i);
    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.heapBytes, 0u);

    auto* larger = static_cast<unsigned char*>(manager.Reallocate(small, 100));
    EXPECT_EQ(Server(manager, larger), "p7");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(larger[i], i);
    EXPECT_EQ(manager.GetPrimaryBins()[1].freeBlocks, manager.GetPrimaryBins()[1].blockCount);

    void* fresh = manager.Reallocate(nullptr, 40);
    EXPECT_EQ(Server(manager, fresh), "p3");
    EXPECT_EQ(manager.Reallocate(fresh, 0), CMemoryManager::GetEmptyBlock());
    void* fromEmpty = manager.Reallocate(CMemoryManager::GetEmptyBlock(), 8);
    EXPECT_EQ(Server(manager, fromEmpty), "p0");
    manager.Free(fromEmpty);
    manager.Free(larger);
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.allocatedBytes, 0u);
}

TEST_F(MemoryManagerSource, AlignedBlockRecordsAlignmentAndReturnsTheLibraryBlock)
{
    CMemoryManager manager(kLogSource);
    void* block = manager.AllocateAligned(64, 100);
    EXPECT_TRUE(IsAligned(block, 64));
    EXPECT_EQ(g_log.alignments.back(), 64u);
    const SHeapBlockHeader header = HeaderOf(block);
    EXPECT_EQ(header.sizeWord, 0xFF000000u | 100u);
    EXPECT_EQ(header.distance, 64u);
    EXPECT_EQ(header.reserved[0], 0u);
    EXPECT_EQ(header.reserved[1], 0u);
    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.heapBytes, 164u);

    manager.Free(block);
    ASSERT_FALSE(g_log.released.empty());
    EXPECT_EQ(g_log.released.back(), static_cast<char*>(block) - 64);
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.heapBytes, 0u);

    // Smaller alignments still give the 16 every block has.
    void* small = manager.AllocateAligned(4, 10);
    EXPECT_TRUE(IsAligned(small, 16));
    EXPECT_EQ(HeaderOf(small).distance, 16u);
    manager.Free(small);
}

TEST_F(MemoryManagerSource, BlocksOfTheCLibraryAreRecognisedByAddressAndGoBackToIt)
{
    CMemoryManager manager(kLogSource);
    // A block from before the manager served, with a header-like word in front.
    auto* foreign = static_cast<char*>(std::malloc(64));
    const SHeapBlockHeader fake{0xFF000000u | 8u, 8, 0, {0, 0}};
    std::memcpy(foreign + 8, &fake, sizeof fake);
    void* pointer = foreign + 16;
    EXPECT_EQ(Server(manager, pointer), "foreign");
    void* moved = manager.Reallocate(foreign, 4096);
    EXPECT_EQ(Server(manager, moved), "foreign");
    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.heapBytes, 0u);
    const size_t releasedBefore = g_log.released.size();
    manager.Free(moved);
    ASSERT_EQ(g_log.released.size(), releasedBefore + 1);
    EXPECT_EQ(g_log.released.back(), moved);
    EXPECT_EQ(manager.GetFreeCount(), 0u);
}

// A freed heap block of up to 512 bytes waits in its thread's cache; it is
// no longer the caller's, and the next request of its 16-byte class gets it
// with a header of its own.
TEST(MemoryManager, FreedHeapBlockServesTheNextRequestOfItsClass)
{
    // Which blocks the C library hands out depends on what ran before in the
    // process (the sanitizer's allocator keeps freed blocks back).
    ExpectPassesInFreshProcess([] {
        CMemoryManager manager;
        void* first = manager.Allocate(300);
        manager.Free(first);
        EXPECT_EQ(Server(manager, first), "foreign");
        void* again = manager.Allocate(290);
        EXPECT_EQ(again, first);
        EXPECT_EQ(Server(manager, again), "heap");
        EXPECT_EQ(HeaderOf(again).sizeWord, 0xFF000000u | 290u);
        void* larger = manager.Allocate(320);
        EXPECT_NE(larger, first);
        SMemoryStatistics statistics;
        manager.GetStatistics(statistics);
        EXPECT_EQ(statistics.heapBytes, 298u + 328u);
        EXPECT_EQ(manager.GetAllocationCount(), 3u);
        EXPECT_EQ(manager.GetFreeCount(), 1u);
        manager.Free(again);
        manager.Free(larger);
        manager.GetStatistics(statistics);
        EXPECT_EQ(statistics.heapBytes, 0u);
    });
}

TEST(MemoryManager, HeapBlockSetSurvivesGrowthAndRemovalInAnyOrder)
{
    CMemoryManager manager;
    std::vector<void*> blocks;
    for (int i = 0; i < 3000; ++i) blocks.push_back(manager.Allocate(129 + i % 300));
    for (void* block : blocks) EXPECT_EQ(Server(manager, block), "heap");
    // Every other block first, then the rest from the back.
    for (size_t i = 0; i < blocks.size(); i += 2) manager.Free(blocks[i]);
    for (size_t i = 0; i < blocks.size(); i += 2) EXPECT_EQ(Server(manager, blocks[i]), "foreign");
    for (size_t i = blocks.size() - 1; i < blocks.size(); i -= 2) {
        EXPECT_EQ(Server(manager, blocks[i]), "heap");
        manager.Free(blocks[i]);
    }
    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.heapBytes, 0u);
    EXPECT_EQ(manager.GetFreeCount(), 3000u);
}

// Small heap blocks may come from the manager's own region or from the C
// library (the only source a test's source gives): both must answer the
// same sizes, headers and figures for the same requests.
TEST_F(MemoryManagerSource, SmallHeapBlocksAnswerAlikeFromTheRegionAndFromTheLibrary)
{
    CMemoryManager region;
    CMemoryManager library(kLogSource);
    std::mt19937 random(99);
    std::vector<std::pair<void*, void*>> live;
    for (int step = 0; step < 6000; ++step) {
        if (step % 1000 == 0) {
            region.SetAllocationTag(uint8_t(step / 1000));
            library.SetAllocationTag(uint8_t(step / 1000));
        }
        if (!live.empty() && random() % 2) {
            const size_t victim = random() % live.size();
            const bool heap = Server(region, live[victim].first) == "heap";
            region.Free(live[victim].first);
            library.Free(live[victim].second);
            if (heap) {
                EXPECT_FALSE(region.OwnsBlock(live[victim].first));
            }
            live[victim] = live.back();
            live.pop_back();
        } else {
            const size_t size = random() % 8 ? 129 + random() % 400 : 1 + random() % 700;
            void* a = region.Allocate(size);
            void* b = library.Allocate(size);
            ASSERT_EQ(Server(region, a), Server(library, b)) << size;
            ASSERT_EQ(region.GetBlockSize(a), library.GetBlockSize(b)) << size;
            if (Server(region, a) == "heap") {
                const SHeapBlockHeader ha = HeaderOf(a), hb = HeaderOf(b);
                ASSERT_EQ(ha.sizeWord, hb.sizeWord) << size;
                ASSERT_EQ(ha.distance, hb.distance) << size;
                ASSERT_EQ(ha.tag, hb.tag) << size;
                ASSERT_EQ(ha.reserved[0], hb.reserved[0]) << size;
            }
            std::memset(a, 0x5A, size);
            live.emplace_back(a, b);
        }
        if (step % 500 == 0) {
            SMemoryStatistics sa, sb;
            region.GetStatistics(sa);
            library.GetStatistics(sb);
            ASSERT_EQ(sa.heapBytes, sb.heapBytes) << step;
            ASSERT_EQ(sa.allocatedBytes, sb.allocatedBytes) << step;
            ASSERT_EQ(sa.highFootprint, sb.highFootprint) << step;
        }
    }
    for (const auto& [a, b] : live) {
        region.Free(a);
        library.Free(b);
    }
    EXPECT_EQ(region.GetAllocationCount(), library.GetAllocationCount());
    EXPECT_EQ(region.GetFreeCount(), library.GetFreeCount());
    SMemoryStatistics statistics;
    region.GetStatistics(statistics);
    EXPECT_EQ(statistics.heapBytes, 0u);
}

// More blocks of one class than any part of the manager keeps for it: the
// rest come from the C library, none twice, and all go back.
TEST(MemoryManager, ManyHeapBlocksOfOneClassOverflowToTheLibrary)
{
    CMemoryManager manager;
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < 9000; ++i) {
        auto* block = static_cast<unsigned char*>(manager.Allocate(500 + i % 13));
        ASSERT_EQ(Server(manager, block), "heap");
        ASSERT_EQ(manager.GetBlockSize(block), size_t(500 + i % 13));
        std::memset(block, static_cast<unsigned char>(i), 500);
        blocks.push_back(block);
    }
    std::vector<unsigned char*> sorted = blocks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(blocks[i][0], static_cast<unsigned char>(i));
        ASSERT_EQ(blocks[i][499], static_cast<unsigned char>(i));
    }
    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    uint32_t expected = 0;
    for (int i = 0; i < 9000; ++i) expected += 508 + i % 13;
    EXPECT_EQ(statistics.heapBytes, expected);
    for (unsigned char* block : blocks) manager.Free(block);
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.heapBytes, 0u);
    EXPECT_EQ(manager.GetFreeCount(), 9000u);
}

// A heap block freed twice would be handed out twice: the program stops.
TEST(MemoryManagerDeathTest, HeapBlockFreedTwiceStopsTheProgram)
{
    EXPECT_DEATH(
        {
            CMemoryManager manager;
            void* block = manager.Allocate(300);
            manager.Free(block);
            manager.Free(block);
        },
        "");
}

// ----- failures -------------------------------------------------------------------

TEST_F(MemoryManagerSource, FailedPrimaryTablesLeaveAManagerThatServesFromTheHeap)
{
    // Call 1 is the probe of the largest block, 2 the bin table, 3 the region.
    for (int failing : {2, 3}) {
        g_log = SSourceLog{};
        g_log.failCall = failing;
        {
            CMemoryManager manager(kLogSource);
            EXPECT_FALSE(manager.IsInitialized()) << failing;
            EXPECT_EQ(g_log.outstanding, 0) << failing;
            void* block = manager.Allocate(8);
            EXPECT_EQ(Server(manager, block), "heap");
            manager.Free(block);
        }
        EXPECT_EQ(g_log.outstanding, 0) << failing;
    }
}

TEST_F(MemoryManagerSource, ProbeStepsDownToTheLargestBlockTheLibraryGives)
{
    g_log.failAbove = 0x1A0B000 - 1000;
    CMemoryManager manager(kLogSource);
    EXPECT_EQ(manager.GetMaxHeapAlloc(), 0x1A0B000u - 1024u);
    EXPECT_TRUE(manager.IsInitialized());
}

TEST_F(MemoryManagerSource, FailedSecondaryTablesAnswerNoMemoryAndInstallNothing)
{
    CMemoryManager manager(kLogSource);
    const SBinDefinition table[] = {{16, 10}};
    for (int offset : {1, 2}) {   // the table, then the region
        g_log.failCall = g_log.calls + offset;
        const int outstanding = g_log.outstanding;
        EXPECT_EQ(manager.InstallBins(table, 1, 0), CMemoryManager::kResultOutOfMemory) << offset;
        EXPECT_TRUE(manager.HasNoBins());
        EXPECT_EQ(g_log.outstanding, outstanding);
    }
    g_log.failCall = 0;
    EXPECT_EQ(manager.InstallBins(table, 1, 0), 0);
    EXPECT_FALSE(manager.HasNoBins());
    const SBinDefinition huge[] = {{4096, 0x7FFFFFFF}};
    manager.UninstallBins();
    EXPECT_EQ(manager.InstallBins(huge, 1, 0), CMemoryManager::kResultOutOfMemory);
    EXPECT_EQ(manager.InstallBins(nullptr, 0, 0), 1);
}

TEST(MemoryManagerDeathTest, OutOfMemoryShowsRedScreenAndStops)
{
    // Also when the interrupted frame left a small scissor box on.
    for (bool scissored : {false, true}) {
        EXPECT_EXIT(
            {
                if (scissored) {
                    glEnable(GL_SCISSOR_TEST);
                    glScissor(10, 10, 20, 20);
                }
                g_log = SSourceLog{};
                CMemoryManager manager(kLogSource);
                std::atexit(PrintFrontPixels);
                g_log.failAll = true;
                manager.Allocate(500);
            },
            testing::ExitedWithCode(kMemoryHaltExitCode), "front FF0000FF FF0000FF swaps 1")
            << scissored;
    }
}

// The halt says on the error stream what was asked for and why it could not
// be had, before the screen goes red.
TEST(MemoryManagerDeathTest, OutOfMemoryNamesTheRequestOnTheErrorStream)
{
    EXPECT_EXIT(
        {
            CMemoryManager manager;
            manager.Allocate(CMemoryManager::kLargestHeapRequest + 1);
        },
        testing::ExitedWithCode(kMemoryHaltExitCode),
        "Out of memory: a request for 16777216 bytes cannot be served: more than the heap's largest block "
        "\\(16777215 bytes\\)\\.");
    EXPECT_EXIT(
        {
            g_log = SSourceLog{};
            CMemoryManager manager(kLogSource);
            g_log.failAll = true;
            manager.Allocate(500);
        },
        testing::ExitedWithCode(kMemoryHaltExitCode),
        "Out of memory: a request for 500 bytes cannot be served: the C library has no block that large\\.");
}

// A halt shows its screen without a frame passing: a frame hook that asks
// for memory (a pad feed taking its lines) would otherwise halt again inside
// the halt, over and over until the stack ran out.
TEST(MemoryManagerDeathTest, AHaltShowsItsScreenWithoutRunningTheFrameHooks)
{
    EXPECT_EXIT(
        {
            static CMemoryManager manager;
            static int hooksRun = 0;
            host::AddFrameHook([](uint64_t) {
                ++hooksRun;
                manager.Allocate(CMemoryManager::kLargestHeapRequest + 1);
            });
            std::atexit([] { std::fprintf(stderr, "hooks run %d\n", hooksRun); });
            std::atexit(PrintFrontPixels);
            manager.Allocate(CMemoryManager::kLargestHeapRequest + 1);
        },
        testing::ExitedWithCode(kMemoryHaltExitCode),
        "^Out of memory: [^\n]*\nfront FF0000FF FF0000FF swaps 1\nhooks run 0\n$");
}

// A block freed over and over comes back to its bin more often than the bin
// has blocks: the program stops rather than write past the bin's free blocks.
TEST(MemoryManagerDeathTest, BlockFreedAgainAndAgainStopsTheProgram)
{
    EXPECT_DEATH(
        {
            CMemoryManager manager;
            void* block = manager.Allocate(128);
            for (uint32_t i = 0; i <= 2 * CMemoryManager::kDefaultPrimaryBins[7].blockCount; ++i) manager.Free(block);
        },
        "fits");
}

TEST(MemoryManagerDeathTest, RequestsBeyondTheHeaderSizeFieldStopAsOutOfMemory)
{
    const size_t sizes[] = {CMemoryManager::kLargestHeapRequest + 1, SIZE_MAX - 4};
    for (size_t size : sizes) {
        EXPECT_EXIT(
            {
                CMemoryManager manager;
                std::atexit(PrintFrontPixels);
                manager.Allocate(size);
            },
            testing::ExitedWithCode(kMemoryHaltExitCode), "front FF0000FF")
            << size;
    }
    EXPECT_EXIT(
        {
            CMemoryManager manager;
            std::atexit(PrintFrontPixels);
            manager.AllocateAligned(64, CMemoryManager::kLargestHeapRequest + 1);
        },
        testing::ExitedWithCode(kMemoryHaltExitCode), "front FF0000FF");
}

TEST(MemoryManager, LargestRequestThatFitsTheHeaderIsServed)
{
    CMemoryManager manager;
    void* block = manager.Allocate(CMemoryManager::kLargestHeapRequest);
    EXPECT_EQ(HeaderOf(block).sizeWord, 0xFFFFFFFFu);
    manager.Free(block);
    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.heapBytes, 0u);
}

TEST(MemoryManagerDeathTest, BadBinTablesPrintTheFatalReportAndEnd)
{
    const std::string badSize =
        "The memory manager has encountered a Bin that is\n"
        "not in the correct block size sort order.\n\n"
        "     Bin ID: 1\n"
        "     Block Size: 16 bytes\n"
        "Please change the block size for this Bin or\n"
        "disable the memory manager.";
    const std::string badAlignment =
        "The memory manager has been configured to use\n"
        "a block size that is incompatible with this\n"
        "hardware platform.\n\n"
        "     Bin ID: 0\n"
        "     Block Size: 12 bytes\n"
        "     Platform Alignment Requirement: 8 byte boundaries\n\n"
        "Please change the block size for this Bin or\n"
        "disable the memory manager.";
    const std::string zeroSize =
        "The memory manager has encountered a Bin that is\n"
        "not in the correct block size sort order.\n\n"
        "     Bin ID: 0\n"
        "     Block Size: 0 bytes\n";
    const struct { std::vector<SBinDefinition> table; std::string text; } cases[] = {
        {{{16, 4}, {16, 4}}, badSize},
        {{{12, 4}}, badAlignment},
        {{{0, 4}}, zeroSize},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                CMemoryManager manager;
                dup2(STDERR_FILENO, STDOUT_FILENO);   // the report goes to the standard output
                manager.InstallBins(c.table.data(), static_cast<uint32_t>(c.table.size()), 0);
            },
            testing::ExitedWithCode(kMemoryHaltExitCode), "\n" + EscapeRegex(c.text));
    }
}

// ----- secondary bins ---------------------------------------------------------------

TEST(MemoryManager, SecondaryBinsServeTheirRangeWhileEnabled)
{
    CMemoryManager manager;
    const SBinDefinition table[] = {{8, 10}};
    EXPECT_TRUE(manager.HasNoBins());
    ASSERT_EQ(manager.InstallBins(table, 1, 0), 0);
    EXPECT_FALSE(manager.HasNoBins());
    EXPECT_TRUE(manager.AreBinsEnabled());

    const struct { bool enabled; size_t size; const char* server; } cases[] = {
        {true, 16, "p1"}, {true, 4, "s0"}, {true, 8, "s0"}, {false, 4, "p0"}, {true, 4, "s0"},
    };
    std::vector<void*> blocks;
    for (const auto& c : cases) {
        c.enabled ? manager.EnableBins() : manager.DisableBins();
        blocks.push_back(manager.Allocate(c.size));
        EXPECT_EQ(Server(manager, blocks.back()), c.server) << c.size << " enabled " << c.enabled;
    }
    EXPECT_EQ(manager.GetBinBlocksInUse(), 3u);
    for (void* block : blocks) manager.Free(block);
    EXPECT_EQ(manager.GetBinBlocksInUse(), 0u);
}

TEST(MemoryManager, SecondaryRangeStartsAtTheSmallestRequestAndAFullBinGoesToTheHeap)
{
    CMemoryManager manager;
    const SBinDefinition table[] = {{64, 1}, {256, 1}};
    ASSERT_EQ(manager.InstallBins(table, 2, 40), 0);
    void* below = manager.Allocate(32);
    void* first = manager.Allocate(40);
    void* full = manager.Allocate(64);
    void* upper = manager.Allocate(200);
    void* above = manager.Allocate(257);
    EXPECT_EQ(Server(manager, below), "p2");
    EXPECT_EQ(Server(manager, first), "s0");
    EXPECT_EQ(Server(manager, full), "heap");   // neither the primary bins nor the next secondary one
    EXPECT_EQ(Server(manager, upper), "s1");
    EXPECT_EQ(Server(manager, above), "heap");
    EXPECT_TRUE(IsAligned(upper, 16));
    for (void* block : {below, first, full, upper, above}) manager.Free(block);
}

// A mission table of no blocks has an empty region: a heap block freed
// meanwhile is not taken for one of its blocks.
TEST(MemoryManager, MissionBinsWithoutBlocksLeaveOtherBlocksAlone)
{
    CMemoryManager manager;
    const SBinDefinition table[] = {{8, 0}};
    ASSERT_EQ(manager.InstallBins(table, 1, 0), 0);
    void* small = manager.Allocate(8);   // the bin is full from the start
    void* heap = manager.Allocate(200);
    EXPECT_EQ(Server(manager, small), "heap");
    manager.Free(heap);
    manager.Free(small);
    EXPECT_EQ(manager.GetBinBlocksInUse(), 0u);
    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.allocatedBytes, 0u);
    EXPECT_EQ(manager.GetAllocationCount(), manager.GetFreeCount());
}

// Bins far smaller than a page and bins above the sizes looked up in a table:
// each request lands in the first bin that fits, each block is known by its
// address, and the blocks freed serve the next requests.
TEST(MemoryManager, MissionBinsOfEverySizeServeAndKnowTheirBlocks)
{
    CMemoryManager manager;
    const SBinDefinition table[] = {{8, 3}, {24, 2}, {40, 2}, {4104, 2}, {8200, 1}};
    ASSERT_EQ(manager.InstallBins(table, 5, 0), 0);
    const auto takeAll = [&manager, &table] {
        std::vector<void*> blocks;
        uint32_t previous = 0;
        for (uint32_t i = 0; i < 5; ++i) {
            for (uint32_t k = 0; k < table[i].blockCount; ++k) {
                const size_t size = k % 2 ? table[i].blockSize : previous + 1;
                blocks.push_back(manager.Allocate(size));
                EXPECT_EQ(Server(manager, blocks.back()), "s" + std::to_string(i)) << size;
                EXPECT_EQ(manager.GetBlockSize(blocks.back()), table[i].blockSize) << size;
            }
            void* overflow = manager.Allocate(table[i].blockSize);
            EXPECT_EQ(Server(manager, overflow), "heap") << table[i].blockSize;
            manager.Free(overflow);
            previous = table[i].blockSize;
        }
        std::sort(blocks.begin(), blocks.end());
        return blocks;
    };
    const std::vector<void*> first = takeAll();
    for (void* block : first) manager.Free(block);
    EXPECT_EQ(manager.GetBinBlocksInUse(), 0u);
    const std::vector<void*> again = takeAll();
    EXPECT_EQ(again, first);
    EXPECT_EQ(manager.GetBinBlocksInUse(), 10u);
    for (void* block : again) manager.Free(block);
    EXPECT_EQ(manager.GetAllocationCount(), manager.GetFreeCount());
}

// A thread keeps mission blocks it freed for its next requests. They are
// free: a thread that ends gives them back to the bins, and a removal does
// not wait for a thread that keeps some (nor do the next bins get them).
TEST(MemoryManager, MissionBlocksKeptByAThreadAreFreeForOthersAndForRemoval)
{
    CMemoryManager manager;
    const SBinDefinition table[] = {{32, 40}};
    ASSERT_EQ(manager.InstallBins(table, 1, 0), 0);
    const auto takeAll = [&manager](std::vector<void*>& blocks) {
        for (int i = 0; i < 40; ++i) blocks.push_back(manager.Allocate(32));
        std::vector<void*> sorted = blocks;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        for (void* block : blocks) EXPECT_EQ(Server(manager, block), "s0");
        void* overflow = manager.Allocate(32);
        EXPECT_EQ(Server(manager, overflow), "heap");
        manager.Free(overflow);
    };
    std::thread([&] {
        std::vector<void*> blocks;
        takeAll(blocks);
        for (void* block : blocks) manager.Free(block);
        EXPECT_EQ(manager.GetBinBlocksInUse(), 0u);
    }).join();

    std::atomic<int> phase{0};
    std::thread keeper([&] {
        std::vector<void*> blocks;
        takeAll(blocks);   // all 40 again: the first thread's were given back
        for (void* block : blocks) manager.Free(block);
        phase = 1;
        while (phase.load() != 2) std::this_thread::yield();
        blocks.clear();
        takeAll(blocks);   // from the new bins only
        for (void* block : blocks) manager.Free(block);
    });
    while (phase.load() != 1) std::this_thread::yield();
    manager.UninstallBins();
    EXPECT_TRUE(manager.HasNoBins());
    ASSERT_EQ(manager.InstallBins(table, 1, 0), 0);
    phase = 2;
    keeper.join();
    EXPECT_EQ(manager.GetBinBlocksInUse(), 0u);
    EXPECT_EQ(manager.GetAllocationCount(), manager.GetFreeCount());
}

// A thread's requests and frees of mission blocks, served from the blocks it
// keeps or past its room for them, of the first bins and of one beyond them:
// each is one allocation or free and one block in or out of use, those
// counts outlive the bins, and the last block back releases bins being
// removed. On a thread of its own, whose cache serves the manager.
TEST(MemoryManager, MissionBlocksCountAlikeFromTheThreadsKeepAndFromTheBins)
{
    std::vector<SBinDefinition> table;
    for (uint32_t i = 1; i <= CMemoryManager::kTrackedSecondaryBins + 1; ++i) table.push_back({i * 16, 300});
    const size_t firstBin = 16, beyondTracked = table.back().blockSize;
    for (size_t size : {firstBin, beyondTracked}) {
        for (uint32_t count : {1u, 64u, 65u, 300u}) {
            SCOPED_TRACE(Format("size %zu, %u blocks", size, count));
            std::thread([&] {
                CMemoryManager manager;
                ASSERT_EQ(manager.InstallBins(table.data(), static_cast<uint32_t>(table.size()), 0), 0);
                std::vector<void*> blocks;
                // Carved first, then taken again from what was freed.
                for (int round = 0; round < 2; ++round) {
                    blocks.clear();
                    for (uint32_t i = 0; i < count; ++i) blocks.push_back(manager.Allocate(size));
                    EXPECT_EQ(manager.GetBinBlocksInUse(), count);
                    if (round == 0) {
                        for (void* block : blocks) manager.Free(block);
                        EXPECT_EQ(manager.GetBinBlocksInUse(), 0u);
                    }
                }
                for (void* block : blocks) EXPECT_EQ(Server(manager, block), "s" + std::to_string((size - 1) / 16));
                EXPECT_EQ(manager.GetAllocationCount(), 2 * count);
                manager.UninstallBins();
                for (uint32_t i = 0; i + 1 < count; ++i) manager.Free(blocks[i]);
                EXPECT_EQ(manager.GetBinBlocksInUse(), 1u);
                EXPECT_FALSE(manager.HasNoBins());
                manager.Free(blocks.back());
                EXPECT_TRUE(manager.HasNoBins());
                EXPECT_EQ(manager.GetAllocationCount(), 2 * count);
                EXPECT_EQ(manager.GetFreeCount(), 2 * count);
            }).join();
        }
    }
}

TEST_F(MemoryManagerSource, UninstallWaitsForTheLastBlockInUse)
{
    CMemoryManager manager(kLogSource);
    const SBinDefinition table[] = {{8, 10}};
    ASSERT_EQ(manager.InstallBins(table, 1, 0), 0);
    void* blocks[3] = {manager.Allocate(4), manager.Allocate(4), manager.Allocate(4)};
    const int outstanding = g_log.outstanding;

    manager.UninstallBins();
    EXPECT_TRUE(manager.IsUninstallPending());
    EXPECT_FALSE(manager.HasNoBins());
    EXPECT_EQ(manager.GetBinBlocksInUse(), 3u);
    void* meanwhile = manager.Allocate(4);   // pending bins serve nobody
    EXPECT_EQ(Server(manager, meanwhile), "p0");
    manager.UninstallBins();                 // a second call changes nothing
    EXPECT_EQ(manager.GetBinBlocksInUse(), 3u);

    manager.Free(blocks[0]);
    EXPECT_EQ(manager.GetBinBlocksInUse(), 2u);
    manager.Free(blocks[1]);
    EXPECT_EQ(manager.GetBinBlocksInUse(), 1u);
    EXPECT_EQ(g_log.outstanding, outstanding);
    manager.Free(blocks[2]);
    EXPECT_TRUE(manager.HasNoBins());
    EXPECT_FALSE(manager.IsUninstallPending());
    EXPECT_FALSE(manager.AreBinsEnabled());
    EXPECT_EQ(manager.GetBinBlocksInUse(), 0u);
    EXPECT_EQ(g_log.outstanding, outstanding - 2);   // region and table
    manager.Free(meanwhile);
}

// What the game flow does with the bins over two missions.
TEST_F(MemoryManagerSource, MissionBinsAreInstalledSwitchedAndRemovedPerMission)
{
    CMemoryManager manager(kLogSource);
    SMemoryStatistics statistics;
    manager.GetStatistics(statistics);
    const uint32_t baseOverhead = statistics.overheadBytes;

    // Mission one: twelve definitions from its configuration.
    std::vector<SBinDefinition> first;
    for (uint32_t i = 1; i <= 12; ++i) first.push_back({i * 16, 20});
    ASSERT_EQ(manager.InstallBins(first.data(), 12, 0), 0);
    manager.GetStatistics(statistics);
    uint32_t firstRegion = 0;
    for (const SBinDefinition& d : first) firstRegion += d.blockSize * d.blockCount;
    EXPECT_EQ(statistics.overheadBytes, baseOverhead + 12 * 36 + firstRegion);
    EXPECT_EQ(manager.GetSecondaryBins().size(), 12u);
    EXPECT_EQ(manager.GetSecondaryBins()[11].secondary, 1u);

    void* missionBlock = manager.Allocate(150);
    EXPECT_EQ(Server(manager, missionBlock), "s9");
    manager.DisableBins();   // around a loading step
    void* loadingBlock = manager.Allocate(150);
    EXPECT_EQ(Server(manager, loadingBlock), "heap");
    manager.EnableBins();
    EXPECT_EQ(manager.GetBinBlocksInUse(), 1u);

    // Mission end: uninstall (pending while a block is out), then the tag.
    manager.UninstallBins();
    manager.SetAllocationTag(1);
    EXPECT_EQ(manager.GetAllocationTag(), 1u);
    void* between = manager.Allocate(300);
    EXPECT_EQ(HeaderOf(between).tag, 1u);
    manager.Free(missionBlock);
    EXPECT_TRUE(manager.HasNoBins());
    manager.GetStatistics(statistics);
    EXPECT_EQ(statistics.overheadBytes, baseOverhead);
    manager.EnableBins();    // nothing to enable
    EXPECT_FALSE(manager.AreBinsEnabled());

    // Mission two replaces an idle set at once.
    const SBinDefinition second[] = {{24, 4}};
    const SBinDefinition third[] = {{32, 4}, {64, 2}};
    ASSERT_EQ(manager.InstallBins(second, 1, 0), 0);
    ASSERT_EQ(manager.InstallBins(third, 2, 0), 0);
    ASSERT_EQ(manager.GetSecondaryBins().size(), 2u);
    EXPECT_EQ(manager.GetSecondaryBins()[1].blockSize, 64u);

    // Game shut-down.
    manager.SetAllocationTag(0);
    manager.UninstallBins();
    EXPECT_TRUE(manager.HasNoBins());
    manager.Free(loadingBlock);
    manager.Free(between);
    manager.Shutdown();
    EXPECT_EQ(g_log.outstanding, 0);
}

TEST(MemoryManagerDeathTest, InstallingOverBinsStillInUseShowsGreenScreenAndStops)
{
    const SBinDefinition table[] = {{8, 10}};
    for (bool pendingFirst : {false, true}) {
        EXPECT_EXIT(
            {
                CMemoryManager manager;
                manager.InstallBins(table, 1, 0);
                manager.Allocate(8);
                if (pendingFirst) manager.UninstallBins();
                std::atexit(PrintFrontPixels);
                manager.InstallBins(table, 1, 0);
            },
            testing::ExitedWithCode(kMemoryHaltExitCode), "front FF00FF00 FF00FF00 swaps 1")
            << pendingFirst;
    }
}

// ----- the report -----------------------------------------------------------------

TEST(MemoryManager, ReportListsBinsTotalsAndTheMissionStyleFigures)
{
    CMemoryManager manager;
    void* small[3] = {manager.Allocate(8), manager.Allocate(8), manager.Allocate(8)};
    void* heap = manager.Allocate(200);
    manager.Free(manager.Allocate(300));
    const SBinDefinition table[] = {{16, 4}, {32, 1}};
    ASSERT_EQ(manager.InstallBins(table, 2, 0), 0);
    void* secondary[2] = {manager.Allocate(16), manager.Allocate(32)};
    manager.UninstallBins();

    SMemoryStatistics s;
    manager.GetStatistics(s);
    const std::vector<SMemoryBin> primary = manager.GetPrimaryBins();
    const std::vector<SMemoryBin> second = manager.GetSecondaryBins();
    const auto mb = [](double bytes) { return bytes / 1048576.0; };
    std::vector<std::string> lines = {
        "", "Memory Manager information - ", "", "     Primary Bin Information",
        "     Bin 00: Block Size: 8, Blocks: 3 / 37000 (24 bytes / 296000 bytes), High: 3, Overhead: 0 bytes ",
        "     Bin 01: Block Size: 16, Blocks: 0 / 150000 (0 bytes / 2400000 bytes), High: 0, Overhead: 0 bytes ",
        "     Bin 02: Block Size: 32, Blocks: 0 / 100000 (0 bytes / 3200000 bytes), High: 0, Overhead: 0 bytes ",
        "     Bin 03: Block Size: 48, Blocks: 0 / 5800 (0 bytes / 278400 bytes), High: 0, Overhead: 0 bytes ",
        "     Bin 04: Block Size: 56, Blocks: 0 / 2200 (0 bytes / 123200 bytes), High: 0, Overhead: 0 bytes ",
        "     Bin 05: Block Size: 64, Blocks: 0 / 850 (0 bytes / 54400 bytes), High: 0, Overhead: 0 bytes ",
        "     Bin 06: Block Size: 96, Blocks: 0 / 4000 (0 bytes / 384000 bytes), High: 0, Overhead: 0 bytes ",
        "     Bin 07: Block Size: 128, Blocks: 0 / 1650 (0 bytes / 211200 bytes), High: 0, Overhead: 0 bytes ",
        "", "     Block Totals", "     Total Blocks: 3 / 301500 (24 bytes / 6947200 bytes)",
        Format("     Bin start address: 0x%08" PRIXPTR, primary[0].firstBlock),
        Format("     Bin end address: 0x%08" PRIXPTR, primary[7].lastByte), "",
        "     Secondary Bin Information -- Currently being uninstalled",
        "     Bin 00: Block Size: 16, Blocks: 1 / 4 (16 bytes / 64 bytes), High: 1, Overhead: 0 bytes ",
        "     Bin 01: Block Size: 32, Blocks: 1 / 1 (32 bytes / 32 bytes), High: 1, Overhead: 0 bytes (was filled)",
        "", "     Block Totals", "     Total Blocks: 2 / 5 (48 bytes / 96 bytes)",
        Format("     Bin start address: 0x%08" PRIXPTR, second[0].firstBlock),
        Format("     Bin end address: 0x%08" PRIXPTR, second[1].lastByte), "", "     Overall Totals",
    };
    // Heap blocks count the console's 8-byte header.
    const uint32_t heapBytes = 208;
    const uint32_t allocated = 24 + 208 + 48;
    const uint32_t footprint = s.overheadBytes + heapBytes;
    // The high was reached before the secondary table and region were counted.
    const uint32_t highFootprint = s.overheadBytes - (2 * 36 + 96) + heapBytes + 308;
    ASSERT_EQ(s.heapBytes, heapBytes);
    ASSERT_EQ(s.allocatedBytes, allocated);
    ASSERT_EQ(s.highFootprint, highFootprint);
    const std::vector<std::string> totals = {
        // This host's addresses are not the console's: the figures are the
        // arenas', laid end to end from 0 with no program below them.
        "     Total Memory Available: 32.000000 MB (33554432 bytes)",
        "     Max Heap Alloc: 26.042969 MB (27308032 bytes)",
        Format("     Current Memory Footprint: %.6f MB (%u bytes)", mb(footprint), footprint),
        "     Current Allocated Memory: 0.000267 MB (280 bytes)",
        "          Current Bin Allocated Memory: 0.000069 MB (72 bytes)",
        "          Current Non-Bin Allocated Memory: 0.000198 MB (208 bytes)",
        "     Allocations: 7 (alloc) / 1 (dealloc) / 6 (outstanding)",
        "     Total Overhead: 452 bytes", "", "     Highs & Lows",
        Format("     High Memory Footprint: %.6f MB (%u bytes)", mb(highFootprint), highFootprint),
        Format("     High Memory Address: %.6f MB (0x%08X, %u)", mb(highFootprint), highFootprint, highFootprint),
        "NEW MISSION MEM INFO STYLE",
    };
    lines.insert(lines.end(), totals.begin(), totals.end());
    const double exe = 0.0;
    // Region sizes are the blocks' nominal sizes side by side, as on the console.
    const double primarySize = mb(6947200.0 - 1);
    const double secondarySize = mb(4 * 16 + 32 - 1);
    const double primaryFree = mb(6947200.0 - 24);
    const double nonBinUsed = mb(heapBytes);
    const double nonBinFree = 31.9 - nonBinUsed - secondarySize - primarySize - exe;
    const double highMem = mb(highFootprint);
    const double highFoot = exe + mb(highFootprint);
    const std::vector<std::string> mission = {
        "    EXE Size:, 0.000000 MB",
        Format("    Primary Bin Size:, %.6f MB", primarySize),
        "    Primary Bin Used:, 0.000023 MB",
        Format("    Primary Bin Free:, %.6f MB", primaryFree),
        Format("    Secondary Bin Size:, %.6f MB", secondarySize),
        "    Secondary Bin Used:, 0.000046 MB",
        "    Secondary Bin Free:, 0.000046 MB",
        "",
        Format("    Non-Bin Size:, %.6f MB", 31.9 - exe - secondarySize - primarySize),
        "    Non-Bin Used:, 0.000198 MB",
        "    High Non-Bin Used: 0.000492 MB",
        Format("    Non-Bin Free:, %.6f MB", nonBinFree),
        "",
        Format("    Total Used:, %.6f MB", mb(24) + nonBinUsed + mb(48)),
        Format("    Total Free:, %.6f MB", mb(48) + primaryFree + nonBinFree),
        Format("    High Footprint:, %.6f MB", highFoot),
        Format("    High Mem Address:, %.6f MB", highMem),
        "    Non-Bin Fragmentation:, 0.000000%",
    };
    lines.insert(lines.end(), mission.begin(), mission.end());
    std::string expected;
    for (const std::string& line : lines) expected += "INFO:  " + line + "\n";

    CaptureStdout out;
    manager.Report();
    EXPECT_EQ(out.Take(), expected);

    for (void* block : small) manager.Free(block);
    for (void* block : secondary) manager.Free(block);
    manager.Free(heap);
}

TEST(MemoryManager, ReportWithoutSecondaryBinsOrHeapBlocks)
{
    CMemoryManager manager;
    CaptureStdout out;
    manager.Report();
    const std::string text = out.Take();
    EXPECT_NE(text.find("\nINFO:       Primary Bin Information\n"), std::string::npos);
    EXPECT_NE(text.find("\nINFO:  \nINFO:       There are no secondary bins.\nINFO:  \nINFO:       Overall Totals\n"),
              std::string::npos);
    EXPECT_NE(text.find("\nINFO:       Total Overhead: 380 bytes\n"), std::string::npos);
    EXPECT_NE(text.find("\nINFO:      Secondary Bin Size:, 0.000000 MB\n"), std::string::npos);
    EXPECT_NE(text.find("\nINFO:      Non-Bin Fragmentation:, 0.000000%\n"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

// ----- the program's manager --------------------------------------------------------

TEST(MemoryManager, GlobalManagerIsCreatedOnceAndDestroyed)
{
    EXPECT_EQ(GetMemoryManager(), nullptr);
    ASSERT_TRUE(CreateMemoryManager());
    CMemoryManager* manager = GetMemoryManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(CreateMemoryManager());
    EXPECT_EQ(GetMemoryManager(), manager);
    DestroyMemoryManager();
    EXPECT_EQ(GetMemoryManager(), nullptr);
    DestroyMemoryManager();
}
