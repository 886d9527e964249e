// The overseer on the sample disc's game, run headless through its start-up
// (the sample registry: the GL renderer on the software frame buffer, the
// sample Game ARC held):
// - its pulse during play (state 9, the ARC running at the play phase, no
//   menu, no end sequence, both pads present, the inactivity watch on, so
//   select and start are looked at every tenth frame), 1000 pulses an
//   iteration, against a plain loop that makes the same flag tests, the same
//   two button look-ups on the same frames and the same look-up of the
//   controller mapper by name (with the game flow's pass below);
// - its resource-notice handler over 50 notices against an expected 40,
//   the loading page shown: the frames it renders are counted (counter
//   "frames"), and its own work is timed with the 3D engine's name
//   withdrawn (no frame drawn), against a plain handler that keeps the same
//   counters, steps the shown progress alike and polls and dispatches the
//   input the same way.
// - the game flow's own pass in play with nothing due, 1000 passes an
//   iteration, against a plain function that makes the same flag, timer and
//   phase tests and the same step look-up.
// - the pulse with a death sequence waiting between its steps (state 4, its
//   stopwatch short of its time), against the plain loop with the same
//   state tests and the same stopwatch read; the plain loop of the idle
//   case makes the end sequences' state tests too.
// The figures are CPU time; read the min of the three repetitions.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchStatistics.h"
#include "core/PS2Timer.h"
#include "core/PropertySet.h"
#include "gameflow/GameARC.h"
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
constexpr int kRepetitions = 3;   // of every benchmark (see Settings)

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

    // The game booted, or the one booted for an earlier repetition.
    CVoskarGame* Start(benchmark::State& state)
    {
        if (mGame) return mGame.get();
        fs::create_directories(mRoot);
        std::string error;
        if (!UseSampleHostRoot(mRoot, SampleAutoExecWithout({"DumpFrame"}), error)) {
            state.SkipWithError(error.c_str());
            return nullptr;
        }
        mGame = std::make_unique<CVoskarGame>();
        if (mGame->Initialize(0, 0) != 0) {
            mGame.reset();
            state.SkipWithError("initialisation failed");
            return nullptr;
        }
        RunThroughStartup(*mGame);
        COverseer* overseer = mGame->GetOverseer();
        if (!overseer || !overseer->GetARC()) {
            mGame.reset();
            state.SkipWithError("the start-up left no overseer holding the sample ARC");
            return nullptr;
        }
        return mGame.get();
    }

    // The game's overseer as play leaves it (PutInPlay).
    COverseer* StartInPlay(benchmark::State& state);

private:
    fs::path mRoot;
    std::unique_ptr<CVoskarGame> mGame;
};

// The sample game of a benchmark's repetitions: booted by the first (a
// boot takes a second and more on a loaded machine, longer than a
// repetition's work), kept for the next ones, each of which sets the state
// it measures again, and gone as the last one ends. Made first in a
// benchmark, so that it outlives what the benchmark makes over the game.
class CKeptSample {
public:
    explicit CKeptSample(const char* benchmark)
    {
        Kept& kept = Get();
        if (kept.benchmark != benchmark) {
            kept.sample.reset();
            kept.sample = std::make_unique<CSampleOverseerGame>();
            kept.benchmark = benchmark;
            kept.calls = 0;
        }
        ++kept.calls;
    }
    ~CKeptSample()
    {
        Kept& kept = Get();
        if (kept.calls < kRepetitions) return;
        kept.sample.reset();
        kept.benchmark.clear();
    }
    CKeptSample(const CKeptSample&) = delete;
    CKeptSample& operator=(const CKeptSample&) = delete;
    CSampleOverseerGame& Sample() { return *Get().sample; }

private:
    struct Kept {
        std::string benchmark;
        int calls = 0;
        std::unique_ptr<CSampleOverseerGame> sample;
    };
    static Kept& Get()
    {
        static Kept kept;
        return kept;
    }
};

// The overseer as play leaves it: the step at its play phase, the pads
// there, the inactivity watch on.
void PutInPlay(COverseer& overseer)
{
    overseer.SetOverseerState(9);
    overseer.SetARCRunning(true);
    overseer.SetStepPhase(COverseer::kPhasePlay);
    overseer.SetMenuRequest(0);
    ReportPadsPresent(overseer);
    overseer.StartDemoTimer();
}

