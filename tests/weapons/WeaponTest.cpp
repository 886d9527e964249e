#include "weapons/Weapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/Utilities.h"
#include "craft/Craft.h"
#include "engine3d/WorldNode.h"
#include "weapons/Emitter.h"
#include "weapons/WeaponsFixture.h"

#include "support/CountingMemoryHooks.h"

namespace {

class WeaponTest : public WeaponsFixture {
protected:
    // The first-update steps of the projectiles in play (-1: not advanced).
    std::multiset<float> LaunchOffsets() const
    {
        std::multiset<float> offsets;
        for (CProjectile* p : controller->GetProjectiles()) offsets.insert(static_cast<CTestProjectile*>(p)->firstUpdateMs);
        return offsets;
    }

};

}  // namespace

TEST_F(WeaponTest, RatesAndAmmunitionFollowTheDifficultyMultiplier)
{
    CWeapon* plain = MakeWeapon(WeaponDetailsBuilder().Set("maxfirerate", CValue(4.0f)));
    EXPECT_FLOAT_EQ(plain->GetFireInterval(), 250.0f);
    EXPECT_FLOAT_EQ(plain->GetDifficultyMultiplier(2), 1.0f);

    SetDifficulty("hard");
    WeaponDetailsBuilder details;
    details.Set("lodmultiplier", CValue("0.5, 1, 2")).Set("maxfirerate", CValue(4.0f)).Set("maxammo", CValue(100u));
    CWeapon* scaled = MakeWeapon(details);
    EXPECT_FLOAT_EQ(scaled->GetFireInterval(), 125.0f);
    EXPECT_EQ(scaled->GetMaxAmmo(), 200u);
    EXPECT_EQ(scaled->GetAmmo(), 200u);

    SetDifficulty("easy");
    CWeapon* easy = MakeWeapon(details);
    EXPECT_FLOAT_EQ(easy->GetFireInterval(), 500.0f);
    EXPECT_EQ(easy->GetMaxAmmo(), 50u);
}

TEST_F(WeaponTest, AmmunitionCountsOfDataSaturate)
{
    struct Case {
        CValue maxAmmo;
        uint32_t expected;
        uint32_t perShot;
    };
    const Case cases[] = {
        {CValue(1e20f), CWeapon::kUnlimited, 0u},
        {CValue("1e20"), CWeapon::kUnlimited, 0u},
        {CValue(-5.0f), 0u, 1u},
        {CValue(std::nanf("")), 0u, 1u},
        {CValue(12u), 12u, 1u},
    };
    for (const Case& c : cases) {
        CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("maxammo", c.maxAmmo));
        EXPECT_EQ(weapon->GetMaxAmmo(), c.expected) << c.maxAmmo.ToString();
        EXPECT_EQ(weapon->GetAmmoPerShot(), c.perShot) << c.maxAmmo.ToString();
    }
}

TEST_F(WeaponTest, AbsentKeysLeaveFieldsAndItemsAreTrimmedAndLowerCased)
{
    WeaponDetailsBuilder details;
    details.Set("fireitem", CValue("  Zap_Item ")).Set("repeatingfireitems", CValue(" Start | LOOP||End "));
    details.Set("lockangle", CValue(90.0f)).Set("requireslock", CValue(true)).Set("useslock", CValue(true));
    CWeapon* weapon = MakeWeapon(details);
    EXPECT_EQ(weapon->GetFireItem(), "zap_item");
    EXPECT_EQ(weapon->GetRepeatingFireEntries(), (std::vector<std::string>{"start", "loop", "end"}));
    EXPECT_NEAR(weapon->GetLockAngle(), 1.5707963f, 1e-5f);
    EXPECT_TRUE(weapon->RequiresLock());
    EXPECT_FLOAT_EQ(weapon->GetLockRange(), 1000000.0f);
    EXPECT_FLOAT_EQ(weapon->GetRechargeTime(), 10.0f);
    EXPECT_EQ(weapon->GetMaxAmmo(), CWeapon::kUnlimited);
}

