// A busy mission frame, measured whole: the sample disc's game booted
// headless in-process with a fixed step of 16 ms a frame, its first mission
// ("m01_informant") run through the game flow, and the mission's world made
// busy: more AI fighters of the sample class, to 50, 200 or 800 AI crafts
// with the mission's wingman and enemy (the benchmark's argument), half on
// the attack brains of the mission's own wingman and enemy, half flying a
// waypoint route near where they start, every one with its weapon groups
// and a target of the other side beside it; the fighters stand on a grid
// over the sample terrain, one to a square of 80 units at heights from 60
// to 120, the sides alternating like a chessboard's squares, so that the
// fight's density is the same at every size and the grid grows with the
// crafts; 40 particle emitters (sprites, scripted smoke and fast particles)
// in front of the player; the player's craft with its HUD page over the
// sample terrain; and the fighters' guns held down, their bolts in flight
// held by the game's own cap (the sample registry's MaxProjectiles, 150:
// the AI's bolts at 50 crafts as at 800, as in the game; the fight's bolts
// grow with the crafts no more than the game lets them). The application's
// own task list then runs unpaced
// for MeasuredFrames() frames (input, AI, flight models, weapons, collision,
// particles, sound, the HUD and the renderer into the frame buffer).
//
// Reported: the mean and the worst frame (CPU time of the game's thread, and
// wall time), each task's share of the frame, the allocations (the counting
// global operator new) and the look-ups of named instances by name, each as
// a mean a frame, the frames that had any and the most in one frame, and the
// frame's share of the console's 16.7 ms frame; each task's time a frame
// per craft too ("task_<name>_us_per_craft"), for the sizes to be set side
// by side, and the machine's load average as the size began ("load").
// Frames are timed one by one (a frame is milliseconds; the clock's read is
// about 2 µs).
//
// The frame's drawing against Mesa's llvmpipe on one thread: the GL calls
// the game's renderer makes to the GL library are recorded over the frames
// that follow the measured ones (glrecord/GLRecording.h: the calls as the
// library receives them, with the data they point to copied, after the
// textures, lists and state that were live before), the game is ended, and
// the recorded frames are replayed on the library and on llvmpipe in the
// same run. The library's replay must show the game's own frames pixel for
// pixel (the recording is whole); llvmpipe's pictures may differ from them
// in at most 0.1% of the pixels by more than 8 levels. Both drivers then
// draw the frames in alternating rounds: the least wall and process
// processor time a frame took on each, and llvmpipe's over the library's
// (ten rounds: on a loaded machine the least of more rounds is likelier to
// be a round nothing else ran through).
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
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
#include "platform/iop/IopKernel.h"
#include "script/ScriptEngine.h"
#include "storage/FilterManager.h"
#include "storage/VrmlParseTree.h"
#include "support/VrmlText.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"
#ifdef ZOV_MESA_BASELINE
#include "gl/TgaWriter.h"
#include "glrecord/GLRecording.h"
#include "mesa/DriverRounds.h"
#include "mesa/MesaBaseline.h"
#include "mesa/MesaGL.h"
#endif

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kStepMs = 16;
constexpr int kMissionCrafts = 2;   // the mission's wingman and enemy
constexpr int kEmitters = 40;
constexpr float kCellUnits = 80.0f;   // the square of the grid one fighter stands on
constexpr int kBlockCells = 4;        // route fliers share waypoints in blocks of 4 x 4 squares
constexpr uint32_t kStageFrameLimit = 3000;   // start-up and load, each
// Past a bolt's life (4 s): the bolts have died and been taken again from
// the bolt pool's spares before the measured frames.
constexpr uint32_t kWarmUpFrames = 300;
constexpr uint32_t kMeasuredFrames = 300;   // unless ZOV_BENCH_FRAMES names another count
constexpr uint32_t kRecordedFrames = 8;   // after the measured ones, for the replays
constexpr int kReplayRounds = 10;          // of at least 50 ms on each driver, alternating
constexpr double kConsoleFrameMs = 1000.0 / 60.0;

// The measured frames: ZOV_BENCH_FRAMES (a whole number from 1 to 100000)
// runs longer so that rare events show in the figures; unset, 300.
uint32_t MeasuredFrames()
{
    static const uint32_t frames = [] {
        const char* text = std::getenv("ZOV_BENCH_FRAMES");
        if (!text || !*text) return kMeasuredFrames;
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        if (*end != '\0' || value < 1 || value > 100000) {
            std::fprintf(stderr, "MissionFrame: ZOV_BENCH_FRAMES \"%s\" is not a frame count from 1 to 100000\n",
                         text);
            std::exit(2);
        }
        return static_cast<uint32_t>(value);
    }();
    return frames;
}

#ifndef ZOV_MESA_BASELINE
double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
#endif

