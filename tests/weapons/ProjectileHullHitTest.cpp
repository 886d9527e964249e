// The homing and bomblet projectiles fired by a craft's weapon at a craft
// whose hull collides mesh by mesh, flown by the projectile controller and
// tested by the real collision pass. The pass hands such a hit to the
// projectile as a world collision whose shape belongs to the craft: each
// kind takes it as a hit on an actor, so the craft is damaged once, the hit
// makes its explosion and the projectile leaves play (after the burst its
// own rules give it). A shape of the scene is still the world: a mine
// sticks there. An area (an armed mine's trigger sphere, a shockwave, a
// burst, a cloud) reaches such a hull lying in it without touching it,
// while a bolt passing by the hull never hits it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "collision/CollisionEvent.h"
#include "collision/MeshCollisionShape.h"
#include "craft/Craft.h"
#include "engine3d/MeshNode.h"
#include "support/CollisionFixture.h"
#include "weapons/BombletFixture.h"
#include "weapons/BombletPowerwave.h"
#include "weapons/ChaffMissile.h"
#include "weapons/DamageEvent.h"
#include "weapons/ProximityMine.h"
#include "weapons/Tracker.h"

namespace {

struct SHullDamageLog : CDamageEventSink {
    bool HandleEvent(CDamageEvent& event, CDamageEventSink::SourceType*) override
    {
        events.push_back(event);
        return true;
    }
    std::vector<CDamageEvent> events;
};

// Every collision the pass sends, as (striking object, the object or the
// owner of the shape it hit).
struct SHullCollisionLog : CCollisionEventSink {
    bool HandleEvent(CCollisionEvent& event, CCollisionEventSink::SourceType*) override
    {
        CActor* struck = event.GetWorldObject() ? event.GetWorldObject()->GetOwner() : event.GetCollidee();
        hits.emplace_back(event.GetCollider(), struck);
        return true;
    }
    std::vector<std::pair<CActor*, CActor*>> hits;
};

// A hull that fills half of its box: a wedge of half extent h along Y whose
// section is the triangle (-h, -h), (h, -h), (-h, h) in X and Z; the half of
// the box where x + z > 0 is empty.
CMeshNode* MakeWedgeMeshNode(float h)
{
    auto* node = new CMeshNode;
    CAbsSubMesh* sub = node->GetMesh()->AddSubMesh();
    for (const float y : {-h, h}) {
        sub->AddVertex(-h, y, -h);
        sub->AddVertex(h, y, -h);
        sub->AddVertex(-h, y, h);
    }
    static const uint16_t kFaces[8][3] = {{0, 2, 1}, {3, 4, 5}, {0, 1, 4}, {0, 4, 3},
                                          {1, 2, 5}, {1, 5, 4}, {2, 0, 3}, {2, 3, 5}};
    for (const auto& f : kFaces) sub->AddTriangle(f[0], f[1], f[2]);
    node->UpdateRadiusFromMesh();
    node->SetFlags(kMeshNodeCollidable);
    return node;
}

class ProjectileHullHitTest : public BombletFixture {
protected:
    static constexpr float kFrameMs = 20.0f;
    static constexpr float kHull = 1000.0f;

    void SetUp() override
    {
        BombletFixture::SetUp();
        // A scene with water: a bomblet whose time is over is removed, not
        // burst in space.
        UseScene(true);
        // The explosion manager hears the pass and the crafts' damage, and
        // makes explosions where the camera sees them, as in the game.
        task->AddSink(&collisions);
        task->AddSink(&explosions);
        GetClassManager()->RegisterObject("3DEngine", engine.get());
        AimTestCamera(*engine, CVector3(0, -200, 0));
        ASSERT_EQ(db->AddLifecycleSink(CDestructible::kClassID, &explosions), 0);
        explosions.LookUpManagers();
    }
    void TearDown() override
    {
        task->RemoveSink(&explosions);
        task->RemoveSink(&collisions);
        GetClassManager()->UnregisterObject("3DEngine");
        engine->SetViewportCamera(nullptr, 0);
        BombletFixture::TearDown();
    }