TEST_F(WeaponTest, DamageListsStoreTheEntryOfTheDifficulty)
{
    struct Case {
        const char* difficulty;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "damage", "10"},      {"easy", "damage", "10"},         {"medium", "MaxDamage", "20"},
        {"hard", "damageatepicenter", "30"}, {"hard", "color", "10, 20, 30"},
    };
    for (const Case& c : cases) {
        if (c.difficulty) SetDifficulty(c.difficulty);
        CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder());
        weapon->SetProperty(c.key, CValue("10, 20, 30"));
        CValue stored;
        weapon->GetProperty(c.key, stored);
        EXPECT_EQ(stored.ToString(), c.expected) << c.key << " on " << (c.difficulty ? c.difficulty : "none");
    }
    CValue absent;
    MakeWeapon(WeaponDetailsBuilder())->GetProperty("nothing", absent);
    EXPECT_EQ(absent.GetType(), kValueEmpty);
}

TEST_F(WeaponTest, ARequestInsideTheIntervalHoldsTheTriggerAndHeldFireShootsFromTheNextDueTime)
{
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("maxfirerate", CValue(4.0f)));
    weapon->SetContinuousFireInterval(100.0f);
    EXPECT_EQ(weapon->Fire(1000.0f), 0);
    EXPECT_EQ(InPlay(), 1u);
    weapon->EndFire(1000.0f);

    EXPECT_EQ(weapon->Fire(1100.0f), 0);
    EXPECT_EQ(InPlay(), 1u);
    EXPECT_TRUE(weapon->IsTriggerHeld());
    weapon->Update(1099.0f);
    EXPECT_EQ(InPlay(), 1u);
    weapon->Update(1100.0f);
    EXPECT_EQ(InPlay(), 2u);
    EXPECT_FLOAT_EQ(weapon->GetLastFireTime(), 1100.0f);
}

TEST_F(WeaponTest, HeldFireCatchesUpTheShotsDueInAFrameAndSpacesThem)
{
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder());
    weapon->SetContinuousFireInterval(30.0f);
    weapon->Fire(100.0f);  // the last shot, 95 ms before the frame's end
    weapon->Update(195.0f);
    EXPECT_EQ(InPlay(), 4u);
    EXPECT_EQ(LaunchOffsets(), (std::multiset<float>{-1.0f, -1.0f, 35.0f, 65.0f}));
    EXPECT_FLOAT_EQ(weapon->GetLastFireTime(), 190.0f);
}

// A delayed request fires nothing itself: held fire starts when the delay
// ends, not one interval after a shot long past (which would launch every
// shot of the time between in one frame).
TEST_F(WeaponTest, HeldFireAfterAFireDelayStartsWhenTheDelayEnds)
{
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("firedelaytime", CValue(0.5f)));
    weapon->SetContinuousFireInterval(100.0f);
    weapon->Fire(600000.0f);
    weapon->Update(600400.0f);
    EXPECT_EQ(InPlay(), 0u);
    weapon->Update(600550.0f);
    EXPECT_EQ(InPlay(), 1u);
    EXPECT_EQ(LaunchOffsets(), (std::multiset<float>{-1.0f}));
    EXPECT_FLOAT_EQ(weapon->GetLastFireTime(), 600500.0f);
}

// Each step fires (FireOnce) or updates the weapon at its time. The shots
// fly at 100 units a second along +Y and are not moved afterwards, so each
// one's Y is a tenth of the milliseconds it was launched late in its frame.
struct SDelayedFireCase {
    const char* name;
    float delaySeconds;
    uint32_t volleySize;
    std::vector<std::pair<float, bool>> steps;  // time, fire
    std::multiset<float> launchedY;
    float lastFireTime;
    uint32_t ammoLeft;  // of 10: a request takes one shot's, its volley none
};

