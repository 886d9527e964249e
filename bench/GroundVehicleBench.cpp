// A busy mission's ground and water traffic over the 20,000-triangle
// terrain of the collision benchmark: 50 terrain-drive vehicles (half of
// them with slope limits, whose test asks for the exact ground ahead every
// frame), their exact queries staggered over the five-frame period, 20
// boats, 10 crafts in a barrel roll, and the view manager with the views of
// two players zooming in and out. One iteration is one 16.7 ms frame of
// these controllers' updates. The baseline moves the same 70 vehicles by
// plain kinematics, asking for the exact terrain height under each one
// every frame. Arg 0 times the whole frame, arg 1 the terrain drives, arg
// 2 the boats, arg 3 the barrel roll and arg 4 the view manager (the other
// parts run untimed; for the views only what they look at moves). Goal: the whole frame within 25 us (0.15% of a
// frame) on one core, with no allocation per frame, also in the frames
// where a zoom passes its halfway point and runs its two console lines
// (sensitivity and level of detail), here about once in 45 frames per
// player.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "BenchTerrain.h"
#include "FrameBatches.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Random.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "god/Camera.h"
#include "god/ControllerManager.h"
#include "input/InputEvent.h"
#include "motion/BarrelRollCtrl.h"
#include "motion/BoatCtrl.h"
#include "motion/CameraMan.h"
#include "motion/ChaseCtrl.h"
#include "motion/TerrainDriveCtrl.h"
#include "motion/ViewManager.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"

namespace {

constexpr int kDriveCount = 50;
constexpr int kBoats = 20;
constexpr int kRollers = 10;
constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr float kFrameSeconds = kFrameMs / 1000.0f;
constexpr float kMargin = 500.0f;
// Frames between a barrel roll's crafts being handed over afresh, before
// their 14 seconds run out.
constexpr int kRollFrames = 600;
// Frames between a zoom's start and its end.
constexpr int kZoomFrames = 45;

enum EPart { kWholeFrame = 0, kDrives = 1, kBoatsPart = 2, kRollerPart = 3, kViewsPart = 4 };

struct SStick : CJoystickEvent {
    float x = 0.0f, z = 0.0f;
    float GetX() const override { return x; }
    float GetY() const override { return 0.0f; }
    uint32_t GetStickIndex() const override { return 0; }
    float GetAxis3() const override { return z; }
    float GetAxis6() const override { return 0.0f; }
};

// Where a vehicle starts and how it turns: the same for the controllers and
// the baseline.
struct SStart {
    std::vector<CVector3> positions;
    std::vector<float> headings;
    std::vector<float> steering;
    SStart()
    {
        std::mt19937 random(29);
        std::uniform_real_distribution<float> across(kMargin, benchterrain::kExtent - kMargin);
        std::uniform_real_distribution<float> turn(-0.2f, 0.2f);
        std::uniform_real_distribution<float> heading(0.0f, 6.2831853f);
        for (int i = 0; i < kDriveCount + kBoats; ++i) {
            positions.emplace_back(across(random), across(random), 0.0f);
            headings.push_back(heading(random));
            steering.push_back(turn(random));
        }
    }
};

class CGroundWorld {
public:
    CGroundWorld()
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        mTask = std::make_unique<CCollisionTask>();
        mTask->SetWorldBounds(0.0f, 0.0f, -1000.0f, benchterrain::kExtent, benchterrain::kExtent, 1000.0f);
        GetClassManager()->RegisterObject("CollisionTask", mTask.get());
        mTerrain = new CWorldNode;
        mTerrain->AddRef();
        for (int j = 0; j < benchterrain::kTiles; ++j)
            for (int i = 0; i < benchterrain::kTiles; ++i)
                mTerrain->AddChild(benchterrain::MakeTile(i * benchterrain::kTileSize, j * benchterrain::kTileSize));
        std::vector<CSGNode*> nodes;
        mTerrain->CollectNodes(nodes);
        for (CSGNode* node : nodes) mTask->RegisterModelNode(node, nullptr, nullptr);
        mRandom = std::make_unique<CRandom>(7);
        GetClassManager()->RegisterObject("Random", mRandom.get());
        mScene.SetProperty("gravity", CValue(-9.8f));
        GetClassManager()->RegisterObject("Scene", &mScene);

        for (int i = 0; i < kDriveCount; ++i) {
            auto* drive = Make<CTerrainDriveCtrl>("CTerrainDriveCtrl");
            CCraft* craft = Vehicle(i);
            drive->SetActor(craft);
            drive->SetBuiltinProperty("offset", CValue(2.0f));
            drive->SetBuiltinProperty("offsetvariance", CValue(1.0f));
            if (i % 2) drive->SetSlopeLimits(0.6f, 0.8f);
            SStick stick;
            stick.x = mStart.steering[i];
            stick.z = 1.0f;
            drive->OnJoystickEvent(stick, nullptr);
            mDrives.push_back(drive);
        }
        for (int i = 0; i < kBoats; ++i) {
            auto* boat = Make<CBoatCtrl>("CBoatCtrl");
            boat->SetActor(Vehicle(kDriveCount + i));
            boat->SetBuiltinProperty("speed", CValue(20.0f));
            boat->SetBuiltinProperty("offsetvariance", CValue(0.5f));
            SStick stick;
            stick.x = mStart.steering[kDriveCount + i];
            stick.z = 1.0f;
            boat->OnJoystickEvent(stick, nullptr);
            mBoats.push_back(boat);
        }
        mRoller = Make<CBarrelRollCtrl>("CBarrelRollCtrl");
        for (int i = 0; i < kRollers; ++i) mWrecks.push_back(Craft("wreck" + std::to_string(i)));
        HandOverWrecks();

