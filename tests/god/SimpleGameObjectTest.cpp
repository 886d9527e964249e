#include "god/SimpleGameObject.h"

#include <gtest/gtest.h>

#include "core/ClassManager.h"
#include "god/GodTestSupport.h"

using SimpleGameObject = GodFixture;

TEST_F(SimpleGameObject, AnswersKindTestsOfItsOwnClassAndTheGameObject)
{
    CSimpleGameObject object;
    EXPECT_EQ(object.GetClassID(), CSimpleGameObject::kClassID);
    EXPECT_TRUE(object.IsKindOf(0x0F002713));
    EXPECT_TRUE(object.IsKindOf(0x0F002712));
    EXPECT_TRUE(object.IsKindOf(CZOVObject::kClassID));
    EXPECT_FALSE(object.IsKindOf(CTestObject::kClassID));
    EXPECT_FALSE(object.IsKindOf(0x0F002710));
}

TEST_F(SimpleGameObject, CreatedByNameIsRegisteredUnderLowerCasedName)
{
    CGOBCreateArgs args("Group1");
    CZOVObject* created = GetClassManager()->CreateObjectByName("CSimpleGameObject", &args);
    auto* object = dynamic_cast<CSimpleGameObject*>(created);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(db->FindObjectByName("group1"), object);
    EXPECT_EQ(object->GetDispatchName(), "CSimpleGameObject");
    EXPECT_EQ(object->GetProperty("affiliation").AsString(), "unknownaffiliation");
    EXPECT_TRUE(object->GetProperty("enabled").AsBool());
    EXPECT_FALSE(object->GetProperty("hidden").AsBool());
    CPropertyMap info;
    object->GetDebugInfo(info);
    EXPECT_EQ(info["Affiliation"].AsString(), "UnknownAffiliation");
}

TEST_F(SimpleGameObject, ClassIsRegisteredUnderGameObject)
{
    EXPECT_EQ(db->GetClassIDByName("csimplegameobject"), CSimpleGameObject::kClassID);
    EXPECT_EQ(db->GetBaseClassID(CSimpleGameObject::kClassID), CGameObject::kClassID);
    CFactory* factory = GetClassManager()->FindFactory(CSimpleGameObject::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->HasCategory("GOBClass"));
    EXPECT_STREQ(factory->GetBaseClassName(), "CGameObject");

    auto* plain = dynamic_cast<CSimpleGameObject*>(factory->CreateObject(nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetFullName(), "");
    EXPECT_EQ(plain->GetRefCount(), 0);
    factory->DestroyObject(plain);
}
