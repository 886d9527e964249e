// The craft's collision response through the real collision pass: terrain
// damage by angle and speed, contact damage between crafts, projectiles
// and their owners, hits on components, bounces, and collision strategies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionStrategy.h"
#include "collision/MeshCollisionShape.h"
#include "collision/ScriptCollisionStrategy.h"
#include "core/ClassManager.h"
#include "core/ValueList.h"
#include "script/ScriptEngine.h"
#include "support/CaptureStdout.h"
#include "craft/Craft.h"
#include "support/CraftFixture.h"

namespace {

constexpr float kPi = 3.14159265f;

struct SDamageLog : CDamageEventSink {
    bool HandleEvent(CDamageEvent& event, CDamageEventSink::SourceType*) override
    {
        events.push_back(event);
        return true;
    }
    float Total() const
    {
        float total = 0.0f;
        for (const CDamageEvent& e : events) total += e.fDamage;
        return total;
    }
    std::vector<CDamageEvent> events;
};

// A strategy of the test's own, installed by its holder's code: it records
// what it is asked and answers as told.
struct CTestStrategy : CCollisionStrategy {
    int32_t HandleCollision(CActor* holder, const CCollisionEvent&, bool& goOn, bool& notify) override
    {
        ++asked;
        lastHolder = holder;
        goOn = answerGoOn;
        notify = answerNotify;
        return 0;
    }
    static inline int sLive = 0;
    CTestStrategy() { ++sLive; }
    ~CTestStrategy() override { --sLive; }
    int asked = 0;
    CActor* lastHolder = nullptr;
    bool answerGoOn = false;
    bool answerNotify = true;
};

class CraftCollisionTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        task->SetCollisionSkip(0);
    }

    void Ground()
    {
        CScenegraph* ground = AddScenegraph(
            "ground", collisionfixture::MakeGridMeshNode(-500, -500, 1000, 4, 0.0f, kMeshNodeCollidable));
        SetFlag(ground, "terrain", true);
    }
    // A craft with a box hull that meets terrain, its damage logged.
    CCraft* Flier(const std::string& name, const CVector3& position, uint8_t affiliation = kAffiliationHostile)
    {
        CCraft* craft = AddCraft(name, affiliation, position, 1.0f);
        SetFlag(craft, "terraincollide", true);
        craft->CDamageable::AddSink(&log);
        return craft;
    }
    void Frame() { task->Execute(16.0f, 16.0f); }
    // The craft dives into the ground at the speed and the angle to the
    // surface (degrees), heading along +x.
    void Dive(CCraft* craft, float speed, float degrees)
    {
        const float a = degrees * kPi / 180.0f;
        craft->SetPosition(CVector3(0, 0, 10));
        Frame();
        craft->SetVelocity(CVector3(std::cos(a), 0.0f, -std::sin(a)) * speed);
        craft->SetPosition(CVector3(0, 0, 0.5f));
        Frame();
    }

    SDamageLog log;
};

TEST_F(CraftCollisionTest, TerrainDamageGrowsWithAngleAndSpeed)
{
    struct SCase {
        float speed;
        float degrees;
        float damage;
    };
    const SCase cases[] = {
        {50.0f, 22.5f, 15.0f},    // 0.5 x (15 + 0.5 x 30)
        {100.0f, 22.5f, 60.0f},   // 2.0 x 30
        {150.0f, 22.5f, 60.0f},
        {80.0f, 22.5f, 37.5f},    // 1.25 x 30
        {50.0f, 11.25f, 11.25f},  // 0.5 x (15 + 0.25 x 30)
    };
    Ground();
    for (const SCase& c : cases) {
        CCraft* craft = Flier("diver", CVector3(0, 0, 10));
        log.events.clear();
        Dive(craft, c.speed, c.degrees);
        ASSERT_EQ(log.events.size(), 1u) << c.speed << " " << c.degrees;
        EXPECT_NEAR(log.events[0].fDamage, c.damage, 0.2f) << c.speed << " " << c.degrees;
        EXPECT_EQ(log.events[0].pSource, nullptr);
        Destroy(craft);
    }
}

