#pragma once
// The mission manager as a started task of a real task manager (its state
// and suspension are the task manager's), registered as "MissionMgrTask",
// with a game clock the test moves, and helpers that activate test
// conditions with a recording action named after them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/TaskManager.h"
#include "mission/MissionMgrTask.h"
#include "support/FakeInputDevice.h"
#include "support/ManualTimerFixture.h"
#include "support/MissionTestObjects.h"

// Each frame passes the given milliseconds of game time.
class MissionMgrFixture : public ManualTimerFixture {
protected:
    void SetUp() override
    {
        ManualTimerFixture::SetUp();
        EnlistProgramClasses();
        RegisterStaticClasses();
        manager = std::make_unique<CMissionMgrTask>();
        GetClassManager()->RegisterObject("GameClock", &clock);
        ASSERT_EQ(tasks.AddTask("MissionMgr", manager.get(), 0, CTaskManager::kTaskAtEnd), 0);
        ASSERT_EQ(tasks.Start(), 0);
        // The stand-in clock does not run: the game resumes as after a
        // mission load.
        ASSERT_TRUE(manager->IsPaused());
        manager->OnPause(false);
    }
    void TearDown() override
    {
        tasks.RemoveAllTasks();
        manager.reset();
        GetClassManager()->UnregisterObject("GameClock");
        GetClassManager()->UnregisterObject("MissionPlayerInfo");
        ManualTimerFixture::TearDown();
    }
    void Frames(int count, float gameMs = 16.0f)
    {
        for (int i = 0; i < count; ++i) {
            clock.time += gameMs;
            manager->Execute(16.0f, gameMs);
        }
    }

    // A condition with one recording action named after it, activated.
    template <class T = CTestMessageCondition>
    T* Activate(const std::string& name, uint8_t repeats = 1)
    {
        auto* condition = new T(name);
        condition->SetRepeats(repeats);
        condition->AddAction(new CRecordingAction(journal, name));
        EXPECT_EQ(manager->ActivateCondition(condition, 1), 0);
        return condition;
    }
    int Executions(const std::string& name) const
    {
        int n = 0;
        for (const std::string& entry : journal) n += entry == name + ":execute";
        return n;
    }

    CFakeGameClock clock;
    CTaskManager tasks;
    std::unique_ptr<CMissionMgrTask> manager;
    std::vector<std::string> journal;
};

