#pragma once
// Shared set-up of the game-object database tests: the static classes
// registered, a database installed, two test classes (CTestObject under
// CGameObject, CTestDerived under CTestObject) and recording sinks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "god/GameObject.h"
#include "god/GameObjectClass.h"
#include "god/GameObjectDB.h"

class CTestObject : public CGameObject {
public:
    static constexpr uint32_t kClassID = 16901;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CGameObject::IsKindOf(id); }
    int32_t OnSetParent(CGameObject* newParent) override { return onSetParentAnswer ? onSetParentAnswer : CGameObject::OnSetParent(newParent); }
    void OnCreate() override
    {
        createdWhileRegistered = IsInDatabase() || (CAbsGameObjectDB::GetGOD() &&
                                                    CAbsGameObjectDB::GetGOD()->FindObjectByName(GetFullName()) == this);
        ++onCreateCalls;
    }
    void OnAddedToDatabase() override
    {
        CGameObject::OnAddedToDatabase();
        if (addedLog) addedLog->push_back("hook " + GetFullName());
    }
    int32_t onSetParentAnswer = 0;
    int onCreateCalls = 0;
    bool createdWhileRegistered = false;
    std::vector<std::string>* addedLog = nullptr;
};

class CTestDerived : public CTestObject {
public:
    static constexpr uint32_t kClassID = 16902;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t id) const override { return id == kClassID || CTestObject::IsKindOf(id); }
};

using CTestObjectClass = CStdGameObjectClass<CTestObject, CTestObject::kClassID, CGameObject>;
using CTestDerivedClass = CStdGameObjectClass<CTestDerived, CTestDerived::kClassID, CTestObject>;

// Records lifecycle events as "add <name>" / "destroy <name>"; an optional
// action runs inside the handler.
struct LifecycleRecorder : CGOBLifecycleSink {
    std::vector<std::string> log;
    std::vector<CGOBLifecycleSource*> sources;
    std::function<void(CGOBLifecycleEvent&)> action;
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override
    {
        log.push_back((event.ucKind == CGOBLifecycleEvent::kAdded ? "add " : "destroy ") +
                      event.pObject->GetFullName());
        sources.push_back(source);
        if (action) action(event);
        return true;
    }
};

struct RenameRecorder : CGOBRenameSink {
    std::vector<std::string> log;
    bool HandleEvent(CGOBRenameEvent& event, CGOBRenameSource*) override
    {
        log.push_back(event.oldName + " -> " + event.newName);
        return true;
    }
};

struct PlayerRecorder : CPlayerChangeSink {
    std::vector<std::pair<CGameObject*, uint32_t>> log;
    bool HandleEvent(CPlayerChangeEvent& event, CPlayerChangeSource*) override
    {
        log.emplace_back(event.pObject, event.ulIndex);
        return true;
    }
};

class GodFixture : public testing::Test {
protected:
    void SetUp() override
    {
        EnlistEngine3DClasses();
        EnlistGodClasses();
        RegisterStaticClasses();
        db = new CGameObjectDB();
        CAbsGameObjectDB::SetGOD(db);
        testClass = std::make_unique<CTestObjectClass>("CTestObject", "CGameObject");
        derivedClass = std::make_unique<CTestDerivedClass>("CTestDerived", "CTestObject");
        db->RegisterClassID(CGameObject::kClassID, CTestObject::kClassID, nullptr);
        db->RegisterClassID(CTestObject::kClassID, CTestDerived::kClassID, nullptr);
    }
    void TearDown() override
    {
        CAbsGameObjectDB::DeleteGOD();
        derivedClass.reset();
        testClass.reset();
    }

    // A new, unregistered object of the test class named name.
    CTestObject* New(const std::string& name)
    {
        auto* object = static_cast<CTestObject*>(testClass->CreateObject(nullptr));
        object->SetName(name);
        return object;
    }
    // A new object registered under parent.
    CTestObject* Add(const std::string& name, CGameObject* parent = nullptr)
    {
        CTestObject* object = New(name);
        EXPECT_EQ(db->AddObject(object, parent), 0) << name;
        return object;
    }
    CTestDerived* AddDerived(const std::string& name, CGameObject* parent = nullptr)
    {
        auto* object = static_cast<CTestDerived*>(derivedClass->CreateObject(nullptr));
        object->SetName(name);
        EXPECT_EQ(db->AddObject(object, parent), 0) << name;
        return object;
    }

    CGameObjectDB* db = nullptr;
    std::unique_ptr<CTestObjectClass> testClass;
    std::unique_ptr<CTestDerivedClass> derivedClass;
};