TEST_F(CraftCollisionTest, AnEqualHalfAndDoubleSpeedMakesAStepNotADivisionByZero)
{
    Ground();
    for (const float speed : {50.0f, 70.0f, 90.0f}) {
        CCraft* craft = Flier("stepper", CVector3(0, 0, 10));
        craft->SetProperty("terrainhalfdamagevelocity", CValue(70.0f));
        craft->SetProperty("terraindoubledamagevelocity", CValue(70.0f));
        log.events.clear();
        Dive(craft, speed, 22.5f);
        ASSERT_EQ(log.events.size(), 1u) << speed;
        EXPECT_NEAR(log.events[0].fDamage, speed < 70.0f ? 15.0f : 60.0f, 0.2f) << speed;
        Destroy(craft);
    }
}

TEST_F(CraftCollisionTest, ASteepTerrainContactKillsWithHullAndShield)
{
    Ground();
    CCraft* craft = Flier("crasher", CVector3(0, 0, 10));
    craft->SetShieldMaxHitPoints(40.0f);
    craft->SetShieldHitPoints(40.0f);
    Dive(craft, 30.0f, 50.0f);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_FLOAT_EQ(log.events[0].fDamage, 140.0f);
    EXPECT_FLOAT_EQ(craft->GetHitPoints(), 0.0f);
}

TEST_F(CraftCollisionTest, MovingAlongOrAwayFromTheSurfaceNeitherBouncesNorDamages)
{
    Ground();
    for (const CVector3& velocity : {CVector3(50, 0, 0), CVector3(30, 0, 20), CVector3(0, 0, 0)}) {
        CCraft* craft = Flier("skimmer", CVector3(0, 0, 10));
        craft->SetPosition(CVector3(0, 0, 10));
        Frame();
        craft->SetVelocity(velocity);
        craft->SetPosition(CVector3(0, 0, 0.5f));
        Frame();
        EXPECT_TRUE(log.events.empty()) << velocity.x << "," << velocity.z;
        EXPECT_EQ(craft->GetVelocity(), velocity);
        Destroy(craft);
    }
}

TEST_F(CraftCollisionTest, ABounceReflectsTurnsAndMovesTheCraftOneUnitOffAndReSectorsIt)
{
    Ground();
    CCraft* craft = Flier("bouncer", CVector3(0, 0, 10));
    Dive(craft, 50.0f, 22.5f);
    ASSERT_EQ(log.events.size(), 1u);
    const CVector3 velocity = craft->GetVelocity();
    const float a = 22.5f * kPi / 180.0f;
    // Reflected up, slowed by "craftcollisionvelmult".
    EXPECT_NEAR(velocity.x, 40.0f * std::cos(a), 0.05f);
    EXPECT_NEAR(velocity.z, 40.0f * std::sin(a), 0.05f);
    // One unit along the new path from where the pass had the craft (its
    // record's position, before the frame's move into the ground).
    CVector3 position;
    static_cast<CActor*>(craft)->GetPosition(position);
    EXPECT_NEAR(position.x, std::cos(a), 1e-3f);
    EXPECT_NEAR(position.z, 10.0f + std::sin(a), 1e-3f);
    // The collision task has the moved craft where it now is.
    const CCollisionRecord* record = task->GetRecord(craft);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->GetSector(), nullptr);
    EXPECT_NEAR(record->GetStoredPosition().z, position.z, 1e-3f);
    // Turned: its forward axis is no longer +y, and every axis a number.
    const CMatrix3& rows = *GetNodeWorldOrientation(craft->GetNode());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(rows.m[r][c]));
    EXPECT_NE(rows, CMatrix3());
    // The pass goes on soundly with the moved craft.
    Frame();
    Frame();
}

// --- Crafts meeting crafts ---

