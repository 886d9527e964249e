// The game's debug text as the application refreshes it every tenth frame:
// 40 lines set with new values, then two watched objects of ten values each
// refreshed (60 value items re-texted in all).
//  - Refresh60: that refresh through CDebugText (finding each line by its
//    name); baseline Retext60: the same 60 value items, made once through
//    the font manager, re-texted directly with the same texts. Goal: within
//    1.3x of the baseline (finding a line by its key must not dominate) and
//    the whole refresh under 1% of a 16.7 ms frame (167 us).
//  - ConsoleLineShown: one log line reaching the console while its page is
//    shown and its output list holds 20 lines (the oldest scrolls out);
//    ConsoleLineHidden: the same line while the page is hidden; baseline
//    StreamWriteOnly: the console's stream write of that line alone. Goal:
//    shown under 20 us, hidden no more than the stream write. The standard
//    output goes to /dev/null while these run; the log's echo is off.
// The values change every refresh, as the frame's figures do, so every
// item is re-texted each time. "allocs" counts the global operator new
// calls per refresh. Clock reads cost about as much as a refresh here, so
// an iteration is a batch of kBatch refreshes between two reads of the
// thread's processor clock, reported per refresh.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "FrameBatches.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "hud/ScreenConsole.h"
#include "core/TickCounter.h"
#include "core/Value.h"
#include "engine3d/3DEngine.h"
#include "god/GameObjectDB.h"
#include "hud/DebugText.h"
#include "hud/FontManager.h"
#include "hud/Page.h"
#include "hud/PageGenerator.h"
#include "hud/TextField.h"
#include "hud/TextList.h"
#include "platform/kernel/Timer.h"
#include "storage/MemoryStore.h"
#include "storage/ResourceManager.h"
#include "support/SampleFont.h"

namespace {

constexpr int kLines = 40;
constexpr int kWatchedValues = 10;
constexpr int kBatch = kFramesPerBatch;
constexpr uint32_t kPanel = 2;
uint64_t gNow = 1000000;

// Ten changing values for the debug text (a text field only because the
// database knows that class).
class CWatchedProbe : public CTextField {
public:
    void GetDebugInfo(CPropertyMap& info) override
    {
        info.clear();
        info["Name"] = CValue("\"" + GetFullName() + "\"");
        for (int i = 0; i < kWatchedValues; ++i) info[kNames[i]] = CValue(static_cast<uint32_t>(tick * 7 + i));
    }
    static const char* const kNames[kWatchedValues];
    uint32_t tick = 0;
};
const char* const CWatchedProbe::kNames[kWatchedValues] = {"speed", "health", "throttle", "shield", "target",
                                                           "ammo",  "heat",   "roll",     "pitch",  "yaw"};

struct SDebugWorld {
    CResourceManager* resources = nullptr;
    CFontManager* fonts = nullptr;
    CDebugText* text = nullptr;
    std::string key;
    std::vector<std::string> lineNames;
    CWatchedProbe* probes[2] = {};

    SDebugWorld()
    {
        SetLogEcho(0);
        SetKernelClockSource([] { return gNow; });
        SSampleTextWorld made;
        MakeSampleTextWorld(made);
        resources = made.resources;
        fonts = made.font.fonts;
        key = made.font.key;

        text = new CDebugText;
        text->Init();
        for (int i = 0; i < kLines; ++i) lineNames.push_back("Figure number " + std::to_string(i));
        for (int p = 0; p < 2; ++p) {
            probes[p] = new CWatchedProbe;
            probes[p]->SetName("probe" + std::to_string(p));
            CAbsGameObjectDB::GetGOD()->AddObject(probes[p], nullptr);
        }
        // The lines exist before the timing, as they do after the first
        // refresh in the game.
        Refresh(0);
        for (CWatchedProbe* probe : probes) text->WatchObject(probe);
        Refresh(1);
    }

    // The application's tenth-frame refresh, its values set from the tick.
    void Refresh(uint32_t tick)
    {
        for (int i = 0; i < kLines; ++i) text->SetLine(lineNames[i], CValue(tick * 13 + static_cast<uint32_t>(i)));
        for (CWatchedProbe* probe : probes) probe->tick = tick;
        text->RefreshWatchedObjects();
    }
};

SDebugWorld& World()
{
    static SDebugWorld* world = new SDebugWorld();
    return *world;
}

void Refresh60(benchmark::State& state)
{
    SDebugWorld& world = World();
    if (world.text->GetNumLines() != kLines + 2 * kWatchedValues) state.SkipWithError("wrong number of lines");
    uint32_t tick = 2;
    uint64_t allocations = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const uint64_t before = gAllocations.load();
        const double start = ThreadSeconds();
        for (int i = 0; i < kBatch; ++i) world.Refresh(tick++);
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
        allocations += gAllocations.load() - before;
    }
    state.counters["allocs"] = double(allocations) / double(state.iterations() * kBatch);
}
BENCHMARK(Refresh60)->UseManualTime()->MinTime(kBatchMinSeconds)->ComputeStatistics("min", MinOf);

