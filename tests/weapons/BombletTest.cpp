#include "weapons/Bomblet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "core/Factory.h"
#include "core/Random.h"
#include "core/StringHash.h"
#include "engine3d/WorldNode.h"
#include "geometry/AnimatedMesh.h"
#include "script/scene/Scene.h"
#include "support/CatalogSoundWorld.h"
#include "support/ExplosionTestObjects.h"
#include "support/ProjectileModelStore.h"
#include "weapons/AntiBombletTurret.h"
#include "weapons/BombletFixture.h"
#include "weapons/BombletManager.h"
#include "weapons/BombletPowerwave.h"
#include "weapons/ChaffMissile.h"
#include "weapons/ClusterMissile.h"

namespace {

constexpr float kBombletDrawScale = 1.0f / 4294967296.0f;

class BombletTest : public BombletFixture {};

TEST_F(BombletTest, LeavesWithTheOwnersVelocityPlusTheTurnedMuzzleVelocityAndARandomSpin)
{
    CCraft* owner = AddCraft("owner", kAffiliationHostile);
    owner->SetVelocity(CVector3(0, 10, 0));
    CMatrix3 quarter;
    CMatrix3::SetAxisAngle(quarter, CVector3(0, 0, 1), 1.57079633f);
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Reseed(seed);
        CBomblet* bomblet = Launch(CVector3(), owner, quarter);
        controller->Update(1.0f, 1.0f);
        EXPECT_TRUE(bomblet->IsLaunched());
        // Muzzle 90 along the bomblet's own y axis, which the quarter turn
        // lays along x.
        EXPECT_NEAR(std::fabs(bomblet->GetVelocity().x), 90.0f, 1e-3f);
        EXPECT_NEAR(bomblet->GetVelocity().y, 10.0f, 1e-3f);
        EXPECT_NEAR(bomblet->GetVelocity().z, 0.0f, 1e-4f);
        CRandom check(seed);
        for (int i = 0; i < 6; ++i) check.Next();
        EXPECT_NEAR(bomblet->GetSpinAxis().Length(), 1.0f, 1e-4f);
        for (int i = 0; i < 3; ++i) check.Next();
        EXPECT_FLOAT_EQ(bomblet->GetSpinRate(), 1.57079633f * (1.0f + check.Next() * kBombletDrawScale));
    }
}

TEST_F(BombletTest, FliesStraightInSpaceAndFallsWithWaterOrAGravityCentre)
{
    struct Case {
        const char* name;
        bool water;
        bool centre;
        float lifespan;
        float fallAfterOneSecond;
    };
    const Case cases[] = {{"space", false, false, 5.0f, 0.0f},
                          {"water", true, false, 20.0f, -40.0f},
                          {"centre", false, true, 5.0f, -10.0f}};
    CCraft* owner = AddCraft("owner", kAffiliationHostile);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseScene(c.water);
        if (c.centre) {
            // Far below: it pulls straight down along the short flight.
            scene->SetRadialGravityCenter(CVector3(0, 0, -1.0e5f));
            scene->SetRadialGravityValues(1.0e6f, -10.0f, 1.0e6f, -10.0f);
        }
        CBomblet* bomblet = Launch(CVector3(), owner);
        EXPECT_FLOAT_EQ(bomblet->GetLifespan(), c.lifespan);
        for (int k = 0; k < 10; ++k) controller->Update(100.0f, 100.0f);
        EXPECT_NEAR(bomblet->GetVelocity().z, c.fallAfterOneSecond, 1e-3f);
        EXPECT_NEAR(bomblet->GetVelocity().y, 90.0f, 1e-2f);
        EXPECT_NEAR(Position(bomblet).y, 90.0f, 1e-2f);
        EXPECT_NEAR(Position(bomblet).z, c.fallAfterOneSecond / 2.0f, 1e-2f);
        controller->RemoveAllProjectiles();
    }
}

TEST_F(BombletTest, BurstsInSpaceWithItsSpheresOrTheScenesClassWhenItsTimeRunsOut)
{
    for (const char* spaceClass : {"", "CTestExplosion"}) {
        SCOPED_TRACE(spaceClass);
        explosions.impacts.clear();
        scene->SetProperty("bombletspaceexplosionclass", CValue(spaceClass));
        CBomblet* bomblet = Launch(CVector3());
        bomblet->SetProperty("terrainhititem", CValue("boom"));
        for (int k = 0; k < 16; ++k) controller->Update(300.0f, 300.0f);
        EXPECT_FALSE(bomblet->IsExploded());
        EXPECT_EQ(explosions.impacts.size(), 0u);
        const uint32_t inPlay = controller->GetProjectileCount();
        controller->Update(300.0f, 300.0f);
        if (*spaceClass) {
            ASSERT_EQ(explosions.impacts.size(), 1u);
            EXPECT_EQ(explosions.impacts[0].className, spaceClass);
            EXPECT_EQ(explosions.impacts[0].item, "boom");
            EXPECT_EQ(explosions.impacts[0].kind, EXPLOSION_BOMBLET);
            EXPECT_EQ(explosions.impacts[0].direction, CVector3(0, 1, 0));
            EXPECT_EQ(controller->GetProjectileCount(), inPlay - 1);
            continue;
        }
        EXPECT_TRUE(bomblet->IsExploded());
        EXPECT_TRUE(bomblet->IsHidden());
        EXPECT_FALSE(bomblet->IsTerrainCollide());
        EXPECT_FLOAT_EQ(bomblet->GetLifespan(), 3.0f);
        ASSERT_NE(bomblet->GetMainShockwave(), nullptr);
        ASSERT_NE(bomblet->GetFlashShockwave(), nullptr);
        EXPECT_EQ(bomblet->GetMainShockwave()->GetColour(), CBomblet::kMainColour);
        EXPECT_FLOAT_EQ(bomblet->GetMainShockwave()->GetRadius(), 20.0f);
        EXPECT_EQ(bomblet->GetFlashShockwave()->GetColour(), CBomblet::kFlashColour);
        EXPECT_EQ(bomblet->GetFlashShockwave()->GetCollisionFlags(), kActorTerrainCollisionOff);
        EXPECT_NEAR((Position(bomblet->GetMainShockwave()) - Position(bomblet)).Length(), 0.0f, 1e-3f);
        controller->RemoveAllProjectiles();
    }
}

