#include "weapons/Destructible.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionRecord.h"
#include "collision/MeshCollisionShape.h"
#include "engine3d/WorldNode.h"
#include "weapons/Component.h"
#include "god/GameObjectClass.h"
#include "support/LogRecorder.h"
#include "support/TestCollisionActor.h"
#include "weapons/WeaponsFixture.h"

namespace {

// An attacker whose damage kind (the damage mode of its hits) is settable.
class CModeActor : public CActor {
public:
    explicit CModeActor(uint8_t m) : mode(m) {}
    uint8_t GetDamageKind() override { return mode; }
    uint8_t mode;
};

// Records the damage events and the attribute changes in one log, in the
// order they arrive.
struct SRecorder : CDamageEventSink, CAttributeChangeSink {
    bool HandleEvent(CDamageEvent& event, CDamageEventSink::SourceType*) override
    {
        damage.push_back(event);
        order.push_back("damage");
        return true;
    }
    bool HandleEvent(CAttributeChangeEvent& event, CAttributeChangeSink::SourceType*) override
    {
        order.push_back(event.name);
        return true;
    }
    std::vector<CDamageEvent> damage;
    std::vector<std::string> order;
};

class DestructibleTest : public WeaponsFixture {
protected:
    CDestructible* Make(const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* made = dynamic_cast<CDestructible*>(GetClassManager()->CreateObjectByName("CDestructible", &args));
        EXPECT_NE(made, nullptr);
        if (made) {
            made->AddSink(static_cast<CDamageEventSink*>(&recorder));
            made->AddSink(static_cast<CAttributeChangeSink*>(&recorder));
        }
        return made;
    }
    static float Get(CGameObject* object, const char* key) { return object->GetProperty(key).AsFloat(); }
    static void Set(CGameObject* object, const char* key, const CValue& value) { object->SetProperty(key, value); }
    void Hit(CDestructible* target, float amount, uint8_t mode = 0, uint8_t kind = kDamageDirect)
    {
        CModeActor attacker(mode);
        target->TakeDamage(CVector3(1, 2, 3), kind, &attacker, nullptr, CVector3(0, 0, 1), amount);
    }

    // A destructible with a box of half extent 5 at the position, added to
    // the database so that the collision task takes it.
    CDestructible* MakeBuilding(const std::string& name, const CVector3& position, uint8_t meshFlags)
    {
        auto* building = dynamic_cast<CDestructible*>(GetClassManager()->CreateObjectByName("CDestructible", nullptr));
        auto* node = new CWorldNode;
        node->AddChild(collisionfixture::MakeBoxMeshNode(5.0f, meshFlags));
        building->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        building->SetPosition(position);
        building->SetName(name);
        EXPECT_EQ(db->AddObject(building, nullptr), 0);
        building->AddSink(static_cast<CDamageEventSink*>(&recorder));
        return building;
    }
    // A test projectile of the owner in play at the origin, dealing the damage.
    CTestProjectile* Fire(CActor* owner, float damage)
    {
        auto* projectile = static_cast<CTestProjectile*>(AcquireProjectile(CTestProjectile::kClassID, "bolt.pmdl"));
        projectile->SetOwner(owner);
        projectile->damage = damage;
        controller->AddProjectile(projectile);
        return projectile;
    }
    void Frame() { task->Execute(16.0f, 16.0f); }

    SRecorder recorder;
};

}  // namespace

