// The weapons manager over real crafts: held fire, locks and recharging per
// frame (the walk of the weapons whose fire is under way), automatic and boresight targeting, the charged secondary shot, the
// hand-over of targets to the weapons and the forgetting of destroyed and
// killed objects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "craft/Craft.h"
#include "support/CraftFixture.h"
#include "support/RecordingWeaponsSinks.h"
#include "weapons/Projectile.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"
#include "weapons/WeaponsManager.h"

namespace {

constexpr float kFrame = 16.7f;

class WeaponsManagerTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        weapons = std::make_unique<CWeaponsManager>();
        GetClassManager()->RegisterObject("WeaponsMgr", weapons.get());
        ASSERT_EQ(db->AddLifecycleSink(CDestructible::kClassID, weapons.get()), 0);
        weapons->GetAutoTargetSource().AddSink(&autoTargets);
        weapons->GetPowerupSource().AddSink(&powerups);
        const CValue projectile("CTestProjectile");
        AddWeaponClass("CGun", {{"projectileclass", projectile}});
        AddWeaponClass("CHose", {{"projectileclass", projectile}, {"continuousfirerate", CValue(10.0f)}});
        AddWeaponClass("CSeeker", {{"projectileclass", projectile}, {"useslock", CValue(true)}});
        AddWeaponClass("CCharger", {{"projectileclass", projectile},
                                    {"maxammo", CValue(10.0f)},
                                    {"startammo", CValue(5.0f)},
                                    {"recharges", CValue(true)},
                                    {"rechargetime", CValue(0.25f)},
                                    {"poweruptime", CValue(2000.0f)},
                                    {"powerupammo", CValue(3.0f)}});
        AddWeaponClass("CBlast", {{"projectileclass", projectile}, {"pershotammo", CValue(2.0f)}});
        clock.time = 1000.0f;
    }

    void TearDown() override
    {
        // The crafts go first, while the manager still hears of it.
        CraftFixture::TearDown();
        GetClassManager()->UnregisterObject("WeaponsMgr");
        weapons.reset();
    }

    // A craft whose groups hold one weapon of each class named, each firing
    // from its own emitter at the craft's origin; it looks along +Y.
    CCraft* Armed(const std::string& name, const std::vector<std::vector<std::string>>& groups,
                  uint8_t affiliation = kAffiliationHostile, const CVector3& position = CVector3())
    {
        builders.push_back(std::make_unique<ClassDetailsBuilder>("C" + name));
        ClassDetailsBuilder& details = *builders.back();
        std::vector<std::pair<std::string, CVector3>> emitters;
        for (size_t g = 0; g < groups.size(); ++g) {
            XGWeaponGroupSpec group{"group" + std::to_string(g), {}};
            for (size_t w = 0; w < groups[g].size(); ++w) {
                const std::string emitter = "e" + std::to_string(g) + "_" + std::to_string(w);
                emitters.emplace_back(emitter, CVector3());
                group.entries.push_back(WeaponEntry(groups[g][w], emitter));
            }
            details.Details()->GetWeaponGroups().push_back(group);
        }
        SetCraftClassInfo(&details.info);
        WithEmitters(emitters);
        CCraft* craft = AddCraft(name, affiliation, position);
        EXPECT_EQ(craft->GetWeaponGroups().size(), groups.size());
        return craft;
    }
    static CWeapon* WeaponOf(CCraft* craft, uint32_t group, size_t index = 0)
    {
        return craft->GetWeaponGroup(group)->GetWeapons()[index];
    }
    uint32_t Shots() const { return controller->GetProjectileCount(); }
    void Frame(float time, float gameMs = kFrame)
    {
        clock.time = time;
        weapons->Execute(gameMs, gameMs);
    }

    std::unique_ptr<CWeaponsManager> weapons;
    CRecordingAutoTargetSink autoTargets;
    CRecordingPowerupSink powerups;
    std::vector<std::unique_ptr<ClassDetailsBuilder>> builders;
};

using Kinds = std::vector<uint8_t>;

}  // namespace