    // A friendly craft with a collidable hull whose class details give it
    // one weapon of the projectile class on the emitter "muzzle", just ahead
    // of its nose along +Y, with the projectile overrides.
    CCraft* Shooter(const std::string& projectileClass, std::vector<std::pair<std::string, CValue>> overrides)
    {
        const std::string gun = "CHullTestGun" + std::to_string(++guns);
        AddWeaponClass(gun, {{"projectileclass", CValue(projectileClass)}}, std::move(overrides));
        details.Details()->GetWeaponGroups().assign({XGWeaponGroupSpec{"guns", {WeaponEntry(gun, "muzzle")}}});
        SetCraftClassInfo(&details.info);
        WithEmitters({{"muzzle", CVector3(0.0f, 6.0f, 0.0f)}});
        CCraft* craft = AddCraft("shooter", kAffiliationFriendly);
        SetCraftClassInfo(savedInfo);
        Hull(craft, 4.0f);
        return craft;
    }
    // A hostile craft ahead with a collidable box hull of half extent 10,
    // its damage logged.
    CCraft* Target(const CVector3& position)
    {
        CCraft* craft = AddCraft("target", kAffiliationHostile, position);
        Hull(craft, 10.0f);
        craft->SetHullHitPoints(kHull);
        craft->CDamageable::AddSink(&damage);
        return craft;
    }
    // A hostile craft whose hull (a box of half extent 10 unless another is
    // given) is part of its model when it enters the database (its bounds
    // and its collision shapes come from it, as a loaded model's do), its
    // damage logged.
    CCraft* HullTarget(const CVector3& position, CMeshNode* hull = nullptr)
    {
        if (!hull) hull = collisionfixture::MakeBoxMeshNode(10.0f, kMeshNodeCollidable);
        BeforeAdding([hull](CCraft& craft) { craft.GetNode()->AddChild(hull); });
        CCraft* craft = AddCraft("target", kAffiliationHostile, position);
        craft->SetHullHitPoints(kHull);
        craft->CDamageable::AddSink(&damage);
        return craft;
    }
    // A projectile of the class without owner at the position, flying along
    // +X (across the line to the target), with the properties, put into
    // play; with `collides` its model collides mesh by mesh too, as the
    // sample disc's projectile models do.
    template <class T>
    T* Place(const CVector3& at, std::vector<std::pair<std::string, CValue>> properties, bool collides)
    {
        CMatrix3 across;
        across.SetRow(0, CVector3(0.0f, -1.0f, 0.0f));
        across.SetRow(1, CVector3(1.0f, 0.0f, 0.0f));
        T* shot = Make<T>(at, nullptr, across);
        if (!shot) return nullptr;
        for (const auto& [key, value] : properties) shot->SetProperty(key, value);
        if (collides) shot->GetNode()->AddChild(collisionfixture::MakeBoxMeshNode(0.3f, kMeshNodeCollidable));
        controller->AddProjectile(shot);
        EXPECT_EQ((shot->GetModelCollisionFlags() & 0x01) != 0, collides);
        return shot;
    }
    // Collisions the pass sent between the two, either way round.
    size_t HitsBetween(const CActor* shot, const CActor* target) const
    {
        return static_cast<size_t>(std::count_if(collisions.hits.begin(), collisions.hits.end(), [&](const auto& hit) {
            return (hit.first == shot && hit.second == target) || (hit.first == target && hit.second == shot);
        }));
    }

