// The memory manager's bins against the C library, on the same requests:
// blocks of 8-128 bytes (what the primary bins serve) and of 8-512 bytes
// (the larger ones take the heap path), with 1k, 10k and 100k blocks live,
// each request freeing a random live block and allocating a block of a random
// size in its place. A mixed workload of short and long lives with a
// mission's secondary bins comes first in a process of one thread (where an
// allocator may skip its atomics), then all runs again in a process that has
// another thread, as the program always has: the random requests, on one
// thread and split between four allocating at once, then the mixed workload
// on one thread and on four. The mixed workload runs with sizes the mission
// bins serve (16-256 bytes) and with sizes above their range (272-512).
#include <benchmark/benchmark.h>

#include "BenchStatistics.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#endif

#include "core/MemoryManager.h"

namespace {
constexpr size_t kRequests = 1 << 16;

// A thread that waits for the rest of the run, started by the first run that
// wants a process of several threads: from then on the process is never the
// single-threaded one whose allocator may skip its atomics.
struct SIdleThread {
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread{[this] {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [] { return false; });
    }};
    SIdleThread() { thread.detach(); }
};

void StartIdleThread()
{
    static SIdleThread* idle = new SIdleThread;
    benchmark::DoNotOptimize(idle);
}

bool ProcessIsSingleThreaded()
{
#if __has_include(<sys/single_threaded.h>)
    return __libc_single_threaded != 0;
#else
    return false;
#endif
}

// One manager for the whole run: threads bind their caches to it.
CMemoryManager& Manager()
{
    static CMemoryManager* manager = new CMemoryManager();
    return *manager;
}

struct SRequests {
    std::vector<uint32_t> slot;
    std::vector<uint32_t> size;
};

SRequests MakeRequests(size_t live, uint32_t largest, uint32_t seed)
{
    SRequests requests;
    std::mt19937 random(seed);
    std::uniform_int_distribution<uint32_t> size(8, largest);
    std::uniform_int_distribution<uint32_t> slot(0, static_cast<uint32_t>(live - 1));
    for (size_t i = 0; i < kRequests; ++i) {
        requests.slot.push_back(slot(random));
        requests.size.push_back(size(random));
    }
    return requests;
}

template <class Allocate, class Release>
void RunRandom(benchmark::State& state, Allocate allocate, Release release)
{
    const size_t live = static_cast<size_t>(state.range(0)) / static_cast<size_t>(state.threads());
    const auto largest = static_cast<uint32_t>(state.range(1));
    const SRequests requests = MakeRequests(live, largest, 77u + static_cast<uint32_t>(state.thread_index()));
    std::vector<void*> blocks(live);
    std::mt19937 random(5u + static_cast<uint32_t>(state.thread_index()));
    for (void*& block : blocks) block = allocate(8 + random() % (largest - 7));
    for (auto _ : state) {
        for (size_t i = 0; i < kRequests; ++i) {
            void*& block = blocks[requests.slot[i]];
            release(block);
            block = allocate(requests.size[i]);
            static_cast<char*>(block)[0] = 1;
        }
        benchmark::ClobberMemory();
    }
    for (void* block : blocks) release(block);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRequests));
}

void CLibrary(benchmark::State& state)
{
    StartIdleThread();
    RunRandom(state, [](size_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}

void Bins(benchmark::State& state)
{
    StartIdleThread();
    CMemoryManager& manager = Manager();
    RunRandom(state, [&](size_t size) { return manager.Allocate(size); }, [&](void* block) { manager.Free(block); });
}

// A fifth of a second a case: a million requests and more, where
// the library's half second made the 36 cases take over a minute.
constexpr double kMinSeconds = 0.2;

void RandomArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ComputeStatistics("min", MinOf)->MinTime(kMinSeconds);
    benchmark->ArgNames({"live", "largest"});
    for (int64_t largest : {128, 512})
        for (int64_t live : {1000, 10000, 100000}) benchmark->Args({live, largest});
}

// ----- short and long lives, with mission bins ------------------------------------

constexpr size_t kSlots = 4096;

constexpr uint32_t kLargestMissionBlock = 256;
constexpr uint32_t kAboveMissionBins = kLargestMissionBlock + 16;

struct SWorkload {
    std::vector<uint32_t> slot;
    std::vector<uint32_t> size;
};

// Each request frees what its slot held and allocates anew. Most requests hit
// a few hot slots (short lives), the rest any slot (long lives). Sizes run
// over 240 bytes from the smallest, 16 (what the mission bins serve) or 272
// (above their range).
SWorkload MakeWorkload(uint32_t smallest)
{
    SWorkload w;
    std::mt19937 random(20240611);
    std::uniform_int_distribution<uint32_t> size(smallest, smallest + 240);
    std::uniform_int_distribution<uint32_t> hot(0, 255);
    std::uniform_int_distribution<uint32_t> any(0, kSlots - 1);
    std::uniform_int_distribution<uint32_t> choice(0, 3);
    for (size_t i = 0; i < kRequests; ++i) {
        w.slot.push_back(choice(random) ? hot(random) : any(random));
        w.size.push_back(size(random));
    }
    return w;
}

const SWorkload& Workload(int64_t smallest)
{
    static const SWorkload within = MakeWorkload(16);
    static const SWorkload above = MakeWorkload(kAboveMissionBins);
    return smallest == kAboveMissionBins ? above : within;
}

template <class Allocate, class Release>
void RunMixed(benchmark::State& state, Allocate allocate, Release release)
{
    const SWorkload& w = Workload(state.range(0));
    std::vector<void*> live(kSlots, nullptr);
    // Threads start at different places in the same requests.
    const size_t offset = size_t(state.thread_index()) * (kRequests / 4);
    for (auto _ : state) {
        for (size_t n = 0; n < kRequests; ++n) {
            const size_t i = (n + offset) % kRequests;
            void*& block = live[w.slot[i]];
            if (block) release(block);
            block = allocate(w.size[i]);
            static_cast<char*>(block)[0] = 1;
        }
        benchmark::ClobberMemory();
    }
    for (void* block : live) {
        if (block) release(block);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kRequests));
}