TEST_F(WeaponsManagerTest, ACraftBuiltInTheDatabaseHasEveryGroupRegistered)
{
    CCraft* craft = Armed("fighter", {{"CGun", "CGun"}, {"CSeeker"}, {"CCharger", "CSeeker"}});
    EXPECT_EQ(weapons->GetGroupCount(), 3u);
    EXPECT_EQ(weapons->GetWeaponCount(), 5u);
    EXPECT_EQ(weapons->GetLockWeaponCount(), 2u);
    EXPECT_EQ(weapons->GetRechargeWeaponCount(), 1u);
    EXPECT_TRUE(weapons->Mentions(craft, craft));
}

TEST_F(WeaponsManagerTest, NothingFiresLocksOrRechargesWhileTheGameTimeStands)
{
    CCraft* craft = Armed("fighter", {{"CHose"}, {"CSeeker"}, {"CCharger"}});
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly, CVector3(0, 100, 0));
    WeaponOf(craft, 2)->ConsumeAmmo(5);
    WeaponOf(craft, 1)->SetTarget(foe);
    craft->BeginFireWeaponGroup(0, CWeaponsGroup::kFireAll);
    ASSERT_EQ(Shots(), 1u);

    Frame(1500.0f, 0.0f);
    EXPECT_EQ(Shots(), 1u);
    EXPECT_EQ(WeaponOf(craft, 2)->GetAmmo(), 0u);
    EXPECT_EQ(WeaponOf(craft, 1)->GetLockState(), CWeapon::kLockIdle);

    Frame(1500.0f, 500.0f);
    EXPECT_EQ(Shots(), 6u) << "a shot every 100 ms";
    EXPECT_EQ(WeaponOf(craft, 2)->GetAmmo(), 2u) << "one unit every 250 ms";
    EXPECT_EQ(WeaponOf(craft, 1)->GetLockState(), CWeapon::kLockAcquiring);
}

TEST_F(WeaponsManagerTest, AHiddenOrDisabledCraftKeepsNoHeldFireOrBoresightButLocksAndRechargingRun)
{
    struct Case {
        const char* what;
        void (*hold)(CCraft*);
    };
    const Case cases[] = {
        {"hidden", [](CCraft* craft) { craft->SetHidden(true); }},
        {"disabled", [](CCraft* craft) { craft->Disable(); }},
    };
    float now = 1000.0f;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string suffix = std::to_string(n++);
        CCraft* craft = Armed("fighter" + suffix, {{"CHose"}, {"CSeeker"}, {"CCharger"}});
        CTestTarget* foe = AddTarget("foe" + suffix, kAffiliationFriendly, CVector3(0, 100, 0));
        WeaponOf(craft, 2)->ConsumeAmmo(5);
        WeaponOf(craft, 1)->SetTarget(foe);
        clock.time = now;
        craft->BeginFireWeaponGroup(0, CWeaponsGroup::kFireAll);
        weapons->BeginBoresightTarget(craft);
        c.hold(craft);
        const uint32_t shots = Shots();
        Frame(now + 500.0f, 500.0f);
        EXPECT_EQ(Shots(), shots);
        EXPECT_EQ(craft->GetTarget(), nullptr) << "no boresight pick";
        EXPECT_EQ(WeaponOf(craft, 2)->GetAmmo(), 2u);
        EXPECT_EQ(WeaponOf(craft, 1)->GetLockState(), CWeapon::kLockAcquiring);
        now += 10000.0f;
    }
}

