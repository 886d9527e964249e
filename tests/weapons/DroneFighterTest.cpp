#include "weapons/DroneFighter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/Factory.h"
#include "support/CountingMemoryHooks.h"
#include "support/CatalogSoundWorld.h"
#include "weapons/HomingFixture.h"

namespace {

class DroneTest : public HomingFixture {
protected:
    void SetUp() override
    {
        HomingFixture::SetUp();
        CTestProjectile::sDefaultLifespan = 100.0f;
    }
    void TearDown() override
    {
        CTestProjectile::sDefaultLifespan = 2.0f;
        HomingFixture::TearDown();
    }
    // A drone from the pool at the origin facing +Y, owned by the host (or
    // the owner given), shooting test projectiles at the target.
    CDroneFighter* Drone(CGameObject* target, CActor* owner = nullptr, CWeapon* weapon = nullptr)
    {
        auto* drone = Launch<CDroneFighter>(CVector3(), owner ? owner : host, target);
        drone->SetProperty("droneweaponprojectileclass", CValue("CTestProjectile"));
        drone->SetProperty("speed", CValue(300.0f));
        drone->SetWeapon(weapon);
        return drone;
    }
    // Frames of 20 ms until the drone is in the state; false after the most.
    bool UntilState(CDroneFighter* drone, uint8_t state, int most = 5000)
    {
        for (int k = 0; k < most && drone->GetState() != state; ++k) controller->Update(20.0f, 20.0f);
        return drone->GetState() == state;
    }
    uint32_t Shots() const
    {
        return static_cast<uint32_t>(std::count_if(controller->GetProjectiles().begin(),
                                                   controller->GetProjectiles().end(), [](CProjectile* p) {
                                                       return p->IsKindOf(CTestProjectile::kClassID);
                                                   }));
    }
};

TEST_F(DroneTest, FliesStraightThenSwarmsFiringAtOnceWithTheTargetsGroupsSwapped)
{
    CDestructible* target = MakeTarget("target", CVector3(0, 800, 0));
    target->SetColliderGroups(0x30);
    target->SetCollideeGroups(0x0C);
    CDroneFighter* drone = Drone(target);
    drone->SetProperty("droneweaponprojectiledamage", CValue(7.0f));
    EXPECT_EQ(drone->GetCollisionRole(), kRoleNonParticipant);
    for (int k = 0; k < 45; ++k) controller->Update(20.0f, 20.0f);
    EXPECT_EQ(drone->GetState(), CDroneFighter::kLaunch);
    EXPECT_NEAR(Position(drone).y, 300.0f * 0.9f, 1e-2f);
    EXPECT_FLOAT_EQ(Position(drone).x, 0.0f);
    ASSERT_TRUE(UntilState(drone, CDroneFighter::kSwarm, 200));
    EXPECT_EQ(Shots(), 0u);
    controller->Update(20.0f, 20.0f);  // the first swarm frame fires
    ASSERT_EQ(Shots(), 1u);
    CProjectile* shot = nullptr;
    for (CProjectile* p : controller->GetProjectiles())
        if (p->IsKindOf(CTestProjectile::kClassID)) shot = p;
    EXPECT_FLOAT_EQ(shot->GetProperty("damage").AsFloat(), 7.0f);
    EXPECT_EQ(shot->GetColliderGroups(), 0x0Cu);
    EXPECT_EQ(shot->GetCollideeGroups(), 0x30u);
    EXPECT_EQ(shot->GetOwnerActor(), host);
    EXPECT_EQ(shot->GetTarget(), target);
    EXPECT_EQ(shot->GetWeapon(), nullptr);
    EXPECT_GT(CVector3::Dot(Forward(shot), Position(target) - Position(shot)), 0.0f);
}

TEST_F(DroneTest, FireAndDirectionIntervalsStayWithinTheirSpreads)
{
    CDestructible* target = MakeTarget("target", CVector3(0, 400, 0));
    CDroneFighter* drone = Drone(target);
    ASSERT_TRUE(UntilState(drone, CDroneFighter::kSwarm));
    float lastFire = -1.0f, lastTurn = -1.0f;
    int fires = 0, turns = 0;
    for (int k = 0; k < 1500 && drone->GetState() == CDroneFighter::kSwarm; ++k) {
        controller->Update(10.0f, 10.0f);
        if (drone->GetNextFire() != lastFire) {
            lastFire = drone->GetNextFire();
            ++fires;
            EXPECT_GT(lastFire, 0.25f);
            EXPECT_LE(lastFire, 0.75f);
        }
        if (drone->GetNextDirectionChange() != lastTurn) {
            lastTurn = drone->GetNextDirectionChange();
            ++turns;
            EXPECT_GT(lastTurn, 0.5f);
            EXPECT_LE(lastTurn, 1.5f);
            for (float rate : {drone->GetTurnRateX(), drone->GetTurnRateY()}) {
                EXPECT_GE(std::abs(rate), 30.0f);
                EXPECT_LE(std::abs(rate), 90.0f);
            }
        }
    }
    EXPECT_GT(fires, 10);
    EXPECT_GT(turns, 5);
}

TEST_F(DroneTest, TurnsForHomeAfterItsDurationOrWhenItsTargetGoes)
{
    struct SCase {
        const char* what;
        bool destroyTarget;
    };
    for (const SCase& c : {SCase{"duration over", false}, SCase{"target destroyed", true}}) {
        SCOPED_TRACE(c.what);
        CDestructible* target = MakeTarget(c.what, CVector3(0, 400, 0));
        CDroneFighter* drone = Drone(target);
        drone->SetProperty("duration", CValue(3.0f));
        ASSERT_TRUE(UntilState(drone, CDroneFighter::kSwarm));
        const float swarming = drone->GetAge();
        if (c.destroyTarget) db->DestroyObjectByNetID(target->GetNetID());
        ASSERT_TRUE(UntilState(drone, CDroneFighter::kReturn));
        EXPECT_EQ(drone->GetAge() > 3.0f, !c.destroyTarget);
        if (c.destroyTarget) {
            EXPECT_NEAR(drone->GetAge(), swarming + 0.02f, 1e-3f);
        }
        // Home is the host at the origin: it gets there and leaves play.
        for (int k = 0; k < 200 && controller->IsInPlay(drone); ++k) controller->Update(20.0f, 20.0f);
        EXPECT_FALSE(controller->IsInPlay(drone));
    }
}

TEST_F(DroneTest, ExpiresWhereItIsAtThreeTimesItsDuration)
{
    // A home it cannot reach: far away, and the drone slow.
    CDestructible* home = MakeTarget("home", CVector3(0, -4000, 0));
    CDroneFighter* drone = Drone(nullptr, home);
    drone->SetProperty("speed", CValue(1.0f));
    for (int k = 0; k < 2990; ++k) controller->Update(20.0f, 20.0f);
    EXPECT_EQ(drone->GetState(), CDroneFighter::kReturn);
    EXPECT_TRUE(controller->IsInPlay(drone));
    for (int k = 0; k < 30; ++k) controller->Update(20.0f, 20.0f);
    EXPECT_FALSE(controller->IsInPlay(drone));
}

TEST_F(DroneTest, AttacksTheRootOfAPartAndApproachesAgainWhenOutrun)
{
    CDestructible* target = MakeTarget("target", CVector3(0, 400, 0));
    auto* part = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
    part->SetName("turret");
    ASSERT_EQ(db->AddObject(part, target), 0);
    CDroneFighter* drone = Drone(part);
    controller->Update(20.0f, 20.0f);
    EXPECT_EQ(drone->GetTarget(), target);
    ASSERT_TRUE(UntilState(drone, CDroneFighter::kSwarm));
    // Within reach of one frame it keeps swarming; beyond, it approaches.
    target->SetPosition(Position(target) + CVector3(5, 0, 0));
    controller->Update(20.0f, 20.0f);
    EXPECT_EQ(drone->GetState(), CDroneFighter::kSwarm);
    target->SetPosition(Position(target) + CVector3(0, 0, 300.0f * 0.02f + 1.0f));
    controller->Update(20.0f, 20.0f);
    EXPECT_EQ(drone->GetState(), CDroneFighter::kApproach);
}

TEST_F(DroneTest, AnUnknownShotClassFiresNothing)
{
    CDestructible* target = MakeTarget("target", CVector3(0, 400, 0));
    CDroneFighter* drone = Drone(target);
    drone->SetProperty("droneweaponprojectileclass", CValue("CNoSuchShot"));
    EXPECT_EQ(drone->GetShotClassID(), 0u);
    ASSERT_TRUE(UntilState(drone, CDroneFighter::kSwarm));
    for (int k = 0; k < 100; ++k) controller->Update(20.0f, 20.0f);
    EXPECT_EQ(drone->GetState(), CDroneFighter::kSwarm);
    EXPECT_EQ(Shots(), 0u);
    drone->SetProperty("droneweaponprojectileclass", CValue("CTestProjectile"));
    EXPECT_EQ(drone->GetProperty("droneweaponprojectileclass").AsString(), "CTestProjectile");
}

TEST_F(DroneTest, AWeaponsDronesRefillItOnlyWhenTheLastIsBack)
{
    WeaponDetailsBuilder details;
    details.Set("maxammo", CValue(3u));
    CWeapon* weapon = MakeWeapon(details);
    weapon->SetProjectileClassID(CDroneFighter::kClassID);
    weapon->SetProjectileModel("");
    weapon->SetProperty("duration", CValue(0.2f));
    float time = 1000.0f;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(weapon->FireOnce(time += 1000.0f), 0);
        controller->Update(20.0f, 20.0f);
    }
    EXPECT_EQ(weapon->GetAmmo(), 0u);
    EXPECT_EQ(weapon->GetDronesInFlight(), 3);
    // They come home one by one (each 0.2 s after its start).
    std::vector<int32_t> inFlight;
    for (int frame = 0; frame < 40 && weapon->GetDronesInFlight() > 0; ++frame) {
        const int32_t before = weapon->GetDronesInFlight();
        controller->Update(20.0f, 20.0f);
        if (weapon->GetDronesInFlight() != before) {
            inFlight.push_back(weapon->GetDronesInFlight());
            EXPECT_EQ(weapon->GetAmmo(), weapon->GetDronesInFlight() == 0 ? 3u : 0u);
        }
    }
    EXPECT_EQ(inFlight, (std::vector<int32_t>{2, 1, 0}));
}

