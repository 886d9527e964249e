// Laser bolts fired by a real craft through the weapon group its class
// details build, flown by the projectile controller and tested by the real
// collision pass, against crafts with collidable hulls (moving or still) and
// with hulls that do not collide mesh by mesh: the hit is reported, the
// target takes the laser's damage, and a kill makes the target's explosion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "collision/CollisionEvent.h"
#include "collision/MeshCollisionShape.h"
#include "craft/Craft.h"
#include "support/CraftFixture.h"
#include "support/ExplosionTestObjects.h"
#include "support/ProjectileModelStore.h"
#include "weapons/DamageEvent.h"
#include "weapons/Laser.h"

namespace {

struct SBoltDamage : CDamageEventSink {
    bool HandleEvent(CDamageEvent& event, CDamageEventSink::SourceType*) override
    {
        events.push_back(event);
        return true;
    }
    std::vector<CDamageEvent> events;
};

// Every collision the pass sends, as (striking object, the object or the
// owner of the shape it hit).
struct SCollisionLog : CCollisionEventSink {
    bool HandleEvent(CCollisionEvent& event, CCollisionEventSink::SourceType*) override
    {
        CActor* struck = event.GetWorldObject() ? event.GetWorldObject()->GetOwner() : event.GetCollidee();
        hits.emplace_back(event.GetCollider(), struck);
        return true;
    }
    std::vector<std::pair<CActor*, CActor*>> hits;
};

class CraftBoltTest : public CraftFixture {
protected:
    static constexpr float kFrameMs = 50.0f;
    static constexpr float kLaserDamage = 30.0f;

    void SetUp() override
    {
        EnlistExplosionTestObjects();
        CraftFixture::SetUp();
        task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
        task->SetCollisionSkip(0);  // every sector every frame
        task->AddSink(&collisions);
        // The explosion manager makes explosions only where a view sees them.
        GetClassManager()->RegisterObject("3DEngine", engine.get());
        AimTestCamera(*engine, CVector3(0, -200, 0));
        GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
        ASSERT_EQ(db->AddLifecycleSink(CDestructible::kClassID, &explosions), 0);
        explosions.LookUpManagers();
    }
    void TearDown() override
    {
        task->RemoveSink(&collisions);
        GetClassManager()->UnregisterObject("3DEngine");
        engine->SetViewportCamera(nullptr, 0);
        CraftFixture::TearDown();
        GetClassManager()->UnregisterObject("ExplosionMgr");
    }

    // A friendly craft with a collidable hull whose class details give it one
    // laser on the emitter "muzzle", just ahead of its nose along +Y.
    CCraft* Shooter(float speed)
    {
        // A weapon class of its own for each speed.
        const std::string gun = "CTestLaserGun" + std::to_string(++guns);
        AddWeaponClass(gun, {{"projectileclass", CValue("CLaser")}},
                       {{"damage", CValue(kLaserDamage)}, {"velocitymag", CValue(speed)}});
        details.Details()->GetWeaponGroups().assign({XGWeaponGroupSpec{"lasers", {WeaponEntry(gun, "muzzle")}}});
        SetCraftClassInfo(&details.info);
        WithEmitters({{"muzzle", CVector3(0.0f, 6.0f, 0.0f)}});
        CCraft* craft = AddCraft("shooter", kAffiliationFriendly, CVector3(), 0.0f);
        SetCraftClassInfo(savedInfo);
        Hull(craft, 4.0f, kMeshNodeCollidable);
        EXPECT_EQ(craft->GetWeaponGroups().size(), 1u);
        return craft;
    }
    // A hostile craft at the position with a box hull of half extent 10 hung
    // directly below its node, registered with the collision task as a
    // database add does; its damage is logged and it explodes as "CTestExplosion".
    CCraft* Target(const CVector3& position, uint8_t hullFlags, float hitPoints)
    {
        CCraft* craft = AddCraft("target", kAffiliationHostile, position);
        Hull(craft, 10.0f, hullFlags);
        craft->SetHullHitPoints(hitPoints);
        craft->SetProperty("explosionclass", CValue("CTestExplosion"));
        craft->CDamageable::AddSink(&damage);
        return craft;
    }
    // Gives the craft a box mesh below its node, then registers it afresh so
    // that the collision task takes the mesh in.
    void Hull(CCraft* craft, float half, uint8_t flags)
    {
        craft->GetNode()->AddChild(collisionfixture::MakeBoxMeshNode(half, flags));
        task->UnregisterObject(craft);
        task->RegisterObject(craft);
    }
    // One frame as the game runs it: the controllers (projectiles, then the
    // target's own motion), then the collision pass.
    void Frame(CCraft* target)
    {
        controller->Update(kFrameMs, kFrameMs);
        CVector3 position;
        target->GetPosition(position);
        target->SetPosition(position + target->GetVelocity() * (kFrameMs / 1000.0f));
        task->Execute(kFrameMs, kFrameMs);
    }
    size_t Explosions()
    {
        std::vector<CGameObject*> objects;
        db->GetObjectListOfClass(CTestExplosion::kClassID, objects, true);
        return objects.size();
    }

