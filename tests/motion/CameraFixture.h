#pragma once
// Shared set-up of the camera tests: every class registered, a game-object
// database, a 3D engine published as "3DEngine", a script engine published
// as "ScriptEngine", and builders for named objects and placed actors.
#include <gtest/gtest.h>

#include <string>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "engine3d/3DEngine.h"
#include "engine3d/WorldNode.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "script/ScriptEngine.h"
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
        CAbsGameObjectDB::DeleteGOD();
        GetClassManager()->UnregisterObject("ScriptEngine");
        UnregisterEngineName();
        delete engine;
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
};