TEST_F(WeaponTest, ADelayedRequestFiresItsShotOrVolleyAfterTheDelayFromTheRequest)
{
    const SDelayedFireCase cases[] = {
        {"single shot", 0.5f, 1, {{1000, true}, {1500, false}, {1516, false}}, {0.0f}, 1500.0f, 9},
        {"volley at game time 0", 1.0f, 2, {{0, true}, {900, false}, {1010, false}, {1100, false}},
         {0.0f, 0.0f}, 1100.0f, 9},
        {"later volley", 1.0f, 2,
         {{0, true}, {1010, false}, {1100, false}, {60000, true}, {60990, false}, {61150, false}},
         {0.0f, 0.0f, 0.0f, 15.0f}, 61100.0f, 8},
        {"volley in one frame", 0.5f, 3, {{2000, true}, {2750, false}}, {25.0f, 15.0f, 0.0f}, 2700.0f, 9},
    };
    for (const SDelayedFireCase& c : cases) {
        WeaponDetailsBuilder details;
        details.Set("firedelaytime", CValue(c.delaySeconds)).Set("volleysize", CValue(c.volleySize));
        details.Set("volleyfirerate", CValue(10.0f)).Set("maxammo", CValue(10u));
        CWeapon* weapon = MakeWeapon(details);
        for (const auto& [time, fire] : c.steps) {
            if (fire)
                weapon->FireOnce(time);
            else if (weapon->IsFireUnderway())
                weapon->Update(time);
        }
        std::multiset<float> launchedY;
        for (CProjectile* p : controller->GetProjectiles()) launchedY.insert(std::round(p->GetPositionY() * 100) / 100);
        EXPECT_EQ(launchedY, c.launchedY) << c.name;
        EXPECT_FLOAT_EQ(weapon->GetLastFireTime(), c.lastFireTime) << c.name;
        EXPECT_FALSE(weapon->IsFireUnderway()) << c.name;
        EXPECT_EQ(weapon->GetAmmo(), c.ammoLeft) << c.name;
        controller->RemoveAllProjectiles();
    }
}

// A delayed single shot is updated by its group's manager even though
// firing once lets go of the trigger, and a request each frame does not put
// it off.
TEST_F(WeaponTest, RequestsDuringTheDelayNeitherPutOffNorAddShots)
{
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("firedelaytime", CValue(0.1f)));
    EXPECT_TRUE(weapon->NeedsUpdate());
    for (float time = 0.0f; time <= 160.0f; time += 16.0f) {
        weapon->FireOnce(time);
        if (weapon->IsFireUnderway()) weapon->Update(time);
        EXPECT_EQ(InPlay(), time > 100.0f ? 1u : 0u) << "at " << time;
    }
}

TEST_F(WeaponTest, HeldFireCatchesUpAtMostTheLastSecondOfAClockJump)
{
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder());
    weapon->SetContinuousFireInterval(100.0f);
    weapon->Fire(1000.0f);
    weapon->Update(1250.0f);  // an ordinary frame catches up both missed shots
    EXPECT_EQ(InPlay(), 3u);
    weapon->Update(1000.0f + 3600000.0f);  // the clock set an hour forward
    EXPECT_EQ(InPlay(), 14u);  // the eleven due in its last second, both ends
    EXPECT_FLOAT_EQ(weapon->GetLastFireTime(), 3601000.0f);
}

// An interval of microseconds is counted, not walked: a frame launches at
// most the shots the projectile pool holds, the latest due, and the due
// time moves past the frame in one step.
TEST_F(WeaponTest, HeldFireWithATinyIntervalLaunchesAtMostAPoolOfShots)
{
    for (const float interval : {0.001f, 10.0f}) {
        CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder());
        weapon->SetContinuousFireInterval(interval);
        weapon->Fire(1000.0f);
        weapon->Update(1000.0f + 1000.0f);
        EXPECT_EQ(InPlay(), interval < 1.0f ? 1u + kProjectilePoolLimit : 101u) << interval;
        EXPECT_NEAR(weapon->GetLastFireTime(), 2000.0f, interval) << interval;
        controller->RemoveAllProjectiles();
    }
    WeaponDetailsBuilder volley;
    volley.Set("volleysize", CValue(4000000000u));
    CWeapon* tinyVolley = MakeWeapon(volley);
    tinyVolley->SetVolleyFireInterval(0.001f);
    tinyVolley->Fire(1000.0f);
    tinyVolley->Update(2000.0f);
    EXPECT_EQ(InPlay(), 1u + kProjectilePoolLimit);
    EXPECT_TRUE(tinyVolley->IsVolleyInProgress());
}

TEST_F(WeaponTest, HeldFireStartsItsLoopSoundAtTheFirstUpdateWhetherOrNotAShotIsDue)
{
    for (const float updateAt : {1010.0f, 1100.0f}) {
        CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("repeatingfireitems", CValue("start|loop|end")));
        weapon->SetContinuousFireInterval(100.0f);
        weapon->Fire(1000.0f);
        EXPECT_FALSE(weapon->IsLoopStarted());
        weapon->Update(updateAt);
        EXPECT_TRUE(weapon->IsLoopStarted()) << "update at " << updateAt;
        EXPECT_TRUE(weapon->IsTriggerHeld());
    }
}

