// The shield-recharge controller: when a step comes, how much time it
// applies, which rate each craft of the craft manager gets, and the limit.
#include "actorctrl/ShieldRechargeCtrl.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ClassManager.h"
#include "support/CraftManagerFixture.h"

namespace {

class ShieldRechargeCtrlTest : public CraftManagerFixture {
protected:
    // A controller made from data, as a mission makes it.
    static std::unique_ptr<CShieldRechargeCtrl> MakeController()
    {
        return std::unique_ptr<CShieldRechargeCtrl>(
            dynamic_cast<CShieldRechargeCtrl*>(GetClassManager()->CreateObjectByName("CShieldRechargeCtrl", nullptr)));
    }
    // A craft with hull 100 of 100 and the shield and rates given.
    CCraft* AddShieldedCraft(const std::string& name, float shield, float shieldMax, float rate, float depletedRate)
    {
        CCraft* craft = AddCraft(name);
        craft->SetHullMaxHitPoints(100.0f);
        craft->SetHullHitPoints(100.0f);
        craft->SetShieldMaxHitPoints(shieldMax);
        craft->SetShieldHitPoints(shield);
        craft->SetProperty("shieldrechargerate", CValue(rate));
        craft->SetProperty("shielddepletedrechargerate", CValue(depletedRate));
        return craft;
    }
};

TEST_F(ShieldRechargeCtrlTest, ItIsActiveFromConstructionWithItsDefaults)
{
    std::unique_ptr<CShieldRechargeCtrl> recharge = MakeController();
    ASSERT_NE(recharge, nullptr);
    EXPECT_TRUE(recharge->IsActive());
    EXPECT_EQ(recharge->GetCaps(), static_cast<uint32_t>(CController::kCapsFrameUpdate));
    EXPECT_FLOAT_EQ(recharge->GetProperty("rechargetime").AsFloat(), 0.1f);
    // Text is read as a number; the name is listed.
    ASSERT_EQ(recharge->SetProperty("rechargetime", CValue("0.25")), 0);
    EXPECT_FLOAT_EQ(recharge->GetRechargeTime(), 0.25f);
    CPropertyMap map;
    recharge->GetBuiltinProperties(map);
    EXPECT_FLOAT_EQ(map["rechargetime"].AsFloat(), 0.25f);
    EXPECT_EQ(recharge->GetBuiltinPropertyNames().count("rechargetime"), 1u);
}

TEST_F(ShieldRechargeCtrlTest, TheStepComesOnTheSeventhFrameAndAppliesAllTheGatheredTime)
{
    CCraft* craft = AddShieldedCraft("craft", 0.0f, 100.0f, 10.0f, 1.0f);
    std::unique_ptr<CShieldRechargeCtrl> recharge = MakeController();
    // A standing clock gathers nothing.
    EXPECT_EQ(recharge->Update(16.0f, 0.0f), 0);
    EXPECT_EQ(recharge->GetElapsed(), 0.0f);
    for (int frame = 1; frame <= 6; ++frame) recharge->Update(16.0f, 16.0f);
    EXPECT_EQ(craft->GetShieldHitPoints(), 0.0f);
    recharge->Update(16.0f, 16.0f);
    EXPECT_NEAR(craft->GetShieldHitPoints(), 1.12f, 1e-4f);  // 10 a second over 0.112 s
    EXPECT_EQ(recharge->GetElapsed(), 0.0f);

    // With period 0 every frame of game time is a step.
    recharge->SetProperty("rechargetime", CValue(0.0f));
    recharge->Update(16.0f, 0.0f);
    EXPECT_NEAR(craft->GetShieldHitPoints(), 1.12f, 1e-4f);
    recharge->Update(16.0f, 50.0f);
    EXPECT_NEAR(craft->GetShieldHitPoints(), 1.62f, 1e-4f);
}

TEST_F(ShieldRechargeCtrlTest, EachCraftGetsItsRateByItsHullAndStopsAtItsMaximum)
{
    struct Case {
        const char* name;
        float hull;
        float shield;
        float shieldMax;
        float rate;
        float expected;
    };
    // Frames of 200 ms: a step applies 0.2 s; the depleted rate is 5.
    const Case cases[] = {
        {"whole", 100.0f, 10.0f, 100.0f, 20.0f, 14.0f},
        {"damaged", 99.9f, 10.0f, 100.0f, 20.0f, 11.0f},
        {"near full", 100.0f, 99.0f, 100.0f, 20.0f, 100.0f},
        {"above maximum", 100.0f, 100.0f, 100.0f, 0.0f, 60.0f},
    };
    std::unique_ptr<CShieldRechargeCtrl> recharge = MakeController();
    std::vector<CCraft*> made;
    for (const Case& c : cases) {
        CCraft* craft = AddShieldedCraft(c.name, c.shield, c.shieldMax, c.rate, 5.0f);
        craft->SetHullHitPoints(c.hull);
        made.push_back(craft);
    }
    // Lowering the maximum leaves the shield above it.
    made[3]->SetShieldMaxHitPoints(60.0f);
    recharge->Update(200.0f, 200.0f);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_NEAR(made[i]->GetShieldHitPoints(), cases[i].expected, 1e-4f) << cases[i].name;
}

TEST_F(ShieldRechargeCtrlTest, WithoutTheCraftManagerNothingIsRechargedUntilItIsPublished)
{
    CCraft* craft = AddShieldedCraft("craft", 0.0f, 100.0f, 10.0f, 10.0f);
    GetClassManager()->UnregisterObject("CraftMgr");
    std::unique_ptr<CShieldRechargeCtrl> recharge = MakeController();
    recharge->Update(200.0f, 200.0f);
    EXPECT_EQ(craft->GetShieldHitPoints(), 0.0f);
    EXPECT_EQ(recharge->GetElapsed(), 0.0f);  // the time passed is not saved up

    GetClassManager()->RegisterObject("CraftMgr", crafts.get());
    recharge->Update(200.0f, 200.0f);
    EXPECT_NEAR(craft->GetShieldHitPoints(), 2.0f, 1e-4f);
}

}  // namespace