// One of the extra fighters: its square of the grid, its side, whether it
// attacks (the mission's brains) or flies its block's route, and the extra
// fighter it aims at (a neighbour of the other side).
struct SBusyCraft {
    int x = 0, y = 0;
    bool hostile = false, attack = false;
    int block = 0;
    int target = -1;
};

// The extra fighters of a frame of `crafts` AI crafts, row by row over a
// square grid centred ahead of the player's craft, which flies towards
// them (+y, 150 units a second). Sides alternate like a chessboard's
// squares and attackers and route fliers by rows, so each side has both
// everywhere and every fighter has foes next to it.
struct SBusyWorld {
    int side = 0;   // squares a row
    std::vector<SBusyCraft> crafts;

    explicit SBusyWorld(int aiCrafts)
    {
        const int extra = aiCrafts - kMissionCrafts;
        while (side * side < extra) ++side;
        std::vector<int> at(size_t(side) * size_t(side), -1);
        for (int i = 0; i < extra; ++i) {
            SBusyCraft c;
            c.x = i % side;
            c.y = i / side;
            c.hostile = (c.x + c.y) % 2 == 1;
            c.attack = c.y % 2 == 0;
            c.block = c.y / kBlockCells * Blocks() + c.x / kBlockCells;
            at[size_t(c.y * side + c.x)] = i;
            crafts.push_back(c);
        }
        // The nearest of the four neighbours (each of the other side).
        for (SBusyCraft& c : crafts) {
            const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (const auto& step : steps) {
                const int x = c.x + step[0], y = c.y + step[1];
                if (x < 0 || y < 0 || x >= side || y >= side || at[size_t(y * side + x)] < 0) continue;
                c.target = at[size_t(y * side + x)];
                break;
            }
        }
    }
    int Blocks() const { return (side + kBlockCells - 1) / kBlockCells; }
    // A square's centre: the grid is centred on (0, -300), ahead of the
    // player; heights and a small offset vary from square to square.
    float X(int x, int y) const { return (float(x) - 0.5f * float(side - 1)) * kCellUnits + float((x * 7 + y * 3) % 5) * 4.0f; }
    float Y(int x, int y) const { return -300.0f + (float(y) - 0.5f * float(side - 1)) * kCellUnits + float((x * 3 + y * 5) % 5) * 4.0f; }
    float Z(int x, int y) const { return 60.0f + float((x * 5 + y * 11) % 7) * 10.0f; }
    static std::string Name(int i) { return "_busy" + std::to_string(i); }
    static std::string Waypoint(int block, int w) { return "_busywp" + std::to_string(block) + "_" + std::to_string(w); }

    // The extra fighters and their blocks' waypoints (a triangle over each
    // block of squares).
    std::string Text() const
    {
        std::string text = "#VRML V2.0 utf8\n";
        const int blocks = Blocks();
        for (int b = 0; b < blocks * blocks; ++b) {
            const int x0 = b % blocks * kBlockCells, y0 = b / blocks * kBlockCells, last = kBlockCells - 1;
            const int corners[3][2] = {{x0, y0}, {x0 + last, y0 + last / 2}, {x0 + last / 2, y0 + last}};
            for (int w = 0; w < 3; ++w)
                text += "CreateInstance { class \"CWaypoint\" name \"" + Waypoint(b, w + 1) + "\" radius 80 position " +
                        std::to_string(X(corners[w][0], corners[w][1])) + " " +
                        std::to_string(Y(corners[w][0], corners[w][1])) + " 100 }\n";
        }
        for (size_t i = 0; i < crafts.size(); ++i) {
            const SBusyCraft& c = crafts[i];
            text += "CreateInstance { class \"CSampleFighter\" name \"" + Name(int(i)) + "\" ai \"" +
                    (c.attack ? (c.hostile ? "m01enemy.ai" : "m01wingman.ai") : "default.ai") + "\" affiliation \"" +
                    (c.hostile ? "hostile" : "friendly") + "\" position " + std::to_string(X(c.x, c.y)) + " " +
                    std::to_string(Y(c.x, c.y)) + " " + std::to_string(Z(c.x, c.y)) + " }\n";
        }
        return text;
    }
};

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

#ifdef ZOV_MESA_BASELINE
using CGLRecorderHook = CGLRecorder*;
#else
using CGLRecorderHook = void*;
#endif

}  // namespace