TEST_F(WeaponTest, AVolleyFiresAtItsRateAndTakesAmmunitionOnce)
{
    WeaponDetailsBuilder details;
    details.Set("volleysize", CValue(3u)).Set("volleyfirerate", CValue(10.0f)).Set("maxammo", CValue(10u));
    CWeapon* weapon = MakeWeapon(details);
    weapon->FireOnce(0.0f);
    EXPECT_EQ(InPlay(), 1u);
    EXPECT_TRUE(weapon->IsVolleyInProgress());
    EXPECT_EQ(weapon->Fire(50.0f), 0);  // a volley in progress takes no request
    weapon->Update(99.0f);
    EXPECT_EQ(InPlay(), 1u);
    weapon->Update(100.0f);
    EXPECT_EQ(InPlay(), 2u);
    weapon->Update(200.0f);
    EXPECT_EQ(InPlay(), 3u);
    EXPECT_FALSE(weapon->IsVolleyInProgress());
    EXPECT_EQ(weapon->GetAmmo(), 9u);
    EXPECT_EQ(host->ammoChanges.size(), 1u);
}

// Held fire and volleys that could not move on end instead of looping or
// leaving the weapon unable to fire.
TEST_F(WeaponTest, HeldFireAndVolleysWhoseStepCannotAdvanceEnd)
{
    WeaponDetailsBuilder volley;
    volley.Set("volleysize", CValue(3u));
    CWeapon* noInterval = MakeWeapon(volley);
    noInterval->FireOnce(0.0f);
    EXPECT_FALSE(noInterval->IsVolleyInProgress());
    noInterval->FireOnce(10.0f);
    EXPECT_EQ(InPlay(), 2u);

    CWeapon* negative = MakeWeapon(WeaponDetailsBuilder().Set("continuousfirerate", CValue(-10.0f)));
    EXPECT_LT(negative->GetContinuousFireInterval(), 0.0f);
    negative->Fire(0.0f);
    negative->Update(1000.0f);
    EXPECT_FALSE(negative->IsTriggerHeld());
    EXPECT_EQ(InPlay(), 3u);

    // At 2^25 ms a step of 1 ms no longer changes a float time.
    CWeapon* tiny = MakeWeapon(WeaponDetailsBuilder());
    tiny->SetContinuousFireInterval(1.0f);
    tiny->Fire(33554432.0f);
    tiny->Update(33554436.0f);
    EXPECT_LE(InPlay(), 8u);

    CWeapon* tinyVolley = MakeWeapon(volley);
    tinyVolley->SetVolleyFireInterval(1.0f);
    tinyVolley->Fire(33554432.0f);
    tinyVolley->Update(33554436.0f);
    EXPECT_FALSE(tinyVolley->IsVolleyInProgress());
}

TEST_F(WeaponTest, LockStatesSetTheirTimersAndTellTheHost)
{
    clock.time = 1000.0f;
    CWeapon* defaults = MakeWeapon(WeaponDetailsBuilder());
    defaults->SetLockState(CWeapon::kLockAcquiring);
    EXPECT_FLOAT_EQ(defaults->GetLockTimer(), 6000.0f);
    defaults->SetLockState(CWeapon::kLockLosing);
    EXPECT_FLOAT_EQ(defaults->GetLockTimer(), 3000.0f);
    defaults->SetLockState(CWeapon::kLocked);
    EXPECT_FLOAT_EQ(defaults->GetLockTimer(), 0.0f);
    defaults->SetLockState(CWeapon::kLocked);
    ASSERT_EQ(host->lockChanges.size(), 3u);
    EXPECT_EQ(host->lockChanges[0].ucPreviousState, CWeapon::kLockIdle);
    EXPECT_EQ(host->lockChanges[0].ucNewState, CWeapon::kLockAcquiring);
    EXPECT_EQ(host->lockChanges[2].ucPreviousState, CWeapon::kLockLosing);
    EXPECT_EQ(host->lockChanges[2].ucNewState, CWeapon::kLocked);
    EXPECT_EQ(host->lockChanges[2].pWeapon, defaults);

    WeaponDetailsBuilder timed;
    timed.Set("acquirelockduration", CValue(1.5f)).Set("loselockduration", CValue(0.25f));
    CWeapon* weapon = MakeWeapon(timed);
    weapon->SetLockState(CWeapon::kLockAcquiring);
    EXPECT_FLOAT_EQ(weapon->GetLockTimer(), 2500.0f);
    weapon->SetLockState(CWeapon::kLockLosing);
    EXPECT_FLOAT_EQ(weapon->GetLockTimer(), 1250.0f);
}

