#pragma once
// The world the movers and conditions are tried in: the craft world with a
// craft manager ("CraftMgr"), an explosion manager ("ExplosionMgr"), a
// controller manager ("CtrlMgr") and the AI task ("AITask", its redirectors
// subscribed). Brains are built in code over a craft and a flight-model or
// turret controller made by class name, with the spine's test thinkers,
// registered with the task once their movers, thinkers and transitions are
// in place, and driven by the task's frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "ai/BrainState.h"
#include "ai/Mover.h"
#include "god/ControllerManager.h"
#include "god/GameObjectClass.h"
#include "support/AITestObjects.h"
#include "support/CraftManagerFixture.h"
#include "weapons/ExplosionManager.h"

class AIMoverFixture : public CraftManagerFixture {
protected:
    static constexpr float kFrameMs = 1000.0f / 60.0f;

    void SetUp() override
    {
        EnlistAITestObjects();
        CraftManagerFixture::SetUp();
        GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
        controllers = std::make_unique<CControllerManager>(nullptr);
        GetClassManager()->RegisterObject("CtrlMgr", controllers.get());
        aiTask = std::make_unique<CAITask>();
        ASSERT_EQ(aiTask->Init(nullptr), 0);
        GetClassManager()->RegisterObject("AITask", aiTask.get());
    }
    void TearDown() override
    {
        // The objects go first, while the managers still hear of it.
        CraftManagerFixture::TearDown();
        GetClassManager()->UnregisterObject("AITask");
        aiTask.reset();
        GetClassManager()->UnregisterObject("CtrlMgr");
        controllers.reset();
        GetClassManager()->UnregisterObject("ExplosionMgr");
    }

    // A brain for the craft, bound to a new controller of the class (none
    // for an empty class name) and given to the task, not yet registered.
    CBrain* MakeBrain(CCraft* craft, const char* controllerClass = "CFlightModelPYAICtrl")
    {
        const std::string name = craft->GetName();
        if (*controllerClass) {
            CGOBCreateArgs modelArgs(name + " model");
            EXPECT_NE(GetClassManager()->CreateObjectByName(controllerClass, &modelArgs), nullptr) << controllerClass;
        }
        CGOBCreateArgs brainArgs(name + " brain");
        auto* brain = dynamic_cast<CBrain*>(GetClassManager()->CreateObject(CBrain::kClassID, &brainArgs));
        EXPECT_NE(brain, nullptr);
        brain->SetCraft(craft);
        if (*controllerClass) brain->SetFlightModel(name + " model");
        EXPECT_EQ(aiTask->AddBrain(brain), 0);
        return brain;
    }
    // Activates the brain (binding its controller) and registers it.
    void Register(CBrain* brain) { ASSERT_EQ(aiTask->RegisterBrain(brain->GetFullName(), true), 0); }
    // One AI frame of the game milliseconds.
    void Frame(float gameMs = kFrameMs) { aiTask->Execute(gameMs, gameMs); }
    // A brain with the one mover, registered.
    template <class T>
    T* WithMover(CBrain* brain, T* mover)
    {
        EXPECT_EQ(brain->AddMover(mover), 0);
        return mover;
    }

    CExplosionManager explosions;
    std::unique_ptr<CControllerManager> controllers;
    std::unique_ptr<CAITask> aiTask;
};