        // The views: both players' external cameras, chase controllers, and
        // the script commands the zoom runs.
        GetClassManager()->RegisterObject("ScriptEngine", &mScript);
        GetClassManager()->RegisterObject("CtrlMgr", &mControllers);
        GetClassManager()->RegisterObject("CameraMan", static_cast<CCameraMan*>(&mCameras));
        mControllers.Attach();
        db->AddLifecycleSink(CCamera::kClassID, &mCameras);
        for (const char* name : {"LOD", "setjoysticksensitivity"})
            mScript.RegisterCommand(name, "", this, [](void*, CValueList&, std::string&, int32_t&) { return 0; });
        for (const char* name : {"_external", "_external2"}) Named<CCamera>("CCamera", name);
        for (const char* name : {"_chase", "_chase2"}) Named<CChaseCtrl>("CChaseCtrl", name);
        mViews = std::make_unique<CViewManager>();
        mViews->RegisterCommands(&mScript);
        for (uint32_t player = 0; player < 2; ++player) {
            mViews->SetViewFocus(mDrives[player]->GetCraft(), player);
            mViews->ChangeView(CViewItem::kViewChase, player);
        }
        mTask->Execute(kFrameMs, kFrameMs);
    }

    // One part of the frame's updates, or all of them.
    void Frame(int part)
    {
        if (part == kWholeFrame || part == kDrives)
            for (CTerrainDriveCtrl* drive : mDrives) drive->Update(kFrameMs, kFrameMs);
        if (part == kWholeFrame || part == kBoatsPart)
            for (CBoatCtrl* boat : mBoats) boat->Update(kFrameMs, kFrameMs);
        if (part == kWholeFrame || part == kRollerPart) mRoller->Update(kFrameMs, kFrameMs);
        if (part == kWholeFrame || part == kViewsPart) mViews->Update(kFrameMs, kFrameMs);
    }
    // The parts not timed.
    void RestOfFrame(int part)
    {
        if (part == kWholeFrame) return;
        for (int other = kDrives; other <= kViewsPart; ++other)
            if (other != part) Frame(other);
    }

    // What follows outside the timing: the collision pass, the zoom
    // commands, and the wrecks handed over afresh before they are killed.
    void AfterFrame()
    {
        mTask->Execute(kFrameMs, kFrameMs);
        Zoom();
        if (mFrame % kRollFrames == 0) HandOverWrecks();
        // Vehicles that reach the edge are turned round.
        for (CTerrainDriveCtrl* drive : mDrives) TurnAtEdge(drive->GetCraft());
        for (CBoatCtrl* boat : mBoats) TurnAtEdge(boat->GetCraft());
    }

    // The views' own frame is a fraction of a microsecond, while the rest of
    // the frame takes a hundred or more: timed between whole frames it would
    // be the small difference of two large times. So between the views'
    // frames only what they look at moves: the two players' vehicles (their
    // drives ask the terrain directly, not the collision pass) and the zoom.
    void ViewsMove()
    {
        for (uint32_t player = 0; player < 2; ++player) {
            mDrives[player]->Update(kFrameMs, kFrameMs);
            TurnAtEdge(mDrives[player]->GetCraft());
        }
        Zoom();
    }

