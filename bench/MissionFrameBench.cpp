// A busy mission frame, measured whole: the sample disc's game booted
// headless in-process with a fixed step of 16 ms a frame, its first mission
// ("m01_informant") run through the game flow, and the mission's world made
// busy: 48 more AI fighters of the sample class (so 50 AI crafts), half on
// the attack brains of the mission's own wingman and enemy, half flying a
// waypoint route, every one with its weapon groups and a target of the
// other side; 40 particle emitters (sprites, scripted smoke and fast
// particles) in front of the player; the player's craft with its HUD page
// over the sample terrain; and the fighters' guns held down until some 200
// bolts are in flight. The application's own task list then runs unpaced
// for kMeasuredFrames frames (input, AI, flight models, weapons, collision,
// particles, sound, the HUD and the renderer into the frame buffer).
//
// Reported: the mean and the worst frame (CPU time of the game's thread, and
// wall time), each task's share of the frame, the allocations a frame (the
// counting global operator new) and the frame's share of the console's
// 16.7 ms frame. Frames are timed one by one (a frame is milliseconds; the
// clock's read is about 2 µs).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "SampleGame.h"
#include "core/ClassManager.h"
#include "core/Performance.h"
#include "core/TaskManager.h"
#include "craft/Craft.h"
#include "gameflow/Overseer.h"
#include "god/AbsGameObjectDB.h"
#include "platform/host/FrameClock.h"
#include "script/ScriptEngine.h"
#include "storage/FilterManager.h"
#include "storage/VrmlParseTree.h"
#include "support/VrmlText.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kStepMs = 16;
constexpr int kExtraCrafts = 48;   // beside the mission's wingman and enemy
constexpr int kEmitters = 40;
constexpr uint32_t kTargetBolts = 200;
constexpr uint32_t kStageFrameLimit = 3000;   // start-up and load, each
constexpr uint32_t kWarmUpFrames = 120;
constexpr uint32_t kMeasuredFrames = 300;
constexpr double kConsoleFrameMs = 1000.0 / 60.0;

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The extra fighters and their route: even ones attack (the mission's
// brains), odd ones fly the route; sides alternate in pairs, so each side
// has attackers and route fliers. They start in two lines facing each other
// ahead of the player's craft, which flies towards them (+y, 150 units a
// second).
std::string WorldText()
{
    std::string text = "#VRML V2.0 utf8\n";
    const char* points[3][3] = {{"-300", "-300", "90"}, {"300", "-100", "110"}, {"0", "100", "100"}};
    for (int w = 0; w < 3; ++w)
        text += std::string("CreateInstance { class \"CWaypoint\" name \"_busywp") + std::to_string(w + 1) +
                "\" radius 80 position " + points[w][0] + " " + points[w][1] + " " + points[w][2] + " }\n";
    for (int i = 0; i < kExtraCrafts; ++i) {
        const bool hostile = (i / 2) % 2 == 1;
        const bool attack = i % 2 == 0;
        const float x = -240.0f + 10.0f * static_cast<float>(i);
        const float y = hostile ? -250.0f : -400.0f;
        const float z = 60.0f + 4.0f * static_cast<float>(i % 8);
        text += "CreateInstance { class \"CSampleFighter\" name \"_busy" + std::to_string(i) + "\" ai \"" +
                (attack ? (hostile ? "m01enemy.ai" : "m01wingman.ai") : "default.ai") + "\" affiliation \"" +
                (hostile ? "hostile" : "friendly") + "\" position " + std::to_string(x) + " " + std::to_string(y) +
                " " + std::to_string(z) + " }\n";
    }
    return text;
}

// The emitters, in three kinds, in a band the player's craft comes up to
// by the end of the measured frames.
std::vector<std::string> EmitterLines()
{
    std::vector<std::string> lines;
    for (int i = 0; i < kEmitters; ++i) {
        const std::string name = "_busyfx" + std::to_string(i);
        switch (i % 3) {
        case 0:
            lines.push_back("GOB+ CSpriteParticles, " + name);
            for (const char* property : {"texture, spark.tex", "numparticles, 40", "particlesize, 0.3",
                                         "initialspeed, 1", "particlelifetime, 2", "generatetime, 0.1",
                                         "gravity, -0.5", "fadetime, 1"})
                lines.push_back("Call " + name + ", UpdateProp, " + property);
            break;
        case 1:
            lines.push_back("GOB+ CScriptedParticle, " + name);
            lines.push_back("Call " + name + ", UpdateProp, script, smoke.ps");
            break;
        default:
            lines.push_back("GOB+ CFastParticles, " + name);
            for (const char* property : {"model, default.pmdl", "numparticles, 6", "initialspeed, 1",
                                         "initialscale, 0.2", "particlelifetime, 3", "generatetime, 0.5",
                                         "width, 1"})
                lines.push_back("Call " + name + ", UpdateProp, " + property);
            break;
        }
        const float x = -40.0f + 2.0f * static_cast<float>(i);
        lines.push_back("MoveActor " + name + ", " + std::to_string(x) + ", " + std::to_string(-650 + 5 * i) + ", " +
                        std::to_string(38 + (i % 5)));
    }
    return lines;
}

}  // namespace