TEST_F(DestructibleTest, TakesDamageFromShieldAndHullByTheAttackersMode)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        float shield, hull, min;  // hull and shield maxima are 100
        bool invincible;
        uint8_t mode;
        float damage;
        bool sent;
        float shieldAfter, hullAfter, reported, hullDamage, shieldDamage;
    };
    const Case cases[] = {
        {"zero damage", 30, 100, 0, false, 0, 0, false, 30, 100, 0, 0, 0},
        {"negative damage", 30, 100, 0, false, 0, -5, false, 30, 100, 0, 0, 0},
        {"damage not a number", 30, 100, 0, false, 0, nan, false, 30, 100, 0, 0, 0},
        {"infinite damage", 30, 100, 0, false, 0, inf, false, 30, 100, 0, 0, 0},
        {"invincible", 30, 100, 0, true, 0, 50, false, 30, 100, 0, 0, 0},
        {"no hit points left", 0, 0, 0, false, 0, 50, false, 0, 0, 0, 0, 0},
        {"shield then hull", 30, 100, 0, false, 0, 50, true, 0, 80, 50, 20, 30},
        {"hull damage not limited to the hull left", 10, 5, 0, false, 0, 50, true, 0, 0, 50, 40, 10},
        {"shield absorbs all", 30, 100, 0, false, 0, 20, true, 10, 100, 20, 0, 20},
        {"hull only, shield kept", 20, 100, 0, false, 2, 50, true, 20, 50, 50, 50, 0},
        {"hull only emptying the hull takes the shield", 20, 30, 0, false, 2, 50, true, 0, 0, 70, 30, 20},
        {"hull only held at the minimum", 20, 30, 25, false, 2, 50, true, 20, 25, 50, 30, 0},
        {"shield only", 30, 100, 0, false, 1, 50, true, 0, 100, 50, 0, 30},
        {"unknown mode changes nothing", 30, 100, 0, false, 3, 50, true, 30, 100, 50, 0, 0},
        {"floor puts the minimum into the hull", 10, 20, 25, false, 0, 50, true, 0, 25, 50, 40, 10},
        {"hull with shield but no hull hit points", 30, 0, 0, false, 0, 10, true, 20, 0, 10, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDestructible* target = Make("target");
        Set(target, "shieldmaxhitpoints", CValue(100.0f));
        Set(target, "hullhitpoints", CValue(c.hull));
        Set(target, "shieldhitpoints", CValue(c.shield));
        Set(target, "minhitpoints", CValue(c.min));
        Set(target, "invincible", CValue(c.invincible));
        recorder.damage.clear();
        Hit(target, c.damage, c.mode);
        EXPECT_FLOAT_EQ(target->GetShieldHitPoints(), c.shieldAfter);
        EXPECT_FLOAT_EQ(target->GetHullHitPoints(), c.hullAfter);
        ASSERT_EQ(recorder.damage.size(), c.sent ? 1u : 0u);
        if (c.sent) {
            const CDamageEvent& e = recorder.damage[0];
            EXPECT_FLOAT_EQ(e.fDamage, c.reported);
            EXPECT_FLOAT_EQ(e.fHullDamage, c.hullDamage);
            EXPECT_FLOAT_EQ(e.fShieldDamage, c.shieldDamage);
            EXPECT_FLOAT_EQ(e.fHullHitPoints, c.hullAfter);
            EXPECT_FLOAT_EQ(e.fShieldHitPoints, c.shieldAfter);
            EXPECT_FLOAT_EQ(e.fHitPoints, c.hullAfter + c.shieldAfter);
            EXPECT_EQ(e.pTarget, target);
        }
        db->DestroyObjectByName("target");
    }
}

TEST_F(DestructibleTest, RepeatedHitsLeaveTheMinimumHullFirst)
{
    CDestructible* target = Make("target");
    Set(target, "shieldmaxhitpoints", CValue(50.0f));
    Set(target, "shieldhitpoints", CValue(50.0f));
    Set(target, "minhitpoints", CValue(25.0f));
    for (int i = 0; i < 4; ++i) Hit(target, 60.0f);
    EXPECT_FLOAT_EQ(target->GetHullHitPoints(), 25.0f);
    EXPECT_FLOAT_EQ(target->GetShieldHitPoints(), 0.0f);
    EXPECT_EQ(recorder.damage.size(), 4u);

    // A minimum below 0.001 means none.
    Set(target, "minhitpoints", CValue(0.0005f));
    EXPECT_FLOAT_EQ(Get(target, "minhitpoints"), -1.0f);
}