namespace {

// What one size's run reports: its counters and, when it failed, why.
struct SReport {
    std::map<std::string, double> counters;
    std::string error;
    void SkipWithError(const std::string& why)
    {
        if (error.empty()) error = why;
    }
};

struct SFrameFigures {
    std::vector<double> cpu, wall;
    uint64_t allocations = 0;
    uint64_t lookups = 0;   // of named instances by name
    // How the allocations and look-ups fall on the frames: how many frames
    // had any, the most in one frame and the first frame (from 1) that had
    // that many.
    struct SPerFrame {
        uint32_t frames = 0;
        uint64_t most = 0;
        uint32_t mostFrame = 0;
        void Add(uint64_t count, uint32_t frame)
        {
            if (count == 0) return;
            ++frames;
            if (count > most) most = count, mostFrame = frame;
        }
    } allocationFrames, lookupFrames;
    double bolts = 0.0;
    std::vector<std::pair<std::string, double>> tasks;   // seconds over the measured frames
    std::vector<float> frameTasks;   // each measured frame's milliseconds of each task, frame by frame
    std::string error;
};

// Drives the game from its frame pulse: the start-up, the mission's load,
// the world made busy, the warm-up and the measured frames, then stops the
// loop.
class CMissionFrameRun : public CEventSink<CFramePulseEvent> {
public:
    CMissionFrameRun(CVoskarGame& game, CGLRecorderHook recorder, int aiCrafts)
        : mGame(game), mTasks(game.GetTaskManager()), mRecorder(recorder), mBusy(aiCrafts), mAICrafts(aiCrafts)
    {
        mFigures.cpu.reserve(MeasuredFrames());
        mFigures.wall.reserve(MeasuredFrames());
        mTasks.CFramePulseEventSource::AddSink(this);
        mTasks.CFramePulseEventSource::SetFilter(&mTreeReader);
    }
    ~CMissionFrameRun()
    {
        mTasks.CFramePulseEventSource::ClearFilter();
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
                mAllocations = mLastAllocations = gAllocations.load();
                mLookups = mLastLookups = CClassManager::GetNameLookupCount();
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
            const uint64_t allocations = gAllocations.load(), lookups = CClassManager::GetNameLookupCount();
            mFigures.allocationFrames.Add(allocations - mLastAllocations, mFrame);
            mFigures.lookupFrames.Add(lookups - mLastLookups, mFrame);
            mLastAllocations = allocations;
            mLastLookups = lookups;
            mBoltSum += mProjectiles ? mProjectiles->GetProjectileCount() : 0;
            if (mFrame >= MeasuredFrames()) {
                mFigures.allocations = gAllocations.load() - mAllocations;
                mFigures.lookups = CClassManager::GetNameLookupCount() - mLookups;
                mFigures.bolts = mBoltSum / MeasuredFrames();
                ReadPerformanceTree();
                mStage = kRecord;
                mFrame = 0;
#ifdef ZOV_MESA_BASELINE
                if (mRecorder) mRecorder->RecordFrames(kRecordedFrames);
#endif
                Fire();
                break;
            }
            Fire();
            break;
        }
        case kRecord:
            // The same busy frames, their drawing recorded for the replays.
#ifdef ZOV_MESA_BASELINE
            // The lead-in and the recorded frames, each ending in a swap; a
            // recording that does not end by then is replayed as it stands.
            if (mRecorder && !mRecorder->Recorded() && mFrame <= kRecordedFrames + 2) {
                Fire();
                break;
            }
#endif
            // The next frame is kept as a picture, then the loop ends.
            Line("DumpFrame");
            mStage = kPicture;
            break;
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
    enum EStage { kBoot, kLoading, kWarmUp, kMeasure, kRecord, kPicture, kDone };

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
        ReadVrmlText(mBusy.Text(), tree);
        if (filters->ProcessParseTree(tree, nullptr, true) != 0) {
            Fail("the busy world's objects were not made");
            return false;
        }
        for (const std::string& line : EmitterLines())
            if (!Line(line)) {
                Fail("an emitter was not made");
                return false;
            }
        auto* wingman = dynamic_cast<CCraft*>(database->FindObjectByName("wingman1"));
        auto* enemy = dynamic_cast<CCraft*>(database->FindObjectByName("enemy1"));
        if (!wingman || !enemy) {
            Fail("the mission's wingman or enemy is missing");
            return false;
        }
        // The mission's two fight each other, as in the mission.
        wingman->SetTarget(enemy);
        enemy->SetTarget(wingman);
        mCrafts = {wingman, enemy};
        const size_t first = mCrafts.size();
        for (size_t i = 0; i < mBusy.crafts.size(); ++i) {
            const std::string name = SBusyWorld::Name(int(i));
            auto* craft = dynamic_cast<CCraft*>(database->FindObjectByName(name));
            if (!craft) {
                Fail("the fighter " + name + " was not made");
                return false;
            }
            mCrafts.push_back(craft);
            const SBusyCraft& c = mBusy.crafts[i];
            if (!c.attack && !Line("Dispatch " + name + "ai, FlyWPLoop, " + SBusyWorld::Waypoint(c.block, 1) + ", " +
                                   SBusyWorld::Waypoint(c.block, 2) + ", " + SBusyWorld::Waypoint(c.block, 3))) {
                Fail("a route was not given");
                return false;
            }
        }
        // Every fighter aims at a neighbour of the other side.
        for (size_t i = 0; i < mBusy.crafts.size(); ++i)
            if (mBusy.crafts[i].target >= 0) mCrafts[first + i]->SetTarget(mCrafts[first + size_t(mBusy.crafts[i].target)]);
        // Hits land and are handled, but nobody dies: the frame stays the
        // same busy frame throughout (a craft's death would end the mission
        // or thin the fight).
        for (CCraft* craft : mCrafts) craft->SetInvincible(true);
        if (auto* pilot = dynamic_cast<CCraft*>(database->FindObjectByName("pilot"))) pilot->SetInvincible(true);
        // The game's cap on the AI's bolts in flight stays the sample
        // registry's (150), as in the game: a benchmark that raised it with
        // the crafts (some four bolts a craft, 3,100 at 800) measured a
        // fight the game never flies, whose bolts outgrew the pool's spares
        // (kProjectilePoolLimit) and were destroyed and made again in waves.
        // The fighters came after the mission's load filled the bolt pool:
        // filled again as a load ends, with every host's weapons counted.
        FillProjectilePool();
        return true;
    }