    CCollisionTask& Task() { return *mTask; }
    const SStart& Start() const { return mStart; }

private:
    template <class T>
    T* Make(const char* className)
    {
        auto* object = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, nullptr));
        CAbsGameObjectDB::GetGOD()->AddObject(object, nullptr);
        return object;
    }
    template <class T>
    T* Named(const char* className, const char* name)
    {
        CGOBCreateArgs args(name);
        return dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
    }
    CCraft* Craft(const std::string& name)
    {
        auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
        craft->SetNode(new CWorldNode);
        craft->SetName(name);
        CAbsGameObjectDB::GetGOD()->AddObject(craft, nullptr);
        return craft;
    }
    CCraft* Vehicle(int i)
    {
        CCraft* craft = Craft("vehicle" + std::to_string(i));
        CVector3 p = mStart.positions[i];
        CVector3 normal;
        mTask->GetTerrainHeight(p, normal);
        craft->SetPosition(p);
        craft->Yaw(mStart.headings[i]);
        return craft;
    }
    // The frame count, and every kZoomFrames frames both players' zooms.
    void Zoom()
    {
        ++mFrame;
        if (mFrame % kZoomFrames == 0) {
            const std::string line = (mFrame / kZoomFrames) % 2 ? "BeginZoom" : "EndZoom";
            std::string error;
            int32_t argument = 0;
            mScript.ExecuteLine(line, error, argument, nullptr);
            mScript.ExecuteLine(line + " 2", error, argument, nullptr);
        }
    }

    void HandOverWrecks()
    {
        for (int i = 0; i < kRollers; ++i) {
            CCraft* wreck = mWrecks[i];
            mRoller->RemoveCraft(wreck);
            wreck->SetPosition(CVector3(1000.0f + 500.0f * i, 5000.0f, 600.0f));
            wreck->SetVelocity(CVector3(0.0f, 120.0f, 0.0f));
            wreck->SetAngularVelocity(CVector3(0.1f, 0.0f, 0.05f));
            mRoller->InsertCraft(wreck);
        }
    }
    static void TurnAtEdge(CCraft* craft)
    {
        const float* p = GetNodeWorldPosition(craft->GetNode());
        if (p[0] < kMargin || p[0] > benchterrain::kExtent - kMargin || p[1] < kMargin ||
            p[1] > benchterrain::kExtent - kMargin) {
            CVector3 nose;
            craft->GetForwardVector(nose);
            const CVector3 centre(benchterrain::kExtent * 0.5f, benchterrain::kExtent * 0.5f, p[2]);
            if (CVector3::Dot(nose, centre - CVector3::FromArray(p)) < 0.0f) craft->Yaw(3.1415927f);
        }
    }

    SStart mStart;
    std::unique_ptr<CCollisionTask> mTask;
    CWorldNode* mTerrain = nullptr;
    std::unique_ptr<CRandom> mRandom;
    CScene mScene;
    CScriptEngine mScript;
    CControllerManager mControllers{nullptr};
    CGameCameraMan mCameras;
    std::vector<CTerrainDriveCtrl*> mDrives;
    std::vector<CBoatCtrl*> mBoats;
    CBarrelRollCtrl* mRoller = nullptr;
    std::vector<CCraft*> mWrecks;
    std::unique_ptr<CViewManager> mViews;
    int mFrame = 0;
};

CGroundWorld& World()
{
    // One world for every run: the class registrations reach only the first
    // database of a process.
    static CGroundWorld& world = *new CGroundWorld();
    return world;
}

void BM_GroundVehicleFrame(benchmark::State& state)
{
    const auto part = static_cast<int>(state.range(0));
    CGroundWorld& world = World();
    for (int frame = 0; frame < 30; ++frame) {
        world.Frame(kWholeFrame);
        world.AfterFrame();
    }
    if (part == kViewsPart) {
        TimeFrameBatches(state, kFramesPerBatch, gAllocations, [&] { world.Frame(part); }, [&] { world.ViewsMove(); });
        return;
    }
    TimeFrameBatches(
        state, kFramesPerBatch, gAllocations, [&] { world.Frame(part); },
        [&] {
            world.RestOfFrame(part);
            world.AfterFrame();
        });
}
// Every part runs the same number of batches rather than until its timed
// share adds up to the least running time: a part of a microsecond a frame
// (the views, the barrel roll) would take the rest of the frame, run
// untimed, millions of times over, minutes for one figure. 200 batches are
// 20,000 frames, over five minutes of game time; the views, whose frames
// are cheap with their short moves, run ten times as many.
constexpr int kGroundBatches = 200;
BENCHMARK(BM_GroundVehicleFrame)
    ->DenseRange(kWholeFrame, kRollerPart)
    ->UseManualTime()
    ->Iterations(kGroundBatches)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);
BENCHMARK(BM_GroundVehicleFrame)
    ->Arg(kViewsPart)
    ->UseManualTime()
    ->Iterations(10 * kGroundBatches)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

// The baseline: the same 70 vehicles driven along their headings by plain
// kinematics, each asking for the exact terrain height under it every frame.
void BM_GroundVehicleFrameBaseline(benchmark::State& state)
{
    CCollisionTask& task = World().Task();
    const SStart& start = World().Start();
    std::vector<CVector3> positions = start.positions;
    std::vector<float> headings = start.headings;
    float sum = 0.0f;
    const auto frame = [&] {
        for (size_t i = 0; i < positions.size(); ++i) {
            headings[i] += start.steering[i] * 0.5236f * kFrameSeconds;
            CVector3& p = positions[i];
            p += CVector3(-std::sin(headings[i]), std::cos(headings[i]), 0.0f) * (30.0f * kFrameSeconds);
            CVector3 normal;
            task.GetTerrainHeight(p, normal);
            p.z += 2.0f;
            sum += p.z;
        }
    };
    const auto turn = [&] {
        for (size_t i = 0; i < positions.size(); ++i) {
            CVector3& p = positions[i];
            if (p.x < kMargin || p.x > benchterrain::kExtent - kMargin || p.y < kMargin ||
                p.y > benchterrain::kExtent - kMargin)
                headings[i] += 3.1415927f;
        }
    };
    TimeFrameBatches(state, kFramesPerBatch, nullptr, frame, turn);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_GroundVehicleFrameBaseline)
    ->UseManualTime()
    ->MinTime(kBatchMinSeconds)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