TEST_F(DestructibleTest, TheEventCarriesTheHitAndPercentagesOfTheMaxima)
{
    CDestructible* target = Make("target");
    Set(target, "shieldmaxhitpoints", CValue(100.0f));
    Set(target, "shieldhitpoints", CValue(50.0f));
    CModeActor attacker(0);
    CTestProjectile* projectile = static_cast<CTestProjectile*>(AcquireProjectile(CTestProjectile::kClassID, "b"));
    target->TakeDamage(CVector3(1, 2, 3), kDamageDirect, &attacker, projectile, CVector3(0, 0, 1), 100.0f);
    ASSERT_EQ(recorder.damage.size(), 1u);
    const CDamageEvent& e = recorder.damage[0];
    EXPECT_FLOAT_EQ(e.fDamagePercent, 50.0f);
    EXPECT_FLOAT_EQ(e.fHealthPercent, 25.0f);
    EXPECT_FLOAT_EQ(e.fShieldPercent, 0.0f);
    EXPECT_FLOAT_EQ(e.fHullPercent, 50.0f);
    EXPECT_EQ(e.pSource, &attacker);
    EXPECT_EQ(e.pProjectile, projectile);
    EXPECT_EQ(e.vImpactPoint.y, 2.0f);
    EXPECT_EQ(e.vHitPosition.z, 3.0f);
    EXPECT_EQ(e.vImpactDirection.z, 1.0f);
    ReleaseProjectile(projectile);

    // Without maxima every percentage is 0, never a division by zero.
    Set(target, "hullmaxhitpoints", CValue(0.0f));
    Set(target, "shieldmaxhitpoints", CValue(0.0f));
    Hit(target, 10.0f);
    ASSERT_EQ(recorder.damage.size(), 2u);
    for (float percent : {recorder.damage[1].fDamagePercent, recorder.damage[1].fHealthPercent,
                          recorder.damage[1].fShieldPercent, recorder.damage[1].fHullPercent})
        EXPECT_EQ(percent, 0.0f);
}

TEST_F(DestructibleTest, DamageSinksHearTheHitBeforeTheAttributeChanges)
{
    CDestructible* target = Make("target");
    Set(target, "shieldmaxhitpoints", CValue(100.0f));
    Set(target, "shieldhitpoints", CValue(30.0f));
    recorder.order.clear();
    Hit(target, 50.0f);
    EXPECT_EQ(recorder.order, (std::vector<std::string>{"damage", "hitpoints", "shieldhitpoints", "hullhitpoints"}));
    recorder.order.clear();
    Hit(target, 10.0f, kDamageModeShieldOnly);
    EXPECT_EQ(recorder.order, (std::vector<std::string>{"damage", "hitpoints"}));
}

TEST_F(DestructibleTest, SettingHitPointsDamagesDownToTheValueOrDistributesItUpward)
{
    SetDifficulty("medium");
    CDestructible* target = Make("target");
    Set(target, "medium_projectiledamagefactor", CValue(3.0f));
    Set(target, "hullhitpoints", CValue(50.0f));
    Set(target, "shieldhitpoints", CValue(20.0f));
    Set(target, "hitpoints", CValue(80.0f));
    EXPECT_TRUE(recorder.damage.empty());
    EXPECT_FLOAT_EQ(target->GetHullHitPoints(), 80.0f);
    EXPECT_FLOAT_EQ(target->GetShieldHitPoints(), 20.0f);

    Set(target, "hitpoints", CValue(60.0f));
    ASSERT_EQ(recorder.damage.size(), 1u);
    EXPECT_FLOAT_EQ(recorder.damage[0].fDamage, 40.0f);
    EXPECT_FLOAT_EQ(recorder.damage[0].fShieldDamage, 20.0f);
    EXPECT_EQ(recorder.damage[0].pSource, nullptr);
    EXPECT_EQ(recorder.damage[0].pProjectile, nullptr);
    EXPECT_EQ(CVector3::LengthSquared(recorder.damage[0].vImpactDirection), 0.0f);
    EXPECT_FLOAT_EQ(target->GetHullHitPoints(), 60.0f);
    EXPECT_FLOAT_EQ(Get(target, "hitpoints"), 60.0f);

    // Above the hull maximum the rest goes to the shield, past its maximum.
    Set(target, "hitpoints", CValue(130.0f));
    EXPECT_FLOAT_EQ(target->GetHullHitPoints(), 100.0f);
    EXPECT_FLOAT_EQ(target->GetShieldHitPoints(), 30.0f);
    EXPECT_FLOAT_EQ(target->GetShieldMaxHitPoints(), 20.0f);
}

