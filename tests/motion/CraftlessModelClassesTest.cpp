#include <gtest/gtest.h>

#include "core/Factory.h"
#include "motion/MineCtrl.h"
#include "support/MotionTestSupport.h"
#include "motion/TurretCtrl.h"
#include "motion/YawAndZCtrl.h"

namespace {

using CraftlessModelClasses = MotionFixture;

TEST_F(CraftlessModelClasses, EachClassIsCreatedByNameAndByIDWithItsCategoriesAndKinds)
{
    struct Case {
        const char* name;
        uint32_t id;
        uint32_t base;
        std::vector<uint32_t> kinds;
        uint32_t caps;
    };
    const Case cases[] = {
        {"CMineCtrl", 21040, 21022, {21040, 21022, 16014}, 0x2000},
        {"CTurretCtrl", 21028, 21022, {21028, 21022, 16014}, 0x2008},
        {"CTurretAICtrl", 21029, 21028, {21029, 21028, 21022, 16014}, 0x2000},
        {"CYawAndZAICtrl", 21031, 21030, {21031, 21030, 21022, 16014}, 0x2000},
        {"CYawAndZCtrl", 21030, 21022, {21030, 21022, 16014}, 0x2008},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFactory* factory = GetClassManager()->FindFactoryByName(c.name);
        ASSERT_NE(factory, nullptr);
        EXPECT_EQ(factory, GetClassManager()->FindFactory(c.id));
        EXPECT_TRUE(factory->HasCategory("GOBClass"));
        EXPECT_TRUE(factory->HasCategory("BindController"));
        EXPECT_FALSE(factory->HasCategory("DispatchMethods"));
        EXPECT_EQ(factory->GetCategories()->size(), 2u);
        EXPECT_EQ(db->GetBaseClassID(c.id), c.base);
        for (CZOVObject* object : {GetClassManager()->CreateObjectByName(c.name, nullptr),
                                   GetClassManager()->CreateObject(c.id, nullptr)}) {
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClassID(), c.id);
            for (uint32_t kind : c.kinds) EXPECT_TRUE(object->IsKindOf(kind)) << kind;
            EXPECT_FALSE(object->IsKindOf(21009));  // not a fighter model
            auto* model = dynamic_cast<CFlightModel*>(object);
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->GetCaps(), c.caps);
            EXPECT_EQ(model->GetUpdatePriority(), 200u);
            factory->DestroyObject(object);
        }
    }
}

TEST_F(CraftlessModelClasses, AIVariantsKeepTheBaseSettingsAndHookNoPad)
{
    auto* turretAI = Create<CTurretAICtrl>("CTurretAICtrl", "turret_ai");
    CTurretCtrl turret;
    EXPECT_FALSE(turretAI->IsKindOf(CYawAndZCtrl::kClassID));
    EXPECT_EQ(turretAI->GetInputEventMask(), 0u);
    EXPECT_EQ(turret.GetInputEventMask(), 0x0008u);
    EXPECT_EQ(turretAI->GetMinAngle(), turret.GetMinAngle());
    EXPECT_EQ(turretAI->GetMaxAngle(), turret.GetMaxAngle());
    EXPECT_EQ(turretAI->GetRotationRate(), turret.GetRotationRate());
    EXPECT_EQ(turretAI->GetRotationAxis(), CTurretCtrl::kAxisX);
    EXPECT_EQ(turretAI->GetJoystickAxis(), CTurretCtrl::kJoyX);
    EXPECT_EQ(&turretAI->GetBuiltinPropertyNames(), &turret.GetBuiltinPropertyNames());

    auto* hoverAI = Create<CYawAndZAICtrl>("CYawAndZAICtrl", "hover_ai");
    CYawAndZCtrl hover;
    EXPECT_EQ(hoverAI->GetInputEventMask(), 0u);
    EXPECT_EQ(hoverAI->GetMaxVelocity(), 50.0f);
    EXPECT_EQ(hoverAI->GetYawRate(), hover.GetYawRate());
    EXPECT_EQ(hoverAI->GetRaiseRate(), hover.GetRaiseRate());
    EXPECT_EQ(hoverAI->GetMaxInducedRoll(), hover.GetMaxInducedRoll());
    EXPECT_EQ(hoverAI->GetInducedPitchRate(), hover.GetInducedPitchRate());
    EXPECT_EQ(hoverAI->GetHeightTolerance(), 0.0f);
    EXPECT_EQ(&hoverAI->GetBuiltinPropertyNames(), &hover.GetBuiltinPropertyNames());

    // Fed by a virtual joystick, each moves like its base.
    CActor* gun = MakeActor("ai_gun");
    turretAI->SetActor(gun);
    TestStick stick = Stick(1, 0, 1);
    turretAI->OnJoystickEvent(stick, nullptr);
    turretAI->Update(16.0f, 100.0f);
    EXPECT_GT(turretAI->GetAccumulatedAngle(), 0.0f);
    CActor* skiff = MakeActor("ai_skiff");
    hoverAI->SetActor(skiff);
    hoverAI->OnJoystickEvent(stick, nullptr);
    hoverAI->Update(16.0f, 100.0f);
    EXPECT_NEAR(skiff->GetVelocity().Length(), 50.0f, 1e-3f);
}

}  // namespace