TEST_F(WeaponsManagerTest, AnAutoTargetRequestTurnsIntoBoresightTargetingAfterTheDelay)
{
    CCraft* craft = Armed("fighter", {{"CGun"}});
    weapons->BeginAutoTarget(craft);
    EXPECT_EQ(autoTargets.KindsFor(craft), (Kinds{CAutoTargetEvent::kAutoTargetBegun}));
    clock.time = 1200.0f;
    weapons->BeginAutoTarget(craft);  // the earlier due time stays
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly, CVector3(5, 100, 0));

    Frame(1499.0f);
    EXPECT_FALSE(weapons->IsInBoresightTargeting(craft));
    EXPECT_EQ(craft->GetTarget(), nullptr);
    Frame(1500.0f);
    EXPECT_TRUE(weapons->IsInBoresightTargeting(craft));
    EXPECT_FALSE(weapons->IsAutoTargetPending(craft));
    EXPECT_EQ(craft->GetTarget(), foe) << "the first boresight pick";
    EXPECT_EQ(autoTargets.KindsFor(craft).back(), CAutoTargetEvent::kBoresightBegun);

    // It goes on picking every frame.
    CTestTarget* nearer = AddTarget("nearer", kAffiliationFriendly, CVector3(0, 50, 0));
    Frame(1520.0f);
    EXPECT_EQ(craft->GetTarget(), nearer);

    weapons->EndAutoTarget(craft);
    EXPECT_FALSE(weapons->IsInBoresightTargeting(craft));
    const Kinds heard = autoTargets.KindsFor(craft);
    EXPECT_EQ(Kinds(heard.end() - 2, heard.end()),
              (Kinds{CAutoTargetEvent::kBoresightEnded, CAutoTargetEvent::kAutoTargetEnded}));
}

TEST_F(WeaponsManagerTest, AnAutoTargetEndedBeforeItsDelaySendsOnlyKindsThreeAndOne)
{
    CCraft* craft = Armed("fighter", {{"CGun"}});
    weapons->BeginAutoTarget(craft);
    clock.time = 1200.0f;
    weapons->EndAutoTarget(craft);
    Frame(1600.0f);
    EXPECT_FALSE(weapons->IsInBoresightTargeting(craft));
    EXPECT_EQ(autoTargets.KindsFor(craft),
              (Kinds{CAutoTargetEvent::kAutoTargetBegun, CAutoTargetEvent::kBoresightEnded,
                     CAutoTargetEvent::kAutoTargetEnded}));
}

TEST_F(WeaponsManagerTest, TheChargedSecondaryShotFiresThePoweredUpGroupOnlyWhenHeldLongEnoughWithAmmunition)
{
    struct Case {
        const char* what;
        float held;
        uint32_t spent;  // ammunition taken from each charger before the press
        Kinds kinds;
        uint32_t shots;
        uint32_t ammoAfter;
    };
    const Case cases[] = {
        {"held 2500 ms", 2500.0f, 0, {CWeaponPowerupEvent::kChargingBegun, CWeaponPowerupEvent::kPoweredShotFired}, 1, 3},
        {"held 1500 ms", 1500.0f, 0, {CWeaponPowerupEvent::kChargingBegun, CWeaponPowerupEvent::kChargeDropped}, 2, 4},
        {"too little ammunition", 2500.0f, 3,
         {CWeaponPowerupEvent::kChargingBegun, CWeaponPowerupEvent::kChargeDropped}, 2, 1},
    };
    float now = 1000.0f;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCraft* craft = Armed("charger" + std::to_string(n++),
                              {{"CGun"}, {"CCharger", "CCharger"}, {"CGun"}, {"CGun"}, {"CGun"}, {"CBlast"}});
        for (CWeapon* weapon : craft->GetWeaponGroup(1)->GetWeapons()) weapon->ConsumeAmmo(c.spent);
        const uint32_t before = Shots();
        clock.time = now;
        weapons->BeginSecondaryFire(craft);
        EXPECT_TRUE(weapons->IsCharging(craft));
        clock.time = now + c.held;
        weapons->EndSecondaryFire(craft);
        EXPECT_FALSE(weapons->IsCharging(craft));
        EXPECT_EQ(powerups.KindsFor(craft), c.kinds);
        EXPECT_EQ(Shots() - before, c.shots);
        for (CWeapon* weapon : craft->GetWeaponGroup(1)->GetWeapons()) EXPECT_EQ(weapon->GetAmmo(), c.ammoAfter);
        now += 10000.0f;
    }
}

