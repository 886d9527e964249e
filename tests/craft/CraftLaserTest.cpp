// Beams fired by real crafts through the weapon groups their class details
// build: they follow the craft's emitter, are cut at the nearer of two
// crafts, damage one craft per interval and die with their group.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "craft/Craft.h"
#include "support/CraftFixture.h"
#include "support/LaserTestObjects.h"
#include "weapons/DamageEvent.h"

namespace {

struct SCraftDamage : CDamageEventSink {
    bool HandleEvent(CDamageEvent& event, CDamageEventSink::SourceType* source) override
    {
        hits.push_back(static_cast<CDestructible*>(source));
        damage.push_back(event.fDamage);
        return true;
    }
    std::vector<CDestructible*> hits;
    std::vector<float> damage;
};

class CraftLaserTest : public CraftFixture {
protected:
    static constexpr float kFrameMs = 125.0f;

    void SetUp() override
    {
        EnlistLaserTestObjects();
        CraftFixture::SetUp();
        task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
        task->SetCollisionSkip(0);  // every sector every frame
        CTestBeamLaser::sModelLength = 20.0f;
        AddWeaponClass("CBeam", {{"projectileclass", CValue("CTestBeamLaser")},
                                 {"projectilemodel", CValue("beam.pmdl")}});
        details.Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{"beam", {WeaponEntry("CBeam", "muzzle")}});
    }
    // A friendly craft with a beam gun in its first group, its muzzle at the
    // offset.
    CCraft* Shooter(const CVector3& muzzle)
    {
        SetCraftClassInfo(&details.info);
        WithEmitters({{"muzzle", muzzle}});
        CCraft* craft = AddCraft("shooter", kAffiliationFriendly);
        SetCraftClassInfo(savedInfo);
        EXPECT_EQ(craft->GetWeaponGroups().size(), 1u);
        return craft;
    }
    CTestBeamLaser* Fire(CCraft* craft)
    {
        craft->FireWeaponGroup(0, CWeaponsGroup::kFireAll);
        EXPECT_EQ(controller->GetProjectileCount(), 1u);
        return controller->GetProjectiles().empty() ? nullptr
                                                    : static_cast<CTestBeamLaser*>(controller->GetProjectiles()[0]);
    }
    void Frame()
    {
        controller->Update(kFrameMs, kFrameMs);
        task->Execute(kFrameMs, kFrameMs);
    }
    CCraft* Target(const std::string& name, float y)
    {
        CCraft* craft = AddCraft(name, kAffiliationHostile, CVector3(0.0f, y, 0.0f), 10.0f);
        craft->SetHullHitPoints(100000.0f);
        craft->AddSink(static_cast<CDamageEventSink*>(&damage));
        return craft;
    }

    ClassDetailsBuilder details{"CBeamFighter"};
    SCraftDamage damage;
};

}  // namespace

TEST_F(CraftLaserTest, ABeamFollowsTheEmitterOfAMovingCraftAndDiesWithItsGroup)
{
    CCraft* shooter = Shooter(CVector3(3.0f, 5.0f, 0.0f));
    CTestBeamLaser* beam = Fire(shooter);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->GetOwner(), shooter);
    CSGNode* muzzle = static_cast<CSGGameObject*>(beam->GetWeapon()->GetEmitter())->GetNode();
    for (float x : {100.0f, -250.0f}) {
        shooter->SetPosition(CVector3(x, 200.0f, 300.0f));
        shooter->Yaw(0.5f);
        Frame();
        CVector3 position, forward, muzzleForward;
        beam->GetPosition(position);
        EXPECT_NEAR((position - CVector3::FromArray(GetNodeWorldPosition(muzzle))).Length(), 0.0f, 1e-3f) << x;
        beam->GetForwardVector(forward);
        static_cast<CSGGameObject*>(beam->GetWeapon()->GetEmitter())->GetForwardVector(muzzleForward);
        EXPECT_NEAR((forward - muzzleForward).Length(), 0.0f, 1e-4f) << x;
    }
    shooter->DisableWeaponGroup(0);
    Frame();
    EXPECT_EQ(controller->GetProjectileCount(), 0u);
}

TEST_F(CraftLaserTest, ABeamIsCutAtTheNearerOfTwoCraftsAndDamagesOneCraftPerInterval)
{
    CCraft* near = Target("near", 300.0f);
    Target("far", 600.0f);
    CTestBeamLaser* beam = Fire(Shooter(CVector3()));
    ASSERT_NE(beam, nullptr);
    std::vector<size_t> hitsAfter;
    for (int frame = 0; frame < 9; ++frame) {
        Frame();
        hitsAfter.push_back(damage.hits.size());
        EXPECT_NEAR(beam->GetCurrentLength(), 290.0f, 0.5f) << frame;
    }
    EXPECT_EQ(hitsAfter, (std::vector<size_t>{1, 1, 1, 1, 2, 2, 2, 2, 3}));
    EXPECT_EQ(damage.hits.front(), near);
    for (float dealt : damage.damage) EXPECT_FLOAT_EQ(dealt, 10.0f);
}