class CraftContactTest : public CraftCollisionTest {
protected:
    // Two crafts flying at each other along x, touching after the frame;
    // the first moves at the speed, the second stands.
    std::pair<CCraft*, CCraft*> Meet(float speed, uint8_t firstAffiliation = kAffiliationFriendly)
    {
        Ground();
        CCraft* first = Flier("first", CVector3(-10, 0, 10), firstAffiliation);
        CCraft* second = Flier("second", CVector3(3, 0, 10));
        second->CDamageable::AddSink(&secondLog);
        Frame();
        first->SetVelocity(CVector3(speed, 0, 0));
        first->SetPosition(CVector3(1.5f, 0, 10));
        Frame();
        return {first, second};
    }
    SDamageLog secondLog;
};

TEST_F(CraftContactTest, TwoAICraftsBounceWithoutDamage)
{
    auto [first, second] = Meet(50.0f);
    EXPECT_TRUE(log.events.size() == secondLog.events.size() && secondLog.events.empty());
    EXPECT_LT(first->GetVelocity().x, 0.0f);  // bounced back
}

TEST_F(CraftContactTest, APlayerHittingASmallCraftTakesSmallCraftDamage)
{
    Ground();
    CCraft* player = Flier("player", CVector3(-10, 0, 10), kAffiliationFriendly);
    ASSERT_EQ(db->SetPlayer(player, 0), 0);
    CCraft* small = Flier("small", CVector3(3, 0, 10));
    Frame();
    player->SetVelocity(CVector3(50, 0, 0));
    player->SetPosition(CVector3(1.5f, 0, 10));
    Frame();
    // Head-on: at or above the kill angle, a small craft's kill damage.
    float taken = 0.0f;
    for (const CDamageEvent& e : log.events)
        if (e.pTarget == player) taken += e.fDamage;
    EXPECT_NEAR(taken, 75.0f, 0.01f);
    EXPECT_NE(small, nullptr);
}

TEST_F(CraftContactTest, ContactDamageFollowsTheAngleTheSpeedAndTheOthersSize)
{
    struct SCase {
        const char* label;
        bool largeOther;
        bool otherIsCraft;
        float degrees;  // the angle of the path to the other's contact surface
        float speed;
        float expected;
    };
    // Below the kill angle: min + angle/kill x (max - min), times the factor.
    const SCase cases[] = {
        {"small, grazing, slow", false, true, 22.5f, 50.0f, 0.5f * (5.0f + 0.5f * 20.0f)},
        {"small, grazing, fast", false, true, 22.5f, 150.0f, 2.0f * (5.0f + 0.5f * 20.0f)},
        {"small, head-on", false, true, 90.0f, 50.0f, 75.0f},
        {"large, head-on", true, true, 90.0f, 50.0f, 150.0f},
        {"no craft, head-on", false, false, 90.0f, 50.0f, 150.0f},
    };
    for (const SCase& c : cases) {
        CCraft* player = Flier("player", CVector3(0, 0, 100), kAffiliationFriendly);
        ASSERT_EQ(db->SetPlayer(player, 0), 0);
        CDestructible* other = nullptr;
        if (c.otherIsCraft) {
            CCraft* craft = AddCraft("other", kAffiliationHostile, CVector3(0, 50, 100));
            craft->SetSmallCraft(!c.largeOther);
            other = craft;
        } else {
            other = AddTarget("other", kAffiliationHostile, CVector3(0, 50, 100));
        }
        // The contact as the pass reports it: the player strikes, the
        // other's surface faces back along -x tilted by the angle.
        CCollisionRecord* own = task->GetRecord(player);
        ASSERT_NE(own, nullptr);
        const float a = c.degrees * kPi / 180.0f;
        player->SetVelocity(CVector3(c.speed, 0, 0));
        CCollisionEvent event;
        event.pRecord = own;
        event.otherContactNormal = CVector3(-std::sin(a), std::cos(a), 0.0f);
        event.ownContactNormal = CVector3(std::sin(a), -std::cos(a), 0.0f);
        const float damage = player->ComputeCraftCollisionDamage(other, event);
        EXPECT_NEAR(damage, c.expected, 0.2f) << c.label;
        Destroy(other);
        Destroy(player);
    }
}