    // A box mesh below the craft's node; registered afresh, so that the
    // collision task takes the mesh in as the craft's own shape.
    void Hull(CCraft* craft, float half)
    {
        craft->GetNode()->AddChild(collisionfixture::MakeBoxMeshNode(half, kMeshNodeCollidable));
        task->UnregisterObject(craft);
        task->RegisterObject(craft);
    }
    // One frame as the game runs it: the projectiles, then the pass.
    void Frame()
    {
        controller->Update(kFrameMs, kFrameMs);
        task->Execute(kFrameMs, kFrameMs);
    }
    size_t Explosions()
    {
        std::vector<CGameObject*> objects;
        db->GetObjectListOfClass(CTestExplosion::kClassID, objects, true);
        return objects.size();
    }
    size_t DamageBy(const CProjectile* shot) const
    {
        return static_cast<size_t>(std::count_if(damage.events.begin(), damage.events.end(),
                                                 [shot](const CDamageEvent& e) { return e.pProjectile == shot; }));
    }

    ClassDetailsBuilder details{"CHullTestFighter"};
    SHullDamageLog damage;
    SHullCollisionLog collisions;
    int guns = 0;
};

}  // namespace

TEST_F(ProjectileHullHitTest, EachHomingAndBombletKindHitsAHullOnceMakesItsExplosionAndLeavesPlay)
{
    struct SCase {
        const char* projectileClass;
        float damage;    // of the hit; 0: none dealt, no hit explosion
        int hits;        // on the hull: the flak's burst and the chaff's cloud reach it once more
        size_t impacts;  // played by the projectile itself: the mine's explosion, the flak's burst
        const char* after;
    };
    const SCase cases[] = {
        {"CTracker", 0.0f, 1, 0, "retired"},
        {"CTrackerMissile", 30.0f, 1, 0, "retired"},
        {"CTrackerFlak", 30.0f, 2, 1, "bursts, its burst meets the hull once, then retired"},
        {"CProximityMine", 75.0f, 1, 1, "explodes and is retired, never stuck to the hull"},
        {"CBomblet", 100.0f, 1, 0, "retired"},
        {"CBombletPowerwave", 100.0f, 1, 0, "retired"},
        {"CChaffMissile", 1.0f, 2, 0, "bursts into its cloud, which reaches the hull once, then retired"},
        {"CClusterMissile", 10.0f, 1, 0, "retired"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.projectileClass);
        // The hit's explosion comes from the projectile's "explosionclass"
        // (the flak's burst too); the mine's own from "explosionclassname".
        CCraft* shooter = Shooter(c.projectileClass, {{"explosionclass", CValue("CTestExplosion")},
                                                      {"explosionclassname", CValue("CTestExplosion")}});
        CCraft* target = Target(CVector3(0, 35, 0));
        shooter->SetTarget(target);
        shooter->FireWeaponGroup(0, CWeaponsGroup::kFireAll);
        ASSERT_EQ(controller->GetProjectileCount(), 1u);
        CProjectile* shot = controller->GetProjectiles()[0];
        ASSERT_EQ(shot->GetClassID(), db->GetClassIDByName(c.projectileClass));

        for (int frame = 0; frame < 150 && collisions.hits.empty(); ++frame) Frame();
        ASSERT_FALSE(collisions.hits.empty()) << "never met the hull";
        // The hit ends its flight there: no sticking, no shockwave of a
        // bomblet that met the world.
        EXPECT_LE(shot->GetLifespan(), 0.0f);
        if (auto* bomblet = dynamic_cast<CBombletSuperClass*>(shot)) {
            EXPECT_FALSE(bomblet->IsExploded());
        }
        // Whatever follows the hit, the craft is not hit every frame.
        SCOPED_TRACE(c.after);
        for (int frame = 0; frame < 250 && controller->GetProjectileCount() != 0; ++frame) Frame();
        EXPECT_EQ(controller->GetProjectileCount(), 0u);
        // The shot struck the hull; a burst or a cloud then reaches the craft
        // as an area reaches any actor (the craft's record takes that hit).
        EXPECT_EQ(collisions.hits.size(), static_cast<size_t>(c.hits));
        EXPECT_EQ(HitsBetween(shot, target), static_cast<size_t>(c.hits));
        const std::pair<CActor*, CActor*> struck(shot, target);
        EXPECT_EQ(collisions.hits[0], struck);
        const size_t damaged = c.damage > 0.0f ? static_cast<size_t>(c.hits) : 0u;
        ASSERT_EQ(DamageBy(shot), damaged);
        float dealt = 0.0f;
        for (const CDamageEvent& event : damage.events) {
            EXPECT_EQ(event.pSource, shooter);
            dealt += event.fDamage;
        }
        if (damaged) {
            EXPECT_FLOAT_EQ(damage.events[0].fDamage, c.damage);
        }
        if (damaged == 2) {
            // The flak burst's damage falls from 150 at its centre; the
            // cloud deals its one.
            EXPECT_GT(damage.events[1].fDamage, 0.0f);
            EXPECT_LE(damage.events[1].fDamage, 150.0f);
        }
        EXPECT_FLOAT_EQ(target->GetHullHitPoints(), kHull - dealt);
        ASSERT_EQ(explosions.impacts.size(), c.impacts);
        if (c.impacts) {
            EXPECT_EQ(explosions.impacts[0].object, shot);
            EXPECT_EQ(explosions.impacts[0].className, "CTestExplosion");
        }
        // One explosion for each hit that dealt damage, and the projectile's own.
        EXPECT_EQ(Explosions(), damaged + c.impacts);

        damage.events.clear();
        collisions.hits.clear();
        explosions.impacts.clear();
        Destroy(target);
        Destroy(shooter);
        db->DestroyObjectsOfClass(CExplosion::kClassID, true);
    }
}