TEST_F(BombletTest, InWaterARunOutBombletIsRemovedWithoutABurst)
{
    UseScene(true);
    CBomblet* bomblet = Launch(CVector3(0, 0, 4000));
    bomblet->SetProperty("muzzlevely", CValue(0.0f));
    int frames = 0;
    while (controller->GetProjectileCount() > 0 && frames < 100) {
        EXPECT_FALSE(bomblet->IsExploded());
        controller->Update(300.0f, 300.0f);
        ++frames;
    }
    EXPECT_EQ(frames, 67);
    EXPECT_EQ(explosions.impacts.size(), 0u);
}

TEST_F(BombletTest, AnImpactShockwaveLivesUntilItsMaximumAndHitsEachObjectOnceWithTheFalloff)
{
    CCraft* owner = AddCraft("owner", kAffiliationHostile, CVector3(0, 25, 0));
    CActor* rock = AddRock(CVector3(0, -30, 0));
    CBomblet* bomblet = Launch(CVector3(), owner);
    EXPECT_FALSE(bomblet->CanHitOwner());
    EXPECT_FLOAT_EQ(bomblet->GetDamageAgainst(rock), 100.0f);
    bomblet = Struck(CVector3(), owner);
    EXPECT_TRUE(bomblet->CanHitOwner());
    EXPECT_FLOAT_EQ(bomblet->GetLifespan(), 3.0f);
    EXPECT_FALSE(Hits(bomblet, rock));  // 30 away, radius 20
    controller->Update(500.0f, 500.0f);
    EXPECT_FLOAT_EQ(bomblet->GetShockwaveRadius(), 35.0f);
    EXPECT_TRUE(Hits(bomblet, rock));
    EXPECT_FLOAT_EQ(bomblet->GetDamageAgainst(rock), 50.0f * (1.0f - 35.0f / 110.0f));
    for (int k = 0; k < 4; ++k) {
        controller->Update(500.0f, 500.0f);
        EXPECT_FALSE(Hits(bomblet, rock));
    }
    controller->Update(500.0f, 500.0f);
    EXPECT_EQ(controller->GetProjectileCount(), 1u);  // the first one, still in flight
}