// "45 degrees or more" holds on both sides of the limit, also just past
// 45 degrees where the fast arc sine changes series.
TEST_F(CraftContactTest, TheTerrainDeathAndCraftKillAnglesHoldExactlyAtTheLimit)
{
    const float angles[] = {44.9f, 44.97f, 45.0f, 45.02f, 45.1f};
    Ground();
    for (const float degrees : angles) {
        const bool kills = degrees >= 45.0f;
        CCraft* diver = Flier("diver", CVector3(0, 0, 10));
        log.events.clear();
        Dive(diver, 50.0f, degrees);
        ASSERT_EQ(log.events.size(), 1u) << degrees;
        EXPECT_EQ(diver->GetHitPoints() == 0.0f, kills) << "terrain at " << degrees;
        Destroy(diver);

        CCraft* player = Flier("player", CVector3(0, 0, 100), kAffiliationFriendly);
        ASSERT_EQ(db->SetPlayer(player, 0), 0);
        CCraft* other = AddCraft("other", kAffiliationHostile, CVector3(0, 50, 100));
        const float a = degrees * kPi / 180.0f;
        player->SetVelocity(CVector3(50.0f, 0, 0));
        CCollisionEvent event;
        event.pRecord = task->GetRecord(player);
        event.otherContactNormal = CVector3(-std::sin(a), std::cos(a), 0.0f);
        const float damage = player->ComputeCraftCollisionDamage(other, event);
        EXPECT_NEAR(damage, kills ? 75.0f : 0.5f * 25.0f, 0.1f) << "craft at " << degrees;
        Destroy(other);
        Destroy(player);
    }
}

TEST_F(CraftContactTest, ALargeCraftIsNeitherDamagedNorBouncedByCrafts)
{
    CCraft* player = Flier("player", CVector3(0, 0, 100), kAffiliationFriendly);
    ASSERT_EQ(db->SetPlayer(player, 0), 0);
    player->SetSmallCraft(false);
    player->SetVelocity(CVector3(50, 0, 0));
    CCraft* other = AddCraft("other", kAffiliationHostile, CVector3(0, 50, 100));
    CCollisionEvent event;
    event.pRecord = task->GetRecord(player);
    event.otherContactNormal = CVector3(-1, 0, 0);
    EXPECT_EQ(player->ComputeCraftCollisionDamage(other, event), 0.0f);
    EXPECT_EQ(player->GetVelocity(), CVector3(50, 0, 0));
}

// --- Projectiles ---

class CraftProjectileTest : public CraftCollisionTest {
protected:
    // A test projectile of the owner that deals the damage.
    CTestProjectile* Shot(CActor* owner, float damage)
    {
        CGOBCreateArgs args("shot" + std::to_string(++shots));
        auto* shot = dynamic_cast<CTestProjectile*>(GetClassManager()->CreateObject(CTestProjectile::kClassID, &args));
        EXPECT_NE(shot, nullptr);
        shot->SetOwner(owner);
        shot->damage = damage;
        return shot;
    }
    // An object contact between the craft and the shot, the shot striking
    // unless the craft does; each faces the other along x.
    bool Hit(CCraft* craft, CActor* shot, bool craftStrikes = false)
    {
        if (!task->GetRecord(shot)) task->RegisterObject(shot);
        CCollisionRecord* striker = task->GetRecord(craftStrikes ? static_cast<CActor*>(craft) : shot);
        CCollisionRecord* struck = task->GetRecord(craftStrikes ? shot : static_cast<CActor*>(craft));
        EXPECT_NE(striker, nullptr);
        EXPECT_NE(struck, nullptr);
        striker->SetCollidee(struck);
        CCollisionEvent event;
        event.pRecord = striker;
        event.ownContactNormal = CVector3(1, 0, 0);
        event.otherContactNormal = CVector3(-1, 0, 0);
        const bool answer = craft->OnCollision(&event);
        striker->SetCollidee(nullptr);
        return answer;
    }
    int shots = 0;
};