TEST_F(WeaponTest, ARequiresLockWeaponFiresOnlyWhenLockedAndGoesIdleAfter)
{
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("requireslock", CValue(true)));
    EXPECT_FALSE(weapon->CanFire(0.0f));
    weapon->FireOnce(0.0f);
    EXPECT_EQ(InPlay(), 0u);
    weapon->SetLockState(CWeapon::kLocked);
    EXPECT_TRUE(weapon->CanFire(0.0f));
    weapon->FireOnce(0.0f);
    EXPECT_EQ(InPlay(), 1u);
    EXPECT_EQ(weapon->GetLockState(), CWeapon::kLockIdle);
}

TEST_F(WeaponTest, TheLockConeRefusesTheHostsOwnSideUnlessLockFriendly)
{
    CGOBCreateArgs args("friend");
    auto* target = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", &args));
    target->SetAffiliation(kAffiliationFriendly);
    host->SetAffiliation(kAffiliationFriendly);
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("lockfriendly", CValue(false)).Set("useslock", CValue(true)));
    weapon->SetTarget(target);
    weapon->SetSelected(true);
    EXPECT_FALSE(weapon->IsTargetInLockCone());
    weapon->UpdateLock(0.0f);
    EXPECT_EQ(weapon->GetLockState(), CWeapon::kLockIdle);
}

TEST_F(WeaponTest, RechargingAddsOneUnitPerRechargeTimeUpToTheMaximumOrThePowerUpAmmunition)
{
    WeaponDetailsBuilder details;
    details.Set("maxammo", CValue(5u)).Set("startammo", CValue(1u)).Set("recharges", CValue(true));
    details.Set("rechargetime", CValue(10.0f)).Set("powerupammo", CValue(3u));
    CWeapon* weapon = MakeWeapon(details);
    EXPECT_EQ(weapon->GetAmmo(), 1u);
    weapon->Recharge(false, 9.0f);
    EXPECT_EQ(weapon->GetAmmo(), 1u);
    weapon->Recharge(false, 1.0f);
    EXPECT_EQ(weapon->GetAmmo(), 2u);
    weapon->Recharge(true, 25.0f);
    EXPECT_EQ(weapon->GetAmmo(), 4u);
    weapon->Recharge(true, 10.0f);
    EXPECT_EQ(weapon->GetAmmo(), 4u);
    weapon->Recharge(false, 100.0f);
    EXPECT_EQ(weapon->GetAmmo(), 5u);
    EXPECT_EQ(host->ammoChanges.size(), 4u);
}

TEST_F(WeaponTest, AShotIsLaunchedFromTheEmitterWithOverridesOwnerWeaponTargetAndDeviation)
{
    CEmitter* side = host->AddEmitter("side", CVector3(10.0f, 0.0f, 0.0f));
    CGOBCreateArgs args("target");
    CGameObject* target = dynamic_cast<CGameObject*>(GetClassManager()->CreateObjectByName("CActor", &args));
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("randrotx", CValue(20.0f)), side);
    weapon->SetTarget(target);
    weapon->SetProperty("lifespan", CValue(5.0f));
    weapon->SetProperty("colour", CValue("red"));
    EXPECT_EQ(weapon->GetOwnerActor(), host);

    CRandom expected(1234);
    weapon->FireOnce(0.0f);
    ASSERT_EQ(InPlay(), 1u);
    auto* shot = static_cast<CTestProjectile*>(*controller->GetProjectiles().begin());
    EXPECT_FLOAT_EQ(shot->GetLifespan(), 5.0f);
    EXPECT_EQ(shot->GetProperty("colour").ToString(), "red");
    EXPECT_EQ(shot->GetOwner(), host);
    EXPECT_EQ(shot->ownerChanges, 1);
    EXPECT_EQ(shot->GetWeapon(), weapon);
    EXPECT_EQ(shot->GetTarget(), target);
    EXPECT_FLOAT_EQ(shot->GetPositionX(), 10.0f);

    const float r1 = static_cast<float>(expected.Next()) / 4294967296.0f;
    const float r2 = static_cast<float>(expected.Next()) / 4294967296.0f;
    const float x = 20.0f * 0.017453292f;
    const float angle = r1 < 0.5f ? x * r2 : -x * r2;
    const CMatrix3& rotation = *GetNodeWorldOrientation(shot->GetNode());
    EXPECT_NEAR(rotation.m[1][2], FastSin(angle), 1e-5f);
    EXPECT_NEAR(rotation.m[2][1], -FastSin(angle), 1e-5f);
    // The speed is kept along the new forward axis.
    EXPECT_NEAR(shot->GetVelocity().Length(), CTestProjectile::sSpeed, 1e-3f);
    EXPECT_NEAR(shot->GetVelocity().z, CTestProjectile::sSpeed * FastSin(angle), 1e-3f);
}