TEST_F(DroneTest, WithoutAnOwnerItFinishesWhenItTurnsForHomeAndLeavesTheCountAlone)
{
    CDestructible* owner = MakeTarget("owner", CVector3(0, -100, 0));
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("maxammo", CValue(3u)));
    CDroneFighter* drone = Drone(nullptr, owner, weapon);
    controller->Update(20.0f, 20.0f);
    EXPECT_EQ(weapon->GetDronesInFlight(), 1);
    db->DestroyObjectByNetID(owner->GetNetID());
    drone->SetProperty("duration", CValue(0.01f));
    controller->Update(20.0f, 20.0f);
    EXPECT_FALSE(controller->IsInPlay(drone));
    EXPECT_EQ(weapon->GetDronesInFlight(), 1);
}

TEST_F(DroneTest, AnOwnerWithoutANodeIsNowhereToReturnToSoItEndsWhereItIs)
{
    CDestructible* owner = MakeTarget("owner", CVector3(0, -100, 0));
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder().Set("maxammo", CValue(3u)).Set("startammo", CValue(0u)));
    EXPECT_EQ(weapon->GetAmmo(), 0u);
    CDroneFighter* drone = Drone(nullptr, owner, weapon);
    // Out along +Y, 120 units from the origin: beyond one frame's reach of it.
    for (int k = 0; k < 20; ++k) controller->Update(20.0f, 20.0f);
    EXPECT_EQ(weapon->GetDronesInFlight(), 1);
    const CVector3 out = Position(drone);
    EXPECT_GT(out.y, 100.0f);
    owner->SetNode(nullptr);
    // Past its duration (0.42 s old), not yet three times it.
    drone->SetProperty("duration", CValue(0.3f));
    controller->Update(20.0f, 20.0f);
    EXPECT_FALSE(controller->IsInPlay(drone));
    EXPECT_EQ(Position(drone), out);
    // Counted out as an expiry: the weapon, its last drone back, is refilled.
    EXPECT_EQ(weapon->GetDronesInFlight(), 0);
    EXPECT_EQ(weapon->GetAmmo(), 3u);
}

