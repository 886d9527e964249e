// The overseer on the sample disc's game, run headless through its start-up
// (the sample registry: the GL renderer on the software frame buffer, the
// sample Game ARC held):
// - its pulse during play (state 9, the ARC running at the play phase, no
//   menu, no end sequence, both pads present, the inactivity watch on, so
//   select and start are looked at every tenth frame), 1000 pulses an
//   iteration, against a plain loop that makes the same flag tests, the same
//   two button look-ups on the same frames and the same look-up of the
//   controller mapper by name;
// - its resource-notice handler over 50 notices against an expected 40,
//   the loading page shown: the frames it renders are counted (counter
//   "frames"), and its own work is timed with the 3D engine's name
//   withdrawn (no frame drawn), against a plain handler that keeps the same
//   counters, steps the shown progress alike and polls and dispatches the
//   input the same way.
// The figures are CPU time; read the min of the five repetitions.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchStatistics.h"
#include "SampleGame.h"
#include "core/ClassManager.h"
#include "gameflow/Overseer.h"
#include "god/GameObject.h"
#include "input/ControllerMapper.h"
#include "input/InputManager.h"
#include "platform/graphics/FrameBuffer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPulses = 1000;
constexpr uint32_t kNotices = 50;
constexpr uint32_t kExpected = 40;
constexpr float kFrameMs = 1000.0f / 60.0f;

// An overseer of the benchmark's own for the notices: the expected count is
// set as a load sets it from its step.
class CNoticeOverseer : public COverseer {
public:
    // As a load starts: the counters zeroed, the shown progress as the
    // loading screen leaves it.
    void Expect(uint32_t count)
    {
        mExpectedResources = count;
        mLoadedResources = 0;
        mLoadingProgress = 0.01f;
    }
};

// The sample game of one benchmark, gone with it.
class CSampleOverseerGame {
public:
    CSampleOverseerGame() : mRoot(fs::temp_directory_path() / ("zov-bench-overseer-" + std::to_string(getpid()))) {}
    ~CSampleOverseerGame()
    {
        mGame.reset();
        fs::remove_all(mRoot);
    }
    CSampleOverseerGame(const CSampleOverseerGame&) = delete;
    CSampleOverseerGame& operator=(const CSampleOverseerGame&) = delete;

    CVoskarGame* Start(benchmark::State& state)
    {
        fs::create_directories(mRoot);
        std::string error;
        if (!UseSampleHostRoot(mRoot, SampleAutoExecWithout({"DumpFrame"}), error)) {
            state.SkipWithError(error.c_str());
            return nullptr;
        }
        mGame = std::make_unique<CVoskarGame>();
        if (mGame->Initialize(0, 0) != 0) {
            state.SkipWithError("initialisation failed");
            return nullptr;
        }
        RunThroughStartup(*mGame);
        COverseer* overseer = mGame->GetOverseer();
        if (!overseer || !overseer->GetARC()) {
            state.SkipWithError("the start-up left no overseer holding the sample ARC");
            return nullptr;
        }
        return mGame.get();
    }

private:
    fs::path mRoot;
    std::unique_ptr<CVoskarGame> mGame;
};

// The overseer as play leaves it: the step at its play phase, the pads
// there, the inactivity watch on.
void PutInPlay(COverseer& overseer)
{
    overseer.SetOverseerState(9);
    overseer.SetARCRunning(true);
    overseer.SetStepPhase(COverseer::kPhasePlay);
    overseer.SetMenuRequest(0);
    for (uint32_t pad = 0; pad < 2; ++pad) {
        CJoystickStatusEvent present;
        present.mJoystickIndex = pad;
        present.mStatus = CJoystickStatusEvent::kPadReadable;
        overseer.HandleJoystickStatusEvent(present);
    }
    overseer.StartDemoTimer();
}

void BM_OverseerPulseInPlay(benchmark::State& state)
{
    CSampleOverseerGame sample;
    CVoskarGame* game = sample.Start(state);
    if (!game) return;
    COverseer* overseer = game->GetOverseer();
    PutInPlay(*overseer);
    for (auto _ : state) {
        for (int i = 0; i < kPulses; ++i) overseer->Execute(kFrameMs, kFrameMs);
    }
    if (overseer->IsQuitting() || overseer->IsPauseRequested()) state.SkipWithError("the pulse left play");
    state.counters["pulses"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPulses);
}

// The same pulse written plainly, over the same state the overseer holds.
struct SPlainPulse {
    uint8_t state = 9;
    uint8_t phase = COverseer::kPhasePlay;
    uint8_t menuRequest = 0;
    uint8_t noInputMode = 0;
    uint8_t endStates[3] = {0, 0, 0};
    bool arcRunning = true;
    bool padPresent[2] = {true, true};
    bool watch = true;
    bool attract = false;
    bool restartDeferred = false;
    bool demoEndShown = false;
    bool quit = false;
    bool pause = false;
    uint8_t players = 1;
    uint32_t frames = 0;