TEST_F(WeaponsManagerTest, ASecondaryGroupWithoutPowerUpFiresOnReleaseOrHoldsFireFromPressToRelease)
{
    struct Case {
        const char* weapon;
        uint32_t afterPress;
        uint32_t afterRelease;
    };
    const Case cases[] = {{"CGun", 0, 1}, {"CHose", 1, 6}};
    float now = 1000.0f;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        CCraft* craft = Armed("second" + std::to_string(n++), {{"CGun"}, {"CGun"}, {c.weapon}});
        craft->SelectWeaponGroup(1);
        ASSERT_EQ(craft->GetSelectedSecondary(), 2);
        const uint32_t before = Shots();
        clock.time = now;
        weapons->BeginSecondaryFire(craft);
        EXPECT_EQ(Shots() - before, c.afterPress);
        Frame(now + 500.0f, 500.0f);
        weapons->EndSecondaryFire(craft);
        Frame(now + 1000.0f, 500.0f);
        EXPECT_EQ(Shots() - before, c.afterRelease);
        EXPECT_FALSE(weapons->IsCharging(craft));
        EXPECT_TRUE(powerups.KindsFor(craft).empty());
        now += 10000.0f;
    }
}

TEST_F(WeaponsManagerTest, ARechargingWeaponStopsAtThePowerUpAmmunitionWhileItsCraftCharges)
{
    CCraft* craft = Armed("fighter", {{"CGun"}, {"CCharger"}});
    WeaponOf(craft, 1)->ConsumeAmmo(5);
    weapons->BeginSecondaryFire(craft);
    for (int frame = 1; frame <= 120; ++frame) Frame(1000.0f + frame * kFrame);
    EXPECT_EQ(WeaponOf(craft, 1)->GetAmmo(), 3u);
    weapons->EndSecondaryFire(craft);  // no powered-up group: one normal shot
    EXPECT_EQ(WeaponOf(craft, 1)->GetAmmo(), 2u);
    for (int frame = 121; frame <= 240; ++frame) Frame(1000.0f + frame * kFrame);
    EXPECT_EQ(WeaponOf(craft, 1)->GetAmmo(), 10u);
}

TEST_F(WeaponsManagerTest, ADestroyedOrKilledTargetLeavesNoWeaponAimedAtIt)
{
    for (bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "killed" : "destroyed");
        const std::string suffix = killed ? "k" : "d";
        CCraft* craft = Armed("fighter" + suffix, {{"CGun"}, {"CSeeker"}});
        CTestTarget* foe = AddTarget("foe" + suffix, kAffiliationFriendly, CVector3(0, 100, 0));
        weapons->AimWeapons(craft, foe);
        Frame(clock.time + 100.0f);
        ASSERT_EQ(WeaponOf(craft, 1)->GetLockState(), CWeapon::kLockAcquiring);
        if (killed) {
            CObjectKilledEvent event;
            event.mpKilled = foe;
            weapons->HandleEvent(event, nullptr);
        } else {
            Destroy(foe);
        }
        EXPECT_EQ(WeaponOf(craft, 0)->GetTarget(), nullptr) << "not lock-tracking";
        EXPECT_EQ(WeaponOf(craft, 1)->GetTarget(), nullptr);
        EXPECT_EQ(WeaponOf(craft, 1)->GetLockState(), CWeapon::kLockIdle);
        if (killed) Destroy(foe);
    }
}

