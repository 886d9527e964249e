#include "weapons/ProximityMine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "core/Factory.h"
#include "core/Random.h"
#include "engine3d/WorldNode.h"
#include "geometry/RandomRotation.h"
#include "script/scene/Scene.h"
#include "support/CraftFixture.h"
#include "support/ExplosionTestObjects.h"
#include "support/ProjectileModelStore.h"

namespace {

constexpr float kScale = 1.0f / 4294967296.0f;

class MineTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
        task->SetCollisionSkip(0);
        models = std::make_unique<CProjectileModelStore>();
        GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
    }
    void TearDown() override
    {
        if (scene) GetClassManager()->UnregisterObject("Scene");
        GetClassManager()->UnregisterObject("ExplosionMgr");
        CraftFixture::TearDown();
        models.reset();
    }

    CProximityMine* Launch(const CVector3& position, CActor* owner = nullptr)
    {
        auto* mine = dynamic_cast<CProximityMine*>(AcquireProjectile(CProximityMine::kClassID, ""));
        EXPECT_NE(mine, nullptr);
        if (!mine) return nullptr;
        mine->SetLocalPosition(position);
        mine->SetLaunchTransform(CMatrix3());
        mine->SetOwner(owner);
        mine->OnOwnerChanged();
        controller->AddProjectile(mine);
        return mine;
    }
    void UseScene(bool terrain)
    {
        scene = std::make_unique<CScene>();
        scene->SetTerrainFlag(terrain);
        GetClassManager()->RegisterObject("Scene", scene.get());
    }
    // A mine at the origin, armed and at rest.
    CProximityMine* ArmedMine(CActor* owner = nullptr)
    {
        CProximityMine* mine = Launch(CVector3(), owner);
        mine->SetProperty("muzzlevely", CValue(0.0f));
        mine->SetProperty("armingtime", CValue(0.0f));
        controller->Update(1.0f, 1.0f);
        mine->SetVelocity(CVector3());
        EXPECT_TRUE(mine->IsArmed());
        return mine;
    }
    bool Triggers(CProximityMine* mine, CActor* object)
    {
        float entry = 1.0f, exit = 1.0f;
        CVector3 point;
        return mine->IntersectSegment(task->GetRecord(mine), task->GetRecord(object), entry, exit, point);
    }
    static CVector3 Position(CSGGameObject* object)
    {
        return CVector3::FromArray(GetNodeWorldPosition(object->GetNode()));
    }

    std::unique_ptr<CProjectileModelStore> models;
    std::unique_ptr<CScene> scene;
    CImpactRecordingManager explosions;
};

