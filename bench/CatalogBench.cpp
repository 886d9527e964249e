// The catalog manager's three costs, each beside its baseline in the same
// run:
// - reading a 2,000-item compact catalog (no resource manager, so no sound
//   is fetched or downloaded) against splitting the same lines into strings
//   with the standard library (goal: within 3 times); the engine's typed
//   splitter alone over the same lines is shown beside them;
// - finding each of the 2,000 items by its ID against a
//   std::unordered_map<std::string, item*> (goal: within 2 times), the IDs
//   in file order and shuffled;
// - a busy frame: ten sample-item activations and twenty positioned plays
//   (two hundred projectiles fire about two shots a frame, each with its
//   sound) through the adapted 3D sound manager over the recording 2D
//   manager of the tests (goal: under 8 us, 0.05% of a 16.7 ms frame), with
//   its allocations per play.
// Reading the thread's processor clock costs about as much as a tenth of
// the frame, so frames are timed in batches of kBatch between two clock
// reads; the ends of the frame's sounds (as the sound manager reports them
// later) are sent after the batch and timed apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/ValueList.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/RecordingSoundManager.h"

namespace {

constexpr int kItems = 2000;
constexpr int kBatch = kFramesPerBatch;
constexpr int kActivations = 10;
constexpr int kShots = 20;

const char* const kHeader =
    "\"ItemID\",\"Text\",\"SoundResID\",\"IsPauseable\",\"Priority\",\"LoopCount\",\"Volume\",\"VolumeCategory\","
    "\"Balance\",\"IsStreamed\",\"IsQueueable\",\"PlayTimeout\"\n";

std::string ItemID(int index)
{
    char id[32];
    std::snprintf(id, sizeof id, "mission_item_%04d", index);
    return id;
}

// A catalog as missions write them: IDs, a text with a comma in quotes, a
// sound path, the flags and numbers.
const std::string& CatalogLines()
{
    static const std::string lines = [] {
        std::string text;
        for (int i = 0; i < kItems; ++i) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "%s,\"Line %d, spoken by the wingman\",sounds\\%s.wav,%d,%d,1,%d,%d,0,0,%d,%d\n",
                          ItemID(i).c_str(), i, ItemID(i).c_str(), i % 2, i % 7, 60 + i % 40, i % 4, i % 3 == 0 ? 1 : 0,
                          i % 5);
            text += line;
        }
        return text;
    }();
    return lines;
}

// A catalog manager registered as "CatalogMgr", nothing else.
CCatalogManager& Manager()
{
    static CCatalogManager* manager = [] {
        EnlistProgramClasses();
        RegisterStaticClasses();
        auto* made = new CCatalogManager;
        GetClassManager()->RegisterObject("CatalogMgr", made);
        return made;
    }();
    return *manager;
}

void BM_ReadCatalog(benchmark::State& state)
{
    CCatalogManager& manager = Manager();
    std::string text = kHeader + CatalogLines();
    size_t items = 0;
    for (auto _ : state) {
        CMemoryStore store(reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), true);
        CCatalog catalog;
        if (manager.ReadCatalog(store, catalog) != 0) state.SkipWithError("read failed");
        items = catalog.GetItems().size();
        state.PauseTiming();
        manager.Cleanup();
        state.ResumeTiming();
    }
    state.counters["items"] = double(items);
}
BENCHMARK(BM_ReadCatalog)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);

// Each line of the text, without its line feed.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine&& onLine)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        onLine(text.substr(start, end - start));
        start = end + 1;
    }
}

// The same lines split at commas into strings.
void BM_SplitLinesBaseline(benchmark::State& state)
{
    const std::string text = kHeader + CatalogLines();
    std::vector<std::string> fields;
    size_t total = 0;
    for (auto _ : state) {
        ForEachLine(text, [&](std::string_view view) {
            const std::string line(view);
            fields.clear();
            size_t from = 0;
            for (;;) {
                const size_t comma = line.find(',', from);
                fields.emplace_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
                if (comma == std::string::npos) break;
                from = comma + 1;
            }
            total += fields.size();
        });
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_SplitLinesBaseline)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);

// For comparison only: the engine's typed splitter over the same lines (the
// reader's way for lines it does not cut in place), without making items.
void BM_SplitTypedOnly(benchmark::State& state)
{
    const std::string text = kHeader + CatalogLines();
    CValueList values;
    size_t total = 0;
    for (auto _ : state) {
        ForEachLine(text, [&](std::string_view line) {
            values.Split(line, ',', 1, 1);
            total += values.GetCount();
        });
    }
    benchmark::DoNotOptimize(total);
}
BENCHMARK(BM_SplitTypedOnly)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);

// The IDs to find: in file order (arg 0), or shuffled (arg 1) as game
// events ask for them.
std::vector<std::string> LookupOrder(int64_t shuffled)
{
    std::vector<std::string> ids;
    for (int i = 0; i < kItems; ++i) ids.push_back(ItemID(i));
    if (shuffled) std::shuffle(ids.begin(), ids.end(), std::mt19937(5));
    return ids;
}

