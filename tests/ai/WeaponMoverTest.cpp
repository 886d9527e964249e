// The weapon movers: the cone firers and secondary triggers a brain makes
// from its craft's properties, and the bomb trigger. Crafts carry real
// weapon groups of test guns; shots are counted at the projectile
// controller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/BombTrigger.h"
#include "ai/ConeBasedWeaponFirer.h"
#include "ai/SecondaryTriggerMover.h"
#include "ai/TriggerMover.h"
#include "core/Utilities.h"
#include "support/AIMoverFixture.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

class WeaponMoverTest : public AIMoverFixture {
protected:
    void SetUp() override
    {
        AIMoverFixture::SetUp();
        AddWeaponClass("CGun", {{"projectileclass", CValue("CTestProjectile")}}, {{"damage", CValue(10.0f)}});
    }
    // A craft of two groups of one gun each, from emitters at the craft.
    CCraft* Armed(const std::string& name, uint8_t affiliation, const CVector3& position = CVector3())
    {
        builders.push_back(std::make_unique<ClassDetailsBuilder>("C" + name));
        ClassDetailsBuilder& details = *builders.back();
        details.Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{"guns", {WeaponEntry("CGun", "e0")}});
        details.Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{"pod", {WeaponEntry("CGun", "e1")}});
        SetCraftClassInfo(&details.info);
        WithEmitters({{"e0", CVector3()}, {"e1", CVector3()}});
        CCraft* craft = AddCraft(name, affiliation, position);
        EXPECT_EQ(craft->GetWeaponGroups().size(), 2u);
        return craft;
    }
    template <class T>
    std::vector<T*> MoversOf(CBrain* brain)
    {
        std::vector<T*> found;
        for (CMover* mover : brain->GetMovers())
            if (auto* typed = dynamic_cast<T*>(mover)) found.push_back(typed);
        return found;
    }
    uint32_t Shots() const { return controller->GetProjectileCount(); }
    // A frame one second of game time after the last.
    void Tick(float ms = kFrameMs)
    {
        clock.time += 1000.0f;
        Frame(ms);
    }

    std::vector<std::unique_ptr<ClassDetailsBuilder>> builders;
};