TEST_F(BombletTest, ExplodesWithTheSceneClassOfItsSurfaceOrItsOwnSpheresAndDropsItsChildren)
{
    struct Case {
        const char* name;
        bool onPlane;
        const char* planeClass;
        const char* terrainClass;
        const char* item;
    };
    const Case cases[] = {{"plane class", true, "CTestExplosion", "", "planeitem"},
                          {"terrain class", false, "", "CTestExplosion", "terrainitem"},
                          {"own on plane", true, "", "CTestExplosion", ""},
                          {"own on terrain", false, "CTestExplosion", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        explosions.impacts.clear();
        scene->SetProperty("bombletplaneexplosionclass", CValue(c.planeClass));
        scene->SetProperty("bombletterrainexplosionclass", CValue(c.terrainClass));
        CBomblet* bomblet = Launch(CVector3(5, 0, 0));
        bomblet->SetProperty("planehititem", CValue("planeitem"));
        bomblet->SetProperty("terrainhititem", CValue("terrainitem"));
        auto* child = dynamic_cast<CGameObject*>(GetClassManager()->CreateObject(CTestModelActor::kClassID, nullptr));
        bomblet->AddChild(child);
        const CVector3 point(5, 0, 0), normal(0, 0, 1);
        bomblet->Explode(&point, &normal, c.onPlane);
        EXPECT_TRUE(bomblet->GetChildren() == nullptr || bomblet->GetChildren()->empty());
        EXPECT_TRUE(bomblet->IsHidden());
        if (*c.item) {
            ASSERT_EQ(explosions.impacts.size(), 1u);
            EXPECT_EQ(explosions.impacts[0].className, "CTestExplosion");
            EXPECT_EQ(explosions.impacts[0].item, c.item);
            EXPECT_EQ(explosions.impacts[0].direction, normal);
            EXPECT_EQ(explosions.impacts[0].kind, EXPLOSION_BOMBLET);
            EXPECT_EQ(bomblet->GetMainShockwave(), nullptr);
        } else {
            EXPECT_EQ(explosions.impacts.size(), 0u);
            ASSERT_NE(bomblet->GetMainShockwave(), nullptr);
            CAbsSubMesh* sub = Sub(bomblet->GetMainShockwave());
            const uint32_t count = sub->GetNumActiveVertices();
            ASSERT_GT(count, 4u);
            EXPECT_TRUE(sub->HasVertexAlpha());
            for (uint32_t i = 0; i < count; ++i) {
                const bool clear = c.onPlane && (i > count / 2 || i == 1);
                EXPECT_EQ(sub->GetVertexColor(i) >> 24, clear ? 0u : 140u) << i;
            }
        }
        controller->RemoveAllProjectiles();
    }
}

TEST_F(BombletTest, ColoursTheShockwaveFromFiveDrawsPerVertexTruncatedToBytes)
{
    CBomblet* bomblet = Launch(CVector3());
    auto* sphere = CreateObjectAs<CBombletShockwave>(CBombletShockwave::kClassID);
    ASSERT_EQ(sphere->LoadDefaultModel(), 0);
    Reseed(9);
    bomblet->ColorShockwaveTerrain(sphere);
    CRandom check(9);
    CAbsSubMesh* sub = Sub(sphere);
    auto byte = [](float channel) { return static_cast<uint32_t>(std::min(channel, 1.0f) * 255.0f); };
    for (uint32_t i = 0; i < sub->GetNumActiveVertices(); ++i) {
        float r[5];
        for (float& v : r) v = check.Next() * kBombletDrawScale;
        const float s1 = r[0] <= 0.5f ? -1.0f : 1.0f, s2 = r[3] <= 0.5f ? -1.0f : 1.0f;
        const uint32_t expected = byte(0.8f + 0.3f * r[4] * s2) | byte(0.5f - 0.1f * r[2]) << 8 |
                                  byte(0.1f + 0.1f * r[1] * s1) << 16 | 140u << 24;
        EXPECT_EQ(sub->GetVertexColor(i), expected) << i;
    }
    GetClassManager()->DestroyObject(sphere);
}

TEST_F(BombletTest, FadingRaisesRedAndLowersAlphaToZeroWithoutWrapping)
{
    auto* sphere = CreateObjectAs<CBombletShockwave>(CBombletShockwave::kClassID);
    ASSERT_EQ(sphere->LoadDefaultModel(), 0);
    CAbsSubMesh* sub = Sub(sphere);
    sub->EnableVertexColors(true);
    sub->SetVertexColor(0, 100u | 0x33u << 8 | 0x44u << 16 | 140u << 24);
    struct Step {
        float seconds;
        uint32_t red, alpha;
    };
    // 100/255 + 0.1 gives 125; alpha loses trunc(51) and then would go
    // below zero.
    for (const Step& s : {Step{0.5f, 125u, 89u}, Step{3.0f, 255u, 0u}, Step{0.1f, 255u, 0u}}) {
        CBomblet::FadeShockwave(sphere, s.seconds);
        const uint32_t colour = sub->GetVertexColor(0);
        EXPECT_EQ(colour & 0xFF, s.red);
        EXPECT_EQ((colour >> 8) & 0xFFFF, 0x4433u);
        EXPECT_EQ(colour >> 24, s.alpha);
    }
    GetClassManager()->DestroyObject(sphere);
}

TEST_F(BombletTest, PropertiesAreMatchedByHashAndRefuseWhatWouldBreakTheShockwave)
{
    CBomblet* bomblet = Launch(CVector3());
    // "maxradivn" has the hash of "maxradius".
    ASSERT_EQ(SecondaryHashString("maxradivn"), SecondaryHashString("maxradius"));
    EXPECT_EQ(bomblet->SetBuiltinProperty("maxradivn", CValue(55.0f)), kPropertyHandled);
    EXPECT_FLOAT_EQ(bomblet->GetProperty("maxradius").AsFloat(), 55.0f);
    for (float bad : {0.0f, -1.0f}) EXPECT_EQ(bomblet->SetBuiltinProperty("maxradius", CValue(bad)), kPropertyRefused);
    for (const char* key : {"maxradius", "initialradius", "muzzlevely", "expansionrate"})
        bomblet->SetProperty(key, CValue(NAN));
    EXPECT_FLOAT_EQ(bomblet->GetProperty("maxradius").AsFloat(), 55.0f);
    EXPECT_FLOAT_EQ(bomblet->GetProperty("initialradius").AsFloat(), 20.0f);
    EXPECT_FLOAT_EQ(bomblet->GetProperty("muzzlevely").AsFloat(), 90.0f);
    HitGround(bomblet);
    bomblet->Explode(nullptr, nullptr, false);
    EXPECT_FLOAT_EQ(bomblet->GetLifespan(), (55.0f - 20.0f) / 30.0f);
    EXPECT_FLOAT_EQ(bomblet->GetDamageAgainst(nullptr), 50.0f * (1.0f - 20.0f / 55.0f));
    // A shockwave that cannot grow ends at once.
    CBomblet* still = Launch(CVector3());
    still->SetProperty("expansionrate", CValue(0.0f));
    still->Explode(nullptr, nullptr, false);
    EXPECT_FLOAT_EQ(still->GetLifespan(), 0.0f);
    const CPropertyNameSet& names = bomblet->GetBuiltinPropertyNames();
    for (const char* key : {"muzzlevelx", "muzzlevarz", "damageatepicenter", "damageatextents", "damageondirecthit",
                            "expansionrate", "maxradius", "initialradius", "lifespan"})
        EXPECT_EQ(names.count(key), 1u) << key;
}

TEST_F(BombletTest, TheManagerFindsTheNearestBombletWithItsTwoTieRulesAndOwnerAffiliation)
{
    CCraft* friendly = AddCraft("friendly", kAffiliationFriendly, CVector3(0, 5000, 0));
    CCraft* hostile = AddCraft("hostile", kAffiliationHostile, CVector3(0, -5000, 0));
    CBomblet* nearFriendly = Make(CVector3(10, 0, 0), friendly);
    CBomblet* ownerless = Make(CVector3(0, 20, 0));
    CBomblet* tieA = Make(CVector3(30, 0, 0), hostile);
    CBomblet* tieB = Make(CVector3(-30, 0, 0), hostile);
    CBomblet* hidden = Make(CVector3(1, 0, 0));
    hidden->SetHidden(true);
    for (CBomblet* b : {nearFriendly, ownerless, tieA, tieB, hidden}) EXPECT_TRUE(bomblets.Contains(b));
    const CVector3 origin;
    EXPECT_EQ(bomblets.FindNearestBomblet(origin, 0.0f), nearFriendly);
    EXPECT_EQ(bomblets.FindNearestBombletOfOwnerAffiliation(origin, kAffiliationHostile, 0.0f), ownerless);
    // Beyond the two nearest: the tie goes to the later of the walk for
    // one search and to the first for the other.
    CBomblet* first = std::min(tieA, tieB, std::less<CBomblet*>());
    CBomblet* later = std::max(tieA, tieB, std::less<CBomblet*>());
    EXPECT_EQ(bomblets.FindNearestBomblet(origin, 25.0f * 25.0f), later);
    EXPECT_EQ(bomblets.FindNearestBombletOfOwnerAffiliation(origin, kAffiliationHostile, 25.0f * 25.0f), first);
    // Exactly at the point: taken at minimum 0 by one search only.
    EXPECT_EQ(bomblets.FindNearestBomblet(CVector3(0, 20, 0), 0.0f), ownerless);
    EXPECT_NE(bomblets.FindNearestBombletOfOwnerAffiliation(CVector3(0, 20, 0), kAffiliationHostile, 0.0f),
              ownerless);
    ownerless->Disarm();
    EXPECT_TRUE(ownerless->IsExploded());
    EXPECT_FALSE(bomblets.Contains(ownerless));
    EXPECT_EQ(bomblets.FindNearestBombletOfOwnerAffiliation(origin, kAffiliationHostile, 0.0f), first);
    EXPECT_EQ(bomblets.FindNearestBombletOfOwnerAffiliation(origin, kAffiliationFriendly, 0.0f), nearFriendly);
    CVector3 point;
    float entry = 0.0f, exit = 0.0f;
    EXPECT_FALSE(ownerless->IntersectSegment(nullptr, task->GetRecord(friendly), entry, exit, point));
    for (CBomblet* b : {nearFriendly, ownerless, tieA, tieB, hidden}) GetClassManager()->DestroyObject(b);
    EXPECT_TRUE(bomblets.GetBomblets().empty());
}

TEST_F(BombletTest, BombletClassesAreMadeByNameAndByIDWithTheirBases)
{
    struct Case {
        const char* name;
        uint32_t id;
        const char* baseName;
        uint32_t baseID;
    };
    const Case cases[] = {
        {"CBomblet", CBomblet::kClassID, "CBombletSuperClass", CBombletSuperClass::kClassID},
        {"CBombletShockwave", CBombletShockwave::kClassID, "CProceduralSphere", CProceduralSphere::kClassID},
        {"CBombletSuperClass", CBombletSuperClass::kClassID, "CProjectile", CProjectile::kClassID},
        {"CBombletPowerwave", CBombletPowerwave::kClassID, "CBombletSuperClass", CBombletSuperClass::kClassID},
        {"CChaffMissile", CChaffMissile::kClassID, "CProjectile", CProjectile::kClassID},
        {"CClusterMissile", CClusterMissile::kClassID, "CLaser", CLaser::kClassID},
        // A simple AI has no class ID of its own: filed under the actor.
        {"CAntiBombletTurret", CAntiBombletTurret::kClassID, "CSimpleAI", CActor::kClassID},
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
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetClassID(), c.id);
            EXPECT_TRUE(object->IsKindOf(c.baseID));
            GetClassManager()->DestroyObject(object);
        }
    }
    EXPECT_TRUE(bomblets.GetBomblets().empty());
}