COverseer* CSampleOverseerGame::StartInPlay(benchmark::State& state)
{
    CVoskarGame* game = Start(state);
    if (!game) return nullptr;
    PutInPlay(*game->GetOverseer());
    return game->GetOverseer();
}

void BM_OverseerPulseInPlay(benchmark::State& state)
{
    CKeptSample kept(__func__);
    CSampleOverseerGame& sample = kept.Sample();
    COverseer* overseer = sample.StartInPlay(state);
    if (!overseer) return;
    for (auto _ : state) {
        for (int i = 0; i < kPulses; ++i) overseer->Execute(kFrameMs, kFrameMs);
    }
    if (overseer->IsQuitting() || overseer->IsPauseRequested()) state.SkipWithError("the pulse left play");
    state.counters["pulses"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPulses);
}

// The flow's pass written plainly, over timers and values like the overseer's.
struct SPlainFlowPass {
    CPS2Timer inactivity, totalPlay, startPage, demoEnd;
    CGameARC* arc = nullptr;
    uint32_t index = 0;
    uint32_t credits = 0;
    bool pending = false, watchRunning = true, attract = false, demoMission = false, quit = false;
    uint8_t phase = COverseer::kPhasePlay;
    float inactivityTimeout = 30000.0f, totalTimeout = 600000.0f;

    void Run()
    {
        if (credits != 0) --credits;
        if (pending) pending = false;
        if (watchRunning && inactivity.GetElapsedMsFloat() > inactivityTimeout && !attract) quit = true;
        if (phase == 19 || phase == 20) {
            if (demoEnd.GetElapsedMsFloat() > 10000.0f) quit = true;
            return;
        }
        CPropertySet* step = arc ? arc->GetStep(index) : nullptr;
        benchmark::DoNotOptimize(step);
        switch (phase) {
        case 2: case 8: case 12: case 14: case 15: case 16: case 18: quit = true; break;
        default: break;
        }
        if (totalPlay.GetElapsedMsFloat() > totalTimeout) quit = true;
        if (demoMission && startPage.GetElapsedMsFloat() > 120000.0f) quit = true;
    }
};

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
    // The game flow's part of the pulse while the ARC runs.
    SPlainFlowPass flow;
    bool pauseRequested = false;
    // The end sequences' stopwatch (never started, as the waiting death's)
    // and the steps that came due.
    CPS2Timer endWatch;
    uint32_t endSteps = 0;

    // The flow's part follows the overseer's ARC and step, its inactivity
    // watch running.
    void Follow(const COverseer& overseer)
    {
        flow.arc = overseer.GetARC();
        flow.index = overseer.GetStepIndex();
        flow.inactivity.Start();
    }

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
            if (pauseRequested) pauseRequested = false;
            if (restartDeferred) restartDeferred = false;
            // Each machine's waits for states 1 to 4 (below 0: the next tick).
            static constexpr float kWaits[3][4] = {
                {-1.0f, 500.0f, 2000.0f, 4000.0f}, {-1.0f, 1000.0f, 2000.0f, 7000.0f}, {-1.0f, 1000.0f, 2000.0f, 7000.0f}};
            for (int machine = 0; machine < 3; ++machine) {
                const uint8_t step = endStates[machine];
                if (step == 0 || step >= 6) continue;
                const float elapsed = endWatch.GetElapsedMsFloat();
                if (step <= 4 && (kWaits[machine][step - 1] < 0.0f || elapsed > kWaits[machine][step - 1])) ++endSteps;
            }
            if (arcRunning) flow.Run();
        }
        if (demoEndShown) quit = true;
    }
};

void BM_OverseerPulsePlainBaseline(benchmark::State& state)
{
    CKeptSample kept(__func__);
    CSampleOverseerGame& sample = kept.Sample();
    COverseer* overseer = sample.StartInPlay(state);
    if (!overseer) return;
    SPlainPulse pulse;
    pulse.Follow(*overseer);
    for (auto _ : state) {
        for (int i = 0; i < kPulses; ++i) pulse.Run();
        benchmark::DoNotOptimize(pulse);
    }
    if (pulse.quit || pulse.pause || pulse.flow.quit) state.SkipWithError("the baseline left play");
    state.counters["pulses"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPulses);
}

