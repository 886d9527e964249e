#include <gtest/gtest.h>

#include "core/Factory.h"
#include "motion/FlightModelPYCtrl.h"
#include "support/MotionTestSupport.h"
#include "motion/PlayerFlightModel.h"

namespace {

using MotionClasses = MotionFixture;

TEST_F(MotionClasses, FlightModelBaseIsKnownToTheDatabaseButNotCreatable)
{
    EXPECT_EQ(GetClassManager()->CreateObjectByName("CFlightModel", nullptr), nullptr);
    EXPECT_EQ(GetClassManager()->FindFactory(CFlightModel::kClassID), nullptr);
    EXPECT_EQ(db->GetBaseClassID(CFlightModel::kClassID), 16014u);
    EXPECT_EQ(db->GetClassIDByName("CFlightModel"), CFlightModel::kClassID);
}

TEST_F(MotionClasses, EachClassIsCreatedByNameAndByIDWithItsCategories)
{
    struct Case {
        const char* name;
        uint32_t id;
        uint32_t base;
        std::vector<uint32_t> kinds;
        std::vector<const char*> categories;
    };
    const Case cases[] = {
        {"CFlightModelPYCtrl", 21009, 21022, {21009, 21022, 16014}, {"GOBClass", "BindController"}},
        {"CFlightModelPYAICtrl", 21010, 21009, {21010, 21009, 21022, 16014}, {"GOBClass", "BindController"}},
        {"CPlayerFlightModel", 21041, 21009, {21041, 21009, 21022, 16014}, {"GOBClass", "BindController"}},
        {"CFlightInfoGenerator", 21008, 0, {21008}, {"Resource"}},
    };
    for (const Case& c : cases) {
        CFactory* factory = GetClassManager()->FindFactoryByName(c.name);
        ASSERT_NE(factory, nullptr) << c.name;
        EXPECT_EQ(factory, GetClassManager()->FindFactory(c.id));
        for (const char* category : c.categories) EXPECT_TRUE(factory->HasCategory(category)) << c.name;
        EXPECT_EQ(factory->GetCategories()->size(), c.categories.size()) << c.name;
        if (c.base) {
            EXPECT_EQ(db->GetBaseClassID(c.id), c.base) << c.name;
        }
        for (CZOVObject* object : {GetClassManager()->CreateObjectByName(c.name, nullptr),
                                   GetClassManager()->CreateObject(c.id, nullptr)}) {
            ASSERT_NE(object, nullptr) << c.name;
            EXPECT_EQ(object->GetClassID(), c.id);
            for (uint32_t kind : c.kinds) EXPECT_TRUE(object->IsKindOf(kind)) << c.name << " " << kind;
            factory->DestroyObject(object);
        }
    }
}

// The camera controllers, the player's flight model and the AI variants of
// one class table: each made by name and by ID, answering its ID and the
// kind tests along its chain, registered under its base with exactly its
// categories.
TEST_F(MotionClasses, TheCameraAndAIControllerTableIsCreatedByNameAndByIDWithItsCategories)
{
    struct SRow {
        const char* name;
        uint32_t id;
        uint32_t base;
        std::vector<uint32_t> kinds;
        std::vector<const char*> categories;
    };
    const SRow rows[] = {
        {"CAbstractOrbitCtrl", 21015, 16014, {16014}, {"GOBClass"}},
        {"CChaseCtrl", 21000, 16014, {16014}, {"GOBClass", "BindController"}},
        {"CMouseRotateCtrl", 21016, 16014, {16014}, {"GOBClass", "BindController", "DispatchMethods"}},
        {"CPlayerFlightModel", 21041, 21009, {21009, 21022, 16014}, {"GOBClass", "BindController"}},
        {"CShakeCtrl", 21023, 16014, {16014}, {"GOBClass", "BindController"}},
        {"CTrackCtrl", 21005, 16014, {16014}, {"GOBClass", "BindController"}},
        {"CTrackTerrainCtrl", 21033, 21005, {21005, 16014}, {"GOBClass", "BindController"}},
        {"CTurretAICtrl", 21029, 21028, {21028, 21022, 16014}, {"GOBClass", "BindController"}},
        {"CYawAndZAICtrl", 21031, 21030, {21030, 21022, 16014}, {"GOBClass", "BindController"}},
        {"CYawAndZCtrl", 21030, 21022, {21022, 16014}, {"GOBClass", "BindController"}},
    };
    CClassManager* classes = GetClassManager();
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        CFactory* factory = classes->FindFactoryByName(row.name);
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory, classes->FindFactory(row.id));
        EXPECT_EQ(db->GetBaseClassID(row.id), row.base);
        EXPECT_EQ(db->GetClassIDByName(row.name), row.id);
        for (const char* category : row.categories) EXPECT_TRUE(factory->HasCategory(category)) << category;
        EXPECT_EQ(factory->GetCategories()->size(), row.categories.size());
        for (CZOVObject* object :
             {classes->CreateObjectByName(row.name, nullptr), classes->CreateObject(row.id, nullptr)}) {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClassID(), row.id);
            EXPECT_TRUE(object->IsKindOf(row.id));
            for (uint32_t kind : row.kinds) EXPECT_TRUE(object->IsKindOf(kind)) << kind;
            factory->DestroyObject(object);
        }
    }
}

TEST_F(MotionClasses, AIVariantAnswersItsOwnIDWithTheBaseSettings)
{
    auto* ai = Create<CFlightModelPYAICtrl>("CFlightModelPYAICtrl", "ai_fm");
    CFlightModelPYCtrl plain;
    EXPECT_EQ(ai->GetClassID(), 21010u);
    EXPECT_FALSE(ai->IsKindOf(CPlayerFlightModel::kClassID));
    EXPECT_EQ(ai->GetCaps(), 0x2000u);
    EXPECT_EQ(plain.GetCaps(), 0x2008u);
    EXPECT_EQ(ai->GetInputEventMask(), 0u);
    EXPECT_EQ(ai->GetMaxVelocity(), plain.GetMaxVelocity());
    EXPECT_EQ(ai->GetThrottleTarget(), 1.0f);
    EXPECT_EQ(ai->GetAngularFriction(), 4.0f);
    EXPECT_TRUE(ai->IsAutoLevel());
    EXPECT_EQ(ai->GetUpdatePriority(), 200u);
    CValue flag;
    ai->GetBuiltinProperty("usezaxisrotforroll", flag);
    EXPECT_TRUE(flag.AsBool());
    EXPECT_EQ(&ai->GetBuiltinPropertyNames(), &plain.GetBuiltinPropertyNames());

    // Fed by a virtual joystick, it flies like its base.
    CActor* actor = MakeActor("drone");
    ai->SetActor(actor);
    TestStick stick = Stick(0.2f, 0.1f, 1.0f, 0.3f);
    ai->OnJoystickEvent(stick, nullptr);
    EXPECT_EQ(ai->GetRollInput(), -0.3f);
    ai->Update(16.0f, 100.0f);
    EXPECT_GT(actor->GetVelocity().Length(), 0.0f);
}

}  // namespace