namespace {

struct SFrameFigures {
    std::vector<double> cpu, wall;
    uint64_t allocations = 0;
    uint64_t lookups = 0;   // of named instances by name
    double bolts = 0.0;
    std::vector<std::pair<std::string, double>> tasks;   // seconds over the measured frames
    std::string error;
};

// Drives the game from its frame pulse: the start-up, the mission's load,
// the world made busy, the warm-up and the measured frames, then stops the
// loop.
class CMissionFrameRun : public CEventSink<CFramePulseEvent> {
public:
    explicit CMissionFrameRun(CVoskarGame& game) : mGame(game), mTasks(game.GetTaskManager())
    {
        mFigures.cpu.reserve(kMeasuredFrames);
        mFigures.wall.reserve(kMeasuredFrames);
        mTasks.CFramePulseEventSource::AddSink(this);
    }
    ~CMissionFrameRun()
    {
        mTasks.CFramePulseEventSource::RemoveSink(this);
    }
    CMissionFrameRun(const CMissionFrameRun&) = delete;
    CMissionFrameRun& operator=(const CMissionFrameRun&) = delete;

    SFrameFigures& Run()
    {
        mTasks.Run();
        if (mStage != kDone && mFigures.error.empty()) mFigures.error = "the loop ended early";
        return mFigures;
    }

    bool HandleEvent(CFramePulseEvent&, CFramePulseEventSource*) override
    {
        ++mFrame;
        switch (mStage) {
        case kBoot:
            // The start-up over and its splash gone (the overseer about to
            // start the intro movie): straight into play, as the start page
            // leaves it, without the movie.
            if (!mTasks.GetTask("InitGame") && mGame.GetOverseer()->GetOverseerState() == 1) {
                COverseer& overseer = *mGame.GetOverseer();
                overseer.SetOverseerState(9);
                ReportPadsPresent(overseer);
                if (!Line("LoadARCFile sample.game") || !Line("MoveToStep m01_informant"))
                    return Fail("the game flow did not take the mission's step");
                mStage = kLoading;
                mFrame = 0;
            } else if (mFrame > kStageFrameLimit) {
                return Fail("the start-up did not end");
            }
            break;
        case kLoading:
            if (mGame.GetOverseer()->GetStepPhase() == 5 && !mbTriggered) {
                mbTriggered = true;
                Line("Trigger");
            }
            if (mFrame > kStageFrameLimit) return Fail("the mission's step did not reach play");
            if (mGame.GetOverseer()->GetStepPhase() == COverseer::kPhasePlay) {
                if (!MakeBusy()) return true;
                mStage = kWarmUp;
                mFrame = 0;
            }
            break;
        case kWarmUp:
            Fire();
            if (mFrame >= kWarmUpFrames) {
                mStage = kMeasure;
                mFrame = 0;
                StartPerformanceTree();
                mAllocations = gAllocations.load();
                mLookups = CClassManager::GetNameLookupCount();
                mLastCpu = ThreadSeconds();
                mLastWall = WallSeconds();
            }
            break;
        case kMeasure: {
            const double cpu = ThreadSeconds(), wall = WallSeconds();
            mFigures.cpu.push_back(cpu - mLastCpu);
            mFigures.wall.push_back(wall - mLastWall);
            mLastCpu = cpu;
            mLastWall = wall;
            mBoltSum += mProjectiles ? mProjectiles->GetProjectileCount() : 0;
            AddPerformanceTree();
            if (mFrame >= kMeasuredFrames) {
                mFigures.allocations = gAllocations.load() - mAllocations;
                mFigures.lookups = CClassManager::GetNameLookupCount() - mLookups;
                mFigures.bolts = mBoltSum / kMeasuredFrames;
                ReadPerformanceTree();
                // The next frame is kept as a picture, then the loop ends.
                Line("DumpFrame");
                mStage = kPicture;
                break;
            }
            Fire();
            break;
        }
        case kPicture:
            mStage = kDone;
            mTasks.Stop();
            break;
        case kDone:
            break;
        }
        return true;
    }

private:
    enum EStage { kBoot, kLoading, kWarmUp, kMeasure, kPicture, kDone };