TEST_F(WeaponsManagerTest, ADestroyedCraftLeavesEveryListAndOnlyAPlayerEndsItsBoresightAloud)
{
    struct Case {
        const char* what;
        bool player;
        Kinds after;
    };
    const Case cases[] = {
        {"player", true,
         {CAutoTargetEvent::kBoresightBegun, CAutoTargetEvent::kAutoTargetBegun, CAutoTargetEvent::kBoresightEnded}},
        {"AI craft", false, {CAutoTargetEvent::kBoresightBegun, CAutoTargetEvent::kAutoTargetBegun}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The new craft may take the destroyed one's address.
        autoTargets.events.clear();
        CCraft* craft = Armed("doomed" + std::to_string(n++), {{"CGun"}, {"CCharger"}, {"CSeeker"}});
        if (c.player) {
            ASSERT_EQ(db->SetPlayer(craft, 0), 0);
        }
        weapons->BeginBoresightTarget(craft);
        weapons->BeginAutoTarget(craft);
        weapons->BeginSecondaryFire(craft);
        const CTargeter* targeter = craft;
        const CGameObject* object = craft;
        Destroy(craft);
        EXPECT_FALSE(weapons->Mentions(targeter, object));
        EXPECT_EQ(weapons->GetWeaponCount(), 0u);
        EXPECT_EQ(autoTargets.KindsFor(targeter), c.after);
        Frame(clock.time + 1000.0f);  // nobody is asked to pick a target
    }
}

TEST_F(WeaponsManagerTest, AKilledCraftLeavesTheListsButStaysChargingUntilDestroyed)
{
    CCraft* craft = Armed("fighter", {{"CGun"}, {"CCharger"}});
    weapons->BeginAutoTarget(craft);
    weapons->BeginSecondaryFire(craft);
    CObjectKilledEvent event;
    event.mpKilled = craft;
    weapons->HandleEvent(event, nullptr);
    EXPECT_EQ(weapons->GetGroupCount(), 0u);
    EXPECT_FALSE(weapons->IsAutoTargetPending(craft));
    EXPECT_TRUE(weapons->IsCharging(craft));
    Destroy(craft);
    EXPECT_EQ(weapons->GetWeaponCount(), 0u);
}

TEST_F(WeaponsManagerTest, ShutdownForgetsEverythingButTheChargingCrafts)
{
    CCraft* craft = Armed("fighter", {{"CGun"}, {"CCharger"}});
    weapons->BeginAutoTarget(craft);
    weapons->BeginBoresightTarget(craft);
    weapons->BeginSecondaryFire(craft);
    weapons->Shutdown();
    EXPECT_EQ(weapons->GetGroupCount() + weapons->GetWeaponCount() + weapons->GetRechargeWeaponCount(), 0u);
    EXPECT_FALSE(weapons->IsAutoTargetPending(craft));
    EXPECT_FALSE(weapons->IsInBoresightTargeting(craft));
    EXPECT_TRUE(weapons->IsCharging(craft));
    EXPECT_FALSE(weapons->IsRedirectorRegistered());
}

TEST_F(WeaponsManagerTest, TheTurretRedirectorJoinsAtTheFirstFrameThatCan)
{
    CWeaponsManager late;
    if (db->GetClassName(CWeaponsManager::kTurretClassID).empty()) {
        EXPECT_FALSE(late.IsRedirectorRegistered());
        ASSERT_EQ(db->RegisterClassID(CActor::kClassID, CWeaponsManager::kTurretClassID, "CTurret"), 0);
        late.Execute(kFrame, 0.0f);
    }
    EXPECT_TRUE(late.IsRedirectorRegistered());
    late.Shutdown();
    EXPECT_FALSE(late.IsRedirectorRegistered());
}

TEST_F(WeaponsManagerTest, TheManagerIsMadeByNameAndByClassID)
{
    CClassManager* classes = GetClassManager();
    for (CZOVObject* object :
         {classes->CreateObjectByName("CWeaponsManager", nullptr), classes->CreateObject(CWeaponsManager::kClassID, nullptr)}) {
        auto* made = dynamic_cast<CWeaponsManager*>(object);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsKindOf(CTask::kClassID));
        classes->DestroyObject(made);
    }
}