TEST_F(WeaponTest, ALockingWeaponHandsItsTargetOnlyWhenLocked)
{
    CGOBCreateArgs args("target");
    CGameObject* target = dynamic_cast<CGameObject*>(GetClassManager()->CreateObjectByName("CActor", &args));
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("useslock", CValue(true)));
    weapon->SetTarget(target);
    weapon->FireOnce(0.0f);
    weapon->SetLockState(CWeapon::kLocked);
    weapon->FireOnce(1.0f);
    std::set<CGameObject*> targets;
    for (CProjectile* p : controller->GetProjectiles()) targets.insert(p->GetTarget());
    EXPECT_EQ(targets, (std::set<CGameObject*>{nullptr, target}));
}

TEST_F(WeaponTest, TheLiveLimitDropsANonPlayerShotAsFiredButNeverThePlayerCrafts)
{
    SetMaxProjectiles(1);
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("maxammo", CValue(10u)));
    weapon->FireOnce(0.0f);
    weapon->FireOnce(1.0f);
    EXPECT_EQ(InPlay(), 1u);
    EXPECT_EQ(weapon->GetAmmo(), 8u);
    EXPECT_EQ(weapon->LaunchProjectile(false, 0.0f), 0);

    // A weapon of the player's craft fires past the limit.
    CGOBCreateArgs args("player");
    auto* craft = dynamic_cast<CCraft*>(GetClassManager()->CreateObject(CCraft::kClassID, &args));
    ASSERT_NE(craft, nullptr);
    craft->SetNode(new CWorldNode());
    engine->GetDynamicRootNode()->AddChild(craft->GetNode());
    auto* gun = dynamic_cast<CEmitter*>(GetClassManager()->CreateObject(CEmitter::kClassID, nullptr));
    gun->SetNode(new CWorldNode());
    gun->SetName("gun");
    ASSERT_EQ(db->AddObject(gun, craft), 0);
    CWeapon* players = MakeWeapon(WeaponDetailsBuilder().Set("maxammo", CValue(10u)), gun);
    ASSERT_EQ(players->GetOwnerActor(), craft);
    players->FireOnce(2.0f);
    EXPECT_EQ(InPlay(), 1u);  // not yet the player's
    db->SetPlayer(craft, 0);
    players->FireOnce(3.0f);
    EXPECT_EQ(InPlay(), 2u);
    db->SetPlayer(nullptr, 0);
}

TEST_F(WeaponTest, AFailedLaunchTakesNoAmmunition)
{
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("maxammo", CValue(10u)));
    weapon->SetProjectileClassID(CActor::kClassID);  // not a projectile
    weapon->FireOnce(0.0f);
    weapon->SetProjectileClassID(0);
    weapon->FireOnce(1.0f);
    EXPECT_EQ(weapon->GetAmmo(), 10u);
    EXPECT_EQ(InPlay(), 0u);
}

TEST_F(WeaponTest, SpentProjectilesArePooledByModelAndClassAndReusedOnlyForThatPair)
{
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder());
    weapon->FireOnce(0.0f);
    CProjectile* first = *controller->GetProjectiles().begin();
    controller->RemoveAllProjectiles();
    EXPECT_EQ(GetPooledProjectileCount(), 1u);
    EXPECT_TRUE(first->IsHidden());
    EXPECT_EQ(first->GetWeapon(), nullptr);

    CProjectile* other = AcquireProjectile(CTestProjectile::kClassID, "other.pmdl");
    EXPECT_NE(other, first);
    ReleaseProjectile(other);
    EXPECT_EQ(GetPooledProjectileCount(), 2u);

    weapon->FireOnce(1.0f);
    EXPECT_EQ(*controller->GetProjectiles().begin(), first);
    EXPECT_FALSE(first->IsHidden());
    EXPECT_EQ(GetPooledProjectileCount(), 1u);
}

