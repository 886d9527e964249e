// Resource lookups through the resource manager, over three pack files of
// binary blobs: 100,000 lookups (each with its release) of resources that
// are live, and of resources that rest in the cache (each lookup revives
// one, its release puts it back). The argument is the number of resources.
#include <benchmark/benchmark.h>

#include "BenchStatistics.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"
#include "storage/BinaryBlob.h"
#include "storage/ResourceManager.h"

namespace {

constexpr int kLookups = 100000;
constexpr int kPackages = 3;

// A manager with the blob generator and three packages that share the
// resources out between them; the names are returned in lookup order.
struct SSetup {
    std::filesystem::path root;
    std::unique_ptr<CResourceManager> manager;
    std::vector<std::string> names;

    explicit SSetup(int resources)
    {
        EnlistStorageClasses();
        RegisterStaticClasses();
        SetLogEcho(0);
        SetStorageMedium(kMediumHost);
        root = std::filesystem::temp_directory_path() /
               ("zov-resbench-" + std::to_string(::getpid()) + "-" + std::to_string(resources));
        std::filesystem::create_directories(root);
        SetHostRoot(root);
        std::vector<std::vector<PackWriterItem>> packs(kPackages);
        for (int i = 0; i < resources; ++i) {
            PackWriterItem item;
            item.name = "blob" + std::to_string(i) + ".bin";
            item.data.assign(64, static_cast<uint8_t>(i));
            names.push_back(item.name);
            packs[i % kPackages].push_back(std::move(item));
        }
        manager = std::make_unique<CResourceManager>(0);
        manager->LoadGenerator(CBinGenerator::kClassID, nullptr);
        manager->SetCacheLimit(CResourceManager::kDefaultCacheLimit);
        for (int p = 0; p < kPackages; ++p) {
            const std::string file = "pack" + std::to_string(p) + ".pak";
            WritePackFile(root / file, packs[p], PackWriterOptions());
            std::string name;
            manager->LoadPackage(file, name, 0);
        }
    }
    ~SSetup()
    {
        manager.reset();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
};

// One reference to every resource, so that all stay live.
std::vector<CResource*> HoldAll(benchmark::State& state, SSetup& setup)
{
    std::vector<CResource*> held;
    for (const std::string& name : setup.names) {
        CResource* resource = nullptr;
        if (setup.manager->GetResource(name, resource, nullptr, nullptr) != 0) state.SkipWithError("not found");
        held.push_back(resource);
    }
    return held;
}

void LiveLookups(benchmark::State& state)
{
    SSetup setup(static_cast<int>(state.range(0)));
    CResourceManager& manager = *setup.manager;
    std::vector<CResource*> held = HoldAll(state, setup);
    const size_t count = setup.names.size();
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i) {
            CResource* resource = nullptr;
            manager.GetResource(setup.names[i % count], resource, nullptr, nullptr);
            benchmark::DoNotOptimize(resource);
            manager.ReleaseResource(resource);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
    for (CResource*& resource : held) manager.ReleaseResource(resource);
}

void CachedLookups(benchmark::State& state)
{
    SSetup setup(static_cast<int>(state.range(0)));
    CResourceManager& manager = *setup.manager;
    for (const std::string& name : setup.names) {
        CResource* resource = nullptr;
        if (manager.GetResource(name, resource, nullptr, nullptr) != 0) state.SkipWithError("not found");
        manager.ReleaseResource(resource);
    }
    if (manager.GetCacheCount() != setup.names.size()) state.SkipWithError("not all cached");
    const size_t count = setup.names.size();
    for (auto _ : state) {
        for (int i = 0; i < kLookups; ++i) {
            CResource* resource = nullptr;
            manager.GetResource(setup.names[i % count], resource, nullptr, nullptr);
            benchmark::DoNotOptimize(resource);
            manager.ReleaseResource(resource);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}

// Every resource live, looked up (and released) in random order; against a
// plain std::unordered_map<std::string, CResource*> over the same names in
// the same order.
void LiveLookupsRandom(benchmark::State& state)
{
    SSetup setup(static_cast<int>(state.range(0)));
    CResourceManager& manager = *setup.manager;
    std::vector<CResource*> held = HoldAll(state, setup);
    std::vector<std::string> order = setup.names;
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    for (auto _ : state) {
        for (const std::string& name : order) {
            CResource* resource = nullptr;
            manager.GetResource(name, resource, nullptr, nullptr);
            benchmark::DoNotOptimize(resource);
            manager.ReleaseResource(resource);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(order.size()));
    for (CResource*& resource : held) manager.ReleaseResource(resource);
}

void UnorderedMapRandom(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int i = 0; i < state.range(0); ++i) names.push_back("blob" + std::to_string(i) + ".bin");
    std::unordered_map<std::string, CResource*> map;
    for (const std::string& name : names) map[name] = nullptr;
    std::shuffle(names.begin(), names.end(), std::mt19937(42));
    for (auto _ : state) {
        for (const std::string& name : names) benchmark::DoNotOptimize(map.find(name));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(names.size()));
}

// The same names through a std::unordered_map<std::string, CResource*> that
// also counts the reference each lookup takes and gives back, as a manager
// built on it would: the resources are touched as GetResource and
// ReleaseResource touch them.
void UnorderedMapCountedRandom(benchmark::State& state)
{
    SSetup setup(static_cast<int>(state.range(0)));
    std::vector<CResource*> held = HoldAll(state, setup);
    std::unordered_map<std::string, CResource*> map;
    for (size_t i = 0; i < held.size(); ++i) map[setup.names[i]] = held[i];
    std::vector<std::string> order = setup.names;
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    for (auto _ : state) {
        for (const std::string& name : order) {
            const auto found = map.find(name);
            CResource* resource = found == map.end() ? nullptr : found->second;
            if (resource) resource->AddRef();
            benchmark::DoNotOptimize(resource);
            if (resource) resource->DecRef();
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(order.size()));
    for (CResource*& resource : held) setup.manager->ReleaseResource(resource);
}

}  // namespace

// Each case runs a fifth of a second of calls: thousands of them, tens for the
// largest sets.
BENCHMARK(UnorderedMapCountedRandom)->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", MinOf)->MinTime(0.2);
BENCHMARK(LiveLookupsRandom)->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", MinOf)->MinTime(0.2);
BENCHMARK(UnorderedMapRandom)->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", MinOf)->MinTime(0.2);
BENCHMARK(LiveLookups)->Arg(30)->Arg(600)->Arg(6000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", MinOf)->MinTime(0.2);
// The cache holds at most 700 resources.
BENCHMARK(CachedLookups)->Arg(30)->Arg(600)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", MinOf)->MinTime(0.2);