void Retext60(benchmark::State& state)
{
    SDebugWorld& world = World();
    // The 60 value items as the baseline's own, with the debug text's texts.
    constexpr int kItems = kLines + 2 * kWatchedValues;
    std::vector<uint32_t> handles(kItems);
    for (int i = 0; i < kItems; ++i)
        world.fonts->CreateTextItem("0", world.key, CVector3(150, 37.0f + 12.0f * float(i), 0.1f), 0xFF0FF226u,
                                    handles[size_t(i)], kPanel);
    uint32_t tick = 2;
    uint64_t allocations = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const uint64_t before = gAllocations.load();
        const double start = ThreadSeconds();
        for (int b = 0; b < kBatch; ++b, ++tick) {
            for (int i = 0; i < kLines; ++i)
                world.fonts->SetTextItemText(CValue(tick * 13 + static_cast<uint32_t>(i)).ToString(),
                                             handles[size_t(i)], 0xFF0FF226u);
            for (int p = 0; p < 2; ++p)
                for (int v = 0; v < kWatchedValues; ++v)
                    world.fonts->SetTextItemText(CValue(tick * 7 + static_cast<uint32_t>(v)).ToString(),
                                                 handles[size_t(kLines + p * kWatchedValues + v)], 0xFF0FF226u);
        }
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
        allocations += gAllocations.load() - before;
    }
    state.counters["allocs"] = double(allocations) / double(state.iterations() * kBatch);
    for (uint32_t handle : handles) world.fonts->ReleaseTextItem(handle);
}
BENCHMARK(Retext60)->UseManualTime()->MinTime(kBatchMinSeconds)->ComputeStatistics("min", MinOf);

// The console over the sample disc's console page, read straight from its
// text (no page manager: the page is shown on its panel by hand), its list
// filled to its 20 lines.
struct SConsoleWorld {
    CScreenConsole console;
    CTextList* list = nullptr;

    SConsoleWorld()
    {
        SDebugWorld& world = World();
        const std::string pageText = "page _console\n"
                                     "widget outtext, CTextList, 16, 24, 608, 380\nproperty numlines = 20\n"
                                     "widget intext, CTextField, 16, 410, 608, 20\n";
        CMemoryStore item;
        item.Open();
        item.Write(pageText.data(), static_cast<uint32_t>(pageText.size()));
        item.SeekToStart();
        CPageGenerator generator;
        CPageCreateArgs args(nullptr, static_cast<int32_t>(kPanel));
        CResource* page = nullptr;
        if (generator.LoadResource(world.resources, page, "console.page", item, &args, nullptr, 0) == 0)
            static_cast<CPageRes*>(page)->GetPage()->ShowOnPanel(static_cast<int32_t>(kPanel));
        console.CreatePage();
        console.HookInput();
        list = dynamic_cast<CTextList*>(CAbsGameObjectDB::GetGOD()->FindObjectByName("_console\\outtext"));
        for (int i = 0; i < 20; ++i) console.PrintInfo("Filling line %d of the console's list", i);
    }
};

SConsoleWorld& Console()
{
    static SConsoleWorld* console = new SConsoleWorld();
    return *console;
}

// Runs the body kBatch times per iteration with the standard output sent to
// /dev/null, timing the batch on the thread's processor clock.
template <class Body>
void TimedQuietly(benchmark::State& state, Body body)
{
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    uint64_t allocations = 0;
    LabelThreadCpuTime(state, kBatch);
    for (auto _ : state) {
        const uint64_t before = gAllocations.load();
        const double start = ThreadSeconds();
        for (int i = 0; i < kBatch; ++i) body();
        state.SetIterationTime((ThreadSeconds() - start) / kBatch);
        allocations += gAllocations.load() - before;
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(null);
    close(saved);
    state.counters["allocs"] = double(allocations) / double(state.iterations() * kBatch);
}

const char* const kConsoleLine = "Scene \"samplescene.pmdl\" successfully loaded.";

void ConsoleLineShown(benchmark::State& state)
{
    SConsoleWorld& world = Console();
    world.console.HookInput();
    if (!world.list || !world.console.IsShown()) state.SkipWithError("the console's list is not shown");
    TimedQuietly(state, [] { LogString(kConsoleLine, kLogInfo); });
    if (world.list && world.list->GetLines().size() != 20) state.SkipWithError("the list does not hold 20 lines");
}
BENCHMARK(ConsoleLineShown)->UseManualTime()->MinTime(kBatchMinSeconds)->ComputeStatistics("min", MinOf);

void ConsoleLineHidden(benchmark::State& state)
{
    SConsoleWorld& world = Console();
    world.console.HidePage();
    TimedQuietly(state, [] { LogString(kConsoleLine, kLogInfo); });
    world.console.HookInput();
}
BENCHMARK(ConsoleLineHidden)->UseManualTime()->MinTime(kBatchMinSeconds)->ComputeStatistics("min", MinOf);

void StreamWriteOnly(benchmark::State& state)
{
    TimedQuietly(state, [] {
        std::fputs("INFO: ", stdout);
        std::fputs(kConsoleLine, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    });
}
BENCHMARK(StreamWriteOnly)->UseManualTime()->MinTime(kBatchMinSeconds)->ComputeStatistics("min", MinOf);

}  // namespace