// A projectile the pool had to make has its kind's entry from then on, so
// retiring it in a frame takes nothing from the heap.
TEST_F(WeaponTest, AProjectileThePoolMadeIsRetiredWithoutTakingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CProjectile* made = AcquireProjectile(CTestProjectile::kClassID, "other.pmdl");
    ASSERT_NE(made, nullptr);
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        ReleaseProjectile(made);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(GetPooledProjectileCount(), 1u);
    EXPECT_EQ(AcquireProjectile(CTestProjectile::kClassID, "other.pmdl"), made);
    ReleaseProjectile(made);
}

// The mission's load fills the pool with the kinds its weapons fire, each
// kind's share of the pool following how fast its weapons fire it (here the
// same rate each, so the number of its weapons): every shot
// in play up to that share takes a spare, and none makes a projectile.
TEST_F(WeaponTest, AfterTheLoadFillsThePoolShotsUpToEachKindsShareTakeNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CWeapon* bolts[3] = {MakeWeapon(WeaponDetailsBuilder()), MakeWeapon(WeaponDetailsBuilder()),
                         MakeWeapon(WeaponDetailsBuilder())};
    CWeapon* other = MakeWeapon(WeaponDetailsBuilder());
    other->SetProjectileModel("other.pmdl");
    AddGroup({bolts[0], bolts[1]});
    AddGroup({bolts[2], other});

    FillProjectilePool();
    ASSERT_EQ(GetPooledProjectileCount(), kProjectilePoolLimit);
    task->Execute(16.0f, 16.0f);   // a frame between the load and play
    // Three weapons of four fire "bolt.pmdl": 150 of the 200, 50 of "other.pmdl".
    constexpr uint32_t kRounds = 50;
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        for (uint32_t round = 0; round < kRounds; ++round) {
            const float time = 1000.0f * static_cast<float>(round);
            for (CWeapon* weapon : bolts) weapon->FireOnce(time);
            other->FireOnce(time);
        }
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(InPlay(), 4 * kRounds);
    EXPECT_EQ(GetPooledProjectileCount(), 0u);
    uint32_t others = 0;
    for (CProjectile* projectile : controller->GetProjectiles()) others += projectile->GetModelName() == "other.pmdl";
    EXPECT_EQ(others, kRounds);
}

// A kind fired faster gets more of the pool: a weapon at six shots a second
// beside one at one shot a second has six in seven of the spares, so a
// volley of 160 of its shots, past the half an even split would give it,
// takes nothing from the heap.
TEST_F(WeaponTest, TheLoadsFillGivesAKindFiredFasterMoreOfThePool)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CWeapon* fast = MakeWeapon(WeaponDetailsBuilder());
    fast->SetFireInterval(1000.0f / 6.0f);
    CWeapon* slow = MakeWeapon(WeaponDetailsBuilder());
    slow->SetProjectileModel("other.pmdl");
    slow->SetFireInterval(1000.0f);
    AddGroup({fast, slow});

    FillProjectilePool();
    ASSERT_EQ(GetPooledProjectileCount(), kProjectilePoolLimit);
    task->Execute(16.0f, 16.0f);
    constexpr uint32_t kFastShots = 160, kSlowShots = 25;
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        for (uint32_t shot = 0; shot < kFastShots; ++shot) fast->FireOnce(1000.0f * static_cast<float>(shot));
        for (uint32_t shot = 0; shot < kSlowShots; ++shot) slow->FireOnce(1000.0f * static_cast<float>(shot));
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(InPlay(), kFastShots + kSlowShots);
}