void MixedCLibrary(benchmark::State& state)
{
    StartIdleThread();
    RunMixed(state, [](size_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}

// With a mission's secondary bins covering the whole range, room for four
// threads' blocks. They are installed in the one manager of the run (threads
// keep their counts with the manager they first used, as the program's
// threads do with its one manager) when the first of these runs starts,
// after the runs above, which they would otherwise serve.
CMemoryManager& MissionManager()
{
    static CMemoryManager* manager = [] {
        CMemoryManager* mission = &Manager();
        std::vector<SBinDefinition> table;
        for (uint32_t size = 32; size <= kLargestMissionBlock; size += 32) table.push_back({size, 4 * kSlots});
        mission->InstallBins(table.data(), static_cast<uint32_t>(table.size()), 0);
        return mission;
    }();
    return *manager;
}

void MixedMissionBins(benchmark::State& state)
{
    StartIdleThread();
    CMemoryManager& manager = MissionManager();
    RunMixed(state, [&](size_t size) { return manager.Allocate(size); }, [&](void* block) { manager.Free(block); });
}

// The same in a process of one thread, before any other thread exists. The
// bins are installed for the run and removed after it, so that they do not
// serve the random runs that follow.
void MixedCLibraryAlone(benchmark::State& state)
{
    if (!ProcessIsSingleThreaded()) state.SkipWithError("the process already has another thread");
    RunMixed(state, [](size_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}

void MixedMissionBinsAlone(benchmark::State& state)
{
    if (!ProcessIsSingleThreaded()) state.SkipWithError("the process already has another thread");
    CMemoryManager& manager = Manager();
    std::vector<SBinDefinition> table;
    for (uint32_t size = 32; size <= kLargestMissionBlock; size += 32) table.push_back({size, kSlots});
    if (manager.InstallBins(table.data(), static_cast<uint32_t>(table.size()), 0) != 0)
        state.SkipWithError("the mission bins could not be installed");
    RunMixed(state, [&](size_t size) { return manager.Allocate(size); }, [&](void* block) { manager.Free(block); });
    manager.UninstallBins();
}

void MixedArguments(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ComputeStatistics("min", MinOf)->MinTime(kMinSeconds);
    benchmark->ArgName("smallest")->Arg(16)->Arg(kAboveMissionBins);
}
}  // namespace

// In registration order: the runs of a single-threaded process first.
BENCHMARK(MixedCLibraryAlone)->Apply(MixedArguments);
BENCHMARK(MixedMissionBinsAlone)->Apply(MixedArguments);

BENCHMARK(CLibrary)->Apply(RandomArguments);
BENCHMARK(Bins)->Apply(RandomArguments);
BENCHMARK(CLibrary)->Apply(RandomArguments)->Threads(4)->UseRealTime();
BENCHMARK(Bins)->Apply(RandomArguments)->Threads(4)->UseRealTime();
BENCHMARK(MixedCLibrary)->Apply(MixedArguments);
BENCHMARK(MixedMissionBins)->Apply(MixedArguments);
BENCHMARK(MixedCLibrary)->Apply(MixedArguments)->Threads(4)->UseRealTime();
BENCHMARK(MixedMissionBins)->Apply(MixedArguments)->Threads(4)->UseRealTime();