    // The game's performance tree, on and emptied for the measured frames.
    // The game empties it again every 30 frames (for its debug display), so
    // the measured frames read it every frame and add up what each node
    // gained; the nodes are found here, before the measured frames, so that
    // reading them allocates nothing. The tree is read by the frame pulse's
    // filter (STreeReader), which hears the pulse before every sink: the
    // game's own sink empties the tree, and a sink that came after it read
    // every thirtieth frame as one in which no task took any time.
    void StartPerformanceTree()
    {
        mpPerformance = FindNamedObject<CPerformance>("Performance");
        if (!mpPerformance) return;
        if (!mpPerformance->IsEnabled()) mpPerformance->Enable(1);
        mpPerformance->ResetTimes();
        mpPerformance->GetTopLevelNodes(mNodes);
        mNodeLast.assign(mNodes.size(), 0.0f);
        mNodeSum.assign(mNodes.size(), 0.0);
        mFigures.frameTasks.reserve(size_t(MeasuredFrames()) * mNodes.size());
    }

    void AddPerformanceTree()
    {
        for (size_t i = 0; i < mNodes.size(); ++i) {
            const float now = mNodes[i]->GetTime();
            // Less than last time: the tree was emptied since.
            const float gained = now >= mNodeLast[i] ? now - mNodeLast[i] : now;
            mNodeSum[i] += gained;
            mFigures.frameTasks.push_back(gained);
            mNodeLast[i] = now;
        }
    }

    // Each top node's seconds over the measured frames.
    void ReadPerformanceTree()
    {
        for (size_t i = 0; i < mNodes.size(); ++i)
            mFigures.tasks.emplace_back(mNodes[i]->GetName(), mNodeSum[i] / 1e3);
    }

    // Reads the tree at each measured frame's pulse, ahead of the sinks;
    // lets every pulse go on to them.
    struct STreeReader : CEventSink<CFramePulseEvent> {
        CMissionFrameRun& run;
        explicit STreeReader(CMissionFrameRun& owner) : run(owner) {}
        bool HandleEvent(CFramePulseEvent&, CFramePulseEventSource*) override
        {
            if (run.mStage == kMeasure) run.AddPerformanceTree();
            return true;
        }
    };

    CVoskarGame& mGame;
    CTaskManager& mTasks;
    CGLRecorderHook mRecorder;
    EStage mStage = kBoot;
    STreeReader mTreeReader{*this};
    uint32_t mFrame = 0;
    SFrameFigures mFigures;
    CPerformance* mpPerformance = nullptr;
    std::vector<CPerformanceItem*> mNodes;
    std::vector<float> mNodeLast;
    std::vector<double> mNodeSum;
    CProjectileCtrl* mProjectiles = nullptr;
    SBusyWorld mBusy;
    int mAICrafts;
    std::vector<CCraft*> mCrafts;
    uint64_t mAllocations = 0, mLastAllocations = 0;
    uint64_t mLookups = 0, mLastLookups = 0;
    double mBoltSum = 0.0;
    double mLastCpu = 0.0, mLastWall = 0.0;
};

#ifdef ZOV_MESA_BASELINE
// The recorded frames on the library and on llvmpipe.
struct SReplayFigures {
    SDrawTimes zgl, mesa;              // a frame, the least of the rounds
    int64_t zglDiffering = 0;          // pixels the library's replay changed, over every frame
    int64_t over2 = 0, over8 = 0, over32 = 0;   // llvmpipe's against the game's, the worst frame
    uint64_t pixels = 0;
    size_t frames = 0, calls = 0, draws = 0, bytes = 0;
    SGLConversion conversion;
    std::string renderer, error;
};

