// The homing and bomblet projectiles fired by a craft's weapon at a craft
// whose hull collides mesh by mesh, flown by the projectile controller and
// tested by the real collision pass. The pass hands such a hit to the
// projectile as a world collision whose shape belongs to the craft: each
// kind takes it as a hit on an actor, so the craft is damaged once, the hit
// makes its explosion and the projectile leaves play (after the burst its
// own rules give it). A shape of the scene is still the world: a mine
// sticks there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "collision/CollisionEvent.h"
#include "collision/MeshCollisionShape.h"
#include "craft/Craft.h"
#include "support/CollisionFixture.h"
#include "weapons/BombletFixture.h"
#include "weapons/DamageEvent.h"
#include "weapons/ProximityMine.h"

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
        int hits;        // on the hull: the flak's burst reaches it once more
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
        {"CChaffMissile", 1.0f, 1, 0, "bursts into its cloud, then retired"},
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
        const std::vector<std::pair<CActor*, CActor*>> hits(c.hits, {shot, target});
        EXPECT_EQ(collisions.hits, hits);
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
            // The burst's damage falls from 150 at its centre.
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
