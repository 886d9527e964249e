#pragma once
// The world of the mission-condition benchmarks: fifty crafts registered in
// the database under "craft0" ... "craft49" and a running mission manager
// over a game clock that each frame moves on by one sixtieth of a second.
// The benchmark's move function places the crafts at each phase (0.01 more
// each frame), once before the manager exists and then before each of its
// frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/TaskManager.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGOD.h"
#include "AllocationCounter.h"
#include "mission/MissionMgrTask.h"
#include "support/FakeInputDevice.h"

class CCraftMission {
public:
    static constexpr float kFrameMs = 1000.0f / 60.0f;
    static constexpr int kCrafts = 50;

    static std::string CraftName(int i) { return "craft" + std::to_string(i); }

    using MoveFunction = void (*)(std::vector<CCraft*>& crafts, float phase);

    // Each craft is prepared before the database takes it.
    CCraftMission(const std::function<void(CCraft&)>& prepare, MoveFunction move) : mMove(move)
    {
        SetLogEcho(0);
        EnlistProgramClasses();
        RegisterStaticClasses();
        CVoskarGOD::CreateGOD();
        GetClassManager()->RegisterObject("GameClock", &mClock);
        for (int i = 0; i < kCrafts; ++i) {
            auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, nullptr));
            craft->SetNode(new CWorldNode());
            craft->SetName(CraftName(i));
            if (prepare) prepare(*craft);
            CAbsGameObjectDB::GetGOD()->AddObject(craft, nullptr);
            mCrafts.push_back(craft);
        }
        Move();
        mManager = std::make_unique<CMissionMgrTask>();
        mTasks.AddTask("MissionMgr", mManager.get(), 0, CTaskManager::kTaskAtEnd);
        mTasks.Start();
        mManager->OnPause(false);
    }
    ~CCraftMission()
    {
        mTasks.RemoveAllTasks();
        mManager.reset();
        CVoskarGOD::DeleteGOD();
        GetClassManager()->UnregisterObject("GameClock");
    }

    // The crafts move, the game time of one frame passes, and the
    // manager's frame runs.
    void Frame()
    {
        Move();
        mClock.time += kFrameMs;
        mManager->Execute(kFrameMs, kFrameMs);
    }

    CMissionMgrTask& Manager() { return *mManager; }
    std::vector<CCraft*>& Crafts() { return mCrafts; }
    CGameClock& Clock() { return mClock; }

private:
    void Move()
    {
        mPhase += 0.01f;
        mMove(mCrafts, mPhase);
    }

    MoveFunction mMove;
    float mPhase = 0.0f;
    CFakeGameClock mClock;
    CTaskManager mTasks;
    std::unique_ptr<CMissionMgrTask> mManager;
    std::vector<CCraft*> mCrafts;
};

// The allocations per frame since `before`, as the "allocs_per_frame"
// counter.
inline void ReportAllocations(benchmark::State& state, uint64_t before, uint64_t frames)
{
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}

// Times one frame per iteration and reports its allocations.
template <class Frame>
void TimeFrames(benchmark::State& state, Frame&& frame)
{
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        frame();
        ++frames;
    }
    ReportAllocations(state, before, frames);
}
