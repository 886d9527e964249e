#include "weapons/Laser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "core/Factory.h"
#include "engine3d/WorldNode.h"
#include "support/ExplosionTestObjects.h"
#include "weapons/BeamLaser.h"
#include "weapons/ExplosionManager.h"
#include "weapons/ProceduralLaser.h"
#include "weapons/LaserFixture.h"

using collisionfixture::MakeBoxMeshNode;

namespace {

struct SChangeRecorder : CActorChangeSink {
    bool HandleEvent(CActorChangeEvent& event, CActorChangeSink::SourceType*) override
    {
        kinds.push_back(event.ucKind);
        return true;
    }
    std::vector<uint8_t> kinds;
};

class LaserTest : public LaserFixture {
protected:
    void SetUp() override
    {
        LaserFixture::SetUp();
        GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("ExplosionMgr");
        for (CProjectile* laser : unlaunched) ReleaseProjectile(laser);
        LaserFixture::TearDown();
    }

    // A laser of the class with a bare node at the origin, not in play.
    template <class T = CLaser>
    T* Make(uint32_t classID = T::kClassID)
    {
        auto* laser = dynamic_cast<T*>(GetClassManager()->CreateObject(classID, nullptr));
        EXPECT_NE(laser, nullptr);
        if (!laser) return nullptr;
        auto* node = new CWorldNode();
        laser->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        unlaunched.push_back(laser);
        return laser;
    }
    // The laser put into play at the origin flying along +Y at its speed.
    template <class T>
    T* Launch(T* laser, CActor* owner = nullptr)
    {
        laser->SetLaunchTransform(CMatrix3());
        laser->SetOwner(owner);
        std::erase(unlaunched, laser);
        controller->AddProjectile(laser);
        return laser;
    }
    CActor* MakeActor(const std::string& name, uint8_t affiliation)
    {
        CGOBCreateArgs args(name);
        auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", &args));
        actor->SetAffiliation(affiliation);
        return actor;
    }
    // Records the laser where it starts, moves it 100 ms (200 units along
    // +Y) and lets the collision task test the path.
    void FlyThrough()
    {
        task->Execute(16.0f, 16.0f);
        controller->Update(100.0f, 100.0f);
        task->Execute(16.0f, 16.0f);
    }

    CImpactRecordingManager explosions;
    std::vector<CProjectile*> unlaunched;  // given to the pool at the end
};

}  // namespace

TEST(LaserLifespanDamage, FallsLinearlyBetweenTheDamageTimes)
{
    struct Case {
        const char* what;
        float minDamage, maxDamage, minMs, maxMs, leftMs, expected;
    };
    const Case cases[] = {
        {"fresh bolt", 10, 20, 1000, 3000, 4000, 20},
        {"at the maximum-damage time", 10, 20, 1000, 3000, 3000, 20},
        {"half way", 10, 20, 1000, 3000, 2000, 15},
        {"below the minimum-damage time", 10, 20, 1000, 3000, 500, 10},
        {"equal damages", 7, 7, 1000, 3000, 2000, 7},
        {"equal times, time left on them", 10, 20, 2000, 2000, 2000, 20},
        {"equal times, time left below", 10, 20, 2000, 2000, 1999, 10},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LaserLifespanDamage(c.leftMs, c.minDamage, c.maxDamage, c.minMs, c.maxMs), c.expected)
            << c.what;
}