TEST_F(CraftProjectileTest, AnAutoTargetOpponentsShotMakesItThePlayersRevengeTarget)
{
    struct SCase {
        const char* label;
        uint8_t shooterSide;
        bool autoTarget;
        bool player;
        bool revenge;
    };
    const SCase cases[] = {
        {"hostile auto-target", kAffiliationHostile, true, true, true},
        {"hostile, not auto-target", kAffiliationHostile, false, true, false},
        {"friendly", kAffiliationFriendly, true, true, false},
        {"not a player", kAffiliationHostile, true, false, false},
    };
    for (const SCase& c : cases) {
        CCraft* victim = Flier("victim", CVector3(0, 0, 100), kAffiliationFriendly);
        if (c.player) {
            ASSERT_EQ(db->SetPlayer(victim, 0), 0);
        }
        CCraft* shooter = AddCraft("shooter", c.shooterSide, CVector3(0, 50, 100));
        shooter->SetAutoTarget(c.autoTarget);
        log.events.clear();
        EXPECT_TRUE(Hit(victim, Shot(shooter, 12.0f)));
        ASSERT_EQ(log.events.size(), 1u) << c.label;
        EXPECT_FLOAT_EQ(log.events[0].fDamage, 12.0f);
        EXPECT_EQ(log.events[0].pSource, shooter) << c.label;
        EXPECT_NE(log.events[0].pProjectile, nullptr);
        EXPECT_EQ(victim->GetRevengeTargetName(), c.revenge ? "shooter" : "") << c.label;
        db->SetPlayer(nullptr, 0);
        Destroy(victim);
        Destroy(shooter);
        for (int i = 1; i <= shots; ++i) db->DestroyObjectByName("shot" + std::to_string(i));
    }
}

TEST_F(CraftProjectileTest, AShotThatDealsNothingNeitherBouncesNorDamages)
{
    CCraft* craft = Flier("friend", CVector3(0, 0, 100), kAffiliationFriendly);
    ASSERT_EQ(db->SetPlayer(craft, 0), 0);
    craft->SetVelocity(CVector3(40, 0, 0));
    CCraft* wingman = AddCraft("wingman", kAffiliationFriendly, CVector3(0, 50, 100));
    EXPECT_TRUE(Hit(craft, Shot(wingman, 0.0f), true));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(craft->GetVelocity(), CVector3(40, 0, 0));
}

// A shape of one of the craft's meshes standing for the part.
struct SOwnedShape {
    SOwnedShape(CCraft* craft, CGameObject* part)
    {
        mesh = collisionfixture::MakeBoxMeshNode(1.0f, 0);
        craft->GetNode()->AddChild(mesh);
        shape.Attach(mesh, part);
        shape.SetOwner(craft);
    }
    CMeshNode* mesh = nullptr;
    CMeshCollisionShape shape;
};

TEST_F(CraftProjectileTest, AShotOnAnOwnedMeshDamagesTheComponentItNames)
{
    CCraft* carrier = Flier("carrier", CVector3(0, 0, 100));
    auto makePart = [&](const char* name) {
        auto* part = dynamic_cast<CTestComponent*>(GetClassManager()->CreateObject(CTestComponent::kClassID, nullptr));
        part->SetName(name);
        EXPECT_EQ(db->AddObject(part, carrier), 0);
        return part;
    };
    CTestComponent* turret = makePart("turret");
    ASSERT_NE(carrier->GetComponents(), nullptr);
    // A destructible below the craft that is none of its components.
    CTestTarget* stray = AddTarget("stray", kAffiliationHostile, CVector3(), 0, carrier);
    SDamageLog turretLog;
    SDamageLog strayLog;
    turret->CDamageable::AddSink(&turretLog);
    stray->CDamageable::AddSink(&strayLog);
    CCraft* enemy = AddCraft("enemy", kAffiliationFriendly, CVector3(0, 50, 100));

    struct SCase {
        const char* label;
        CGameObject* part;
        SDamageLog* hurt;
    };
    const SCase cases[] = {
        {"a listed component", turret, &turretLog},
        {"a part that is no component of the craft", stray, nullptr},
        {"no part: the craft itself", nullptr, &log},
    };
    for (const SCase& c : cases) {
        for (SDamageLog* each : {&log, &turretLog, &strayLog}) each->events.clear();
        SOwnedShape owned(carrier, c.part);
        CTestProjectile* shot = Shot(enemy, 20.0f);
        shot->SetVelocity(CVector3(0, -100, 0));
        task->RegisterObject(shot);
        CCollisionEvent event;
        event.pRecord = task->GetRecord(shot);
        ASSERT_NE(event.pRecord, nullptr);
        event.pRecord->SetHitPointAndNormal(CVector3(0, 1, 100), CVector3(0, -1, 0));
        event.pWorldObject = &owned.shape;
        EXPECT_TRUE(carrier->OnCollision(&event)) << c.label;
        for (SDamageLog* each : {&log, &turretLog, &strayLog}) {
            ASSERT_EQ(each->events.size(), each == c.hurt ? 1u : 0u) << c.label;
            if (each != c.hurt) continue;
            EXPECT_FLOAT_EQ(each->events[0].fDamage, 20.0f) << c.label;
            EXPECT_EQ(each->events[0].pSource, enemy) << c.label;
        }
        // The craft's own hit faces the shot.
        if (c.hurt == &log) {
            EXPECT_EQ(log.events[0].vImpactDirection, CVector3(0, 1, 0));
        }
    }
}