    void Run()
    {
        if (++frames >= 10) {
            frames = 0;
            if (watch && !attract) {
                auto* mapper = FindNamedObject<CControllerMapper>("Mapper");
                if (mapper && mapper->ConfigureJoystick("btn_select", 0) && mapper->ConfigureJoystick("btn_start", 0))
                    quit = true;
            }
        }
        if (state == 9) {
            if (arcRunning && phase == COverseer::kPhasePlay && menuRequest == 0 && endStates[0] == 0 &&
                endStates[1] == 0 && endStates[2] == 0 && (!padPresent[0] || (players >= 2 && !padPresent[1])))
                pause = true;
            if (menuRequest >= 1 && menuRequest <= 4) menuRequest = 5;
            if (noInputMode == 1) noInputMode = 2;
            if (restartDeferred) restartDeferred = false;
        }
        if (demoEndShown) quit = true;
    }
};

void BM_OverseerPulsePlainBaseline(benchmark::State& state)
{
    CSampleOverseerGame sample;
    CVoskarGame* game = sample.Start(state);
    if (!game) return;
    PutInPlay(*game->GetOverseer());
    SPlainPulse pulse;
    for (auto _ : state) {
        for (int i = 0; i < kPulses; ++i) pulse.Run();
        benchmark::DoNotOptimize(pulse);
    }
    if (pulse.quit || pulse.pause) state.SkipWithError("the baseline left play");
    state.counters["pulses"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPulses);
}

void Notices(CNoticeOverseer& overseer)
{
    overseer.Expect(kExpected);
    CResourceEvent loaded;
    loaded.ucKind = CResourceEvent::kLoaded;
    for (uint32_t i = 0; i < kNotices; ++i) overseer.HandleResourceEvent(loaded);
}

// The 3D engine's name withdrawn while alive: the notices draw no frame.
class CEngineWithdrawn {
public:
    CEngineWithdrawn() : mEngine(GetClassManager()->FindObject("3DEngine"))
    {
        if (mEngine) GetClassManager()->UnregisterObject("3DEngine");
    }
    ~CEngineWithdrawn()
    {
        if (mEngine) GetClassManager()->RegisterObject("3DEngine", mEngine);
    }
    CEngineWithdrawn(const CEngineWithdrawn&) = delete;
    CEngineWithdrawn& operator=(const CEngineWithdrawn&) = delete;

private:
    CZOVObject* mEngine;
};

void BM_OverseerResourceNotices(benchmark::State& state)
{
    CSampleOverseerGame sample;
    if (!sample.Start(state)) return;
    // The benchmark's own overseer, outside the task list and the command
    // table, with the loading page on screen.
    auto overseer = std::make_unique<CNoticeOverseer>();
    overseer->LoadMenuPages("");
    if (!overseer->GetLoadingGauge()) {
        state.SkipWithError("the sample loading page has no gauge");
        return;
    }
    overseer->ShowLoadingScreen(false, true);
    // Once with the frames drawn, to count them.
    const uint32_t swaps = GetFrameBuffer().GetSwapCount();
    Notices(*overseer);
    const uint32_t frames = GetFrameBuffer().GetSwapCount() - swaps;
    const float shown = overseer->GetLoadingGauge()->GetProperty("currentvalue").AsFloat();
    if (shown > 1.0f) state.SkipWithError("the gauge went past full");
    if (frames > 100) state.SkipWithError("more than a frame for each hundredth of progress");
    {
        CEngineWithdrawn withdrawn;
        for (auto _ : state) Notices(*overseer);
    }
    state.counters["frames"] = frames;
    state.counters["shown"] = shown;
}

// The same counters and input poll, plainly.
struct SPlainNotices {
    uint32_t expected = 0;
    uint32_t loaded = 0;
    float progress = 0.0f;
    float shown = 0.0f;

    void Run(CInputManager* input)
    {
        expected = kExpected;
        loaded = 0;
        progress = 0.01f;
        for (uint32_t i = 0; i < kNotices; ++i) {
            ++loaded;
            const float fraction = std::min(static_cast<float>(loaded) / static_cast<float>(expected), 1.0f);
            if (fraction > progress) {
                shown = fraction;
                while (progress < fraction) progress += 0.01f;
            }
            if (input) {
                input->PollDevices();
                input->DispatchEvents();
            }
        }
    }
};

void BM_OverseerResourceNoticesPlainBaseline(benchmark::State& state)
{
    CSampleOverseerGame sample;
    if (!sample.Start(state)) return;
    auto* input = FindNamedObject<CInputManager>("InputMgr");
    SPlainNotices notices;
    for (auto _ : state) {
        notices.Run(input);
        benchmark::DoNotOptimize(notices);
    }
    state.counters["shown"] = notices.shown;
}

}  // namespace

BENCHMARK(BM_OverseerPulsePlainBaseline)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(BM_OverseerPulseInPlay)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", MinOf);
BENCHMARK(BM_OverseerResourceNoticesPlainBaseline)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ComputeStatistics("min", MinOf);
BENCHMARK(BM_OverseerResourceNotices)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ComputeStatistics("min", MinOf);