TEST_F(LaserTest, DealsTheDamageOfTheTimeLeftAtImpactAndSparesItsOwnerAndAllies)
{
    CActor* owner = MakeActor("owner", kAffiliationFriendly);
    CActor* ally = MakeActor("ally", kAffiliationFriendly);
    CActor* enemy = MakeActor("enemy", kAffiliationHostile);
    CLaser* laser = Launch(Make(), owner);
    laser->SetBuiltinProperty("mindamage", CValue(10.0f));
    laser->SetBuiltinProperty("maxdamage", CValue(20.0f));
    EXPECT_FLOAT_EQ(laser->GetDamageAgainst(enemy), 20.0f) << "nothing hit yet: a fresh bolt's";

    // Touching the owner keeps the bolt flying.
    CCollisionRecord ownerRecord;
    ownerRecord.Init(owner);
    CCollisionEvent touch;
    touch.pRecord = &ownerRecord;
    laser->SetLifespan(3.5f);
    EXPECT_TRUE(laser->OnCollision(&touch));
    EXPECT_FLOAT_EQ(laser->GetLifespan(), 3.5f);
    EXPECT_FLOAT_EQ(laser->GetDamageAgainst(owner), 0.0f);

    CCollisionRecord enemyRecord;
    enemyRecord.Init(enemy);
    CCollisionEvent hit;
    hit.pRecord = &enemyRecord;
    laser->SetLifespan(2.0f);
    EXPECT_TRUE(laser->OnCollision(&hit));
    EXPECT_EQ(laser->GetLifespan(), 0.0f);
    EXPECT_FLOAT_EQ(laser->GetDamageAgainst(enemy), 15.0f);
    EXPECT_FLOAT_EQ(laser->GetDamageAgainst(ally), 1.0f);

    // A world collision expires it but keeps the time left of the last hit.
    CCollisionEvent world;
    world.pTerrain = reinterpret_cast<CPlanarCollisionShape*>(1);
    laser->SetLifespan(3.9f);
    laser->OnCollision(&world);
    EXPECT_EQ(laser->GetLifespan(), 0.0f);
    EXPECT_FLOAT_EQ(laser->GetDamageAgainst(enemy), 15.0f);
}