    CProjectileModelStore models;
    ClassDetailsBuilder details{"CLaserFighter"};
    CImpactRecordingManager explosions;
    SBoltDamage damage;
    SCollisionLog collisions;
    int guns = 0;
};

}  // namespace

TEST_F(CraftBoltTest, ABoltHitsACraftAndDealsTheLasersDamageAndAKillMakesItsExplosion)
{
    struct SCase {
        const char* label;
        uint8_t hullFlags;
        CVector3 position;  // of the target
        CVector3 velocity;  // of the target
        float boltSpeed;
        float hitPoints;  // of the target
    };
    const SCase cases[] = {
        {"collidable hull, still", kMeshNodeCollidable, CVector3(0, 100, 0), CVector3(), 200.0f, 100.0f},
        {"collidable hull, slow bolt", kMeshNodeCollidable, CVector3(0, 40, 0), CVector3(), 20.0f, 100.0f},
        {"collidable hull, crossing the line of fire", kMeshNodeCollidable, CVector3(-20, 100, 0),
         CVector3(40, 0, 0), 200.0f, 100.0f},
        {"collidable hull, flying at the shooter", kMeshNodeCollidable, CVector3(0, 150, 0), CVector3(0, -60, 0),
         200.0f, 100.0f},
        {"collidable hull over the muzzle", kMeshNodeCollidable, CVector3(0, 12, 0), CVector3(), 200.0f, 100.0f},
        {"hull not collidable, still", 0, CVector3(0, 100, 0), CVector3(), 200.0f, 100.0f},
        {"collidable hull, killed", kMeshNodeCollidable, CVector3(0, 100, 0), CVector3(), 200.0f, 20.0f},
        {"hull not collidable, killed", 0, CVector3(0, 100, 0), CVector3(), 200.0f, 20.0f},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        CCraft* shooter = Shooter(c.boltSpeed);
        CCraft* target = Target(c.position, c.hullFlags, c.hitPoints);
        target->SetVelocity(c.velocity);
        shooter->FireWeaponGroup(0, CWeaponsGroup::kFireAll);
        ASSERT_EQ(controller->GetProjectileCount(), 1u);
        CProjectile* bolt = controller->GetProjectiles()[0];
        ASSERT_TRUE(bolt->IsKindOf(CLaser::kClassID));
        EXPECT_EQ(bolt->GetOwner(), shooter);

        for (int frame = 0; frame < 60 && damage.events.empty(); ++frame) Frame(target);
        EXPECT_EQ(damage.events.size(), 1u) << "the bolt passed through";
        if (!damage.events.empty()) {
            EXPECT_FLOAT_EQ(damage.events[0].fDamage, kLaserDamage);
            EXPECT_EQ(damage.events[0].pSource, shooter);
            EXPECT_EQ(damage.events[0].pProjectile, bolt);
        }
        // The pass reports the meeting: from the bolt's side when it struck
        // the hull's mesh, from the target's when they met record to record.
        const auto met = c.hullFlags ? std::make_pair(static_cast<CActor*>(bolt), static_cast<CActor*>(target))
                                     : std::make_pair(static_cast<CActor*>(target), static_cast<CActor*>(bolt));
        EXPECT_EQ(std::count(collisions.hits.begin(), collisions.hits.end(), met), 1);
        const bool killed = c.hitPoints <= kLaserDamage;
        EXPECT_FLOAT_EQ(target->GetHullHitPoints(), killed ? 0.0f : c.hitPoints - kLaserDamage);
        EXPECT_EQ(Explosions(), killed ? 1u : 0u);

        // The bolt is spent: no second hit.
        for (int frame = 0; frame < 3; ++frame) Frame(target);
        EXPECT_EQ(controller->GetProjectileCount(), 0u);
        EXPECT_EQ(damage.events.size(), 1u);

        // A bolt that missed flies out its lifespan before the next case.
        for (int frame = 0; frame < 200 && controller->GetProjectileCount() != 0; ++frame)
            controller->Update(kFrameMs, kFrameMs);
        damage.events.clear();
        collisions.hits.clear();
        Destroy(target);
        Destroy(shooter);
        db->DestroyObjectsOfClass(CExplosion::kClassID, true);
    }
}