    bool mbTriggered = false;

    // The fighters' triggers pulled, as their trigger movers pull them in
    // range: the weapon's rate and the game's cap on bolts in flight hold
    // the bolts at the busy frame's count. Part of the next frame's time.
    void Fire()
    {
        for (CCraft* craft : mCrafts) craft->FireWeaponGroup(0, CWeaponsGroup::kFireAll);
    }

    bool Fail(const std::string& why)
    {
        mFigures.error = why;
        mStage = kDone;
        mTasks.Stop();
        return true;
    }

    bool Line(const std::string& line)
    {
        std::string errorText;
        int32_t errorArgument = 0;
        const int32_t result = mGame.GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr);
        if (result != 0) std::fprintf(stderr, "MissionFrame: \"%s\" failed: %s\n", line.c_str(), errorText.c_str());
        return result == 0;
    }

    bool MakeBusy()
    {
        auto* filters = FindNamedObject<CFilterManager>("FilterMgr");
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        mProjectiles = FindNamedObject<CProjectileCtrl>("ProjectileCtrl");
        if (!filters || !database || !mProjectiles) {
            Fail("no filter manager, database or projectile controller");
            return false;
        }
        CVrmlParseTree tree;
        ReadVrmlText(WorldText(), tree);
        if (filters->ProcessParseTree(tree, nullptr, true) != 0) {
            Fail("the busy world's objects were not made");
            return false;
        }
        for (const std::string& line : EmitterLines())
            if (!Line(line)) {
                Fail("an emitter was not made");
                return false;
            }
        std::vector<CCraft*> friends, foes;
        for (const char* name : {"_wingman", "_enemy1"})
            if (auto* craft = dynamic_cast<CCraft*>(database->FindObjectByName(name)))
                (name[1] == 'w' ? friends : foes).push_back(craft);
        for (int i = 0; i < kExtraCrafts; ++i) {
            auto* craft = dynamic_cast<CCraft*>(database->FindObjectByName("_busy" + std::to_string(i)));
            if (!craft) {
                Fail("the fighter _busy" + std::to_string(i) + " was not made");
                return false;
            }
            ((i / 2) % 2 == 1 ? foes : friends).push_back(craft);
            if (i % 2 == 1 && !Line("Dispatch _busy" + std::to_string(i) + "ai, FlyWPLoop, _busywp1, _busywp2, _busywp3")) {
                Fail("a route was not given");
                return false;
            }
        }
        // Hits land and are handled, but nobody dies: the frame stays the
        // same busy frame throughout (a craft's death would end the mission
        // or thin the fight).
        for (CCraft* craft : friends) craft->SetInvincible(true);
        for (CCraft* craft : foes) craft->SetInvincible(true);
        if (auto* pilot = dynamic_cast<CCraft*>(database->FindObjectByName("_pilot"))) pilot->SetInvincible(true);
        // Every fighter aims at one of the other side.
        for (size_t i = 0; i < friends.size(); ++i) friends[i]->SetTarget(foes[i % foes.size()]);
        for (size_t i = 0; i < foes.size(); ++i) foes[i]->SetTarget(friends[i % friends.size()]);
        mCrafts = friends;
        mCrafts.insert(mCrafts.end(), foes.begin(), foes.end());
        // The game's cap on the AI's bolts in flight, raised to the busy
        // frame's count (the sample registry holds 150).
        SetMaxProjectiles(kTargetBolts);
        return true;
    }

    // The game's performance tree, on and emptied for the measured frames.
    // The game empties it again every 30 frames (for its debug display), so
    // the measured frames read it every frame and add up what each node
    // gained; the nodes are found here, before the measured frames, so that
    // reading them allocates nothing.
    void StartPerformanceTree()
    {
        mpPerformance = FindNamedObject<CPerformance>("Performance");
        if (!mpPerformance) return;
        if (!mpPerformance->IsEnabled()) mpPerformance->Enable(1);
        mpPerformance->ResetTimes();
        mpPerformance->GetTopLevelNodes(mNodes);
        mNodeLast.assign(mNodes.size(), 0.0f);
        mNodeSum.assign(mNodes.size(), 0.0);
    }

    void AddPerformanceTree()
    {
        for (size_t i = 0; i < mNodes.size(); ++i) {
            const float now = mNodes[i]->GetTime();
            // Less than last time: the tree was emptied since.
            mNodeSum[i] += now >= mNodeLast[i] ? now - mNodeLast[i] : now;
            mNodeLast[i] = now;
        }
    }