TEST_F(BombletTest, AWeaponsProjectileClassMakesTheseClassesByID)
{
    const std::pair<const char*, uint32_t> classes[] = {
        {"CBomblet", CBomblet::kClassID},
        {"CBombletPowerwave", CBombletPowerwave::kClassID},
        {"CChaffMissile", CChaffMissile::kClassID},
        {"CClusterMissile", CClusterMissile::kClassID},
    };
    ClassDetailsBuilder details("CBomber");
    for (const auto& [name, id] : classes) {
        const std::string weapon = std::string(name) + "Gun";
        AddWeaponClass(weapon, {{"projectileclass", CValue(name)}});
        details.Details()->GetWeaponGroups().push_back(XGWeaponGroupSpec{name, {WeaponEntry(weapon, "bay")}});
    }
    SetCraftClassInfo(&details.info);
    WithEmitters({{"bay", CVector3()}});
    CCraft* bomber = AddCraft("bomber");
    ASSERT_EQ(bomber->GetWeaponGroups().size(), std::size(classes));
    for (uint32_t i = 0; i < std::size(classes); ++i) {
        SCOPED_TRACE(classes[i].first);
        EXPECT_EQ(bomber->GetWeaponGroup(i)->GetWeapons().front()->GetProjectileClassID(), classes[i].second);
        controller->RemoveAllProjectiles();
        bomber->FireWeaponGroup(i, CWeaponsGroup::kFireAll);
        ASSERT_EQ(controller->GetProjectiles().size(), 1u);
        EXPECT_EQ(controller->GetProjectiles().front()->GetClassID(), classes[i].second);
    }
    Destroy(bomber);  // while its class details live
}

// --- The powerwave ---