TEST_F(WeaponMoverTest, SetCraftMakesTheWeaponMoversOfThePropertiesAndRemovesWhatItRead)
{
    CCraft* craft = Armed("fighter", kAffiliationHostile);
    const std::vector<std::pair<std::string, CValue>> properties = {
        {"coneweapon0", CValue("1")},
        {"weaponconeaxis0", CValue("0, 0, 0")},
        {"weaponconeangle0", CValue(180.0f)},
        {"weaponconeoffset0", CValue("1, 2")},
        {"weaponconedistanceisoffsetrelative0", CValue(false)},
        {"weaponconemindistance0", CValue(5.0f)},
        {"weaponconemaxdistance0", CValue(10.0f)},
        {"coneweapon1", CValue("0")},
        {"weaponconeaxis1", CValue("3,0,4")},
        {"weaponconeangle1", CValue(60.0f)},
        {"weaponconeoffset1", CValue("1,2,3")},
        {"coneweapon3", CValue("2")},  // after the gap: never read
        {"secondaryweapon0", CValue("2")},
        {"secondaryweaponrules0", CValue("hitpoints:50|air")},
        {"secondaryweapon1", CValue(258u)},  // the low byte counts
        {"secondaryweaponrules1", CValue("hitpoints|bogus")},
        {"secondaryweapon2", CValue("9")},
    };
    for (const auto& [name, value] : properties) ASSERT_EQ(craft->SetProperty(name, value), 0) << name;
    CBrain* brain = MakeBrain(craft);

    const auto firers = MoversOf<CConeBasedWeaponFirer>(brain);
    ASSERT_EQ(firers.size(), 2u);
    EXPECT_EQ(firers[0]->GetWeaponGroup(), 0);
    EXPECT_EQ(firers[1]->GetWeaponGroup(), 0);
    EXPECT_EQ(firers[0]->GetConeAxis(), CVector3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(firers[1]->GetConeAxis().x, 0.6f, 1e-6f);
    EXPECT_NEAR(firers[1]->GetConeAxis().z, 0.8f, 1e-6f);
    EXPECT_EQ(firers[0]->GetConeCosine(), -1.0f);
    EXPECT_EQ(firers[1]->GetConeCosine(), FastCos(60.0f * 0.017453292f));
    EXPECT_EQ(firers[0]->GetWeaponOffset(), CVector3()) << "two numbers are not an offset";
    EXPECT_FALSE(firers[0]->IsDistanceFromOffset());
    EXPECT_EQ(firers[1]->GetWeaponOffset(), CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(firers[1]->IsDistanceFromOffset());
    EXPECT_EQ(firers[0]->GetMinDistanceSquared(), 25.0f);
    EXPECT_EQ(firers[0]->GetMaxDistanceSquared(), 100.0f);

    const auto triggers = MoversOf<CSecondaryTriggerMover>(brain);
    ASSERT_EQ(triggers.size(), 3u);
    EXPECT_EQ(triggers[0]->GetWeaponGroup(), 1);
    EXPECT_EQ(triggers[0]->GetRuleFlags(), CSecondaryTriggerMover::kRuleHitPoints | CSecondaryTriggerMover::kRuleAir);
    EXPECT_EQ(triggers[0]->GetHitPointMinimum(), 50.0f);
    EXPECT_EQ(triggers[1]->GetWeaponGroup(), 1);
    EXPECT_EQ(triggers[1]->GetRuleFlags(), CSecondaryTriggerMover::kRuleHitPoints);
    EXPECT_EQ(triggers[1]->GetHitPointMinimum(), 0.0f);
    EXPECT_EQ(triggers[2]->GetWeaponGroup(), 1) << "the craft has no group 8";

    for (const auto& [name, value] : properties)
        EXPECT_EQ(craft->GetProperty(name).IsInvalid(), name != "coneweapon3") << name;

    brain->SetCraft(craft);
    EXPECT_EQ(brain->GetMovers().size(), 5u) << "a second binding finds nothing left to read";
}

// A hostile craft looking along +Y and its friendly target behind it.
TEST_F(WeaponMoverTest, ConeFirerTestsItsConeOnlyAboveMinusOneAndNeverFiresAtItsOwnSide)
{
    CCraft* craft = Armed("fighter", kAffiliationHostile);
    CTestTarget* behind = AddTarget("behind", kAffiliationFriendly, CVector3(0.0f, -50.0f, 0.0f));
    craft->SetTarget(behind);
    CBrain* brain = MakeBrain(craft);
    auto* firer = WithMover(brain, new CConeBasedWeaponFirer());
    Register(brain);
    struct SCase {
        const char* what;
        float cosine;
        uint8_t targetSide;
        uint32_t shots;
    };
    const std::vector<SCase> cases = {
        {"45 degrees keeps a target behind out", 0.70710677f, kAffiliationFriendly, 0},
        {"-1.0 tests no cone", -1.0f, kAffiliationFriendly, 1},
        {"0.0 passes every direction", 0.0f, kAffiliationFriendly, 1},
        {"same side", -1.0f, kAffiliationHostile, 0},
    };
    for (const SCase& c : cases) {
        firer->SetConeCosine(c.cosine);
        behind->SetAffiliation(c.targetSide);
        const uint32_t before = Shots();
        Tick();
        EXPECT_EQ(Shots() - before, c.shots) << c.what;
    }
}

TEST_F(WeaponMoverTest, ContinuousAirTriggerBeginsOnceFiresEachFrameAndEndsOnAGroundTarget)
{
    CCraft* craft = Armed("fighter", kAffiliationHostile);
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly, CVector3(0.0f, 100.0f, 0.0f));
    craft->SetTarget(foe);
    CBrain* brain = MakeBrain(craft);
    auto* trigger = WithMover(brain, new CSecondaryTriggerMover());
    ASSERT_EQ(trigger->SetWeaponGroup(1, craft), 0);
    EXPECT_EQ(trigger->SetWeaponGroup(2, craft), 1);
    trigger->AddRule(CSecondaryTriggerMover::kRuleContinuous, 0.0f);
    trigger->AddRule(CSecondaryTriggerMover::kRuleAir, 0.0f);
    Register(brain);
    brain->GetBrainState().mAttackRun = 1;
    CWeapon* pod = craft->GetWeaponGroup(1)->GetWeapons()[0];

    Tick();
    EXPECT_TRUE(trigger->IsFiring());
    EXPECT_TRUE(pod->IsTriggerHeld()) << "begun";
    EXPECT_EQ(Shots(), 1u);
    for (uint32_t frame = 2; frame <= 3; ++frame) {
        Tick();
        EXPECT_TRUE(trigger->IsFiring());
        EXPECT_EQ(Shots(), frame) << "fired every frame";
    }

    // Each fire of the group presses and releases: the trigger is held
    // again by hand to see the end release it.
    pod->Fire(clock.time);
    ASSERT_TRUE(pod->IsTriggerHeld());
    const uint32_t before = Shots();
    foe->SetGroundCraft(true);
    Tick();
    EXPECT_FALSE(trigger->IsFiring());
    EXPECT_FALSE(pod->IsTriggerHeld()) << "ended";
    EXPECT_EQ(Shots(), before);
}

// A craft 100 units above its target's height, flying level at 100 units per
// second along +Y: a bomb falls for sqrt(8000) / 40, about 2.236 s, and the
// firing radius 10 allows 0.1 s either way.
TEST_F(WeaponMoverTest, BombTriggerFiresWhenTheFallMeetsTheReachUnderTheLineOfFlight)
{
    CCraft* craft = Armed("bomber", kAffiliationHostile, CVector3(0.0f, 0.0f, 100.0f));
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly, CVector3(0.0f, 223.6f, 0.0f));
    craft->SetTarget(foe);
    craft->SetVelocity(CVector3(0.0f, 100.0f, 0.0f));
    CBrain* brain = MakeBrain(craft);
    brain->SetWeaponGroupText("THIS|0");
    WithMover(brain, new CBombTrigger());
    Register(brain);
    CBrainState& state = brain->GetBrainState();
    state.mAttackRun = 1;
    struct SCase {
        const char* what;
        CVector3 aim;
        bool fire;
    };
    const std::vector<SCase> cases = {
        {"on time", CVector3(0.0f, 223.6f, 0.0f), true},
        {"inside the tolerance", CVector3(0.0f, 230.0f, 0.0f), true},
        {"too early", CVector3(0.0f, 236.0f, 0.0f), false},
        {"too late", CVector3(0.0f, 211.0f, 0.0f), false},
        {"beside the line by more than the radius", CVector3(15.0f, 223.6f, 0.0f), false},
    };
    for (const SCase& c : cases) {
        state.mAimPoint = c.aim;
        state.mFireRequest = 1;
        Frame();
        EXPECT_EQ(state.mFireRequest != 0, c.fire) << c.what;
    }
    state.mAttackRun = 0;
    state.mAimPoint = cases[0].aim;
    Frame();
    EXPECT_EQ(state.mFireRequest, 0) << "only during an attack run";
}