// A death shown up to its banner, waiting for its end: the stopwatch of the
// sequences has not run, so the wait never ends.
void BM_OverseerPulseDeathWaiting(benchmark::State& state)
{
    CKeptSample kept(__func__);
    CSampleOverseerGame& sample = kept.Sample();
    COverseer* overseer = sample.StartInPlay(state);
    if (!overseer) return;
    overseer->SetEndSequenceState(COverseer::kDeathSequence, 4);
    for (auto _ : state) {
        for (int i = 0; i < kPulses; ++i) overseer->Execute(kFrameMs, kFrameMs);
    }
    if (overseer->GetEndSequenceState(COverseer::kDeathSequence) != 4) state.SkipWithError("the death moved on");
    state.counters["pulses"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPulses);
}

void BM_OverseerPulseDeathWaitingPlainBaseline(benchmark::State& state)
{
    CKeptSample kept(__func__);
    CSampleOverseerGame& sample = kept.Sample();
    COverseer* overseer = sample.StartInPlay(state);
    if (!overseer) return;
    SPlainPulse pulse;
    pulse.endStates[0] = 4;
    pulse.Follow(*overseer);
    for (auto _ : state) {
        for (int i = 0; i < kPulses; ++i) pulse.Run();
        benchmark::DoNotOptimize(pulse);
    }
    if (pulse.endSteps != 0 || pulse.quit || pulse.flow.quit) state.SkipWithError("the baseline left its wait");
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
    // A boot of its own each call: a second overseer over a kept game
    // finds its pages taken by the first.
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
    // A boot of its own each call: a second overseer over a kept game
    // finds its pages taken by the first.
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

void BM_GameFlowPassInPlay(benchmark::State& state)
{
    CKeptSample kept(__func__);
    CSampleOverseerGame& sample = kept.Sample();
    COverseer* overseer = sample.StartInPlay(state);
    if (!overseer) return;
    for (auto _ : state) {
        for (int i = 0; i < kPulses; ++i) overseer->RunGameFlow();
    }
    if (overseer->GetStepPhase() != COverseer::kPhasePlay || overseer->IsQuitting())
        state.SkipWithError("the flow left play");
}

void BM_GameFlowPassPlainBaseline(benchmark::State& state)
{
    CKeptSample kept(__func__);
    CSampleOverseerGame& sample = kept.Sample();
    COverseer* overseer = sample.StartInPlay(state);
    if (!overseer) return;
    SPlainFlowPass pass;
    pass.arc = overseer->GetARC();
    pass.index = overseer->GetStepIndex();
    pass.inactivity.Start();
    for (auto _ : state) {
        for (int i = 0; i < kPulses; ++i) pass.Run();
        benchmark::DoNotOptimize(pass);
    }
    if (pass.quit) state.SkipWithError("the baseline left play");
}

}  // namespace

// A benchmark's first call boots the sample game (two seconds and more on a
// loaded machine), which its next repetitions keep (CKeptSample) but for
// the resource notices' (a boot each call), and
// finding an iteration count takes calls of its own: a fixed count, a tenth
// to a third of a second of work, makes it one call a repetition. Three
// repetitions, as the other benchmarks make, not five.
namespace {
constexpr int kIterations = 2000;
void Settings(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMicrosecond)->Iterations(kIterations)->Repetitions(kRepetitions)->ComputeStatistics("min", MinOf);
}
}  // namespace
BENCHMARK(BM_GameFlowPassPlainBaseline)->Apply(Settings);
BENCHMARK(BM_GameFlowPassInPlay)->Apply(Settings);
BENCHMARK(BM_OverseerPulsePlainBaseline)->Apply(Settings);
BENCHMARK(BM_OverseerPulseInPlay)->Apply(Settings);
BENCHMARK(BM_OverseerPulseDeathWaitingPlainBaseline)->Apply(Settings);
BENCHMARK(BM_OverseerPulseDeathWaiting)->Apply(Settings);
BENCHMARK(BM_OverseerResourceNoticesPlainBaseline)->Apply(Settings);
BENCHMARK(BM_OverseerResourceNotices)->Apply(Settings);