TEST_F(CraftCollisionTest, ItsOwnHullIsNoGround)
{
    // The pass reports a projectile's test against the craft's own moving
    // shape as a world contact of the craft on its own mesh.
    CCraft* craft = Flier("hull", CVector3(0, 0, 100));
    craft->SetVelocity(CVector3(0, 0, -60));
    SOwnedShape owned(craft, nullptr);
    CCollisionEvent event;
    event.pRecord = task->GetRecord(craft);
    event.pRecord->SetHitPointAndNormal(CVector3(0, 0, 99), CVector3(0, 0, 1));
    event.pWorldObject = &owned.shape;
    EXPECT_TRUE(craft->OnCollision(&event));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(craft->GetVelocity(), CVector3(0, 0, -60));
}

TEST_F(CraftCollisionTest, AnotherCraftsHullMetAsAWorldShapeIsThatCraftsBlowNotTheGrounds)
{
    // The pass reports the craft meeting another craft's moving shape as a
    // world contact: the blow is dealt as the ground's would be, glancing or
    // steep, but names the other craft, as no blow of the ground does.
    struct SCase {
        const char* label;
        CVector3 velocity;
    };
    for (const SCase& c : {SCase{"glancing", CVector3(60, 0, -20)}, SCase{"steep", CVector3(0, 0, -60)}}) {
        CCraft* craft = Flier("rammer", CVector3(0, 0, 100));
        CCraft* other = AddCraft("rammed", kAffiliationHostile, CVector3(0, 0, 90));
        craft->SetVelocity(c.velocity);
        log.events.clear();
        SOwnedShape owned(other, nullptr);
        CCollisionEvent event;
        event.pRecord = task->GetRecord(craft);
        event.pRecord->SetHitPointAndNormal(CVector3(0, 0, 99), CVector3(0, 0, 1));
        event.pWorldObject = &owned.shape;
        craft->OnCollision(&event);
        ASSERT_EQ(log.events.size(), 1u) << c.label;
        EXPECT_GT(log.events[0].fDamage, 0.0f) << c.label;
        EXPECT_EQ(log.events[0].pSource, other) << c.label;
        Destroy(craft);
        Destroy(other);
    }
}

// --- Strategies ---

TEST_F(CraftCollisionTest, AnInstalledStrategyDecidesFirst)
{
    Ground();
    CTestStrategy strategy;
    CCraft* craft = Flier("guarded", CVector3(0, 0, 10));
    ASSERT_EQ(craft->SetCollisionStrategy(&strategy), 0);
    CTestStrategy second;
    EXPECT_EQ(craft->SetCollisionStrategy(&second), 1);
    EXPECT_EQ(craft->GetCollisionStrategy(), &strategy);
    // Told not to go on, the craft takes no terrain damage.
    Dive(craft, 100.0f, 22.5f);
    EXPECT_GE(strategy.asked, 1);
    EXPECT_EQ(strategy.lastHolder, craft);
    EXPECT_TRUE(log.events.empty());
    // Removed (not destroyed), the craft reacts again.
    EXPECT_EQ(craft->SetCollisionStrategy(nullptr), 0);
    EXPECT_EQ(CTestStrategy::sLive, 2);
    Dive(craft, 100.0f, 22.5f);
    EXPECT_EQ(log.events.size(), 1u);
}

