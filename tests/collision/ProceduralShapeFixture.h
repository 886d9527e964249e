#pragma once
// Shared set-up of the tests of the shapes built in code: the program's
// classes, a game-object database, a 3D engine published as "3DEngine" and
// a resource manager ("ResMgr") that makes materials.
#include <gtest/gtest.h>

#include <string>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "engine3d/3DEngine.h"
#include "geometry/Material.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"
#include "storage/ResourceManager.h"
#include "support/EngineName.h"

class ProceduralShapeFixture : public testing::Test {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        db = new CGameObjectDB;
        CAbsGameObjectDB::SetGOD(db);
        engine = new C3DEngine;
        RegisterEngineName(engine);
        manager = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", manager);
        ASSERT_EQ(manager->LoadGenerator(CMaterialGenerator::kClassID, nullptr), 0);
    }
    void TearDown() override
    {
        // The objects give their materials back through the manager.
        CAbsGameObjectDB::DeleteGOD();
        UnregisterEngineName();
        delete engine;
        GetClassManager()->UnregisterObject("ResMgr");
        delete manager;
    }

    // An object of the named class, created with a name (so registered at
    // top level and then created).
    template <class T>
    T* Create(const char* className, const std::string& name)
    {
        CGOBCreateArgs args(name);
        T* typed = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
        EXPECT_NE(typed, nullptr) << className;
        return typed;
    }
    // An object built by hand and not created yet: it has no node and no
    // mesh until Finish.
    template <class T>
    T* Start(uint32_t classID, const std::string& name)
    {
        auto* object = new T;
        object->SetClass(dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(classID)));
        object->SetName(name);
        return object;
    }
    void Finish(CGameObject* object, CGameObject* parent = nullptr)
    {
        ASSERT_EQ(db->AddObject(object, parent), 0);
        object->OnCreate();
    }

    CGameObjectDB* db = nullptr;
    C3DEngine* engine = nullptr;
    CResourceManager* manager = nullptr;
};