TEST_F(DestructibleTest, HitPointPropertiesTakeNumbersOrDifficultyListsAndRefuseTheRest)
{
    CDestructible* target = Make("target");
    CLogRecorder log;
    // Without a difficulty object a list gives its first entry.
    Set(target, "hullmaxhitpoints", CValue(std::string("40,50,60")));
    EXPECT_FLOAT_EQ(target->GetHullMaxHitPoints(), 40.0f);
    SetDifficulty("hard");
    Set(target, "shieldmaxhitpoints", CValue(std::string("40,50,60")));
    EXPECT_FLOAT_EQ(target->GetShieldMaxHitPoints(), 60.0f);
    EXPECT_FLOAT_EQ(target->GetMaxHitPoints(), 100.0f);
    EXPECT_FLOAT_EQ(Get(target, "maxhitpoints"), 100.0f);

    // A stored value above the maximum raises the maximum.
    Set(target, "hullhitpoints", CValue(std::string("1, 2, 70")));
    EXPECT_FLOAT_EQ(target->GetHullMaxHitPoints(), 70.0f);
    EXPECT_FLOAT_EQ(target->GetMaxHitPoints(), 100.0f);

    EXPECT_EQ(target->SetBuiltinProperty("maxhitpoints", CValue(500.0f)), kPropertyHandled);
    EXPECT_TRUE(log.Has(kLogInfo, "Unable to set maximum hitpoints; set shield and hull max hitpoints instead."));
    EXPECT_FLOAT_EQ(Get(target, "maxhitpoints"), 130.0f);

    // Values that are not finite numbers change nothing.
    for (const char* key : {"hitpoints", "hullhitpoints", "shieldhitpoints", "hullmaxhitpoints",
                            "shieldmaxhitpoints", "minhitpoints", "shieldrechargerate", "shielddepletedrechargerate"}) {
        const float before = Get(target, key);
        for (const CValue& bad : {CValue(std::string("nan")), CValue(std::numeric_limits<float>::infinity())})
            Set(target, key, bad);
        EXPECT_FLOAT_EQ(Get(target, key), before) << key;
    }
    Set(target, "hullhitpoints", CValue(std::string("1,2,nan")));
    EXPECT_FLOAT_EQ(target->GetHullHitPoints(), 70.0f);
    EXPECT_TRUE(recorder.damage.empty());
}

TEST_F(DestructibleTest, DamageFactorsAreStoredForTheCurrentDifficultyOnly)
{
    CDestructible* target = Make("target");
    // Without a difficulty object no factor is stored.
    Set(target, "medium_craftdamagefactor", CValue(4.0f));
    EXPECT_FLOAT_EQ(target->GetDamageFactor(kDamageCraft, 10.0f), 10.0f);

    SetDifficulty("hard");
    Set(target, "easy_craftdamagefactor", CValue(2.0f));
    EXPECT_FLOAT_EQ(target->GetDamageFactor(kDamageCraft, 10.0f), 10.0f);
    Set(target, "hard_craftdamagefactor", CValue(3.0f));
    Set(target, "hard_zenthshockwavefactor", CValue(0.5f));
    for (const char* key : {"easy_craftdamagefactor", "medium_craftdamagefactor", "hard_craftdamagefactor"})
        EXPECT_FLOAT_EQ(Get(target, key), 3.0f) << key;
    EXPECT_FLOAT_EQ(target->GetDamageFactor(kDamageCraft, 10.0f), 30.0f);
    EXPECT_FLOAT_EQ(target->GetDamageFactor(kDamageShockwave, 10.0f), 5.0f);
    EXPECT_FLOAT_EQ(target->GetDamageFactor(kDamageProjectile, 10.0f), 10.0f);
    EXPECT_FLOAT_EQ(target->GetDamageFactor(kDamageDirect, 10.0f), 10.0f);
    EXPECT_FLOAT_EQ(target->GetDamageFactor(200, 10.0f), 10.0f);

    Hit(target, 10.0f, kDamageModeShieldThenHull, kDamageCraft);
    EXPECT_FLOAT_EQ(target->GetHullHitPoints(), 70.0f);
}

