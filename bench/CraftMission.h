#pragma once
// The world of the mission-condition benchmarks: fifty crafts registered in
// the database under "craft0" ... "craft49" and a running mission manager
// over a game clock that each frame moves on by one sixtieth of a second.
// A benchmark's world moves the crafts itself, then calls Tick.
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
#include "mission/MissionMgrTask.h"
#include "support/FakeInputDevice.h"

class CCraftMission {
public:
    static constexpr float kFrameMs = 1000.0f / 60.0f;
    static constexpr int kCrafts = 50;

    static std::string CraftName(int i) { return "craft" + std::to_string(i); }

    // Each craft is prepared before the database takes it.
    explicit CCraftMission(const std::function<void(CCraft&)>& prepare = nullptr)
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

    // The game time of one frame passes, and the manager's frame runs.
    void Tick()
    {
        mClock.time += kFrameMs;
        mManager->Execute(kFrameMs, kFrameMs);
    }

    CMissionMgrTask& Manager() { return *mManager; }
    std::vector<CCraft*>& Crafts() { return mCrafts; }
    CGameClock& Clock() { return mClock; }

private:
    CFakeGameClock mClock;
    CTaskManager mTasks;
    std::unique_ptr<CMissionMgrTask> mManager;
    std::vector<CCraft*> mCrafts;
};