// llvmpipe's entry points as the replay calls them; the library's own calls
// have no place there (ForOpenGL takes them out) and its swap is a finish.
SGLTable MesaTable()
{
    const mesa::SFunctions& m = MesaGL();
    SGLTable t;
    t.ClearColor = m.ClearColor;
    t.Clear = m.Clear;
    t.SwapBuffers = m.Finish;
    t.Enable = m.Enable;
    t.Disable = m.Disable;
    t.Viewport = m.Viewport;
    t.Scissor = m.Scissor;
    t.DepthMask = m.DepthMask;
    t.DepthFunc = m.DepthFunc;
    t.BlendFunc = m.BlendFunc;
    t.CullFace = m.CullFace;
    t.FrontFace = m.FrontFace;
    t.Color4ub = m.Color4ub;
    t.Color4f = m.Color4f;
    t.MatrixMode = m.MatrixMode;
    t.LoadIdentity = m.LoadIdentity;
    t.LoadMatrixf = m.LoadMatrixf;
    t.MultMatrixf = m.MultMatrixf;
    t.PushMatrix = m.PushMatrix;
    t.PopMatrix = m.PopMatrix;
    t.Ortho = m.Ortho;
    t.Frustum = m.Frustum;
    t.EnableClientState = m.EnableClientState;
    t.DisableClientState = m.DisableClientState;
    t.VertexPointer = m.VertexPointer;
    t.ColorPointer = m.ColorPointer;
    t.TexCoordPointer = m.TexCoordPointer;
    t.NormalPointer = m.NormalPointer;
    t.PointSize = m.PointSize;
    t.DrawArrays = m.DrawArrays;
    t.DrawElements = m.DrawElements;
    t.GenTextures = m.GenTextures;
    t.DeleteTextures = m.DeleteTextures;
    t.BindTexture = m.BindTexture;
    t.TexImage2D = m.TexImage2D;
    t.TexParameteri = m.TexParameteri;
    t.TexEnvi = m.TexEnvi;
    t.Lightfv = m.Lightfv;
    t.Lightf = m.Lightf;
    t.LightModelfv = m.LightModelfv;
    t.Fogi = m.Fogi;
    t.Fogf = m.Fogf;
    t.Fogfv = m.Fogfv;
    t.GenLists = m.GenLists;
    t.NewList = m.NewList;
    t.EndList = m.EndList;
    t.CallList = m.CallList;
    t.DeleteLists = m.DeleteLists;
    return t;
}

// A 640 x 448 picture as name beside this program.
void WriteBesideProgram(const std::vector<uint32_t>& pixels, const char* name)
{
    std::error_code ec;
    const fs::path path = fs::read_symlink("/proc/self/exe", ec).parent_path() / name;
    const std::vector<uint8_t> tga = TgaWriter::Encode32(640, 448, pixels.data());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(tga.data()), std::streamsize(tga.size()));
    if (out)
        std::printf("MissionFrame: llvmpipe's drawing of the recorded frame that differs most: %s\n", path.c_str());
    else std::fprintf(stderr, "MissionFrame: could not write %s\n", path.c_str());
}

std::vector<uint32_t> ZglPicture()
{
    GLsizei width = 0, height = 0;
    const uint32_t* front = zglGetFrontBuffer(&width, &height);
    return std::vector<uint32_t>(front, front + size_t(width) * size_t(height));
}

// Every recorded frame once on gl, from the set-up on; each frame's picture
// is handed to `picture`.
template <class TPicture>
void ReplayFrames(const SGLRecording& recording, const SGLTable& gl, SGLNames& names, TPicture picture)
{
    ReplayCalls(recording, 0, recording.setupEnd, gl, names);
    size_t begin = recording.setupEnd;
    for (size_t frame = 0; frame < recording.frameEnds.size(); ++frame) {
        ReplayCalls(recording, begin, recording.frameEnds[frame], gl, names);
        begin = recording.frameEnds[frame];
        picture(frame);
    }
}