TEST_F(DestructibleTest, TargetFlagsDistancesAndRatesReadBackThroughTheirKeys)
{
    CDestructible* target = Make("target");
    EXPECT_TRUE(target->GetProperty("smallcraft").AsBool());
    EXPECT_EQ(target->GetTargetFlags(), 0);
    EXPECT_EQ(target->GetCollisionRole(), kRoleCollidee);
    EXPECT_FALSE(target->IsTerrainCollide());

    struct Flag {
        const char* key;
        uint8_t bitWhenTrue;
        uint8_t bitWhenFalse;
    };
    const Flag flags[] = {{"autotarget", 0x01, 0}, {"manualtarget", 0x02, 0}, {"aionlytarget", 0x04, 0},
                          {"groundcraft", 0x20, 0}, {"smallcraft", 0, 0x10}};
    for (const Flag& f : flags) {
        for (bool on : {true, false}) {
            Set(target, f.key, CValue(on));
            EXPECT_EQ(target->GetTargetFlags(), on ? f.bitWhenTrue : f.bitWhenFalse) << f.key << on;
            EXPECT_EQ(target->GetProperty(f.key).AsBool(), on) << f.key;
        }
        Set(target, f.key, CValue(f.bitWhenTrue == 0));
    }
    target->SetManualTarget(true);
    CPropertyMap dump;
    target->GetBuiltinProperties(dump);
    EXPECT_TRUE(dump.at("manualtarget").AsBool());
    EXPECT_FLOAT_EQ(dump.at("hard_zenthlightningfactor").AsFloat(), 1.0f);
    EXPECT_TRUE(dump.count("affiliation"));

    Set(target, "componentcycletargetdistance", CValue(30.0f));
    EXPECT_FLOAT_EQ(target->GetComponentCycleTargetDistanceSq(), 900.0f);
    EXPECT_FLOAT_EQ(Get(target, "componentcycletargetdistance"), 30.0f);
    Set(target, "componentboresighttargetdistance", CValue(-4.0f));
    EXPECT_EQ(Get(target, "componentboresighttargetdistance"), 0.0f);
    Set(target, "shieldrechargerate", CValue(5.0f));
    Set(target, "shielddepletedrechargerate", CValue(2.0f));
    EXPECT_FLOAT_EQ(target->GetShieldRechargeRate(), 5.0f);
    EXPECT_FLOAT_EQ(target->GetShieldDepletedRechargeRate(), 2.0f);
}

// Names that are not the destructible's own skip its list of keys; every
// built-in name must still be answered, and other names still reach the
// stored values.
TEST_F(DestructibleTest, EveryBuiltInNameIsAnsweredAndOtherNamesReachTheStoredValues)
{
    CDestructible* target = Make("target");
    const CPropertyNameSet& names = target->GetBuiltinPropertyNames();
    EXPECT_TRUE(names.count("hard_zenthshockwavefactor"));
    EXPECT_TRUE(names.count("componentboresighttargetdistance"));
    for (const std::string& name : names) {
        CValue value;
        EXPECT_EQ(target->GetBuiltinProperty(name, value), kPropertyHandled) << name;
    }
    CValue value;
    EXPECT_EQ(target->GetBuiltinProperty("nodirector", value), kPropertyPassOn);
    EXPECT_TRUE(target->GetProperty("NoDirector").IsInvalid());
    Set(target, "NoDirector", CValue(true));
    EXPECT_TRUE(target->GetProperty("nodirector").AsBool());
}

