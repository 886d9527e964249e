#pragma once
// Shared set-up of the controller tests: plain and bindable test
// controllers that log their updates, a sink that records activation
// events, and a fixture with a game-object database, an input manager with
// fake devices, and a controller manager registered as "CtrlMgr".
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "engine3d/3DEngine.h"
#include "god/Actor.h"
#include "god/BindableController.h"
#include "god/Controller.h"
#include "god/ControllerManager.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "input/InputTestSupport.h"
#include "support/EngineName.h"

// A controller whose caps, priority and update answer the test sets; each
// update appends its name to the log. With `finish` set an update lowers
// the controller's own count to 0 (its work is done).
class CTestController : public CController {
public:
    static constexpr uint32_t kClassID = 16961;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CController::IsKindOf(id); }
    uint32_t GetCaps() override { return caps; }
    uint32_t GetUpdatePriority() override { return priority; }
    int32_t Update(float realMs, float gameMs) override
    {
        if (log) log->push_back(GetFullName());
        lastReal = realMs;
        lastGame = gameMs;
        if (action) action();
        return answer;
    }
    void OnTimeScaleChanged(float oldScale, float newScale) override
    {
        if (log) log->push_back(GetFullName() + " scale " + std::to_string(int(oldScale)) + "->" +
                                std::to_string(int(newScale)));
    }

    uint32_t caps = kCapsFrameUpdate;
    uint32_t priority = 250;
    int32_t answer = 0;
    std::vector<std::string>* log = nullptr;
    std::function<void()> action;
    float lastReal = 0.0f;
    float lastGame = 0.0f;
};

// A bindable controller (pad and keyboard input, per-frame updates) that can
// refuse its actor or a role, and can end its own work in an update.
class CTestBindable : public CBindableController {
public:
    static constexpr uint32_t kClassID = 16960;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CBindableController::IsKindOf(id); }
    uint32_t GetCaps() override { return caps; }
    uint32_t GetInputEventMask() override { return mask; }
    uint32_t GetUpdatePriority() override { return priority; }
    int32_t SetActor(CActor* actor) override { return actorAnswer ? actorAnswer : CBindableController::SetActor(actor); }
    int32_t Bind(const std::string& role, CActor* actor) override
    {
        return role == refusedRole ? 7 : CBindableController::Bind(role, actor);
    }
    int32_t Update(float, float) override
    {
        if (log) log->push_back(GetFullName());
        if (finish) {
            while (IsActive()) LowerActivation();
        }
        return 0;
    }

    uint32_t caps = kCapsFrameUpdate | kCapsHookJoystick;
    uint32_t mask = 0x048;  // joystick and keyboard
    uint32_t priority = 250;
    int32_t actorAnswer = 0;
    std::string refusedRole;
    bool finish = false;
    std::vector<std::string>* log = nullptr;
};

using CTestControllerClass = CStdGameObjectClass<CTestController, CTestController::kClassID, CController>;
using CTestBindableClass = CStdGameObjectClass<CTestBindable, CTestBindable::kClassID, CBindableController>;

// Records "activated <name>" / "deactivating <name>", with the name looked up
// in the database at that moment ("<gone>" when it no longer finds it).
struct ActivationRecorder : CCtrlActivateSink {
    std::vector<std::string> log;
    bool HandleEvent(CCtrlActivateEvent& event, CCtrlActivateSource*) override
    {
        const std::string name = event.pController->GetFullName();
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        const bool registered = db && db->FindObjectByName(name) == event.pController;
        log.push_back(std::string(event.ucKind == CCtrlActivateEvent::kActivated ? "activated " : "deactivating ") +
                      (registered ? name : "<gone>"));
        return true;
    }
};

class ControllerFixture : public InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        engine = std::make_unique<C3DEngine>();
        RegisterEngineName(engine.get());
        db = new CGameObjectDB;
        CAbsGameObjectDB::SetGOD(db);
        // Class objects made after the database is installed register with it.
        bindableClass = std::make_unique<CTestBindableClass>("CTestBindable", "CBindableController");
        controllerClass = std::make_unique<CTestControllerClass>("CTestController", "CController");
        db->RegisterClassID(CController::kClassID, CTestController::kClassID, nullptr);
        db->RegisterClassID(CBindableController::kClassID, CTestBindable::kClassID, nullptr);
        ASSERT_EQ(Start(), 0);
        ctrlMgr = std::make_unique<CControllerManager>(manager.get());
        GetClassManager()->RegisterObject("CtrlMgr", ctrlMgr.get());
        ASSERT_EQ(ctrlMgr->Attach(), 0);
        ASSERT_EQ(db->AddLifecycleSink(CActor::kClassID, ctrlMgr.get()), 0);
        ctrlMgr->AddSink(&recorder);
    }
    void TearDown() override
    {
        ctrlMgr->DeactivateAll();
        ctrlMgr->Detach();
        db->RemoveLifecycleSink(ctrlMgr.get());
        GetClassManager()->UnregisterObject("CtrlMgr");
        CAbsGameObjectDB::DeleteGOD();
        bindableClass.reset();
        controllerClass.reset();
        ctrlMgr.reset();
        UnregisterEngineName();
        engine.reset();
        InputFixture::TearDown();
    }

    CActor* MakeActor(const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", &args));
        EXPECT_NE(actor, nullptr) << name;
        return actor;
    }
    CTestBindable* MakeBindable(const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* controller = static_cast<CTestBindable*>(bindableClass->CreateObject(&args));
        EXPECT_TRUE(controller->IsInDatabase()) << name;
        return controller;
    }
    CTestController* MakeController(const std::string& name)
    {
        CGOBCreateArgs args(name);
        return static_cast<CTestController*>(controllerClass->CreateObject(&args));
    }
    // The number of input sets the controller is in.
    uint32_t InputHooks(CInputController* controller) const
    {
        return uint32_t(manager->GetJoystickControllers().count(controller) +
                        manager->GetMouseControllers().count(controller) +
                        manager->GetKeyboardControllers().count(controller) +
                        manager->GetVoiceControllers().count(controller));
    }

    std::unique_ptr<CTestBindableClass> bindableClass;
    std::unique_ptr<CTestControllerClass> controllerClass;
    std::unique_ptr<C3DEngine> engine;
    CGameObjectDB* db = nullptr;
    std::unique_ptr<CControllerManager> ctrlMgr;
    ActivationRecorder recorder;
};