SReplayFigures CompareReplays(const SGLRecording& recording)
{
    SReplayFigures figures;
    figures.frames = recording.frameEnds.size();
    figures.calls = recording.calls.size() - recording.setupEnd;
    figures.bytes = recording.bytes.size();
    for (size_t i = recording.setupEnd; i < recording.calls.size(); ++i)
        figures.draws += recording.calls[i].op == EGLOp::kDraw || recording.calls[i].op == EGLOp::kCallList;
    if (figures.frames == 0 || recording.width != 640 || recording.height != 448) {
        figures.error = "no 640 x 448 frames were recorded";
        return figures;
    }
    const size_t first = recording.setupEnd, last = recording.frameEnds.back();
    figures.pixels = uint64_t(recording.width) * recording.height;

    // The library from a context without the game's textures and lists:
    // every frame as the game showed it.
    const SGLTable zgl = ZglTable();
    SGLNames zglNames;
    ReplayFrames(recording, zgl, zglNames, [&](size_t frame) {
        figures.zglDiffering += PixelsDiffering(ZglPicture(), recording.pictures[frame], 0);
    });

    if (!MesaOpen("llvmpipe", figures.renderer, figures.error)) {
        figures.error = "Mesa baseline left out: " + figures.error;
        MesaClose();
        return figures;
    }
    const SGLRecording opengl = ForOpenGL(recording, figures.conversion);
    const SGLTable mesa = MesaTable();
    SGLNames mesaNames;
    std::vector<uint32_t> picture(figures.pixels);
    std::vector<uint32_t> worst;
    ReplayFrames(opengl, mesa, mesaNames, [&](size_t frame) {
        MesaReadPicture(picture.data());
        const int64_t over8 = PixelsDiffering(picture, recording.pictures[frame], 8);
        if (over8 < figures.over8 && !worst.empty()) return;
        figures.over8 = over8;
        figures.over2 = PixelsDiffering(picture, recording.pictures[frame], 2);
        figures.over32 = PixelsDiffering(picture, recording.pictures[frame], 32);
        worst = picture;
    });
    WriteBesideProgram(worst, "mission-frame-llvmpipe.tga");

    // Alternating rounds of all the recorded frames.
    const size_t openglFirst = opengl.setupEnd, openglLast = opengl.frameEnds.back();
    for (int round = 0; round < kReplayRounds; ++round) {
        TimeRound([&] { ReplayCalls(recording, first, last, zgl, zglNames); }, figures.zgl);
        TimeRound([&] { ReplayCalls(opengl, openglFirst, openglLast, mesa, mesaNames); }, figures.mesa);
    }
    MesaClose();
    for (double* time : {&figures.zgl.wall, &figures.zgl.cpu, &figures.mesa.wall, &figures.mesa.cpu})
        *time /= double(figures.frames);
    return figures;
}
#endif

#ifdef ZOV_MESA_BASELINE
// The replays' figures, and an error when the library's replay is not the
// game's frame or llvmpipe's picture is further from it than the bound.
void ReportReplays(SReport& state, const SReplayFigures& r)
{
    if (!r.error.empty() && r.renderer.empty() && r.frames == 0) {
        state.SkipWithError(("the frame's drawing was not replayed: " + r.error).c_str());
        return;
    }
    std::printf("MissionFrame: %zu frames recorded: %zu calls (%zu draws and list calls), %.1f MB of copied data\n",
                r.frames, r.calls, r.draws, double(r.bytes) / 1e6);
    std::printf("MissionFrame: the library's replay differs from the game's frames in %lld pixels\n",
                static_cast<long long>(r.zglDiffering));
    if (r.zglDiffering != 0) {
        state.SkipWithError("the library's replay of the recorded frames is not the game's frames: the recording "
                            "misses something the game drew with");
        return;
    }
    if (!r.error.empty()) {
        std::printf("MissionFrame: %s\n", r.error.c_str());
        return;
    }
    const double share = 100.0 * double(r.over8) / double(r.pixels);
    std::printf("MissionFrame: %s against the game's frames (the worst of them): %lld pixels over 2 levels, "
                "%lld over 8 (%.3f%%), %lld over 32; %u sprite draws drawn as triangles, %u calls left out\n",
                r.renderer.c_str(), static_cast<long long>(r.over2), static_cast<long long>(r.over8), share,
                static_cast<long long>(r.over32), r.conversion.sprites, r.conversion.unsupported);
    std::printf("MissionFrame: a recorded frame drawn, the least of %d alternating rounds: the library %.3f ms wall, "
                "%.3f ms CPU; llvmpipe (one thread) %.3f ms wall, %.3f ms CPU (the process's, its drawing thread "
                "included); llvmpipe/library %.2fx wall, %.2fx CPU\n",
                kReplayRounds, r.zgl.wall * 1e3, r.zgl.cpu * 1e3, r.mesa.wall * 1e3, r.mesa.cpu * 1e3,
                r.mesa.wall / r.zgl.wall, r.mesa.cpu / r.zgl.cpu);
    state.counters["draw_zgl_ms"] = r.zgl.wall * 1e3;
    state.counters["draw_zgl_cpu_ms"] = r.zgl.cpu * 1e3;
    state.counters["draw_llvmpipe_ms"] = r.mesa.wall * 1e3;
    state.counters["draw_llvmpipe_cpu_ms"] = r.mesa.cpu * 1e3;
    state.counters["llvmpipe/zgl_wall"] = r.mesa.wall / r.zgl.wall;
    state.counters["llvmpipe/zgl_cpu"] = r.mesa.cpu / r.zgl.cpu;
    state.counters["llvmpipe_over8_%"] = share;
    if (double(r.over8) > 0.001 * double(r.pixels))
        state.SkipWithError(("llvmpipe's drawing of the recorded frames differs from the library's by more than 8 "
                             "levels in " + std::to_string(r.over8) + " pixels, over 0.1%")
                                .c_str());
}
#endif

