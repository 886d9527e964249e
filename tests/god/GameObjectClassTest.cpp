#include "god/GameObjectClass.h"

#include <gtest/gtest.h>

#include "core/ClassManager.h"
#include "god/GodTestSupport.h"

using GameObjectClass = GodFixture;

namespace {
struct CLate : CTestObject {
    static constexpr uint32_t kClassID = 16950;
    uint32_t GetClassID() const override { return kClassID; }
};
}  // namespace

TEST_F(GameObjectClass, PlainArgumentsGiveUnnamedUnregisteredObject)
{
    CZOVObjCreateArgs plain;
    auto* object = dynamic_cast<CTestObject*>(GetClassManager()->CreateObject(CTestObject::kClassID, &plain));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClass(), testClass.get());
    EXPECT_EQ(object->onCreateCalls, 1);
    EXPECT_EQ(object->GetFullName(), "");
    EXPECT_EQ(object->GetRefCount(), 0);
    EXPECT_EQ(object->GetDispatchName(), "CTestObject");
    testClass->DestroyObject(object);
    testClass->DestroyObject(nullptr);  // nothing to do
}

TEST_F(GameObjectClass, GameObjectArgumentsRegisterBeforeOnCreate)
{
    CGOBCreateArgs args("Craft7");
    auto* first = dynamic_cast<CTestObject*>(GetClassManager()->CreateObjectByName("ctestobject", &args));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(db->FindObjectByName("craft7"), first);
    EXPECT_TRUE(first->createdWhileRegistered);
    EXPECT_EQ(first->GetParent(), nullptr);

    auto* second = dynamic_cast<CTestObject*>(testClass->CreateObject(&args));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->onCreateCalls, 1);
    EXPECT_EQ(second->GetRefCount(), 0);  // the name was taken: unregistered
    EXPECT_EQ(db->FindObjectByName("craft7"), first);
    delete second;
}

TEST_F(GameObjectClass, RunTimeClassRegistersAndUnregistersWithDatabase)
{
    CTestObject* base = Add("base");
    CTestDerived* derived = AddDerived("derived");
    (void)base;
    (void)derived;
    {
        CStdGameObjectClass<CLate, CLate::kClassID, CTestObject> lateClass(std::string("CLate"),
                                                                           std::string("CTestObject"));
        EXPECT_EQ(db->GetClassName(CLate::kClassID), "CLate");
        db->RegisterClassID(CTestObject::kClassID, CLate::kClassID, nullptr);
        CGOBCreateArgs args("late");
        ASSERT_NE(lateClass.CreateObject(&args), nullptr);
        EXPECT_NE(db->FindObjectByName("late"), nullptr);
    }
    EXPECT_EQ(db->FindObjectByName("late"), nullptr);
    EXPECT_EQ(db->GetClassName(CLate::kClassID), "");
    EXPECT_EQ(db->FindObjectByName("base"), base);

    // Destroying the middle class object: its objects go, derived ones stay.
    testClass.reset();
    EXPECT_EQ(db->FindObjectByName("base"), nullptr);
    EXPECT_EQ(db->FindObjectByName("derived"), derived);
    EXPECT_EQ(db->GetBaseClassID(CTestDerived::kClassID), CGameObject::kClassID);
}