TEST_F(LaserTest, FliesStraightHonouringLocksAndCountsItsLifespanDownToZero)
{
    CLaser* laser = Launch(Make());
    EXPECT_FLOAT_EQ(laser->GetVelocity().y, 2000.0f);
    laser->SetLockFlags(kLockX);
    laser->SetVelocity(CVector3(300.0f, 2000.0f, -100.0f));
    laser->Update(0.0f);
    laser->Update(-5.0f);
    EXPECT_EQ(laser->GetPositionY(), 0.0f);
    laser->Update(500.0f);
    EXPECT_FLOAT_EQ(laser->GetPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(laser->GetPositionY(), 1000.0f);
    EXPECT_FLOAT_EQ(laser->GetPositionZ(), -50.0f);
    EXPECT_FLOAT_EQ(laser->GetLifespan(), 3.5f);
    laser->Update(10000.0f);
    EXPECT_EQ(laser->GetLifespan(), 0.0f);
}

TEST_F(LaserTest, ALaunchAimsTheSpeedAlongTheNewForwardAxis)
{
    CLaser* laser = Make();
    laser->SetVelocity(CVector3(0.0f, 5.0f, 0.0f));
    CMatrix3 turned;  // +Y turned onto +X
    turned.m[0][0] = 0.0f;
    turned.m[0][1] = -1.0f;
    turned.m[1][0] = 1.0f;
    turned.m[1][1] = 0.0f;
    laser->SetLaunchTransform(turned);
    CVector3 forward;
    laser->GetForwardVector(forward);
    EXPECT_NEAR((laser->GetVelocity() - forward * 2000.0f).Length(), 0.0f, 1e-2f);
    EXPECT_NEAR(std::abs(forward.x), 1.0f, 1e-5f);
}

TEST_F(LaserTest, PropertiesFollowTheirRules)
{
    // The procedural laser has the laser's keys and rules.
    for (uint32_t classID : {CLaser::kClassID, CProceduralLaser::kClassID}) {
        SCOPED_TRACE(classID);
        auto* laser = Make<TBoltLaser<CProjectile>>(classID);
        SChangeRecorder changes;
        laser->AddSink(&changes);

        laser->SetProperty("velocitymag", CValue(500.0f));
        EXPECT_FLOAT_EQ(laser->GetVelocity().y, 500.0f);
        EXPECT_EQ(changes.kinds, std::vector<uint8_t>{CActorChangeEvent::kVelocity});
        EXPECT_FLOAT_EQ(laser->GetProperty("velocitymag").AsFloat(), 500.0f);

        laser->SetProperty("mindamage", CValue(10.0f));
        laser->SetProperty("maxdamage", CValue(20.0f));
        laser->SetLifespan(2.0f);
        EXPECT_FLOAT_EQ(laser->GetProperty("damage").AsFloat(), 15.0f);
        laser->SetProperty("damage", CValue(8.0f));
        EXPECT_FLOAT_EQ(laser->GetProperty("mindamage").AsFloat(), 8.0f);
        EXPECT_FLOAT_EQ(laser->GetProperty("maxdamage").AsFloat(), 8.0f);

        laser->SetProperty("lifespanmindamage", CValue(0.5f));
        EXPECT_FLOAT_EQ(laser->GetBolt().minDamageMs, 500.0f);
        EXPECT_FLOAT_EQ(laser->GetProperty("lifespanmindamage").AsFloat(), 0.5f);
        laser->SetProperty("lifespanmaxdamage", CValue(2.5f));
        EXPECT_FLOAT_EQ(laser->GetBolt().maxDamageMs, 2500.0f);

        laser->SetProperty("shielddamageonly", CValue(true));
        laser->SetProperty("shielddamageonly", CValue(false));
        laser->SetProperty("hulldamageonly", CValue(false));
        EXPECT_EQ(laser->GetDamageKind(), 1);
        EXPECT_TRUE(laser->GetProperty("shielddamageonly").AsBool());
        EXPECT_FALSE(laser->GetProperty("hulldamageonly").AsBool());
        laser->SetProperty("hulldamageonly", CValue(true));
        EXPECT_EQ(laser->GetDamageKind(), 2);

        laser->SetProperty("scalex", CValue(3.0f));
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        for (float ignored : {0.0f, -1.0f, nan, inf}) laser->SetProperty("scaley", CValue(ignored));
        const float* scale = laser->GetNode()->GetLocalScale();
        EXPECT_FLOAT_EQ(scale[0], 3.0f);
        EXPECT_FLOAT_EQ(scale[1], 1.0f);
        EXPECT_FLOAT_EQ(scale[2], 1.0f);

        // Numbers that are not finite leave every field as it was.
        for (const char* key : {"velocitymag", "damage", "mindamage", "lifespanmaxdamage"})
            for (float bad : {nan, inf}) EXPECT_EQ(laser->SetBuiltinProperty(key, CValue(bad)), kPropertyHandled) << key;
        EXPECT_FLOAT_EQ(laser->GetVelocity().y, 500.0f);
        EXPECT_FLOAT_EQ(laser->GetBolt().speed, 500.0f);
        EXPECT_FLOAT_EQ(laser->GetBolt().minDamage, 8.0f);
        EXPECT_FLOAT_EQ(laser->GetBolt().maxDamageMs, 2500.0f);
        laser->RemoveSink(&changes);
    }
}

TEST_F(LaserTest, NameListsHoldTheClassKeysBeforeTheProjectiles)
{
    const std::vector<std::string> laserKeys = {"velocitymag",       "damage",           "mindamage",
                                                "maxdamage",         "lifespanmindamage", "lifespanmaxdamage",
                                                "shielddamageonly", "hulldamageonly"};
    const std::vector<std::string> flakKeys = {"proximityradius", "proximitydamage", "proximityexplosionclass",
                                               "proximityexplosionsound"};
    CLaser* laser = Make();
    CFlakLaser* flak = Make<CFlakLaser>();
    const CPropertyNameSet& laserNames = laser->GetBuiltinPropertyNames();
    const CPropertyNameSet& flakNames = flak->GetBuiltinPropertyNames();
    for (const std::string& key : laserKeys) {
        EXPECT_TRUE(laserNames.count(key)) << key;
        EXPECT_TRUE(flakNames.count(key)) << key;
    }
    for (const std::string& key : flakKeys) {
        EXPECT_FALSE(laserNames.count(key)) << key;
        EXPECT_TRUE(flakNames.count(key)) << key;
    }
    for (const char* key : {"lifespan", "damagetoally", "shouldaddtogod"}) {
        EXPECT_TRUE(laserNames.count(key)) << key;
        EXPECT_TRUE(flakNames.count(key)) << key;
    }
    EXPECT_FALSE(laserNames.count("scalex"));
    EXPECT_EQ(flakNames.size(), laserNames.size() + flakKeys.size());
    CPropertyMap values;
    flak->GetBuiltinProperties(values);
    for (const std::string& key : laserKeys) EXPECT_TRUE(values.count(key)) << key;
    for (const std::string& key : flakKeys) EXPECT_TRUE(values.count(key)) << key;

    // The procedural laser answers the laser's names; the beam adds a length
    // and two intervals (its speed is the actor's).
    EXPECT_EQ(Make<CProceduralLaser>()->GetBuiltinPropertyNames(), laserNames);
    CBeamLaser* beam = Make<CBeamLaser>();
    CPropertyNameSet beamNames = laserNames;
    for (const char* key : {"maxlength", "damageinterval", "terraincollisioninterval"}) beamNames.insert(key);
    EXPECT_EQ(beam->GetBuiltinPropertyNames(), beamNames);
    values.clear();
    beam->GetBuiltinProperties(values);
    for (const std::string& key : beamNames) EXPECT_TRUE(values.count(key)) << key;
}

TEST_F(LaserTest, FlakKeysAreMatchedByTheirNormalisedTextAndTheRestGoToTheLaser)
{
    CFlakLaser* flak = Make<CFlakLaser>();
    EXPECT_EQ(flak->SetBuiltinProperty("ProximityRadius", CValue(25.0f)), kPropertyHandled);
    EXPECT_EQ(flak->SetBuiltinProperty("proximitydamage", CValue(std::numeric_limits<float>::quiet_NaN())),
              kPropertyHandled);
    CValue text;
    text.SetString("Big Bang");
    flak->SetBuiltinProperty("proximityexplosionclass", text);
    flak->SetBuiltinProperty("mindamage", CValue(3.0f));
    EXPECT_FLOAT_EQ(flak->GetProperty("proximityradius").AsFloat(), 25.0f);
    EXPECT_FLOAT_EQ(flak->GetProperty("proximitydamage").AsFloat(), 5.0f);
    EXPECT_EQ(flak->GetProperty("proximityexplosionclass").AsString(), "Big Bang");
    EXPECT_FLOAT_EQ(flak->GetBolt().minDamage, 3.0f);
}

TEST_F(LaserTest, AReusedBoltStartsFromTheClassDefaults)
{
    CFlakLaser* flak = Make<CFlakLaser>();
    flak->SetBuiltinProperty("velocitymag", CValue(10.0f));
    flak->SetBuiltinProperty("hulldamageonly", CValue(true));
    flak->SetBuiltinProperty("proximityradius", CValue(90.0f));
    CValue text;
    text.SetString("boom");
    flak->SetBuiltinProperty("proximityexplosionclass", text);
    flak->SetLifespan(0.5f);
    flak->SetOwner(flak);
    flak->ResetForReuse();
    EXPECT_FLOAT_EQ(flak->GetBolt().speed, 2000.0f);
    EXPECT_EQ(flak->GetDamageKind(), 0);
    EXPECT_FLOAT_EQ(flak->GetProperty("proximityradius").AsFloat(), 40.0f);
    EXPECT_EQ(flak->GetProperty("proximityexplosionclass").AsString(), "");
    EXPECT_FLOAT_EQ(flak->GetLifespan(), 4.0f);
    EXPECT_EQ(flak->GetOwner(), nullptr);
}

TEST_F(LaserTest, AFlakNearMissDealsProximityDamageAndPlaysItsImpact)
{
    struct Case {
        const char* what;
        float offset;  // of the target's centre from the bolt's path
        const char* className;
        float damage;
        size_t items;
    };
    const Case cases[] = {
        {"near miss", 30.0f, "flakburst", 5.0f, 1},
        {"direct hit", 0.0f, "flakburst", 10.0f, 0},
        {"near miss without a class", 30.0f, "", 5.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTarget("target", CVector3(c.offset, 150.0f, 0.0f));
        CFlakLaser* flak = Make<CFlakLaser>();
        CValue text;
        text.SetString(c.className);
        flak->SetProperty("proximityexplosionclass", text);
        text.SetString("flakitem");
        flak->SetProperty("proximityexplosionsound", text);
        Launch(flak);
        explosions.impacts.clear();
        explosions.items.clear();
        damage.damage.clear();
        FlyThrough();
        ASSERT_EQ(damage.damage.size(), 1u);
        EXPECT_FLOAT_EQ(damage.damage[0], c.damage);
        const bool proximity = c.offset != 0.0f;
        ASSERT_EQ(explosions.impacts.size(), proximity ? 1u : 0u);
        if (proximity) {
            const CImpactRecordingManager::SImpact& impact = explosions.impacts[0];
            EXPECT_EQ(impact.object, flak);
            EXPECT_EQ(impact.className, c.className);
            EXPECT_EQ(impact.item, "flakitem");
            EXPECT_EQ(impact.kind, EXPLOSION_DEFAULT);
            EXPECT_FLOAT_EQ(impact.point.y, 200.0f);
            EXPECT_FLOAT_EQ(impact.direction.z, 1.0f);
        }
        EXPECT_EQ(explosions.items.size(), c.items);
        db->DestroyObjectByName("target");
        controller->Update(16.0f, 16.0f);
    }
}

TEST_F(LaserTest, APlainLaserPassingNearHitsNothing)
{
    MakeTarget("target", CVector3(30.0f, 150.0f, 0.0f));
    CLaser* laser = Launch(Make());
    FlyThrough();
    EXPECT_TRUE(damage.damage.empty());
    EXPECT_GT(laser->GetLifespan(), 0.0f);
}

TEST_F(LaserTest, ALaserGetsItsPredictedTerrainHitWhenItsRecordIsMadeAndABeamNone)
{
    auto* place = new CWorldNode;
    place->SetLocalPosition(0, 500, 0);
    place->AddChild(MakeBoxMeshNode(20, kMeshNodeHeightProbes | kMeshNodeCollidable));
    auto* root = new CWorldNode;
    root->AddChild(place);
    SetFlag(AddScenegraph("land", root), "terrain", true);
    struct Case {
        uint32_t classID;
        bool predicts;
    };
    const Case cases[] = {{CLaser::kClassID, true},
                          {CFlakLaser::kClassID, true},
                          {CProceduralLaser::kClassID, true},
                          {CBeamLaser::kClassID, false}};
    for (const Case& c : cases) {
        CProjectile* laser = Launch(Make<CProjectile>(c.classID));
        CCollisionRecord* record = task->GetRecord(laser);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->IsPredicting(), c.predicts) << c.classID;
        EXPECT_EQ(record->HasPredictedHit(), c.predicts) << c.classID;
    }
}

TEST_F(LaserTest, EveryLaserClassIsMadeByNameAndByIDAsAProjectile)
{
    struct Case {
        const char* name;
        uint32_t id;
        const char* baseName;
        uint32_t baseID;
        bool checksTerrainPath;
    };
    const Case cases[] = {
        {"CBeamLaser", CBeamLaser::kClassID, "CProjectile", CProjectile::kClassID, false},
        {"CLaser", CLaser::kClassID, "CProjectile", CProjectile::kClassID, true},
        {"CFlakLaser", CFlakLaser::kClassID, "CLaser", CLaser::kClassID, true},
        {"CProceduralLaser", CProceduralLaser::kClassID, "CProjectile", CProjectile::kClassID, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFactory* factory = GetClassManager()->FindFactory(c.id);
        ASSERT_NE(factory, nullptr);
        EXPECT_TRUE(factory->HasCategory("GOBClass"));
        EXPECT_STREQ(factory->GetBaseClassName(), c.baseName);
        EXPECT_EQ(db->GetBaseClassID(c.id), c.baseID);
        EXPECT_EQ(db->GetClassName(c.id), c.name);
        for (CZOVObject* object :
             {GetClassManager()->CreateObjectByName(c.name, nullptr), GetClassManager()->CreateObject(c.id, nullptr)}) {
            auto* laser = dynamic_cast<CProjectile*>(object);
            ASSERT_NE(laser, nullptr);
            EXPECT_EQ(laser->GetClassID(), c.id);
            EXPECT_TRUE(laser->IsKindOf(c.baseID));
            EXPECT_TRUE(laser->IsKindOf(CProjectile::kClassID));
            EXPECT_EQ(laser->IsKindOf(CLaser::kClassID), c.baseID == CLaser::kClassID || c.id == CLaser::kClassID);
            EXPECT_TRUE(laser->IsRecyclable());
            EXPECT_EQ(laser->IsTerrainPathChecked(), c.checksTerrainPath);
            EXPECT_STREQ(laser->GetEffectMaterialName(), "CMN_LASER_STANDARD");
            EXPECT_STREQ(laser->GetLaunchSoundName(), "CMN_LASER_STANDARD");
            EXPECT_FLOAT_EQ(laser->GetLifespan(), 4.0f);
            GetClassManager()->DestroyObject(object);
        }
    }
}