TEST_F(DroneTest, ASpeedWhoseSquareIsNoFloatIsRefusedSoALaunchKeepsAFiniteVelocity)
{
    CDroneFighter* drone = Drone(nullptr);
    for (const float speed : {1.15e24f, -1e20f, std::numeric_limits<float>::max()}) {
        SCOPED_TRACE(speed);
        EXPECT_EQ(drone->SetProperty("speed", CValue(speed)), 1);
        EXPECT_FLOAT_EQ(drone->GetProperty("speed").AsFloat(), 300.0f);
    }
    EXPECT_EQ(drone->SetProperty("speed", CValue(1e19f)), 0);
    drone->SetLaunchTransform(Yawed(30));
    EXPECT_TRUE(drone->GetVelocity().IsFinite());
    EXPECT_NEAR(drone->GetVelocity().Length() / 1e19f, 1.0f, 1e-5f);
    // A weapon whose override is such a speed launches drones at their own.
    WeaponDetailsBuilder details;
    details.Set("maxammo", CValue(3u));
    CWeapon* weapon = MakeWeapon(details);
    weapon->SetProjectileClassID(CDroneFighter::kClassID);
    weapon->SetProjectileModel("");
    weapon->SetProperty("speed", CValue(1.15e24f));
    const uint32_t before = controller->GetProjectileCount();
    EXPECT_EQ(weapon->FireOnce(2000.0f), 0);
    ASSERT_EQ(controller->GetProjectileCount(), before + 1);
    CProjectile* launched = controller->GetProjectiles().back();
    ASSERT_TRUE(launched->IsKindOf(CDroneFighter::kClassID));
    EXPECT_TRUE(launched->GetVelocity().IsFinite());
    EXPECT_FLOAT_EQ(launched->GetProperty("speed").AsFloat(), 300.0f);
    for (int k = 0; k < 10; ++k) controller->Update(20.0f, 20.0f);
    EXPECT_TRUE(launched->GetVelocity().IsFinite());
    EXPECT_TRUE(Position(static_cast<CSGGameObject*>(launched)).IsFinite());
}

