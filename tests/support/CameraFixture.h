#pragma once
// Shared set-up of the camera tests: every class registered, a game-object
// database, a 3D engine published as "3DEngine", a script engine published
// as "ScriptEngine", builders for named objects and placed actors, and
// flat terrain on demand.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "collision/CollisionTask.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"
#include "support/CollisionFixture.h"
#include "support/EngineName.h"

class CameraFixture : public testing::Test {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        db = new CGameObjectDB;
        CAbsGameObjectDB::SetGOD(db);
        engine = new C3DEngine;
        RegisterEngineName(engine);
        GetClassManager()->RegisterObject("ScriptEngine", &script);
    }
    void TearDown() override
    {
        if (collision) {
            db->DestroyObjectByName("ground");
            GetClassManager()->UnregisterObject("CollisionTask");
            GetClassManager()->UnregisterObject("Scene");
        }
        CAbsGameObjectDB::DeleteGOD();
        GetClassManager()->UnregisterObject("ScriptEngine");
        UnregisterEngineName();
        delete engine;
        collision.reset();
    }

    // Terrain for the terrain-following controllers: a flat collidable grid
    // from -500 to 500 at the height, marked as the scene's terrain, with a
    // collision task ("CollisionTask") that finds it.
    void MakeTerrain(float height)
    {
        collision = std::make_unique<CCollisionTask>();
        GetClassManager()->RegisterObject("CollisionTask", static_cast<CTask*>(collision.get()));
        scene.SetTerrainFlag(true);
        GetClassManager()->RegisterObject("Scene", &scene);
        auto* graph = dynamic_cast<CScenegraph*>(GetClassManager()->CreateObject(CScenegraph::kClassID, nullptr));
        graph->SetRootNode(
            collisionfixture::MakeGridMeshNode(-500, -500, 1000, 4, height, kMeshNodeCollidable | kMeshNodeHeightProbes));
        graph->SetName("ground");
        ASSERT_EQ(db->AddObject(graph, nullptr), 0);
        graph->SetProperty("terrain", CValue(true));
    }

    template <class T>
    T* Create(const char* className, const std::string& name)
    {
        CGOBCreateArgs args(name);
        T* typed = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
        EXPECT_NE(typed, nullptr) << className;
        return typed;
    }
    // A registered actor with a world node at the position.
    CActor* MakeActor(const std::string& name, const CVector3& position = CVector3())
    {
        CActor* actor = Create<CActor>("CActor", name);
        auto* node = new CWorldNode;
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        actor->SetPosition(position);
        return actor;
    }
    CVector3 PositionOf(CActor* actor)
    {
        CVector3 position;
        actor->GetPosition(position);
        return position;
    }
    std::string Global(const std::string& name)
    {
        CValue value;
        if (script.GetGlobalVar(name, value) != 0) return "<unset>";
        return value.ToString();
    }

    CGameObjectDB* db = nullptr;
    C3DEngine* engine = nullptr;
    CScriptEngine script;
    CScene scene;
    std::unique_ptr<CCollisionTask> collision;
};
