// Pack file reading: opening a pack (reading its index) and finding items
// by name. A lookup is one hash probe, so the time per item should stay
// flat as the pack grows from 1,000 to 100,000 items.
#include <benchmark/benchmark.h>

#include "BenchStatistics.h"

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "packtool/PackWriter.h"
#include "storage/BinPackage.h"
#include "storage/MemoryStore.h"

namespace {

struct BenchPack {
    std::vector<uint8_t> bytes;
    std::vector<std::string> names;

    explicit BenchPack(size_t count)
    {
        std::vector<PackWriterItem> items;
        items.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            PackWriterItem item;
            item.name = "Textures\\Level" + std::to_string(i % 37) + "\\Item" + std::to_string(i) + ".tga";
            item.data.assign(16, static_cast<uint8_t>(i));
            names.push_back(item.name);
            items.push_back(std::move(item));
        }
        BuildPackFile(items, {}, bytes);
    }
};

const BenchPack& PackOf(size_t count)
{
    static std::vector<std::pair<size_t, BenchPack*>> packs;
    for (auto& entry : packs)
        if (entry.first == count) return *entry.second;
    packs.emplace_back(count, new BenchPack(count));
    return *packs.back().second;
}

void BM_OpenPack(benchmark::State& state)
{
    const BenchPack& pack = PackOf(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        CMemoryStore store(const_cast<uint8_t*>(pack.bytes.data()), static_cast<uint32_t>(pack.bytes.size()), true);
        CBinPackage package(&store, true);
        if (package.Open() != 0) state.SkipWithError("pack did not open");
        benchmark::DoNotOptimize(package.GetDataEnd());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Each case runs a fifth of a second of calls: thousands of them, tens for the
// largest packs.
BENCHMARK(BM_OpenPack)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", MinOf)->MinTime(0.2);

// A program opens a pack once, with its bytes and the index's room nowhere
// in the processor's caches: each open here follows a pass over a buffer
// larger than every cache (outside the timed part), so that a large pack
// is not measured against a small one that stays in the cache between
// repeated opens.
void BM_OpenPackColdCache(benchmark::State& state)
{
    const BenchPack& pack = PackOf(static_cast<size_t>(state.range(0)));
    static std::vector<uint8_t> evict(256u << 20);
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < evict.size(); i += 64) evict[i] = static_cast<uint8_t>(evict[i] + 1);
        benchmark::ClobberMemory();
        state.ResumeTiming();
        CMemoryStore store(const_cast<uint8_t*>(pack.bytes.data()), static_cast<uint32_t>(pack.bytes.size()), true);
        CBinPackage package(&store, true);
        if (package.Open() != 0) state.SkipWithError("pack did not open");
        benchmark::DoNotOptimize(package.GetDataEnd());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenPackColdCache)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(40)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", MinOf);

// Opens every item by name (as the resource manager does) and gives it back.
void BM_OpenEveryItemByName(benchmark::State& state)
{
    const BenchPack& pack = PackOf(static_cast<size_t>(state.range(0)));
    CMemoryStore store(const_cast<uint8_t*>(pack.bytes.data()), static_cast<uint32_t>(pack.bytes.size()), true);
    CBinPackage package(&store, true);
    if (package.Open() != 0) state.SkipWithError("pack did not open");
    for (auto _ : state) {
        for (const std::string& name : pack.names) {
            CStorage* item = nullptr;
            if (package.OpenItem(name, item) != 0) state.SkipWithError("item not found");
            package.CloseItem(item);
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OpenEveryItemByName)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.2);

// The lookup alone.
void BM_ItemInfoByName(benchmark::State& state)
{
    const BenchPack& pack = PackOf(static_cast<size_t>(state.range(0)));
    CMemoryStore store(const_cast<uint8_t*>(pack.bytes.data()), static_cast<uint32_t>(pack.bytes.size()), true);
    CBinPackage package(&store, false);
    if (package.Open() != 0) state.SkipWithError("pack did not open");
    CPackageItemInfo info;
    for (auto _ : state) {
        for (const std::string& name : pack.names) benchmark::DoNotOptimize(package.GetItemInfo(name, info));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ItemInfoByName)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.2);

}  // namespace

namespace {

// GetItemInfo of each name in turn, for as long as the benchmark runs.
void LookUpItemInfo(benchmark::State& state, const BenchPack& pack, const std::vector<std::string>& names)
{
    CMemoryStore store(const_cast<uint8_t*>(pack.bytes.data()), static_cast<uint32_t>(pack.bytes.size()), true);
    CBinPackage package(&store, false);
    if (package.Open() != 0) state.SkipWithError("pack did not open");
    CPackageItemInfo info;
    for (auto _ : state) {
        for (const std::string& name : names) benchmark::DoNotOptimize(package.GetItemInfo(name, info));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

// The same number of lookups (1,000 names spread over the pack) whatever
// the pack's size: with the working set held equal, the time per lookup
// shows the cost of the lookup itself.
void BM_ThousandLookupsInPackOfSize(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    const BenchPack& pack = PackOf(count);
    std::vector<std::string> names;
    for (size_t i = 0; i < 1000; ++i) names.push_back(pack.names[i * (count / 1000)]);
    LookUpItemInfo(state, pack, names);
}
BENCHMARK(BM_ThousandLookupsInPackOfSize)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->MinTime(0.2);

}  // namespace

namespace {

// Lookups in random order at 10, 1,000 and 100,000 items, each against a
// plain std::unordered_map<std::string, ...> over the same names asked in the
// same order (the baseline: no normalisation, no package).
std::vector<std::string> ShuffledNames(const BenchPack& pack)
{
    std::vector<std::string> names = pack.names;
    std::shuffle(names.begin(), names.end(), std::mt19937(42));
    return names;
}

const BenchPack& SmallPack(size_t count)
{
    static BenchPack* ten = new BenchPack(10);
    return count == 10 ? *ten : PackOf(count);
}

void BM_PackLookupRandom(benchmark::State& state)
{
    const BenchPack& pack = SmallPack(static_cast<size_t>(state.range(0)));
    const std::vector<std::string> names = ShuffledNames(pack);
    LookUpItemInfo(state, pack, names);
}
BENCHMARK(BM_PackLookupRandom)->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", MinOf)->MinTime(0.2);

void BM_UnorderedMapLookupRandom(benchmark::State& state)
{
    const BenchPack& pack = SmallPack(static_cast<size_t>(state.range(0)));
    const std::vector<std::string> names = ShuffledNames(pack);
    std::unordered_map<std::string, CPackageItemInfo> map;
    for (const std::string& name : pack.names) map[name] = CPackageItemInfo{};
    for (auto _ : state) {
        for (const std::string& name : names) benchmark::DoNotOptimize(map.find(name));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}
BENCHMARK(BM_UnorderedMapLookupRandom)->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", MinOf)->MinTime(0.2);

}  // namespace