TEST_F(WeaponMoverTest, TriggerRaisesTheFireRequestOnlyWhenEveryTestHolds)
{
    CCraft* craft = Armed("fighter", kAffiliationHostile);
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly, CVector3(0.0f, 50.0f, 0.0f));
    craft->SetTarget(foe);
    CBrain* brain = MakeBrain(craft);
    brain->SetWeaponGroupText("THIS|0");
    auto* trigger = WithMover(brain, new CTriggerMover());
    Register(brain);
    CBrainState& state = brain->GetBrainState();
    struct SCase {
        const char* what;
        bool window;
        uint8_t attackRun;
        float x, range;
        CVector3 aim;
        bool fire;
    };
    const CVector3 ahead(0.0f, 50.0f, 0.0f), behind(0.0f, -50.0f, 0.0f);
    const std::vector<SCase> cases = {
        {"every test holds", false, 1, 0.1f, 1000.0f, behind, true},
        {"turning hard", false, 1, 0.2f, 1000.0f, ahead, false},
        {"no attack run", false, 0, 0.0f, 1000.0f, ahead, false},
        {"out of firing range", false, 1, 0.0f, 40.0f, ahead, false},
        {"no firing range set", false, 1, 0.0f, 0.0f, ahead, true},
        {"window: aim point behind", true, 1, 0.0f, 1000.0f, behind, false},
    };
    for (const SCase& c : cases) {
        trigger->SetTestFiringWindow(c.window);
        state.mAttackRun = c.attackRun;
        brain->GetJoystickEvent().mX = c.x;
        state.mFiringRange = c.range;
        state.mFiringRangeSquared = c.range * c.range;
        state.mAimPoint = c.aim;
        state.mFireRequest = c.fire ? 0 : 1;
        clock.time += 1000.0f;
        brain->ApplyMovers(kFrameMs / 1000.0f);
        EXPECT_EQ(state.mFireRequest != 0, c.fire) << c.what;
    }
    craft->ReleaseTarget();
    state.mFireRequest = 1;
    brain->ApplyMovers(kFrameMs / 1000.0f);
    EXPECT_EQ(state.mFireRequest, 0) << "no target";
}