TEST_F(DroneTest, PropertiesReadBackAndAPooledDroneForgetsItsWeaponOwnerAndTarget)
{
    CDestructible* target = MakeTarget("target", CVector3(0, 400, 0));
    CWeapon* weapon = MakeWeapon(WeaponDetailsBuilder());
    CDroneFighter* drone = Drone(target, nullptr, weapon);
    drone->SetLaunchTransform(Yawed(90));
    drone->SetProperty("speed", CValue(50.0f));
    EXPECT_NEAR((drone->GetVelocity() - Forward(drone) * 50.0f).Length(), 0.0f, 1e-4f);
    const struct {
        const char* key;
        float value;
    } numbers[] = {{"duration", 20},        {"fireinterval", 0.5f},    {"fireintervalvariance", 0.25f},
                   {"dumbfiretime", 1},     {"swarmrange", 30},        {"swarmrotationmin", 30},
                   {"swarmrotationmax", 90}, {"swarmdirchangeinterval", 1}, {"swarmdirchangeintervalvariance", 0.5f},
                   {"droneweaponprojectiledamage", 5}};
    for (const auto& n : numbers) {
        EXPECT_FLOAT_EQ(drone->GetProperty(n.key).AsFloat(), n.value) << n.key;
        drone->SetProperty(n.key, CValue(std::numeric_limits<float>::infinity()));
        EXPECT_FLOAT_EQ(drone->GetProperty(n.key).AsFloat(), n.value) << n.key;
    }
    CPropertyMap properties;
    drone->GetBuiltinProperties(properties);
    for (const char* key : {"returnitem", "droneweaponprojectilegeometry", "droneweaponprojectilefireitem", "speed"})
        EXPECT_EQ(properties.count(key), 1u) << key;
    EXPECT_EQ(drone->GetBuiltinPropertyNames().count("swarmrange"), 1u);
    controller->Update(20.0f, 20.0f);
    drone->ResetForReuse();
    EXPECT_EQ(drone->GetOwnerActor(), nullptr);
    EXPECT_EQ(drone->GetTarget(), nullptr);
    EXPECT_EQ(drone->GetWeapon(), nullptr);
    EXPECT_EQ(drone->GetDroneFlags(), 0);
    EXPECT_FLOAT_EQ(drone->GetLifespan(), 1.0f);
    EXPECT_FLOAT_EQ(drone->GetProperty("speed").AsFloat(), 300.0f);
}

