// Small blocks (16 to 256 bytes, mixed sizes and lifetimes) through the
// memory manager and through the C library, on the same sequence of requests.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "core/MemoryManager.h"

namespace {
constexpr size_t kSlots = 4096;
constexpr size_t kRequests = 1 << 16;

// Each request frees what its slot held and allocates anew. Most requests hit
// a few hot slots (short lives), the rest any slot (long lives).
struct SWorkload {
    std::vector<uint32_t> slot;
    std::vector<uint32_t> size;
};

const SWorkload& Workload()
{
    static const SWorkload workload = [] {
        SWorkload w;
        std::mt19937 random(20240611);
        std::uniform_int_distribution<uint32_t> size(16, 256);
        std::uniform_int_distribution<uint32_t> hot(0, 255);
        std::uniform_int_distribution<uint32_t> any(0, kSlots - 1);
        std::uniform_int_distribution<uint32_t> choice(0, 3);
        for (size_t i = 0; i < kRequests; ++i) {
            w.slot.push_back(choice(random) ? hot(random) : any(random));
            w.size.push_back(size(random));
        }
        return w;
    }();
    return workload;
}

template <class Allocate, class Release>
void Run(benchmark::State& state, Allocate allocate, Release release)
{
    const SWorkload& w = Workload();
    std::vector<void*> live(kSlots, nullptr);
    for (auto _ : state) {
        for (size_t i = 0; i < kRequests; ++i) {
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

void CLibrary(benchmark::State& state)
{
    Run(state, [](size_t size) { return std::malloc(size); }, [](void* block) { std::free(block); });
}

// Primary bins only: requests above 128 bytes take the headered heap path.
void MemoryManagerPrimaryBins(benchmark::State& state)
{
    CMemoryManager manager;
    Run(state, [&](size_t size) { return manager.Allocate(size); }, [&](void* block) { manager.Free(block); });
}

// With a mission's secondary bins covering the whole range.
void MemoryManagerMissionBins(benchmark::State& state)
{
    CMemoryManager manager;
    std::vector<SBinDefinition> table;
    for (uint32_t size = 32; size <= 256; size += 32) table.push_back({size, kSlots});
    manager.InstallBins(table.data(), static_cast<uint32_t>(table.size()), 0);
    Run(state, [&](size_t size) { return manager.Allocate(size); }, [&](void* block) { manager.Free(block); });
}
}  // namespace

BENCHMARK(CLibrary);
BENCHMARK(MemoryManagerPrimaryBins);
BENCHMARK(MemoryManagerMissionBins);