// One size measured whole, in a process of its own (BM_MissionFrame): the
// game boots once in a process.
void MeasureSize(int crafts, SReport& state)
{
    const double load = LoadAverage();
    MeasuredFrames();   // a bad setting ends the run before the game boots
    SetLogEcho(0);
    const fs::path root = fs::temp_directory_path() / ("zov-bench-frame-" + std::to_string(getpid()));
    fs::create_directories(root);
    std::string error;
    // The fixed step first: the sound clock follows the frames under it.
    host::StartFrameStepClock(kStepMs);
    if (!UseSampleHostRoot(root, SampleAutoExecWithout({"DumpFrame"}), error)) {
        host::StartFrameStepClock(0);
        state.SkipWithError(error.c_str());
        return;
    }
    SFrameFigures figures;
#ifdef ZOV_MESA_BASELINE
    // In place before the game starts, to know every texture and list.
    CGLRecorder recorder(ZglTable());
    recorder.Install();
    CGLRecorderHook hook = &recorder;
#else
    CGLRecorderHook hook = nullptr;
#endif
    {
        auto game = std::make_unique<CVoskarGame>();
        if (game->Initialize(0, 0) != 0) {
            figures.error = "the game did not initialise";
        } else {
            CMissionFrameRun run(*game, hook, crafts);
            figures = run.Run();
        }
        game->Terminate();
    }
#ifdef ZOV_MESA_BASELINE
    // The game is over: its sound clock no longer follows the frames
    // (the library's replays pay for their own swaps only) and the
    // I/O-processor modules' threads end, so that the process's processor
    // time is the drawing's alone.
    StopSoundPacer();
    iop::EndIopThreads();
    SReplayFigures replay;
    if (figures.error.empty()) replay = CompareReplays(recorder.Recording());
#endif
    host::StartFrameStepClock(0);
    // The busy frame's picture beside this program.
    std::error_code ec;
    const fs::path picture =
        fs::read_symlink("/proc/self/exe", ec).parent_path() /
        (crafts == 50 ? std::string("mission-frame.tga") : "mission-frame-" + std::to_string(crafts) + ".tga");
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
    state.counters["allocs_per_frame"] = double(figures.allocations) / MeasuredFrames();
    state.counters["lookups_per_frame"] = double(figures.lookups) / MeasuredFrames();
    state.counters["bolts"] = figures.bolts;
    state.counters["load"] = load;
    std::printf("MissionFrame: %d AI crafts, load average %.2f as the size began\n", crafts, load);
    std::printf("MissionFrame: %u frames at %u ms a step: mean %.3f ms, worst %.3f ms CPU (the game's thread); "
                "mean %.3f ms, worst %.3f ms wall; %.1f%% of the console's 16.7 ms frame\n",
                MeasuredFrames(), kStepMs, cpuMean, cpuWorst, wallMean, wallWorst, 100.0 * cpuMean / kConsoleFrameMs);
    double tasks = 0.0;
    for (const auto& [name, seconds] : figures.tasks) tasks += seconds;
    if (tasks > 0.0) {
        std::printf("MissionFrame: each task's share, from the game's performance tree (its own clock), and its "
                    "time a frame per AI craft:\n");
        for (const auto& [name, seconds] : figures.tasks) {
            const double perCraft = seconds * 1e6 / MeasuredFrames() / crafts;
            std::printf("MissionFrame:   %-20s %8.3f ms  %5.1f%%  %7.3f us a craft\n", name.c_str(),
                        seconds * 1e3 / MeasuredFrames(), 100.0 * seconds / tasks, perCraft);
            state.counters["task_" + name + "_%"] = 100.0 * seconds / tasks;
            state.counters["task_" + name + "_us_per_craft"] = perCraft;
        }
    } else {
        std::printf("MissionFrame: the game's performance tree held no task times (%zu nodes, all at 0 ms)\n",
                    figures.tasks.size());
    }
    std::printf("MissionFrame: %.2f allocations and %.2f look-ups of named instances by name a frame, %.0f bolts "
                "in flight on the mean\n",
                double(figures.allocations) / MeasuredFrames(), double(figures.lookups) / MeasuredFrames(),
                figures.bolts);
    // A steady frame takes none of either: the frames that did, and the
    // worst of them, show whether the mean is a few rare events or a little
    // in every frame.
    const auto spread = [&](const char* what, const SFrameFigures::SPerFrame& perFrame, const std::string& key) {
        std::printf("MissionFrame: %s in %u of the %u frames; the most in one frame %llu", what, perFrame.frames,
                    MeasuredFrames(), static_cast<unsigned long long>(perFrame.most));
        if (perFrame.most) std::printf(" (frame %u)", perFrame.mostFrame);
        std::printf("\n");
        state.counters[key + "_frames"] = perFrame.frames;
        state.counters[key + "_most_in_a_frame"] = double(perFrame.most);
    };
    spread("allocations", figures.allocationFrames, "allocs");
    spread("look-ups by name", figures.lookupFrames, "lookups");
    // The worst frames and the tasks that took most of each: where a spike
    // comes from. The tasks' times are the performance tree's, real time
    // (a task the thread was taken from counts the wait), beside the
    // frame's processor and real time.
    const size_t taskCount = figures.tasks.size();
    if (taskCount && figures.frameTasks.size() == figures.cpu.size() * taskCount) {
        std::vector<size_t> frames(figures.cpu.size());
        for (size_t f = 0; f < frames.size(); ++f) frames[f] = f;
        std::sort(frames.begin(), frames.end(), [&](size_t a, size_t b) { return figures.cpu[a] > figures.cpu[b]; });
        for (size_t w = 0; w < std::min<size_t>(3, frames.size()); ++w) {
            const size_t f = frames[w];
            const float* row = &figures.frameTasks[f * taskCount];
            std::vector<size_t> order(taskCount);
            for (size_t t = 0; t < taskCount; ++t) order[t] = t;
            std::sort(order.begin(), order.end(), [row](size_t a, size_t b) { return row[a] > row[b]; });
            std::printf("MissionFrame: worst frame %zu of the measured (from 1): %.3f ms CPU, %.3f ms wall; %s %.3f ms, "
                        "%s %.3f ms, %s %.3f ms\n",
                        f + 1, figures.cpu[f] * 1e3, figures.wall[f] * 1e3, figures.tasks[order[0]].first.c_str(),
                        row[order[0]],
                        figures.tasks[order[1 % taskCount]].first.c_str(), row[order[1 % taskCount]],
                        figures.tasks[order[2 % taskCount]].first.c_str(), row[order[2 % taskCount]]);
        }
    }
#ifdef ZOV_MESA_BASELINE
    ReportReplays(state, replay);
#else
    std::printf("MissionFrame: the frame's drawing is not set against Mesa (no EGL/OpenGL development files at "
                "build time)\n");
#endif
}
// Each size in a child process (the game boots once in a process), its
// figures handed back through a pipe as lines of "counter", name and value,
// or "error" and the reason, separated by tabs.
void BM_MissionFrame(benchmark::State& state)
{
    const int crafts = int(state.range(0));
    for (auto _ : state) {
        std::fflush(stdout);
        int ends[2];
        if (pipe(ends) != 0) {
            state.SkipWithError("no pipe for the measuring process");
            return;
        }
        const pid_t child = fork();
        if (child < 0) {
            state.SkipWithError("the measuring process was not started");
            return;
        }
        if (child == 0) {
            close(ends[0]);
            SReport report;
            MeasureSize(crafts, report);
            std::string text;
            for (const auto& [name, value] : report.counters) {
                char number[64];
                std::snprintf(number, sizeof number, "%.17g", value);
                text += "counter\t" + name + "\t" + number + "\n";
            }
            if (!report.error.empty()) text += "error\t" + report.error + "\n";
            std::fflush(stdout);
            for (size_t done = 0; done < text.size();) {
                const ssize_t n = write(ends[1], text.data() + done, text.size() - done);
                if (n <= 0) _exit(3);
                done += size_t(n);
            }
            _exit(0);
        }
        close(ends[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0) {
                if (errno == EINTR) continue;
                break;
            }
            text.append(buffer, size_t(n));
        }
        close(ends[0]);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        std::string error;
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            const size_t tab = line.find('\t');
            if (line.compare(0, tab, "error") == 0) {
                error = line.substr(tab + 1);
            } else if (line.compare(0, tab, "counter") == 0) {
                const size_t second = line.find('\t', tab + 1);
                if (second != std::string::npos)
                    state.counters[line.substr(tab + 1, second - tab - 1)] = std::strtod(line.c_str() + second + 1, nullptr);
            }
        }
        if (error.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            error = "the measuring process ended with status " + std::to_string(status);
        if (!error.empty()) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_MissionFrame)->Arg(50)->Arg(200)->Arg(800)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