TEST_F(DroneTest, TheDroneIsMadeByNameAndByIDAsAProjectile)
{
    CFactory* factory = GetClassManager()->FindFactory(CDroneFighter::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->HasCategory("GOBClass"));
    EXPECT_STREQ(factory->GetBaseClassName(), "CProjectile");
    EXPECT_EQ(db->GetBaseClassID(CDroneFighter::kClassID), CProjectile::kClassID);
    for (CZOVObject* object : {GetClassManager()->CreateObjectByName("cdronefighter", nullptr),
                               GetClassManager()->CreateObject(CDroneFighter::kClassID, nullptr)}) {
        auto* drone = dynamic_cast<CDroneFighter*>(object);
        ASSERT_NE(drone, nullptr);
        EXPECT_TRUE(drone->IsRecyclable());
        EXPECT_FLOAT_EQ(drone->GetDamageAgainst(nullptr), 0.0f);
        EXPECT_EQ(drone->GetShotClassID(), 16020u);
        GetClassManager()->DestroyObject(object);
    }
}

class DroneSoundTest : public DroneTest {
protected:
    void SetUp() override
    {
        DroneTest::SetUp();
        // The sound world brings its own resource manager.
        models.reset();
        world.Start(db, engine->GetDynamicRootNode(), {"pew", "home"}, CVector3(-50, 0, 0));
        AddProjectileModels(*FindNamedObject<CResourceManager>("ResMgr"));
    }
    void TearDown() override
    {
        world.Stop();
        DroneTest::TearDown();
    }
    CatalogSoundWorld world;
};

TEST_F(DroneSoundTest, ItsShotsAndItsReturnAreHeardFromTheNearestPlayerCamera)
{
    CDestructible* target = MakeTarget("target", CVector3(0, 400, 0));
    CDroneFighter* drone = Drone(target);
    drone->SetProperty("droneweaponprojectilefireitem", CValue("pew"));
    drone->SetProperty("returnitem", CValue("home"));
    drone->SetProperty("duration", CValue(3.0f));
    ASSERT_TRUE(UntilState(drone, CDroneFighter::kSwarm));
    controller->Update(20.0f, 20.0f);
    EXPECT_EQ(world.Started(), std::vector<std::string>{"pew.vbx"});
    world.wrapped.calls.clear();
    for (int k = 0; k < 400 && controller->IsInPlay(drone); ++k) controller->Update(20.0f, 20.0f);
    EXPECT_FALSE(controller->IsInPlay(drone));
    const std::vector<std::string> started = world.Started();
    EXPECT_EQ(std::count(started.begin(), started.end(), "home.vbx"), 1);
}

}  // namespace

// A drone made ahead for the pool gets room for the texts and the stored
// properties a weapon's overrides will set, and none of their values: the
// launch's settings then take nothing from the heap.
TEST_F(DroneTest, RoomForAWeaponsOverridesHoldsTheirTextsWithoutTheirValues)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    auto* drone = dynamic_cast<CDroneFighter*>(GetClassManager()->CreateObject(CDroneFighter::kClassID, nullptr));
    ASSERT_NE(drone, nullptr);
    const std::map<std::string, CValue> overrides = {
        {"returnitem", CValue("SAMPLE_DRONE_RETURNS_HOME")},
        {"droneweaponprojectilegeometry", CValue("a_long_drone_shot_model.pmdl")},
        {"droneweaponprojectilefireitem", CValue("SAMPLE_DRONE_SHOT_FIRES")},
        {"speed", CValue(250.0f)},
        {"glowcolour", CValue(2.0f)},
    };
    drone->MakeRoomForOverrides(overrides);
    EXPECT_EQ(drone->GetProperty("returnitem").ToString(), "");
    EXPECT_FLOAT_EQ(drone->GetProperty("speed").AsFloat(), 300.0f);
    EXPECT_TRUE(drone->GetProperty("glowcolour").IsEmpty());
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks hooks;
        for (const auto& [key, value] : overrides)
            if (drone->SetBuiltinProperty(key, value) != kPropertyHandled) drone->SetProperty(key, value);
        allocations = hooks.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(drone->GetProperty("returnitem").ToString(), "SAMPLE_DRONE_RETURNS_HOME");
    EXPECT_EQ(drone->GetProperty("droneweaponprojectilegeometry").ToString(), "a_long_drone_shot_model.pmdl");
    EXPECT_FLOAT_EQ(drone->GetProperty("glowcolour").AsFloat(), 2.0f);
    GetClassManager()->DestroyObject(drone);
}