// Every item found once by its ID.
void BM_FindItems(benchmark::State& state)
{
    CCatalogManager& manager = Manager();
    manager.Cleanup();
    std::string text = kHeader + CatalogLines();
    CMemoryStore store(reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), true);
    CCatalog catalog;
    manager.ReadCatalog(store, catalog);
    const std::vector<std::string> ids = LookupOrder(state.range(0));
    size_t found = 0;
    for (auto _ : state)
        for (const std::string& id : ids) found += manager.FindItem(id) != nullptr;
    benchmark::DoNotOptimize(found);
    state.counters["found"] = double(found) / double(state.iterations());
    manager.Cleanup();
}
BENCHMARK(BM_FindItems)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);

void BM_FindItemsBaseline(benchmark::State& state)
{
    std::vector<CCatalogItem> items(kItems);
    std::unordered_map<std::string, CCatalogItem*> map;
    for (int i = 0; i < kItems; ++i) map.emplace(ItemID(i), &items[i]);
    const std::vector<std::string> ids = LookupOrder(state.range(0));
    size_t found = 0;
    for (auto _ : state)
        for (const std::string& id : ids) found += map.find(id) != map.end();
    benchmark::DoNotOptimize(found);
}
BENCHMARK(BM_FindItemsBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", MinOf);

// The frame's sound world: the adapted 3D manager over the recording 2D
// manager, a resource manager (the plays go by name), "Random", and a
// catalog of the frame's items.
struct CFrameSounds {
    CRecordingSoundManager wrapped;
    CAdapted3DSoundManager adapted;
    CResourceManager resources{0};
    CRandom random{11};
    std::vector<std::string> activations;
    std::vector<std::string> shots;

    CFrameSounds()
    {
        CCatalogManager& manager = Manager();
        manager.Cleanup();
        adapted.SetSoundManager(&wrapped);
        adapted.Initialize(0);
        CClassManager* classes = GetClassManager();
        classes->RegisterObject("3DSoundMgr", &adapted);
        classes->RegisterObject("ResMgr", &resources);
        classes->RegisterObject("Random", &random);
        CPauseEvent resumed{0};
        manager.HandleEvent(resumed, nullptr);
        std::string text = std::string(kHeader) +
                           "CMN_LASER_STANDARD,,sounds\\laser.wav,0,3,0,80,2,0,0,0,0,0.9,1.1\n"
                           "CMN_MISSILE_LAUNCH,,sounds\\missile.wav,0,4,0,90,2,0,0,0,0\n"
                           "UI_MOVE_BUTTON,,sounds\\move.wav,0,9,0,100,0,0,0,0,0\n"
                           "UI_SELECT_BUTTON,,sounds\\select.wav,0,9,0,100,0,0,0,0,0\n"
                           "HIT_HULL,,sounds\\hit.wav,0,5,0,100,2,0,0,0,0,0.95\n";
        CMemoryStore store(reinterpret_cast<uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), true);
        static CCatalog catalog;
        manager.ReadCatalog(store, catalog);
        const char* activated[] = {"UI_MOVE_BUTTON", "UI_SELECT_BUTTON", "HIT_HULL"};
        for (int i = 0; i < kActivations; ++i) activations.push_back(activated[i % 3]);
        for (int i = 0; i < kShots; ++i) shots.push_back(i % 4 == 3 ? "CMN_MISSILE_LAUNCH" : "CMN_LASER_STANDARD");
    }

    void Frame(float& sum)
    {
        CCatalogManager& manager = Manager();
        int32_t playId = 0;
        for (const std::string& id : activations) {
            manager.ActivateItemByID(id, playId, nullptr, std::string());
            sum += float(playId);
        }
        const float listener[3] = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < kShots; ++i) {
            const float source[3] = {float(i) * 3.0f, 40.0f, 0.0f};
            manager.PlaySoundItem(shots[i], playId, source, listener, nullptr, 10.0f, 0.75f);
            sum += float(playId);
        }
    }

    // The sounds of the batch end, as the sound manager reports later.
    void EndSounds()
    {
        for (const SoundCall& call : wrapped.calls) {
            if (call.op != "PlaySampleByName") continue;
            CSoundEvent ended{call.playId, kSoundEventStopped};
            wrapped.SendEvent(ended);
        }
        wrapped.calls.clear();
    }
};

void BM_BusyFrame(benchmark::State& state)
{
    static CFrameSounds* sounds = new CFrameSounds;
    float sum = 0.0f;
    uint64_t allocations = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const uint64_t before = gAllocations;
        const double start = ThreadSeconds();
        for (int frame = 0; frame < kBatch; ++frame) sounds->Frame(sum);
        const double framesEnd = ThreadSeconds();
        allocations += gAllocations - before;
        sounds->EndSounds();
        state.SetIterationTime((framesEnd - start) / kBatch);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["allocations_per_play"] = benchmark::Counter(
        double(allocations) / (kBatch * (kActivations + kShots)), benchmark::Counter::kAvgIterations);
    state.counters["playing"] = double(Manager().GetPlayingCount());
}
BENCHMARK(BM_BusyFrame)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    
    ->ComputeStatistics("min", MinOf);

}  // namespace