TEST_F(DestructibleTest, TheClassIsCreatedByNameAndByIDAndKnownToTheDatabase)
{
    EXPECT_EQ(db->GetClassName(CDestructible::kClassID), "CDestructible");
    EXPECT_EQ(db->GetBaseClassID(CDestructible::kClassID), CActor::kClassID);
    for (CZOVObject* made : {GetClassManager()->CreateObject(CDestructible::kClassID, nullptr),
                             GetClassManager()->CreateObjectByName("CDestructible", nullptr)}) {
        ASSERT_NE(dynamic_cast<CDestructible*>(made), nullptr);
        EXPECT_TRUE(made->IsKindOf(CActor::kClassID));
        GetClassManager()->DestroyObject(made);
    }
    CDestructible target;
    const CPropertyNameSet& names = target.GetBuiltinPropertyNames();
    for (const char* name : {"hitpoints", "maxhitpoints", "smallcraft", "medium_terraindamagefactor", "affiliation"})
        EXPECT_TRUE(names.count(name)) << name;
    EXPECT_STREQ(target.GetHitItemKey(), "buildinghititem");
    EXPECT_EQ(target.GetDestructibleKind(), 3);
}

TEST_F(DestructibleTest, AProjectileHitCreditsItsOwnerAndAnActorHitTheActor)
{
    task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
    task->SetCollisionSkip(0);  // every sector every frame
    SetDifficulty("hard");
    CDestructible* building = MakeBuilding("building", CVector3(0, 50, 0), 0);
    Set(building, "hard_projectiledamagefactor", CValue(2.0f));
    Set(building, "hard_craftdamagefactor", CValue(3.0f));
    CDestructible* shooter = Make("shooter");
    CTestProjectile* projectile = Fire(shooter, 10.0f);
    Frame();
    projectile->SetPosition(CVector3(0, 100, 0));
    Frame();
    ASSERT_EQ(recorder.damage.size(), 1u);
    EXPECT_EQ(recorder.damage[0].pSource, shooter);
    EXPECT_EQ(recorder.damage[0].pProjectile, projectile);
    EXPECT_EQ(recorder.damage[0].pTarget, building);
    EXPECT_FLOAT_EQ(recorder.damage[0].fDamage, 20.0f);
    EXPECT_FLOAT_EQ(building->GetHullHitPoints(), 80.0f);

    // The projectile controller forgets an owner that is destroyed.
    db->DestroyObjectByName("shooter");
    EXPECT_EQ(projectile->GetOwner(), nullptr);
    db->DestroyObjectByName(projectile->GetName());

    auto* rammer = new CTestCollisionActor;
    rammer->SetCollision(kActorCollider);
    rammer->projectile = true;
    rammer->segmentHit = true;
    rammer->segmentPoint = CVector3(0, 45, 0);
    rammer->hits = {building};
    rammer->damage = 5.0f;
    rammer->SetNode(new CWorldNode);
    engine->GetDynamicRootNode()->AddChild(rammer->GetNode());
    rammer->SetPosition(CVector3(0, 40, 0));
    rammer->SetName("rammer");
    ASSERT_EQ(db->AddObject(rammer, nullptr), 0);
    recorder.damage.clear();
    Frame();
    ASSERT_EQ(recorder.damage.size(), 1u);
    EXPECT_EQ(recorder.damage[0].pSource, rammer);
    EXPECT_EQ(recorder.damage[0].pProjectile, nullptr);
    EXPECT_FLOAT_EQ(recorder.damage[0].fDamage, 15.0f);
    EXPECT_EQ(recorder.damage[0].vImpactPoint, CVector3(0, 45, 0));
    EXPECT_EQ(CVector3::LengthSquared(recorder.damage[0].vImpactDirection), 0.0f);
}