TEST_F(WeaponsManagerTest, ATargetChangeHandsTheTargetToEveryWeaponOfTheCraftWhichThenShootsAtIt)
{
    CCraft* craft = Armed("fighter", {{"CGun", "CGun"}, {"CSeeker"}});
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly, CVector3(0, 100, 0));
    weapons->AimWeapons(craft, foe);
    Frame(1100.0f);
    ASSERT_EQ(WeaponOf(craft, 1)->GetLockState(), CWeapon::kLockAcquiring);

    CTestTarget* other = AddTarget("other", kAffiliationFriendly, CVector3(0, 200, 0));
    EXPECT_EQ(craft->SetTarget(other), other);
    for (CWeapon* weapon : {WeaponOf(craft, 0, 0), WeaponOf(craft, 0, 1), WeaponOf(craft, 1)}) {
        EXPECT_EQ(weapon->GetTarget(), other);
        EXPECT_EQ(weapon->GetLockState(), CWeapon::kLockIdle);
    }
    craft->FireWeaponGroup(0, CWeaponsGroup::kFireAll);
    ASSERT_EQ(Shots(), 2u);
    for (CProjectile* shot : controller->GetProjectiles()) EXPECT_EQ(shot->GetTarget(), other);
}

TEST_F(WeaponsManagerTest, ATargetLeavingTheListsLeavesNoWeaponWithATarget)
{
    struct Case {
        const char* what;
        void (*leave)(CTestTarget*);
    };
    const Case cases[] = {
        {"an untargetable side", [](CTestTarget* foe) { foe->SetAffiliation(0); }},
        {"no longer auto-targetable, no other opponent",
         [](CTestTarget* foe) { foe->SetProperty("autotarget", CValue(false)); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string suffix = std::to_string(n++);
        CCraft* craft = Armed("fighter" + suffix, {{"CGun"}, {"CSeeker"}});
        CTestTarget* foe = AddTarget("foe" + suffix, kAffiliationFriendly, CVector3(0, 100, 0));
        ASSERT_EQ(craft->SetTarget(foe), foe);
        c.leave(foe);
        EXPECT_EQ(craft->GetTarget(), nullptr);
        EXPECT_EQ(WeaponOf(craft, 0)->GetTarget(), nullptr);
        EXPECT_EQ(WeaponOf(craft, 1)->GetTarget(), nullptr);
        Destroy(foe);
        Destroy(craft);
    }
}

TEST_F(WeaponsManagerTest, TheCraftsAutoTargetChoosesAtOnceAndBoresightTargetingFollowsAfterTheLag)
{
    CCraft* craft = Armed("fighter", {{"CGun"}});
    CTestTarget* foe = AddTarget("foe", kAffiliationFriendly, CVector3(5, 100, 0));
    EXPECT_EQ(craft->BeginAutoTarget(), 0);
    EXPECT_EQ(craft->GetTarget(), foe) << "the target manager's boresight choice, made at once";
    EXPECT_EQ(WeaponOf(craft, 0)->GetTarget(), foe);
    EXPECT_TRUE(weapons->IsAutoTargetPending(craft));
    CTestTarget* nearer = AddTarget("nearer", kAffiliationFriendly, CVector3(0, 50, 0));
    Frame(1499.0f);
    EXPECT_EQ(craft->GetTarget(), foe);
    Frame(1500.0f);
    EXPECT_EQ(craft->GetTarget(), nearer);
    EXPECT_EQ(craft->EndAutoTarget(), 0);
    EXPECT_FALSE(weapons->IsInBoresightTargeting(craft));
    EXPECT_EQ(autoTargets.KindsFor(craft),
              (Kinds{CAutoTargetEvent::kAutoTargetBegun, CAutoTargetEvent::kBoresightBegun,
                     CAutoTargetEvent::kBoresightEnded, CAutoTargetEvent::kAutoTargetEnded}));
}

TEST_F(WeaponsManagerTest, TheFrameWalksTheWeaponsWithFireUnderwayInTheGroupsOrderAndDropsThemWhenItEnds)
{
    AddWeaponClass("CBurst", {{"projectileclass", CValue("CTestProjectile")},
                              {"volleysize", CValue(3.0f)},
                              {"volleyfirerate", CValue(10.0f)}});
    CCraft* first = Armed("first", {{"CHose"}, {"CGun"}, {"CBurst"}});
    CCraft* second = Armed("second", {{"CHose"}});
    Frame(1000.0f);
    EXPECT_EQ(weapons->GetFiringWeaponCount(), 0u);

    // Pressed in the opposite order; due in the same frame, the first
    // craft's shot (registered first) is launched first.
    clock.time = 1010.0f;
    second->BeginFireWeaponGroup(0, CWeaponsGroup::kFireAll);
    clock.time = 1020.0f;
    first->BeginFireWeaponGroup(0, CWeaponsGroup::kFireAll);
    EXPECT_EQ(weapons->GetFiringWeaponCount(), 2u);
    ASSERT_EQ(Shots(), 2u);
    Frame(1125.0f);
    ASSERT_EQ(Shots(), 4u);
    EXPECT_EQ(controller->GetProjectiles()[2]->GetOwnerActor(), first);
    EXPECT_EQ(controller->GetProjectiles()[3]->GetOwnerActor(), second);

    // A single shot's weapon has no per-frame work: never walked.
    first->FireWeaponGroup(1, CWeaponsGroup::kFireAll);
    EXPECT_EQ(weapons->GetFiringWeaponCount(), 2u);
    // A volley is walked until its last shot, held fire until released.
    first->FireWeaponGroup(2, CWeaponsGroup::kFireAll);
    EXPECT_EQ(weapons->GetFiringWeaponCount(), 3u);
    first->EndFireWeaponGroup(0, CWeaponsGroup::kFireAll);
    second->EndFireWeaponGroup(0, CWeaponsGroup::kFireAll);
    const uint32_t shots = Shots();
    Frame(1150.0f);
    EXPECT_EQ(weapons->GetFiringWeaponCount(), 1u) << "the volley goes on";
    Frame(1400.0f);
    EXPECT_EQ(Shots(), shots + 2) << "the volley's two later shots, no held fire";
    EXPECT_EQ(weapons->GetFiringWeaponCount(), 0u);

    // Pressed again, it is walked again.
    clock.time = 2000.0f;
    second->BeginFireWeaponGroup(0, CWeaponsGroup::kFireAll);
    Frame(2150.0f);
    EXPECT_EQ(weapons->GetFiringWeaponCount(), 1u);
    EXPECT_EQ(Shots(), shots + 4);
}

TEST_F(WeaponsManagerTest, ACraftDestroyedMidBurstTakesItsWeaponsOutOfTheWalkAndTheirReuseIsWalkedAnew)
{
    AddWeaponClass("CBurst", {{"projectileclass", CValue("CTestProjectile")},
                              {"volleysize", CValue(5.0f)},
                              {"volleyfirerate", CValue(10.0f)}});
    struct Case {
        const char* what;
        bool pooled;  // else the pools are off and the weapons are deleted
    };
    const Case cases[] = {{"weapons kept in the pools", true}, {"weapons deleted with the craft", false}};
    float now = 1000.0f;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string suffix = std::to_string(n++);
        GetWeaponsGroupPool().disabled = GetWeaponPool().disabled = !c.pooled;
        CCraft* doomed = Armed("doomed" + suffix, {{"CBurst"}, {"CHose"}});
        clock.time = now;
        doomed->FireWeaponGroup(0, CWeaponsGroup::kFireAll);
        doomed->BeginFireWeaponGroup(1, CWeaponsGroup::kFireAll);
        Frame(now + 150.0f);
        ASSERT_EQ(weapons->GetFiringWeaponCount(), 2u);
        const CWeapon* burst = c.pooled ? WeaponOf(doomed, 0) : nullptr;
        Destroy(doomed);
        EXPECT_EQ(weapons->GetFiringWeaponCount(), 0u);
        const uint32_t shots = Shots();
        Frame(now + 400.0f);
        EXPECT_EQ(Shots(), shots);
        if (burst) {
            EXPECT_EQ(burst->GetFireWatcher(), nullptr) << "in the pool, walked by nobody";
        }
        GetWeaponsGroupPool().disabled = GetWeaponPool().disabled = false;

        // A new craft (on the pooled weapons, if kept), whose held fire
        // alone is walked.
        CCraft* next = Armed("next" + suffix, {{"CHose"}});
        clock.time = now + 1000.0f;
        next->BeginFireWeaponGroup(0, CWeaponsGroup::kFireAll);
        Frame(now + 1150.0f);
        EXPECT_EQ(weapons->GetFiringWeaponCount(), 1u);
        EXPECT_EQ(WeaponOf(next, 0)->GetFireWatcher(), weapons.get());
        EXPECT_EQ(Shots(), shots + 2);
        Destroy(next);
        now += 10000.0f;
    }
}

TEST_F(WeaponsManagerTest, AGroupWalkedByTwoManagersFiresFromTheFrameOfEither)
{
    CCraft* craft = Armed("fighter", {{"CHose"}});
    Frame(1000.0f);
    auto other = std::make_unique<CWeaponsManager>();
    other->RegisterWeaponGroup(craft->GetWeaponGroup(0), craft);
    other->Execute(kFrame, kFrame);
    clock.time = 1010.0f;
    craft->BeginFireWeaponGroup(0, CWeaponsGroup::kFireAll);
    ASSERT_EQ(Shots(), 1u);
    clock.time = 1150.0f;
    other->Execute(kFrame, kFrame);
    EXPECT_EQ(Shots(), 2u) << "the second manager's frame alone";
    Frame(1250.0f);
    EXPECT_EQ(Shots(), 3u);
    other.reset();
    EXPECT_EQ(WeaponOf(craft, 0)->GetFireWatcher(), weapons.get());
    Frame(1350.0f);
    EXPECT_EQ(Shots(), 4u);
}

// The frame passes held fire between shots by a due time the weapon keeps
// for the manager: every change of the weapon's fire fields or of its
// group's weapons moves it, so a rate raised mid-hold fires at the new rate,
// a released trigger leaves the walk at the next frame, and a group that
// gains a weapon keeps its held weapon firing on time.
TEST_F(WeaponsManagerTest, AHeldWeaponWhoseRateHoldOrGroupChangesMidHoldFiresWhenItShould)
{
    struct SStep {
        float at;  // ms after the press
        uint32_t shots;  // launched since the press, the press's own included
        size_t firing;
    };
    struct SCase {
        const char* name;
        std::function<void(CCraft*, CWeapon*)> change;  // 50 ms after the press
        std::vector<SStep> steps;
    };
    const SCase cases[] = {
        {"rate raised from 10 to 50 a second",
         [](CCraft*, CWeapon* weapon) { weapon->SetContinuousFireInterval(20.0f); },
         {{60.0f, 4, 1}}},
        {"trigger released",
         [this](CCraft* craft, CWeapon*) { craft->EndFireWeaponGroup(0, CWeaponsGroup::kFireAll); },
         {{60.0f, 1, 0}, {200.0f, 1, 0}}},
        {"group gains a weapon",
         [](CCraft* craft, CWeapon*) {
             CWeapon* added = AllocatePooledWeapon();
             added->SetContinuousFireInterval(100.0f);
             craft->GetWeaponGroup(0)->AddWeapon(added);
         },
         {{90.0f, 1, 1}, {100.0f, 2, 1}}},
    };
    float base = 1000.0f;
    int index = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCraft* craft = Armed("held" + std::to_string(index++), {{"CHose"}});
        CWeapon* weapon = WeaponOf(craft, 0);
        Frame(base);
        const uint32_t before = Shots();
        clock.time = base;
        craft->BeginFireWeaponGroup(0, CWeaponsGroup::kFireAll);
        ASSERT_EQ(Shots(), before + 1);
        Frame(base + 50.0f);
        ASSERT_EQ(Shots(), before + 1);
        c.change(craft, weapon);
        for (const SStep& step : c.steps) {
            Frame(base + step.at);
            EXPECT_EQ(Shots(), before + step.shots) << step.at;
            EXPECT_EQ(weapons->GetFiringWeaponCount(), step.firing) << step.at;
        }
        craft->EndFireWeaponGroup(0, CWeaponsGroup::kFireAll);
        Frame(base + 500.0f);
        base += 1000.0f;
    }
}
