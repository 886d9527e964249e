#include "actorctrl/ShieldCtrl.h"

#include <gtest/gtest.h>

#include <string>

#include "collision/ProceduralShapeFixture.h"
#include "engine3d/WorldNode.h"
#include "weapons/Destructible.h"
#include "weapons/Shield.h"

namespace {

class ShieldCtrlTest : public ProceduralShapeFixture {
protected:
    void SetUp() override
    {
        ProceduralShapeFixture::SetUp();
        // Each test's database needs the class links again.
        db->RegisterClassID(CActor::kClassID, CAbsMeshObject::kClassID, "CAbsMeshObject");
        db->RegisterClassID(CAbsMeshObject::kClassID, CProceduralSphere::kClassID, nullptr);
        db->RegisterClassID(CProceduralSphere::kClassID, CAbsShield::kClassID, "CAbsShield");
        db->RegisterClassID(CAbsShield::kClassID, CShield::kClassID, nullptr);
        db->RegisterClassID(CActor::kClassID, CDestructible::kClassID, "CDestructible");
        controller = Create<CShieldCtrl>("CShieldCtrl", "_ShieldCtrl");
        ASSERT_NE(controller, nullptr);
        // As the game wires it.
        ASSERT_EQ(db->AddLifecycleSink(CDestructible::kClassID, controller), 0);
    }

    // A destructible with a world node in the dynamic graph.
    CDestructible* MakeCraft(const std::string& name)
    {
        auto* craft = Create<CDestructible>("CDestructible", name);
        auto* node = new CWorldNode;
        craft->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        return craft;
    }
    // A shield effect in the database, attached to the craft.
    CShield* Attach(CActor* craft, const std::string& name)
    {
        auto* effect = Create<CShield>("CShield", name);
        controller->AttachShield(effect, craft);
        return effect;
    }
    bool Exists(const std::string& name) { return db->FindObjectByName(name) != nullptr; }

    CShieldCtrl* controller = nullptr;
};

TEST_F(ShieldCtrlTest, MaxCraftShieldsLimitsTheEffectsOfEachCraft)
{
    CDestructible* a = MakeCraft("a");
    CDestructible* b = MakeCraft("b");
    EXPECT_EQ(controller->GetMaxCraftShields(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(controller->IsAtShieldLimit(a)) << i;
        Attach(a, "fx" + std::to_string(i));
    }
    EXPECT_TRUE(controller->IsAtShieldLimit(a));
    EXPECT_FALSE(controller->IsAtShieldLimit(b));
    // Text is read as a number; 0 refuses every craft.
    ASSERT_EQ(controller->SetProperty("maxcraftshields", CValue("0")), 0);
    EXPECT_EQ(controller->GetProperty("maxcraftshields").AsULong(), 0u);
    EXPECT_TRUE(controller->IsAtShieldLimit(b));
    CPropertyMap map;
    controller->GetBuiltinProperties(map);
    EXPECT_EQ(map.count("maxcraftshields"), 1u);
}

TEST_F(ShieldCtrlTest, RunningEffectsFollowTheirCraftAndFinishedOnesAreDestroyed)
{
    CDestructible* craft = MakeCraft("craft");
    craft->SetPosition(CVector3(10, 20, 30));
    CMatrix3 turned;
    turned.Set(0, -1, 0, 1, 0, 0, 0, 0, 1);
    craft->SetWorldRotation(turned);
    CShield* effect = Attach(craft, "fx");
    EXPECT_EQ(controller->Update(16.0f, 16.0f), 0);
    EXPECT_EQ(CVector3::FromArray(GetNodeWorldPosition(effect->GetNode())), CVector3(10, 20, 30));
    EXPECT_EQ(*GetNodeWorldOrientation(effect->GetNode()), turned);
    // 1.5708 s of 16 ms frames: the 99th frame ends it.
    for (int frame = 2; frame < 99; ++frame) controller->Update(16.0f, 16.0f);
    EXPECT_TRUE(Exists("fx"));
    controller->Update(16.0f, 16.0f);
    EXPECT_FALSE(Exists("fx"));
    EXPECT_EQ(controller->GetNumShields(), 0u);
    EXPECT_EQ(controller->GetFinishedCapacity(), CShieldCtrl::kFinishedSlots);
    // The craft may carry a new one.
    controller->SetProperty("maxcraftshields", CValue(1u));
    EXPECT_FALSE(controller->IsAtShieldLimit(craft));
    Attach(craft, "fx2");
    EXPECT_TRUE(controller->IsAtShieldLimit(craft));
}

TEST_F(ShieldCtrlTest, EffectsNeitherAgeNorMoveWhileTheGameClockStands)
{
    CDestructible* craft = MakeCraft("craft");
    CShield* effect = Attach(craft, "fx");
    effect->SetPosition(CVector3(1, 2, 3));
    craft->SetPosition(CVector3(50, 0, 0));
    for (float game : {0.0f, -16.0f}) {
        EXPECT_EQ(controller->Update(16.0f, game), 0);
        EXPECT_EQ(effect->GetAnimationTime(), 0.0f);
        EXPECT_EQ(CVector3::FromArray(GetNodeWorldPosition(effect->GetNode())), CVector3(1, 2, 3));
    }
}

TEST_F(ShieldCtrlTest, DestroyingACraftDestroysItsEffectsAtOnce)
{
    CDestructible* doomed = MakeCraft("doomed");
    CDestructible* other = MakeCraft("other");
    Attach(doomed, "fx1");
    Attach(doomed, "fx2");
    Attach(other, "fx3");
    // An effect outside the database is the controller's to delete.
    controller->AttachShield(new CShield, doomed);
    ASSERT_EQ(db->DestroyObjectByName("doomed"), 0);
    EXPECT_FALSE(Exists("fx1"));
    EXPECT_FALSE(Exists("fx2"));
    EXPECT_TRUE(Exists("fx3"));
    EXPECT_EQ(controller->GetNumShields(), 1u);
    EXPECT_EQ(controller->CountShields(other), 1u);
}

TEST_F(ShieldCtrlTest, AnEffectDestroyedElsewhereIsLetGoAndCleanupDestroysTheRest)
{
    CDestructible* craft = MakeCraft("craft");
    Attach(craft, "fx1");
    Attach(craft, "fx2");
    ASSERT_EQ(db->DestroyObjectByName("fx1"), 0);
    EXPECT_EQ(controller->GetNumShields(), 1u);
    controller->Update(16.0f, 16.0f);
    controller->Cleanup();
    EXPECT_EQ(controller->GetNumShields(), 0u);
    EXPECT_FALSE(Exists("fx2"));
    EXPECT_EQ(controller->GetUpdatePriority(), 500u);
    EXPECT_EQ(controller->GetCaps(), CController::kCapsFrameUpdate);
}

}  // namespace