    // Each top node's seconds over the measured frames.
    void ReadPerformanceTree()
    {
        for (size_t i = 0; i < mNodes.size(); ++i)
            mFigures.tasks.emplace_back(mNodes[i]->GetName(), mNodeSum[i] / 1e3);
    }

    CVoskarGame& mGame;
    CTaskManager& mTasks;
    EStage mStage = kBoot;
    uint32_t mFrame = 0;
    SFrameFigures mFigures;
    CPerformance* mpPerformance = nullptr;
    std::vector<CPerformanceItem*> mNodes;
    std::vector<float> mNodeLast;
    std::vector<double> mNodeSum;
    CProjectileCtrl* mProjectiles = nullptr;
    std::vector<CCraft*> mCrafts;
    uint64_t mAllocations = 0;
    uint64_t mLookups = 0;
    double mBoltSum = 0.0;
    double mLastCpu = 0.0, mLastWall = 0.0;
};

void BM_MissionFrame(benchmark::State& state)
{
    SetLogEcho(0);
    const fs::path root = fs::temp_directory_path() / ("zov-bench-frame-" + std::to_string(getpid()));
    fs::create_directories(root);
    std::string error;
    if (!UseSampleHostRoot(root, SampleAutoExecWithout({"DumpFrame"}), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    DropSampleInputDevices(root);
    host::StartFrameStepClock(kStepMs);
    SFrameFigures figures;
    {
        auto game = std::make_unique<CVoskarGame>();
        if (game->Initialize(0, 0) != 0) {
            figures.error = "the game did not initialise";
        } else {
            CMissionFrameRun run(*game);
            for (auto _ : state) figures = run.Run();
        }
        game->Terminate();
    }
    host::StartFrameStepClock(0);
    // The busy frame's picture beside this program.
    std::error_code ec;
    const fs::path picture = fs::read_symlink("/proc/self/exe", ec).parent_path() / "mission-frame.tga";
    if (fs::copy_file(root / "screen.tga", picture, fs::copy_options::overwrite_existing, ec))
        std::printf("MissionFrame: the busy frame's picture: %s\n", picture.c_str());
    fs::remove_all(root);
    if (!figures.error.empty()) {
        state.SkipWithError(figures.error.c_str());
        return;
    }
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0.0;
        for (double x : v) sum += x;
        return v.empty() ? 0.0 : sum / double(v.size());
    };
    const double cpuMean = mean(figures.cpu) * 1e3, wallMean = mean(figures.wall) * 1e3;
    const double cpuWorst = *std::max_element(figures.cpu.begin(), figures.cpu.end()) * 1e3;
    const double wallWorst = *std::max_element(figures.wall.begin(), figures.wall.end()) * 1e3;
    state.counters["mean_ms"] = cpuMean;
    state.counters["worst_ms"] = cpuWorst;
    state.counters["wall_mean_ms"] = wallMean;
    state.counters["wall_worst_ms"] = wallWorst;
    state.counters["of_16.7ms_%"] = 100.0 * cpuMean / kConsoleFrameMs;
    state.counters["allocs_per_frame"] = double(figures.allocations) / kMeasuredFrames;
    state.counters["lookups_per_frame"] = double(figures.lookups) / kMeasuredFrames;
    state.counters["bolts"] = figures.bolts;
    std::printf("MissionFrame: %u frames at %u ms a step: mean %.3f ms, worst %.3f ms CPU (the game's thread); "
                "mean %.3f ms, worst %.3f ms wall; %.1f%% of the console's 16.7 ms frame\n",
                kMeasuredFrames, kStepMs, cpuMean, cpuWorst, wallMean, wallWorst, 100.0 * cpuMean / kConsoleFrameMs);
    double tasks = 0.0;
    for (const auto& [name, seconds] : figures.tasks) tasks += seconds;
    if (tasks > 0.0) {
        std::printf("MissionFrame: each task's share, from the game's performance tree (its own clock):\n");
        for (const auto& [name, seconds] : figures.tasks) {
            std::printf("MissionFrame:   %-20s %8.3f ms  %5.1f%%\n", name.c_str(), seconds * 1e3 / kMeasuredFrames,
                        100.0 * seconds / tasks);
            state.counters["task_" + name + "_%"] = 100.0 * seconds / tasks;
        }
    } else {
        std::printf("MissionFrame: the game's performance tree held no task times (%zu nodes, all at 0 ms)\n",
                    figures.tasks.size());
    }
    std::printf("MissionFrame: %.2f allocations and %.2f look-ups of named instances by name a frame, %.0f bolts "
                "in flight on the mean\n",
                double(figures.allocations) / kMeasuredFrames, double(figures.lookups) / kMeasuredFrames,
                figures.bolts);
}
BENCHMARK(BM_MissionFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
