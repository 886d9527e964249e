#pragma once
// Shared set-up of the actor tests: the static classes registered, a
// game-object database and a 3D engine that records the light calls it
// forwards, plus sinks that record actor and attribute changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "engine3d/3DEngine.h"
#include "engine3d/LightNode.h"
#include "engine3d/WorldNode.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "support/EngineName.h"

// An engine that logs each light call ("enable on", "enable off", "update")
// before doing what the engine does.
class CRecordingEngine : public C3DEngine {
public:
    int32_t EnableLight(CLightNode* light, bool on) override
    {
        calls.push_back(on ? "enable on" : "enable off");
        lights.push_back(light);
        return C3DEngine::EnableLight(light, on);
    }
    void UpdateLight(CLightNode* light) override
    {
        calls.push_back("update");
        lights.push_back(light);
        C3DEngine::UpdateLight(light);
    }
    std::vector<std::string> calls;
    std::vector<CLightNode*> lights;
};

struct ActorChangeRecorder : CActorChangeSink {
    std::vector<int> kinds;
    std::vector<CActor*> actors;
    bool HandleEvent(CActorChangeEvent& event, CActorChangeSource*) override
    {
        kinds.push_back(event.ucKind);
        actors.push_back(event.pActor);
        return true;
    }
};

struct AttributeRecorder : CAttributeChangeSink {
    std::vector<std::string> names;
    bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSource*) override
    {
        names.push_back(event.name);
        return true;
    }
};

class ActorFixture : public testing::Test {
protected:
    void SetUp() override
    {
        EnlistEngine3DClasses();
        EnlistGodClasses();
        RegisterStaticClasses();
        db = new CGameObjectDB;
        CAbsGameObjectDB::SetGOD(db);
        engine = new CRecordingEngine;
        RegisterEngineName(engine);
    }
    void TearDown() override
    {
        CAbsGameObjectDB::DeleteGOD();
        UnregisterEngineName();
        delete engine;
    }

    // An object of the named class, created with a name (so registered at
    // top level and then created).
    template <class T>
    T* Create(const char* className, const std::string& name)
    {
        CGOBCreateArgs args(name);
        CZOVObject* object = GetClassManager()->CreateObjectByName(className, &args);
        T* typed = dynamic_cast<T*>(object);
        EXPECT_NE(typed, nullptr) << className;
        return typed;
    }
    // A registered actor with a world node hung in the dynamic graph.
    CActor* MakeActor(const std::string& name)
    {
        CActor* actor = Create<CActor>("CActor", name);
        auto* node = new CWorldNode;
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        return actor;
    }

    CGameObjectDB* db = nullptr;
    CRecordingEngine* engine = nullptr;
};

// Loose comparison for the results of the fast polynomial trigonometry.
inline void ExpectRow(const CMatrix3& m, int row, float x, float y, float z, float tolerance = 1e-3f)
{
    EXPECT_NEAR(m.m[row][0], x, tolerance) << "row " << row;
    EXPECT_NEAR(m.m[row][1], y, tolerance) << "row " << row;
    EXPECT_NEAR(m.m[row][2], z, tolerance) << "row " << row;
}