class PowerwaveTest : public BombletTest {
protected:
    // A powerwave fired from an owner at rest, struck at the origin.
    CBombletPowerwave* Struck(const std::vector<std::pair<const char*, CValue>>& properties = {},
                              bool onPlane = false, CActor* owner = nullptr)
    {
        if (!owner) owner = AddCraft("owner" + std::to_string(++owners), kAffiliationHostile, CVector3(0, 0, 500));
        auto* wave = Launch<CBombletPowerwave>(CVector3(), owner);
        for (const auto& [key, value] : properties) wave->SetProperty(key, value);
        controller->Update(1.0f, 1.0f);
        wave->SetVelocity(CVector3());
        HitGround(wave);
        const CVector3 point;
        wave->Explode(&point, nullptr, onPlane);
        explosionsAtImpact = explosions.impacts.size();
        return wave;
    }
    // Frames of 50 ms until the powerwave is gone.
    void RunOut()
    {
        for (int k = 0; k < 200 && controller->GetProjectileCount() > 0; ++k) controller->Update(50.0f, 50.0f);
        EXPECT_EQ(controller->GetProjectileCount(), 0u);
    }
    int owners = 0;
    size_t explosionsAtImpact = 0;
};

TEST_F(PowerwaveTest, LaysTheImpactRingAndNineCreationsOfOneExplosionPerLine)
{
    struct Case {
        uint32_t lines;
        float halfAngle;
        size_t explosions;
    };
    for (const Case& c : {Case{1, 0.0f, 10}, Case{1, 30.0f, 10}, Case{5, 0.0f, 10}, Case{5, 20.0f, 46}}) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines at " + std::to_string(c.halfAngle));
        explosions.impacts.clear();
        CBombletPowerwave* wave =
            Struck({{"numberoflines", CValue(c.lines)}, {"conehalfangle", CValue(c.halfAngle)}});
        EXPECT_FLOAT_EQ(wave->GetLifespan(), 4.0f);
        EXPECT_TRUE(wave->IsHidden());
        ASSERT_EQ(wave->GetRings().size(), 1u);
        EXPECT_FLOAT_EQ(wave->GetRings()[0].radius, 20.0f);
        EXPECT_EQ(explosions.impacts[0].className, "CCraftExplosion");
        EXPECT_EQ(explosions.impacts[0].kind, EXPLOSION_DEFAULT);
        RunOut();
        EXPECT_EQ(explosions.impacts.size(), c.explosions);
    }
}

