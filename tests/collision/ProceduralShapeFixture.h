#pragma once
// Shared set-up of the tests of the shapes built in code: the actor tests'
// database and 3D engine with all the program's classes, and a resource
// manager ("ResMgr") that makes materials.
#include <gtest/gtest.h>

#include <string>

#include "core/ProgramClasses.h"
#include "geometry/Material.h"
#include "god/ActorTestSupport.h"
#include "storage/ResourceManager.h"

class ProceduralShapeFixture : public ActorFixture {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        ActorFixture::SetUp();
        manager = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", manager);
        ASSERT_EQ(manager->LoadGenerator(CMaterialGenerator::kClassID, nullptr), 0);
    }
    void TearDown() override
    {
        // The objects give their materials back through the manager.
        ActorFixture::TearDown();
        GetClassManager()->UnregisterObject("ResMgr");
        delete manager;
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

    CResourceManager* manager = nullptr;
};