TEST_F(ProjectileHullHitTest, AMineSticksWhereItMeetsAShapeOfTheSceneAndStaysInPlay)
{
    // A rock of the scene where the craft stood: a shape no actor owns.
    auto* place = new CWorldNode();
    place->SetLocalPosition(0.0f, 35.0f, 0.0f);
    engine->GetDynamicRootNode()->AddChild(place);
    CMeshNode* rock = collisionfixture::MakeBoxMeshNode(10.0f, kMeshNodeCollidable);
    place->AddChild(rock);
    task->RegisterModelNode(rock, nullptr, nullptr);
    CCraft* shooter = Shooter("CProximityMine", {{"explosionclassname", CValue("CTestExplosion")}});
    shooter->FireWeaponGroup(0, CWeaponsGroup::kFireAll);
    ASSERT_EQ(controller->GetProjectileCount(), 1u);
    auto* mine = dynamic_cast<CProximityMine*>(controller->GetProjectiles()[0]);
    ASSERT_NE(mine, nullptr);
    for (int frame = 0; frame < 150 && collisions.hits.empty(); ++frame) Frame();
    ASSERT_EQ(collisions.hits.size(), 1u);
    EXPECT_EQ(collisions.hits[0].second, nullptr);
    EXPECT_FALSE(mine->IsTravelling());
    EXPECT_FALSE(mine->IsTerrainCollide());
    const CVector3 stuck = Position(mine);
    EXPECT_NEAR(stuck.y, 25.0f, 1.0f);
    for (int frame = 0; frame < 20; ++frame) Frame();
    EXPECT_TRUE(controller->IsInPlay(mine));
    EXPECT_EQ(Position(mine), stuck);
    EXPECT_TRUE(explosions.impacts.empty());
}