TEST_F(PowerwaveTest, TheFirstCreationComesAfterOnePeriodAtTheFrontAndTwoLinesFanOut)
{
    struct Case {
        const char* name;
        uint32_t lines;
        std::vector<CVector3> centres;
    };
    // The front is 0.2 s × 40 ahead along y; a 30-degree turn either way.
    const Case cases[] = {{"one line", 1, {CVector3(0, 8, 0)}},
                          {"two lines", 2, {CVector3(4, 6.9282f, 0), CVector3(-4, 6.9282f, 0)}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBombletPowerwave* wave = Struck({{"numberoflines", CValue(c.lines)}, {"conehalfangle", CValue(30.0f)}});
        EXPECT_EQ(wave->GetCreepDirection(), CVector3(0, 1, 0));
        for (int k = 0; k < 4; ++k) controller->Update(50.0f, 50.0f);  // 0.2 s: not more than the period
        EXPECT_EQ(wave->GetRings().size(), 1u);
        controller->Update(50.0f, 50.0f);
        ASSERT_EQ(wave->GetRings().size(), 1 + c.centres.size());
        for (size_t i = 0; i < c.centres.size(); ++i) {
            EXPECT_NEAR((wave->GetRings()[i + 1].centre - c.centres[i]).Length(), 0.0f, 2e-2f) << i;
            // Laid with the radius it would have had on time, then grown.
            EXPECT_NEAR(wave->GetRings()[i + 1].radius, 20.0f + 30.0f * 0.05f, 1e-3f);
        }
        controller->RemoveAllProjectiles();
    }
}

TEST_F(PowerwaveTest, CreepsAlongTheHorizontalOfTheShotOrAlongYWithoutOne)
{
    struct Case {
        const char* name;
        CVector3 ownerVelocity, muzzle, direction;
    };
    const Case cases[] = {{"straight up", CVector3(), CVector3(0, 0, 90), CVector3(0, 1, 0)},
                          {"sideways", CVector3(90, 0, 0), CVector3(0, 90, 0), CVector3(0.70710678f, 0.70710678f, 0)},
                          {"climbing", CVector3(), CVector3(-3, 0, 90), CVector3(-1, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCraft* owner = AddCraft(std::string("owner ") + c.name, kAffiliationHostile);
        owner->SetVelocity(c.ownerVelocity);
        auto* wave = Launch<CBombletPowerwave>(CVector3(), owner);
        wave->SetProperty("muzzlevelx", CValue(c.muzzle.x));
        wave->SetProperty("muzzlevely", CValue(c.muzzle.y));
        wave->SetProperty("muzzlevelz", CValue(c.muzzle.z));
        controller->Update(1.0f, 1.0f);
        EXPECT_NEAR((wave->GetCreepDirection() - c.direction).Length(), 0.0f, 1e-5f);
        controller->RemoveAllProjectiles();
    }
}

TEST_F(PowerwaveTest, SumsTheRingsHoldingATargetHitsItOnceAndSparesFriends)
{
    CCraft* owner = AddCraft("owner", kAffiliationHostile, CVector3(0, 0, 500));
    CActor* rock = AddRock(CVector3(0, 4, 0));
    rock->SetAffiliation(kAffiliationFriendly);
    CBombletPowerwave* wave = Struck({}, false, owner);
    for (int k = 0; k < 5; ++k) controller->Update(50.0f, 50.0f);
    ASSERT_EQ(wave->GetRings().size(), 2u);
    const float term = 50.0f * (110.0f - 4.0f) / 110.0f;
    EXPECT_NEAR(wave->GetDamageAgainst(rock), 2.0f * term, 1e-3f);
    float entry = 1.0f, exit = 1.0f;
    CVector3 point;
    EXPECT_TRUE(wave->IntersectSegment(nullptr, task->GetRecord(rock), entry, exit, point));
    EXPECT_EQ(point, CVector3(0, 4, 0));
    EXPECT_FALSE(wave->IntersectSegment(nullptr, task->GetRecord(rock), entry, exit, point));
    rock->SetAffiliation(kAffiliationHostile);
    EXPECT_NEAR(wave->GetDamageAgainst(rock), 0.2f * term, 1e-3f);
}

TEST_F(PowerwaveTest, OnlyTheFirstExplosionOfATerrainImpactPlaysTheHitItem)
{
    for (const bool onPlane : {true, false}) {
        SCOPED_TRACE(onPlane);
        explosions.impacts.clear();
        scene->SetProperty("powerwaveexplosionclass", CValue("CTestExplosion"));
        CBombletPowerwave* wave = Struck({{"powerwavehititem", CValue("wave")}}, onPlane);
        (void)wave;
        RunOut();
        ASSERT_EQ(explosions.impacts.size(), 10u);
        for (size_t i = 0; i < explosions.impacts.size(); ++i) {
            EXPECT_EQ(explosions.impacts[i].className, "CTestExplosion");
            EXPECT_EQ(explosions.impacts[i].item, i == 0 && onPlane ? "wave" : "") << i;
        }
    }
}

TEST_F(PowerwaveTest, WithoutAClassOfTheScenesItsExplosionsAreTheDefaultWhateverALookupSlotHolds)
{
    CCraft* owner = AddCraft("owner", kAffiliationHostile, CVector3(0, 0, 500));
    auto* wave = Launch<CBombletPowerwave>(CVector3(), owner);
    controller->Update(1.0f, 1.0f);
    wave->SetVelocity(CVector3());
    HitGround(wave);
    LeaveTextInLookupSlots("CTestExplosion");
    const CVector3 point;
    wave->Explode(&point, nullptr, true);
    ASSERT_FALSE(explosions.impacts.empty());
    EXPECT_EQ(explosions.impacts[0].className, "CCraftExplosion");
    EXPECT_EQ(explosions.impacts[0].item, "");
}

TEST_F(PowerwaveTest, PropertiesKeepTimesInMillisecondsAndAnglesInRadiansAndAreListed)
{
    auto* wave = Make<CBombletPowerwave>(CVector3());
    wave->SetProperty("creationfrequency", CValue(0.5f));
    wave->SetProperty("conehalfangle", CValue(45.0f));
    wave->SetProperty("lifeaftercollision", CValue(NAN));
    EXPECT_FLOAT_EQ(wave->GetProperty("creationfrequency").AsFloat(), 0.5f);
    EXPECT_NEAR(wave->GetProperty("conehalfangle").AsFloat(), 45.0f, 1e-4f);
    EXPECT_FLOAT_EQ(wave->GetProperty("lifeaftercollision").AsFloat(), 4.0f);
    EXPECT_EQ(wave->SetBuiltinProperty("numberoflines", CValue(CBombletPowerwave::kMaxLines + 1)), kPropertyRefused);
    const CPropertyNameSet& names = wave->GetBuiltinPropertyNames();
    for (const char* key : {"lifeaftercollision", "terrainvelocity", "creationfrequency", "creationlifetime",
                            "conehalfangle", "numberoflines", "friendlydamagemultiplier", "maxradius", "lifespan"})
        EXPECT_EQ(names.count(key), 1u) << key;
    CPropertyMap map;
    wave->GetBuiltinProperties(map);
    EXPECT_FLOAT_EQ(map["terrainvelocity"].AsFloat(), 40.0f);
    EXPECT_FLOAT_EQ(map["friendlydamagemultiplier"].AsFloat(), 0.1f);
    GetClassManager()->DestroyObject(wave);
}

// --- Chaff and cluster missiles ---

class ChaffTest : public BombletTest {
protected:
    // A chaff fired along y from the origin and run to its burst at y 1500.
    CChaffMissile* Burst(const std::vector<std::pair<const char*, CValue>>& properties = {})
    {
        auto* chaff = dynamic_cast<CChaffMissile*>(AcquireProjectile(CChaffMissile::kClassID, ""));
        EXPECT_NE(chaff, nullptr);
        chaff->SetLaunchTransform(CMatrix3());
        for (const auto& [key, value] : properties) chaff->SetProperty(key, value);
        controller->AddProjectile(chaff);
        for (int k = 0; k < 11; ++k) controller->Update(250.0f, 250.0f);
        EXPECT_FALSE(chaff->IsDetonated());
        // Only the quarter second before the burst is flown.
        controller->Update(300.0f, 300.0f);
        EXPECT_TRUE(chaff->IsDetonated());
        return chaff;
    }
};

TEST_F(ChaffTest, WithoutExplosionsOfItsOwnOrTheBombletsItsBurstAndKillsMakeNoneWhateverALookupSlotHolds)
{
    auto* chaff = dynamic_cast<CChaffMissile*>(AcquireProjectile(CChaffMissile::kClassID, ""));
    ASSERT_NE(chaff, nullptr);
    chaff->SetLaunchTransform(CMatrix3());
    controller->AddProjectile(chaff);
    for (int k = 0; k < 11; ++k) controller->Update(250.0f, 250.0f);
    LeaveTextInLookupSlots("CTestExplosion");
    controller->Update(300.0f, 300.0f);
    ASSERT_TRUE(chaff->IsDetonated());
    CBomblet* bomblet = Launch(Position(chaff) + CVector3(0, 10, 0));
    LeaveTextInLookupSlots("CTestExplosion");
    controller->Update(1.0f, 1.0f);
    // Killed (and gone: only the pointer is compared).
    EXPECT_FALSE(bomblets.Contains(bomblet));
    EXPECT_TRUE(explosions.impacts.empty());
}

TEST_F(ChaffTest, BurstsAfterItsTimeWhereItsFlightEnds)
{
    CChaffMissile* chaff = Burst({{"explosion", CValue("CTestExplosion")}, {"explosionitem", CValue("puff")}});
    EXPECT_EQ(chaff->GetVelocity(), CVector3(0, 500, 0));
    EXPECT_NEAR(Position(chaff).y, 1500.0f, 1e-2f);
    EXPECT_TRUE(chaff->IsHidden());
    EXPECT_FLOAT_EQ(chaff->GetLifespan(), 1.0f);
    ASSERT_EQ(explosions.impacts.size(), 1u);
    EXPECT_EQ(explosions.impacts[0].object, chaff);
    EXPECT_EQ(explosions.impacts[0].item, "puff");
    EXPECT_EQ(explosions.impacts[0].kind, EXPLOSION_DEFAULT);
}

TEST_F(ChaffTest, DestroysOneBombletAFrameWithinItsKillRadius)
{
    CChaffMissile* chaff = Burst();
    const CVector3 at = Position(chaff);
    CBomblet* near1 = Make(at + CVector3(100, 0, 0));
    CBomblet* near2 = Make(at + CVector3(0, 316, 0));
    CBomblet* beyond = Make(at + CVector3(0, 0, 317));
    controller->Update(20.0f, 20.0f);
    EXPECT_TRUE(near1->IsDisarmed());
    EXPECT_FLOAT_EQ(near1->GetLifespan(), 0.0f);
    EXPECT_FALSE(bomblets.Contains(near1));
    EXPECT_FALSE(near2->IsDisarmed());
    controller->Update(20.0f, 20.0f);
    EXPECT_TRUE(near2->IsDisarmed());
    controller->Update(20.0f, 20.0f);
    EXPECT_FALSE(beyond->IsDisarmed());
    EXPECT_TRUE(explosions.impacts.empty());  // no chaff explosion named anywhere
    for (CBomblet* b : {near1, near2, beyond}) GetClassManager()->DestroyObject(b);
}

TEST_F(ChaffTest, AKilledBombletUsesItsOwnChaffExplosionElseTheChaffs)
{
    struct Case {
        const char* bombletClass;
        const char* chaffClass;
        const char* expected;
    };
    for (const Case& c : {Case{"CTestExplosion", "CExplosion", "CTestExplosion"},
                          Case{"", "CTestExplosion", "CTestExplosion"}}) {
        SCOPED_TRACE(c.bombletClass);
        explosions.impacts.clear();
        CChaffMissile* chaff = Burst({{"chaffexplosion", CValue(c.chaffClass)}, {"chaffitem", CValue("fizz")}});
        CBomblet* bomblet = Make(Position(chaff));
        bomblet->SetProperty("chaffexplosion", CValue(c.bombletClass));
        controller->Update(20.0f, 20.0f);
        ASSERT_EQ(explosions.impacts.size(), 1u);
        EXPECT_EQ(explosions.impacts[0].object, bomblet);
        EXPECT_EQ(explosions.impacts[0].className, c.expected);
        EXPECT_EQ(explosions.impacts[0].item, "fizz");
        controller->RemoveAllProjectiles();
        GetClassManager()->DestroyObject(bomblet);
    }
}

TEST_F(ChaffTest, TheCloudHitsAnObjectInsideItsDamageRadiusOnce)
{
    CChaffMissile* chaff = Burst({{"damageradius", CValue(50.0f)}, {"damagedealt", CValue(7.0f)}});
    EXPECT_FLOAT_EQ(chaff->GetProperty("damageradius").AsFloat(), 50.0f);
    EXPECT_NEAR(chaff->GetProperty("bombletkillradius").AsFloat(), 316.2278f, 1e-3f);
    CActor* inside = AddRock(Position(chaff) + CVector3(0, 0, 49));
    CActor* outside = AddRock(Position(chaff) + CVector3(0, 0, 51));
    float entry = 1.0f, exit = 1.0f;
    CVector3 point;
    EXPECT_TRUE(chaff->IntersectSegment(nullptr, task->GetRecord(inside), entry, exit, point));
    EXPECT_FALSE(chaff->IntersectSegment(nullptr, task->GetRecord(inside), entry, exit, point));
    EXPECT_FALSE(chaff->IntersectSegment(nullptr, task->GetRecord(outside), entry, exit, point));
    EXPECT_FLOAT_EQ(chaff->GetDamageAgainst(inside), 7.0f);
}

class ClusterTest : public BombletTest {
protected:
    CClusterMissile* Make(const std::vector<std::pair<const char*, CValue>>& properties = {})
    {
        auto* missile = dynamic_cast<CClusterMissile*>(AcquireProjectile(CClusterMissile::kClassID, ""));
        EXPECT_NE(missile, nullptr);
        missile->SetLaunchTransform(CMatrix3());
        for (const auto& [key, value] : properties) missile->SetProperty(key, value);
        return missile;
    }
};

TEST_F(ClusterTest, ReAimsOnItsFirstUpdateByOffsetsBetweenItsLimits)
{
    CClusterMissile* missile = Make({{"minradius", CValue(10.0f)}, {"maxradius", CValue(10.0f)}});
    const float speed = missile->GetVelocity().Length();
    ASSERT_GT(speed, 0.0f);
    for (int k = 0; k < 5; ++k) {
        missile->Update(k == 0 ? 1.0f : 2000.0f);
        const CVector3 straight =
            missile->GetPathPoint() + missile->GetLaunchDirection() * (speed * missile->GetCurrentInterval());
        const CVector3 offset = missile->GetAimPoint() - straight;
        for (float axis : {offset.x, offset.y, offset.z}) EXPECT_NEAR(std::fabs(axis), 10.0f, 1e-2f) << k;
        CVector3 forward;
        missile->GetForwardVector(forward);
        EXPECT_NEAR(missile->GetVelocity().Length(), speed, 1e-2f);
        EXPECT_NEAR((missile->GetVelocity() * (1.0f / speed) - forward).Length(), 0.0f, 1e-4f);
    }
    GetClassManager()->DestroyObject(missile);
}

TEST_F(ClusterTest, AHugeSpeedLeavesTheMissileAtItsLastFinitePlace)
{
    CClusterMissile* missile = Make({});
    missile->Update(1.0f);
    missile->SetVelocity(CVector3(3e38f, 0.0f, 0.0f));
    for (int k = 0; k < 3; ++k) {
        missile->Update(2000.0f);
        EXPECT_TRUE(CVector3::FromArray(missile->GetNode()->GetLocalPosition()).IsFinite()) << k;
    }
    GetClassManager()->DestroyObject(missile);
}

TEST_F(ClusterTest, IntervalsVaryWithinTheVarianceAndBadLimitsAreIgnored)
{
    CClusterMissile* missile = Make({{"adjustinterval", CValue(1.0f)}, {"adjustintervalvariance", CValue(0.25f)}});
    float lowest = 2.0f, highest = 0.0f;
    for (int k = 0; k < 200; ++k) {
        missile->Update(1300.0f);
        lowest = std::min(lowest, missile->GetCurrentInterval());
        highest = std::max(highest, missile->GetCurrentInterval());
    }
    EXPECT_GT(lowest, 0.75f);
    EXPECT_LT(lowest, 0.85f);
    EXPECT_LE(highest, 1.25f);
    EXPECT_GT(highest, 1.15f);
    for (float bad : {0.0f, -1.0f, NAN}) missile->SetProperty("maxradius", CValue(bad));
    EXPECT_FLOAT_EQ(missile->GetProperty("maxradius").AsFloat(), 30.0f);
    missile->SetProperty("maxradius", CValue(12.0f));
    missile->ResetForReuse();
    EXPECT_FLOAT_EQ(missile->GetProperty("maxradius").AsFloat(), 30.0f);
    EXPECT_FLOAT_EQ(missile->GetProperty("adjustintervalvariance").AsFloat(), 1.0f);
    EXPECT_FALSE(missile->IsLaunched());
    GetClassManager()->DestroyObject(missile);
}

// The hit items played by the catalog for real, heard by the player camera.
class BombletSoundTest : public BombletFixture {
protected:
    void SetUp() override
    {
        BombletFixture::SetUp();
        // The sound world brings its own resource manager.
        models.reset();
        world.Start(db, engine->GetDynamicRootNode(), {"boom", "clang"}, CVector3(-50, 0, 0));
        AddProjectileModels(*FindNamedObject<CResourceManager>("ResMgr"));
    }
    void TearDown() override
    {
        world.Stop();
        BombletFixture::TearDown();
    }
    CatalogSoundWorld world;
};

TEST_F(BombletSoundTest, ItPlaysTheHitItemItHasAndNoneWithoutOneWhateverALookupSlotHolds)
{
    struct SCase {
        const char* label;
        bool strikesTheGround;  // else it hits another actor
        const char* item;       // its hit item; null: none
    };
    const SCase cases[] = {
        {"an actor, with an item", false, "clang"},
        {"an actor, without one", false, nullptr},
        {"the ground, with an item", true, "clang"},
        {"the ground, without one", true, nullptr},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        CBomblet* bomblet = Launch(CVector3(0, 20, 0));
        controller->Update(1.0f, 1.0f);
        if (c.item) bomblet->SetProperty(c.strikesTheGround ? "terrainhititem" : "objecthititem", CValue(c.item));
        world.wrapped.calls.clear();
        explosions.impacts.clear();
        LeaveTextInLookupSlots("boom");
        if (c.strikesTheGround) {
            HitGround(bomblet);
            const CVector3 at(0, 20, 0);
            bomblet->Explode(&at, nullptr, false);
            // Without a class of the scene's, its own spheres.
            EXPECT_TRUE(explosions.impacts.empty());
            EXPECT_NE(bomblet->GetMainShockwave(), nullptr);
        } else {
            CCollisionEvent event;
            event.pRecord = task->GetRecord(bomblet);
            ASSERT_NE(event.pRecord, nullptr);
            EXPECT_TRUE(bomblet->OnCollision(&event));
            EXPECT_LE(bomblet->GetLifespan(), 0.0f);
        }
        const std::vector<std::string> expected =
            c.item ? std::vector<std::string>{std::string(c.item) + ".vbx"} : std::vector<std::string>{};
        EXPECT_EQ(world.Started(), expected);
        controller->RemoveAllProjectiles();
    }
}

}  // namespace
