#pragma once
// The world the AI tests think in: the craft fixture's database, crafts and
// targeting, a controller manager ("CtrlMgr"), an explosion manager whose
// kill announcements reach the AI task, and the AI task itself, started
// (subscribed at the database) and named "AITask" and "SimpleAIMgr" as
// the game names it. Brains are built in code: a brain over a real craft
// and the AI pitch-yaw model, with test thinkers, scripted transitions and
// scripted movers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/AITask.h"
#include "ai/Agent.h"
#include "ai/Brain.h"
#include "ai/SubBrain.h"
#include "god/ControllerManager.h"
#include "motion/FlightModelPYCtrl.h"
#include "support/AITestObjects.h"
#include "support/CraftFixture.h"
#include "support/LogRecorder.h"
#include "weapons/ExplosionManager.h"

class AIFixture : public CraftFixture {
protected:
    void SetUp() override
    {
        EnlistAITestObjects();
        CraftFixture::SetUp();
        controllers = std::make_unique<CControllerManager>(nullptr);
        ASSERT_EQ(controllers->Attach(), 0);
        GetClassManager()->RegisterObject("CtrlMgr", controllers.get());
        task = std::make_unique<CAITask>();
        GetClassManager()->RegisterObject("AITask", task.get());
        GetClassManager()->RegisterObject("SimpleAIMgr", static_cast<CTask*>(task.get()));
        ASSERT_EQ(task->Init(nullptr), 0);
        explosions = std::make_unique<CExplosionManager>();
        explosions->GetKilledSource().AddSink(task.get());
    }

    void TearDown() override
    {
        explosions->GetKilledSource().RemoveSink(task.get());
        task->Shutdown();
        GetClassManager()->UnregisterObject("SimpleAIMgr");
        GetClassManager()->UnregisterObject("AITask");
        task.reset();
        explosions.reset();
        controllers->DeactivateAll();
        controllers->Detach();
        CraftFixture::TearDown();
        GetClassManager()->UnregisterObject("CtrlMgr");
        controllers.reset();
    }

    // A flight model of the class in the database.
    template <class T = CFlightModelPYAICtrl>
    T* AddFlightModel(const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* model = dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, &args));
        EXPECT_NE(model, nullptr) << name;
        return model;
    }

    // A brain (or sub-brain) in the database flying the craft through the
    // flight model; not yet registered.
    template <class T = CBrain>
    T* AddBrain(const std::string& name, CCraft* craft, CGameObject* flightModel = nullptr)
    {
        T* brain = MakeAIObject<T>(name, nullptr);
        EXPECT_NE(brain, nullptr) << name;
        if (!brain) return nullptr;
        task->AddBrain(brain);
        brain->SetCraft(craft);
        if (flightModel) brain->SetFlightModel(flightModel->GetFullName());
        return brain;
    }

    // A craft of its own name with a brain over the AI pitch-yaw model,
    // with one test thinker, registered with the task (and so active).
    CBrain* AddFlyingBrain(const std::string& name, std::vector<std::string>* log = nullptr)
    {
        CCraft* craft = AddCraft(name, kAffiliationHostile);
        CFlightModelPYAICtrl* model = AddFlightModel(name + "fm");
        CBrain* brain = AddBrain(name + "brain", craft, model);
        CTestThinker* thinker = AddThinker(brain, "idle");
        thinker->log = log;
        EXPECT_EQ(task->RegisterBrain(brain->GetFullName(), true), 0) << name;
        return brain;
    }

    // A test thinker under the agent, added to it.
    CTestThinker* AddThinker(CAgent* agent, const std::string& name)
    {
        auto* thinker = MakeAIObject<CTestThinker>(name, agent);
        EXPECT_NE(thinker, nullptr) << name;
        if (thinker) {
            EXPECT_EQ(agent->AddThinker(thinker), 0) << name;
        }
        return thinker;
    }

    // A nested agent under the agent, added to it.
    CAgent* AddAgent(CAgent* agent, const std::string& name)
    {
        auto* nested = MakeAIObject<CAgent>(name, agent);
        EXPECT_NE(nested, nullptr) << name;
        if (nested) {
            EXPECT_EQ(agent->AddThinker(nested), 0) << name;
        }
        return nested;
    }

    // The explosion manager announces the kill.
    void Kill(CDestructible* killed)
    {
        CObjectKilledEvent event;
        event.mpKilled = killed;
        explosions->GetKilledSource().SendEvent(event);
    }

    // One frame of 16 ms of game time.
    void Frame(float gameMs = 16.0f) { task->Execute(gameMs, gameMs); }

    // What test thinkers, movers and simple AIs record; it outlives the
    // brains, whose thinkers still exit when the fixture ends.
    std::vector<std::string> log;
    std::unique_ptr<CControllerManager> controllers;
    std::unique_ptr<CAITask> task;
    std::unique_ptr<CExplosionManager> explosions;
};