TEST_F(CraftCollisionTest, OnlyAStrategyTheCraftMadeIsDestroyedWithIt)
{
    CTestStrategy* foreign = new CTestStrategy;
    CCraft* craft = AddCraft("holder");
    ASSERT_EQ(craft->SetCollisionStrategy(foreign), 0);
    // The property replaces the installed strategy; a foreign one lives on.
    craft->SetProperty("collisionstrategy", CValue("CScriptCollisionStrategy"));
    auto* made = dynamic_cast<CScriptCollisionStrategy*>(craft->GetCollisionStrategy());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CTestStrategy::sLive, 1);
    CPropertyMap listed;
    craft->GetBuiltinProperties(listed);
    EXPECT_EQ(listed["collisionstrategy"].ToString(), "CScriptCollisionStrategy");
    // A class that makes no strategy leaves none.
    craft->SetProperty("collisionstrategy", CValue("CCollisionStrategy"));
    EXPECT_EQ(craft->GetCollisionStrategy(), nullptr);
    craft->SetProperty("collisionstrategy", CValue("CTestTarget"));
    EXPECT_EQ(craft->GetCollisionStrategy(), nullptr);

    ASSERT_EQ(craft->SetCollisionStrategy(foreign), 0);
    Destroy(craft);
    EXPECT_EQ(CTestStrategy::sLive, 1);
    delete foreign;
}

// A script strategy installed by "collisionstrategy" decides the contacts
// with crafts: the console runs "<procedure> <holder>,<other>" and its
// "stratcontinue" keeps the craft from bouncing.
class CraftScriptStrategyTest : public CraftContactTest {
protected:
    void SetUp() override
    {
        CraftContactTest::SetUp();
        script = std::make_unique<CScriptEngine>();
        GetClassManager()->RegisterObject("ScriptEngine", script.get());
        ASSERT_EQ(script->RegisterCommand("onbump", "", this, &CraftScriptStrategyTest::OnBump), 0);
    }
    void TearDown() override
    {
        CraftContactTest::TearDown();
        GetClassManager()->UnregisterObject("ScriptEngine");
        CaptureStdout quiet;
        script.reset();
    }
    static int32_t OnBump(void* owner, CValueList& arguments, std::string&, int32_t&)
    {
        auto* self = static_cast<CraftScriptStrategyTest*>(owner);
        std::string line;
        for (uint32_t i = 0; i < arguments.GetCount(); ++i) line += (i ? "," : "") + arguments.GetAt(i).ToString();
        self->ran.push_back(line);
        self->script->SetGlobalVar("stratcontinue", CValue(0));
        self->script->SetGlobalVar("stratnotify", CValue(1));
        return 0;
    }
    std::unique_ptr<CScriptEngine> script;
    std::vector<std::string> ran;
};

TEST_F(CraftScriptStrategyTest, ItDecidesContactsWithMappedClassesAndLeavesTheGroundToTheCraft)
{
    BeforeAdding([](CCraft& craft) {
        if (craft.GetName() != "first") return;
        craft.SetProperty("collisionstrategy", CValue("CScriptCollisionStrategy"));
        ASSERT_NE(craft.GetCollisionStrategy(), nullptr);
        craft.GetCollisionStrategy()->ReadProperties("CCraft", CValue("onbump"));
    });
    auto [first, second] = Meet(50.0f);
    ASSERT_FALSE(ran.empty());
    EXPECT_EQ(ran[0], "first,second");
    EXPECT_EQ(first->GetVelocity(), CVector3(50, 0, 0));  // not bounced: the script said stop
    CValue left;
    EXPECT_NE(script->GetGlobalVar("stratcontinue", left), 0);  // read and deleted

    // The ground is not the strategy's: the craft bounces off it.
    Destroy(second);
    ran.clear();
    log.events.clear();
    Dive(first, 50.0f, 22.5f);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(log.events.size(), 1u);
}

}  // namespace