TEST_F(DestructibleTest, AProjectileHitOnItsOwnMeshTurnsTheNormalAgainstTheProjectile)
{
    CDestructible* building = Make("building");
    CActor* shooter = Make("shooter");
    CTestProjectile* projectile = Fire(shooter, 10.0f);
    CCollisionRecord record;
    record.Init(projectile);
    CMeshCollisionShape shape;
    shape.SetOwner(building);
    CCollisionEvent event;
    event.pRecord = &record;
    event.pWorldObject = &shape;
    struct Case {
        const char* what;
        CVector3 velocity, normal, expected;
    };
    const Case cases[] = {
        {"normal along the flight", {0, 100, 0}, {0, 1, 0}, {0, -1, 0}},
        {"normal against the flight", {0, 100, 0}, {0, -1, 0}, {0, -1, 0}},
        {"no flight", {0, 0, 0}, {1, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        recorder.damage.clear();
        projectile->SetVelocity(c.velocity);
        record.SetHitPointAndNormal(CVector3(0, 45, 0), c.normal);
        EXPECT_TRUE(building->OnCollision(&event));
        ASSERT_EQ(recorder.damage.size(), 1u) << c.what;
        EXPECT_EQ(recorder.damage[0].vImpactDirection, c.expected) << c.what;
        EXPECT_EQ(recorder.damage[0].vImpactPoint, CVector3(0, 45, 0)) << c.what;
        EXPECT_EQ(recorder.damage[0].pSource, shooter) << c.what;
        EXPECT_EQ(recorder.damage[0].pProjectile, projectile) << c.what;
    }
    // A world hit on nobody's mesh, or by something that is no projectile,
    // does nothing.
    recorder.damage.clear();
    shape.SetOwner(nullptr);
    EXPECT_TRUE(building->OnCollision(&event));
    CCollisionRecord other;
    other.Init(shooter);
    event.pRecord = &other;
    shape.SetOwner(building);
    EXPECT_TRUE(building->OnCollision(&event));
    EXPECT_TRUE(recorder.damage.empty());
}

TEST_F(DestructibleTest, ClassDetailsCreatePlaceAndFurnishItsComponents)
{
    // The destructible's class record carries the details while the test runs.
    auto* record = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CDestructible::kClassID));
    ASSERT_NE(record, nullptr);
    struct SRestore {
        CGameObjectClass* record;
        CClassInfo* info;
        ~SRestore() { record->SetClassInfo(info); }
    } restore{record, record->GetClassInfo()};
    ClassDetailsBuilder base("CBaseTower");
    base.Component("barrel", "CTestComponent", "\\gun")
        .Component("gun", "CTestComponent")
        .Component("", "CTestComponent")
        .Property("gun\\barrel", "hullmaxhitpoints", CValue(40.0f));
    ClassDetailsBuilder tower("CTower");
    tower.Component("gun", "CTestComponent", "", CVector3(1, 2, 3))
        .Component("ghost", "CNoSuchClass")
        .Component("camera", "CCamera")
        .Property("gun", "invincible", CValue(true));
    tower.info.SetBaseClass(&base.info);
    record->SetClassInfo(&tower.info);

    CLogRecorder log;
    CDestructible* top = MakeBuilding("tower", CVector3(100, 0, 0), 0);
    auto* gun = dynamic_cast<CComponent*>(db->FindObjectByName("tower\\gun"));
    auto* barrel = dynamic_cast<CComponent*>(db->FindObjectByName("tower\\gun\\barrel"));
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(barrel, nullptr);
    ASSERT_NE(top->GetComponents(), nullptr);
    EXPECT_EQ(*top->GetComponents(), (CComponentList{gun, barrel}));
    EXPECT_NE(task->GetRecord(barrel), nullptr);
    EXPECT_EQ(gun->GetPositionX(), 1.0f);  // local, from the description
    EXPECT_EQ(gun->GetPositionZ(), 3.0f);
    CVector3 gunAt, barrelAt;
    gun->GetPosition(gunAt);
    barrel->GetPosition(barrelAt);
    EXPECT_EQ(barrelAt, gunAt);  // a component under a component sits at its origin
    EXPECT_TRUE(gun->IsInvincible());
    EXPECT_FLOAT_EQ(barrel->GetHullMaxHitPoints(), 40.0f);

    EXPECT_EQ(log.Count(kLogError, "Could not find factory for class CNoSuchClass as a component."), 1u);
    EXPECT_EQ(log.Count(kLogError, "Attempted to create a CCamera as a component (and that's no component!)."), 1u);
    EXPECT_EQ(log.Count(kLogError, "Could not add component gun to GOD -- already present!"), 1u);
    EXPECT_EQ(db->FindObjectByName("tower\\camera"), nullptr);
}