// Each area lies round a place 54 units behind the craft's centre (44 from
// its hull), never touching the hull, and is put into its area at once: the
// mine arms in its second frame, the bomblets strike the ground where they
// stand, the flak and the chaff burst in their first frame. Each reaches
// the craft once, with its area's damage, whether its own model collides
// or not, and never again in the frames that follow.
TEST_F(ProjectileHullHitTest, AnAreaReachesAHullInItsRadiusOnceWithoutTouchingIt)
{
    // Far from the world's origin, where a hit placed nowhere would land.
    const CVector3 centre(300.0f, 235.0f, 20.0f);
    const CVector3 at = centre - CVector3(0.0f, 54.0f, 0.0f);
    const CVector3 up(0.0f, 0.0f, 1.0f);
    struct SCase {
        const char* name;
        std::function<CProjectile*(bool collides)> place;
        float damageLow;   // the damage of the one hit lies in [low, high]
        float damageHigh;
    };
    const std::vector<SCase> cases = {
        // Armed: its armed damage (no owner: no side to share).
        {"armed mine",
         [&](bool collides) {
             return Place<CProximityMine>(at,
                                          {{"armingtime", CValue(0.03f)},
                                           {"traveltime", CValue(0.03f)},
                                           {"muzzlevely", CValue(0.0f)},
                                           {"explosionclassname", CValue("CTestExplosion")}},
                                          collides);
         },
         100.0f, 100.0f},
        // The shockwave grows from 20 at 30 a second and reaches the hull's
        // box at 44: its damage falls from 50 as it grows.
        {"bomblet's shockwave",
         [&](bool collides) {
             CBomblet* bomblet = Place<CBomblet>(at, {{"muzzlevely", CValue(0.0f)}}, collides);
             Frame();
             HitGround(bomblet);
             bomblet->Explode(&at, &up, false);
             return bomblet;
         },
         50.0f * (1.0f - 54.0f / 110.0f), 50.0f * (1.0f - 44.0f / 110.0f)},
        // The first ring grows from 20 and reaches the craft's centre at 54;
        // the rings laid out later at the front, nearer, add their terms.
        {"powerwave's ring",
         [&](bool collides) {
             auto* wave = Place<CBombletPowerwave>(at, {{"muzzlevely", CValue(0.0f)}}, collides);
             Frame();
             HitGround(wave);
             wave->Explode(&at, &up, true);
             return wave;
         },
         50.0f * (110.0f - 54.0f) / 110.0f, 150.0f},
        // Bursting at 100 units: 150 at its centre falling to 0 at 200.
        {"tracker flak's burst",
         [&](bool collides) { return Place<CTrackerFlak>(at, {{"lifespan", CValue(0.001f)}}, collides); },
         150.0f * (200.0f - 54.1f) / 200.0f, 150.0f * (200.0f - 54.0f) / 200.0f},
        // The cloud deals its one damage to what lies within 316 units.
        {"chaff cloud",
         [&](bool collides) { return Place<CChaffMissile>(at, {{"lifespan", CValue(0.001f)}}, collides); },
         1.0f, 1.0f},
    };
    for (const bool collides : {false, true}) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (collides ? ", its model colliding" : ""));
            CCraft* target = HullTarget(centre);
            CProjectile* shot = c.place(collides);
            ASSERT_NE(shot, nullptr);
            for (int frame = 0; frame < 100 && HitsBetween(shot, target) == 0; ++frame) Frame();
            ASSERT_EQ(HitsBetween(shot, target), 1u) << "the area never reached the hull";
            ASSERT_EQ(DamageBy(shot), 1u);
            const CDamageEvent& hit = damage.events[0];
            EXPECT_GE(hit.fDamage, c.damageLow);
            EXPECT_LE(hit.fDamage, c.damageHigh);
            // The impact is placed on the craft's side of the area, never
            // at the world's origin.
            EXPECT_LT((hit.vImpactPoint - centre).Length(), 110.0f);
            // Once: the area lives on (a shockwave for seconds) or retires.
            for (int frame = 0; frame < 200 && controller->GetProjectileCount() != 0; ++frame) Frame();
            EXPECT_EQ(controller->GetProjectileCount(), 0u);
            EXPECT_EQ(HitsBetween(shot, target), 1u);
            EXPECT_EQ(DamageBy(shot), 1u);
            EXPECT_FLOAT_EQ(target->GetHullHitPoints(), kHull - hit.fDamage);

            controller->RemoveAllProjectiles();
            damage.events.clear();
            collisions.hits.clear();
            explosions.impacts.clear();
            Destroy(target);
            db->DestroyObjectsOfClass(CExplosion::kClassID, true);
        }
    }
}