TEST_F(MineTest, ScattersByItsVariancesAndSpinsAboutARandomAxis)
{
    CCraft* owner = AddCraft("owner", kAffiliationHostile);
    owner->SetVelocity(CVector3(0, 10, 0));
    random = std::make_unique<CRandom>(77);
    GetClassManager()->UnregisterObject("Random");
    GetClassManager()->RegisterObject("Random", random.get());
    CProximityMine* mine = Launch(CVector3(), owner);
    for (const auto& [key, value] : {std::pair{"muzzlevarx", 4.0f}, {"muzzlevary", 5.0f}, {"muzzlevarz", 6.0f}})
        mine->SetProperty(key, CValue(value));
    controller->Update(20.0f, 20.0f);

    CRandom check(77);
    float scatter[3];
    const float variance[3] = {4, 5, 6};
    for (int axis = 0; axis < 3; ++axis) scatter[axis] = variance[axis] * (check.Next() * kScale);
    for (float& s : scatter)
        if (check.Next() * kScale > 0.5f) s = -s;
    const CVector3 expected(scatter[0], 10 + 90 + scatter[1], scatter[2]);
    EXPECT_NEAR((mine->GetVelocity() - expected).Length(), 0.0f, 1e-4f);
    const float u1 = check.Next() * kScale, u2 = check.Next() * kScale, u3 = check.Next() * kScale;
    const CVector3 axis = UniformRandomRotation(u1, u2, u3).Transform(CVector3(0, 1, 0));
    EXPECT_NEAR((mine->GetSpinAxis() - axis).Length(), 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(mine->GetSpinRate(), 1.57079633f * (1.0f + check.Next() * kScale));
    EXPECT_EQ(mine->GetAffiliation(), kAffiliationHostile);
    EXPECT_FLOAT_EQ(mine->GetElapsed(), 0.0f);
}

TEST_F(MineTest, FallsOnlyWhereTheSceneHasTerrainAndStopsAfterItsTravelTime)
{
    for (const bool terrain : {false, true}) {
        SCOPED_TRACE(terrain);
        if (scene) GetClassManager()->UnregisterObject("Scene");
        UseScene(terrain);
        CProximityMine* mine = Launch(CVector3(0, 0, 100));
        mine->SetProperty("traveltime", CValue(0.1f));
        for (int k = 0; k < 10; ++k) controller->Update(20.0f, 20.0f);
        EXPECT_FALSE(mine->IsTravelling());
        EXPECT_FLOAT_EQ(mine->GetVelocity().z, terrain ? -40.0f * 0.1f : 0.0f);
        EXPECT_EQ(Position(mine).z < 100.0f, terrain);
        // At rest once its travel time is over.
        const CVector3 rest = Position(mine);
        controller->Update(20.0f, 20.0f);
        EXPECT_EQ(Position(mine), rest);
    }
}

TEST_F(MineTest, SticksWhereItMeetsTheWorldAndStillArms)
{
    CProximityMine* mine = Launch(CVector3());
    mine->SetProperty("armingtime", CValue(0.5f));
    controller->Update(20.0f, 20.0f);
    CCollisionRecord* own = task->GetRecord(mine);
    ASSERT_NE(own, nullptr);
    own->SetHitPointAndNormal(CVector3(5, 6, 7), CVector3(0, 0, 1));
    CCollisionEvent ground;
    ground.pRecord = own;
    ground.pTerrain = reinterpret_cast<CPlanarCollisionShape*>(own);  // only tested for being set
    EXPECT_TRUE(mine->OnCollision(&ground));
    EXPECT_FALSE(mine->IsTravelling());
    EXPECT_FALSE(mine->IsTerrainCollide());
    EXPECT_EQ(Position(mine), CVector3(5, 6, 7));
    EXPECT_GT(mine->GetLifespan(), 0.0f);
    for (int k = 0; k < 24; ++k) controller->Update(20.0f, 20.0f);
    EXPECT_FALSE(mine->IsArmed());
    controller->Update(20.0f, 20.0f);
    EXPECT_TRUE(mine->IsArmed());
    EXPECT_EQ(Position(mine), CVector3(5, 6, 7));
}

TEST_F(MineTest, ExplodesOnContactBeforeItIsArmedWithThePreArmedDamage)
{
    CCraft* craft = AddCraft("craft", kAffiliationFriendly, CVector3(0, 1000, 0));
    CProximityMine* mine = Launch(CVector3());
    mine->SetProperty("explosionclassname", CValue("CTestExplosion"));
    mine->SetProperty("explosionsoundname", CValue("bang"));
    EXPECT_FLOAT_EQ(mine->GetDamageAgainst(craft), 75.0f);
    EXPECT_FALSE(mine->CanHitOwner());
    EXPECT_TRUE(mine->OnCollision(nullptr));
    EXPECT_FLOAT_EQ(mine->GetLifespan(), 0.0f);
    ASSERT_EQ(explosions.impacts.size(), 1u);
    EXPECT_EQ(explosions.impacts[0].className, "CTestExplosion");
    EXPECT_EQ(explosions.impacts[0].item, "bang");
    EXPECT_EQ(explosions.impacts[0].object, mine);
    const uint32_t inPlay = controller->GetProjectileCount();
    controller->Update(20.0f, 20.0f);
    EXPECT_EQ(controller->GetProjectileCount(), inPlay - 1);
}

TEST_F(MineTest, AnArmedMineIsTriggeredOnceByEachCraftInItsGrownBoxAndOtherObjectsInItsRadius)
{
    CProximityMine* mine = ArmedMine();
    EXPECT_TRUE(mine->CanHitOwner());
    // The box of a craft is its hull's (half extent 10) grown by the radius
    // 110: a craft 115 away along x is inside, one 125 away is not (though
    // within the radius and its own bounding radius).
    CCraft* inside = AddCraft("inside", kAffiliationHostile, CVector3(115, 0, 0), 10.0f);
    CCraft* beyond = AddCraft("beyond", kAffiliationHostile, CVector3(125, 0, 0), 10.0f);
    auto* rock = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CDestructible", nullptr));
    auto* node = new CWorldNode();
    rock->SetNode(node);
    engine->GetDynamicRootNode()->AddChild(node);
    rock->SetPosition(CVector3(0, 105, 0));
    rock->SetName("rock");
    ASSERT_EQ(db->AddObject(rock, nullptr), 0);
    EXPECT_TRUE(Triggers(mine, inside));
    EXPECT_FALSE(Triggers(mine, inside));
    EXPECT_FALSE(Triggers(mine, beyond));
    EXPECT_TRUE(Triggers(mine, rock));
    EXPECT_FALSE(Triggers(mine, rock));
    // The hit point faces the object on the trigger sphere.
    CProximityMine* other = ArmedMine();
    float entry = 1.0f, exit = 1.0f;
    CVector3 point;
    ASSERT_TRUE(other->IntersectSegment(task->GetRecord(other), task->GetRecord(rock), entry, exit, point));
    EXPECT_NEAR((point - CVector3(0, 110, 0)).Length(), 0.0f, 1e-3f);
    EXPECT_EQ(entry, 0.0f);
    EXPECT_EQ(exit, 0.0f);
    EXPECT_FLOAT_EQ(other->GetDamageAgainst(rock), 100.0f);
    // Armed, it is set off by its own owner too.
    CCraft* owner = AddCraft("owner", kAffiliationHostile, CVector3(0, -30, 0), 10.0f);
    CProximityMine* owned = ArmedMine(owner);
    EXPECT_TRUE(owned->CanHitOwner());
    EXPECT_TRUE(Triggers(owned, owner));
}

TEST_F(MineTest, ItsOwnSideTriggersItOnlyWithFriendlyTriggerAndTakesTheFriendlyFactor)
{
    CCraft* owner = AddCraft("owner", kAffiliationHostile, CVector3(0, -500, 0));
    CCraft* mate = AddCraft("mate", kAffiliationHostile, CVector3(0, 50, 0), 10.0f);
    CCraft* enemy = AddCraft("enemy", kAffiliationFriendly, CVector3(0, -50, 0), 10.0f);
    for (const bool friendlyTrigger : {false, true}) {
        SCOPED_TRACE(friendlyTrigger);
        CProximityMine* mine = ArmedMine(owner);
        mine->SetProperty("friendlytrigger", CValue(friendlyTrigger));
        mine->SetProperty("friendlydamagefactor", CValue(0.5f));
        EXPECT_EQ(Triggers(mine, mate), friendlyTrigger);
        EXPECT_TRUE(Triggers(mine, enemy));
        EXPECT_FLOAT_EQ(mine->GetDamageAgainst(mate), 50.0f);
        EXPECT_FLOAT_EQ(mine->GetDamageAgainst(enemy), 100.0f);
        // Its owner is on its side.
        EXPECT_FLOAT_EQ(mine->GetDamageAgainst(owner), 50.0f);
    }
}

TEST_F(MineTest, ExpiresAfterItsExpirationTimeButNeverWithoutOne)
{
    struct SCase {
        float expiration;
        bool expires;
    };
    for (const SCase& c : {SCase{0.0f, false}, SCase{-1.0f, false}, SCase{0.2f, true}}) {
        SCOPED_TRACE(c.expiration);
        explosions.impacts.clear();
        CProximityMine* mine = Launch(CVector3());
        mine->SetProperty("armingtime", CValue(0.1f));
        mine->SetProperty("expirationtime", CValue(c.expiration));
        mine->SetProperty("expirationexplosionclassname", CValue("CTestExplosion"));
        mine->SetProperty("expirationexplosionsoundname", CValue("fizz"));
        for (int k = 0; k < 9; ++k) controller->Update(20.0f, 20.0f);
        EXPECT_TRUE(mine->IsArmed());
        EXPECT_TRUE(controller->IsInPlay(mine));
        const uint32_t inPlay = controller->GetProjectileCount();
        // An expired mine is destroyed: only the count is asked after.
        for (int k = 0; k < 100; ++k) controller->Update(20.0f, 20.0f);
        EXPECT_EQ(controller->GetProjectileCount(), c.expires ? inPlay - 1 : inPlay);
        if (c.expires) {
            ASSERT_EQ(explosions.impacts.size(), 1u);
            EXPECT_EQ(explosions.impacts[0].item, "fizz");
        }
        EXPECT_EQ(explosions.impacts.empty(), !c.expires);
    }
}

TEST_F(MineTest, AMineWhoseExpirationHasPassedWhenItArmsExpiresInTheUpdateThatArmsIt)
{
    // Updates of 125 ms: the first launches the mine and starts its clock,
    // each later one adds 0.125 s.
    struct SCase {
        const char* label;
        float arming, expiration;
        int armsOn, expiresOn;
    };
    const SCase cases[] = {
        {"expiration before arming", 0.5f, 0.25f, 5, 5},
        {"expiration at arming", 0.5f, 0.5f, 5, 5},
        {"expiration after arming", 0.25f, 0.5f, 3, 5},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        explosions.impacts.clear();
        CProximityMine* mine = Launch(CVector3());
        mine->SetProperty("armingtime", CValue(c.arming));
        mine->SetProperty("expirationtime", CValue(c.expiration));
        mine->SetProperty("expirationexplosionclassname", CValue("CTestExplosion"));
        int armed = 0, expired = 0;
        // Updated here, not by the controller, which would destroy it.
        for (int update = 1; update <= 8 && expired == 0; ++update) {
            mine->Update(125.0f);
            if (armed == 0 && mine->IsArmed()) armed = update;
            if (mine->GetLifespan() <= 0.0f) expired = update;
        }
        EXPECT_EQ(armed, c.armsOn);
        EXPECT_EQ(expired, c.expiresOn);
        ASSERT_EQ(explosions.impacts.size(), 1u);
        EXPECT_EQ(explosions.impacts[0].object, mine);
        EXPECT_EQ(explosions.impacts[0].className, "CTestExplosion");
    }
}

TEST_F(MineTest, ADisarmedMineIsNeverTriggered)
{
    CCraft* craft = AddCraft("craft", kAffiliationHostile, CVector3(0, 20, 0), 10.0f);
    CProximityMine* mine = ArmedMine();
    mine->Disarm();
    EXPECT_TRUE(mine->IsSpent());
    EXPECT_FALSE(Triggers(mine, craft));
    controller->Update(20.0f, 20.0f);
    EXPECT_FALSE(mine->IsArmed());
    EXPECT_FALSE(Triggers(mine, craft));
}

TEST_F(MineTest, TheArmedSubNodeIsHiddenUntilArmed)
{
    // A mine in the database, named by its Net ID, with its part.
    auto* mine = dynamic_cast<CProximityMine*>(AcquireProjectile(CProximityMine::kClassID, ""));
    ASSERT_NE(mine, nullptr);
    mine->SetAddToDatabase(true);
    controller->AddProjectile(mine);
    auto* part = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
    part->SetName("armed");
    ASSERT_EQ(db->AddObject(part, mine), 0);
    ASSERT_EQ(db->FindObjectByName(mine->GetFullName() + "\\armed"), part);
    mine->SetProperty("armedmodel", CValue("armed"));
    mine->SetProperty("armingtime", CValue(0.05f));
    controller->Update(20.0f, 20.0f);
    EXPECT_TRUE(part->IsHidden());
    for (int k = 0; k < 3; ++k) controller->Update(20.0f, 20.0f);
    EXPECT_TRUE(mine->IsArmed());
    EXPECT_FALSE(part->IsHidden());
    // A path that names nothing does nothing.
    CProximityMine* stray = Launch(CVector3());
    stray->SetProperty("armedmodel", CValue("\\nothing"));
    controller->Update(20.0f, 20.0f);
    EXPECT_FALSE(part->IsHidden());
    // Retired through the database, with its part.
    mine->SetLifespan(0.0f);
    controller->Update(20.0f, 20.0f);
    EXPECT_EQ(db->FindObjectByName("armed"), nullptr);
}

TEST_F(MineTest, TheMineIsMadeByNameAndByIDAndNeverPooled)
{
    CFactory* factory = GetClassManager()->FindFactory(CProximityMine::kClassID);
    ASSERT_NE(factory, nullptr);
    EXPECT_TRUE(factory->HasCategory("GOBClass"));
    EXPECT_STREQ(factory->GetBaseClassName(), "CProjectile");
    EXPECT_EQ(db->GetBaseClassID(CProximityMine::kClassID), CProjectile::kClassID);
    for (CZOVObject* object : {GetClassManager()->CreateObjectByName("cproximitymine", nullptr),
                               GetClassManager()->CreateObject(CProximityMine::kClassID, nullptr)}) {
        auto* mine = dynamic_cast<CProximityMine*>(object);
        ASSERT_NE(mine, nullptr);
        EXPECT_FALSE(mine->IsRecyclable());
        EXPECT_FLOAT_EQ(mine->GetLifespan(), 1.0f);
        EXPECT_FLOAT_EQ(mine->GetProperty("radius").AsFloat(), 110.0f);
        EXPECT_FLOAT_EQ(mine->GetProperty("muzzlevely").AsFloat(), 90.0f);
        mine->SetProperty("radius", CValue(std::nanf("")));
        EXPECT_FLOAT_EQ(mine->GetProperty("radius").AsFloat(), 110.0f);
        CPropertyMap properties;
        mine->GetBuiltinProperties(properties);
        EXPECT_EQ(properties.count("explosionclassname"), 1u);
        EXPECT_EQ(mine->GetBuiltinPropertyNames().count("traveltime"), 1u);
        GetClassManager()->DestroyObject(object);
    }
}

}  // namespace