// The load gives each spare room for what the launches of the weapons
// firing its kind store (overrides no built-in property takes), and none of
// their values: the first launch of a spare stores its weapon's overrides
// without taking from the heap, and a spare brings no weapon's overrides to
// another's shot, however often it flies.
TEST_F(WeaponTest, AfterTheLoadFillsThePoolAShotStoresItsWeaponsOverridesWithoutTakingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CWeapon* marked = MakeWeapon(WeaponDetailsBuilder());
    marked->SetProperty("haswidth", CValue(true));
    marked->SetProperty("widthmultiplier", CValue(40.0f));
    marked->SetProperty("glowcolour", CValue(3.0f));
    CWeapon* plain = MakeWeapon(WeaponDetailsBuilder());
    AddGroup({marked, plain});
    FillProjectilePool();
    task->Execute(16.0f, 16.0f);  // a frame between the load and play

    CProjectile* spare = AcquireProjectile(CTestProjectile::kClassID, "bolt.pmdl");
    ASSERT_NE(spare, nullptr);
    for (const char* name : {"haswidth", "widthmultiplier", "glowcolour"})
        EXPECT_TRUE(spare->GetProperty(name).IsEmpty()) << name;
    ReleaseProjectile(spare);

    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        marked->FireOnce(0.0f);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    ASSERT_EQ(InPlay(), 1u);
    CProjectile* shot = *controller->GetProjectiles().begin();
    EXPECT_FLOAT_EQ(shot->GetProperty("widthmultiplier").AsFloat(), 40.0f);
    EXPECT_FLOAT_EQ(shot->GetProperty("glowcolour").AsFloat(), 3.0f);

    // Retired, the shot is the next spare taken: the other weapon's shot
    // carries none of the first one's overrides, and the first weapon's
    // next shot stores them again into the room they left.
    controller->RemoveAllProjectiles();
    plain->FireOnce(1.0f);
    ASSERT_EQ(InPlay(), 1u);
    ASSERT_EQ(*controller->GetProjectiles().begin(), shot);
    for (const char* name : {"haswidth", "widthmultiplier", "glowcolour"})
        EXPECT_TRUE(shot->GetProperty(name).IsEmpty()) << name;
    controller->RemoveAllProjectiles();
    {
        CCountingMemoryHooks hooks;
        marked->FireOnce(2.0f);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    ASSERT_EQ(*controller->GetProjectiles().begin(), shot);
    EXPECT_FLOAT_EQ(shot->GetProperty("glowcolour").AsFloat(), 3.0f);
}

// Without a model name a launch loads the class's default model; a spare of
// that model and class serves it, one of another model does not.
TEST_F(WeaponTest, LaunchesWithoutAModelReuseOnlySparesOfTheDefaultModel)
{
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder());
    weapon->SetProjectileModel("");
    ReleaseProjectile(AcquireProjectile(CTestProjectile::kClassID, "other.pmdl"));
    weapon->FireOnce(0.0f);
    CProjectile* first = *controller->GetProjectiles().begin();
    EXPECT_EQ(first->GetModelName(), "default.pmdl");
    EXPECT_EQ(GetPooledProjectileCount(), 1u) << "the other model's spare stays";
    controller->RemoveAllProjectiles();
    ASSERT_EQ(GetPooledProjectileCount(), 2u);

    weapon->FireOnce(1.0f);
    EXPECT_EQ(*controller->GetProjectiles().begin(), first);
    EXPECT_FALSE(first->IsHidden());
    EXPECT_EQ(GetPooledProjectileCount(), 1u);
    controller->RemoveAllProjectiles();

    CProjectile* named = AcquireProjectile(CTestProjectile::kClassID, "Default.PMDL");
    EXPECT_EQ(named, first) << "the default model's spare is that model's like any other";
    ReleaseProjectile(named);
}

TEST_F(WeaponTest, TheProjectilePoolHoldsAtMostTwoHundredOfAllKinds)
{
    std::vector<CProjectile*> made;
    for (uint32_t i = 0; i < kProjectilePoolLimit + 1; ++i)
        made.push_back(AcquireProjectile(CTestProjectile::kClassID, i % 2 ? "a.pmdl" : "b.pmdl"));
    for (CProjectile* projectile : made) ReleaseProjectile(projectile);
    EXPECT_EQ(GetPooledProjectileCount(), kProjectilePoolLimit);
}

TEST_F(WeaponTest, AWeaponGoingBackToThePoolIsClearedFromItsShots)
{
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder());
    weapon->FireOnce(0.0f);
    CProjectile* shot = *controller->GetProjectiles().begin();
    ASSERT_EQ(shot->GetWeapon(), weapon);
    loose.clear();
    ReturnPooledWeapon(weapon);
    EXPECT_EQ(shot->GetWeapon(), nullptr);
}