// A bolt, a missile and a mine not yet armed, flying through the empty half
// of a wedge hull's box (inside the craft's bound and the hull's box, 7
// units off its sloped face), still meet the hull's triangles alone: none
// of them hits it.
TEST_F(ProjectileHullHitTest, ABoltPassingBesideAHullMissesIt)
{
    // Each at 300 units a second, straight up +Y.
    const std::vector<std::pair<const char*, std::vector<std::pair<std::string, CValue>>>> shots = {
        {"CLaser", {{"velocitymag", CValue(300.0f)}}},
        {"CTrackerMissile", {{"muzzlevelocity", CValue(300.0f)}, {"maxvelocity", CValue(300.0f)}}},
        {"CProximityMine", {{"muzzlevely", CValue(300.0f)}}},
    };
    for (const bool collides : {false, true}) {
        for (const auto& [projectileClass, overrides] : shots) {
            SCOPED_TRACE(std::string(projectileClass) + (collides ? ", its model colliding" : ""));
            CCraft* shooter = Shooter(projectileClass, overrides);
            // The shots fly up x = 0, z = 0: 5 and 5 off the wedge's centre.
            CCraft* target = HullTarget(CVector3(-5.0f, 60.0f, -5.0f), MakeWedgeMeshNode(10.0f));
            shooter->FireWeaponGroup(0, CWeaponsGroup::kFireAll);
            ASSERT_EQ(controller->GetProjectileCount(), 1u);
            CProjectile* shot = controller->GetProjectiles()[0];
            if (collides) {
                // Its own model collides too: registered afresh with it.
                task->UnregisterObject(shot);
                shot->GetNode()->AddChild(collisionfixture::MakeBoxMeshNode(0.1f, kMeshNodeCollidable));
                task->AddRootObject(shot);
                ASSERT_NE(shot->GetModelCollisionFlags() & 0x01, 0);
            }
            // Past the craft and well beyond it.
            float reached = 0.0f;
            for (int frame = 0; frame < 60 && reached < 120.0f; ++frame) {
                Frame();
                ASSERT_EQ(controller->GetProjectileCount(), 1u) << "the shot left play at y " << reached;
                reached = Position(shot).y;
            }
            EXPECT_GE(reached, 120.0f);
            EXPECT_EQ(HitsBetween(shot, target), 0u);
            EXPECT_TRUE(damage.events.empty());

            controller->RemoveAllProjectiles();
            collisions.hits.clear();
            damage.events.clear();
            Destroy(target);
            Destroy(shooter);
        }
    }
}

// A mine that others may strike too (its collision set so by data) and a
// craft that strikes but is never struck: the pass meets the pair only from
// the mine's side, where the trigger sphere still reaches the hull, once.
TEST_F(ProjectileHullHitTest, AnAreaThatIsStruckReachesAHullThatIsNot)
{
    const CVector3 centre(300.0f, 235.0f, 20.0f);
    CCraft* target = HullTarget(centre);
    target->SetCollision(kActorCollider);
    task->UnregisterObject(target);
    task->RegisterObject(target);
    auto* mine = Make<CProximityMine>(centre - CVector3(0.0f, 54.0f, 0.0f));
    ASSERT_NE(mine, nullptr);
    for (const auto& [key, value] : std::vector<std::pair<std::string, CValue>>{
             {"armingtime", CValue(0.03f)}, {"traveltime", CValue(0.03f)}, {"muzzlevely", CValue(0.0f)}})
        mine->SetProperty(key, value);
    mine->SetCollision(kActorCollider | kActorCollidee);
    mine->SetCollideeGroups(CActor::kDefaultCollideeGroups);
    controller->AddProjectile(mine);
    for (int frame = 0; frame < 50 && controller->GetProjectileCount() != 0; ++frame) Frame();
    EXPECT_EQ(controller->GetProjectileCount(), 0u) << "the mine never went off";
    EXPECT_EQ(HitsBetween(mine, target), 1u);
    ASSERT_EQ(damage.events.size(), 1u);
    EXPECT_FLOAT_EQ(damage.events[0].fDamage, 100.0f);
}
