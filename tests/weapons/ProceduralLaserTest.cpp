#include "weapons/ProceduralLaser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/MeshCollisionShape.h"
#include "engine3d/WorldNode.h"
#include "weapons/LaserFixture.h"

using collisionfixture::MakeBoxMeshNode;

namespace {

// Procedural lasers with a 100-unit model launched from the fixture's
// emitter along +Y by a weapon of the (friendly) host.
class ProceduralLaserTest : public LaserFixture {
protected:
    void SetUp() override
    {
        LaserFixture::SetUp();
        CTestProceduralLaser::sModelLength = 100.0f;
        weapon = MakeWeapon(WeaponDetailsBuilder());
        weapon->SetProjectileClassID(CTestProceduralLaser::kClassID);
        weapon->SetProjectileModel("bolt.pmdl");
        AddGroup({weapon});
    }
    CTestProceduralLaser* Fire()
    {
        EXPECT_EQ(weapon->LaunchProjectile(false, 0.0f), 0);
        return static_cast<CTestProceduralLaser*>(controller->GetProjectiles().back());
    }
    // The collision of the bolt with the object (its record made here).
    bool Hit(CProceduralLaser* bolt, CActor* object)
    {
        CCollisionRecord record;
        record.Init(object);
        CCollisionEvent event;
        event.pRecord = &record;
        return bolt->OnCollision(&event);
    }
    static float ScaleY(CProjectile* bolt) { return bolt->GetNode()->GetLocalScale()[1]; }

    CWeapon* weapon = nullptr;
};

}  // namespace

TEST_F(ProceduralLaserTest, GrowsToItsModelLengthWhileFlyingAndStretchesOverALongFrame)
{
    struct Case {
        const char* what;
        std::vector<float> frames;  // ms
        float length;               // as a fraction of the model
    };
    const Case cases[] = {
        {"launched", {}, 0.0f},
        {"half way", {25.0f}, 0.5f},
        {"full length after 50 ms", {50.0f}, 1.0f},
        {"full length after two frames", {25.0f, 25.0f}, 1.0f},
        {"a 100 ms frame", {100.0f}, 2.0f},
        {"a short frame at full length", {50.0f, 10.0f}, 1.0f},
        {"a long frame at full length", {50.0f, 100.0f}, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestProceduralLaser* bolt = Fire();
        float flown = 0.0f;
        for (float ms : c.frames) {
            bolt->Update(ms);
            flown += 2.0f * ms;
        }
        EXPECT_FLOAT_EQ(bolt->GetLengthFraction(), c.length);
        EXPECT_FLOAT_EQ(ScaleY(bolt), c.length);
        EXPECT_FLOAT_EQ(bolt->GetNode()->GetLocalScale()[0], 1.0f);
        EXPECT_FLOAT_EQ(bolt->GetPositionY(), flown);
        controller->RemoveAllProjectiles();
    }
}

TEST_F(ProceduralLaserTest, AfterAnObjectHitItShrinksAwayAtItsSpeedAndIsRetired)
{
    CDestructible* target = MakeTarget("target", CVector3(500.0f, 0.0f, 0.0f));
    CTestProceduralLaser* bolt = Fire();
    bolt->Update(50.0f);
    EXPECT_TRUE(Hit(bolt, target));
    EXPECT_FLOAT_EQ(bolt->GetLifespan(), 3.95f) << "not cut by the hit";
    controller->Update(25.0f, 25.0f);
    EXPECT_EQ(bolt->GetHitState(), CProceduralLaser::kHeadStopped);
    EXPECT_FLOAT_EQ(bolt->GetLengthFraction(), 0.5f);
    EXPECT_FLOAT_EQ(bolt->GetPositionY(), 100.0f) << "the head stands";
    EXPECT_EQ(InPlay(), 1u);
    controller->Update(25.0f, 25.0f);
    EXPECT_EQ(bolt->GetLengthFraction(), 0.0f);
    EXPECT_EQ(InPlay(), 0u);
}

TEST_F(ProceduralLaserTest, AHitOnItsOwnerChangesNothing)
{
    CTestProceduralLaser* bolt = Fire();
    ASSERT_EQ(bolt->GetOwner(), host);
    bolt->Update(50.0f);
    EXPECT_TRUE(Hit(bolt, host));
    bolt->Update(25.0f);
    EXPECT_EQ(bolt->GetHitState(), 0);
    EXPECT_FLOAT_EQ(bolt->GetPositionY(), 150.0f);
    EXPECT_FLOAT_EQ(bolt->GetDamageAgainst(host), 0.0f);
}

TEST_F(ProceduralLaserTest, OnceItsHeadStoppedItHitsNothingMoreAndDealsTheDamageOfItsHit)
{
    MakeTarget("target", CVector3(0.0f, 150.0f, 0.0f));
    CTestProceduralLaser* bolt = Fire();
    bolt->SetProperty("mindamage", CValue(10.0f));
    bolt->SetProperty("maxdamage", CValue(20.0f));
    bolt->SetProperty("lifespanmaxdamage", CValue(5.0f));
    float lifespanAtHit = -1.0f;
    for (int frame = 0; frame < 12 && InPlay() != 0; ++frame) {
        Frame(16.0f);
        if (lifespanAtHit >= 0.0f || damage.damage.empty()) continue;
        lifespanAtHit = bolt->GetLifespan();
        // Another object comes over the stopped bolt.
        CVector3 position;
        bolt->GetPosition(position);
        MakeTarget("second", position);
    }
    ASSERT_EQ(damage.damage.size(), 1u);
    const float expected = LaserLifespanDamage(1000.0f * lifespanAtHit, 10.0f, 20.0f, 1000.0f, 5000.0f);
    EXPECT_FLOAT_EQ(damage.damage[0], expected);
    EXPECT_LT(expected, 20.0f);
    EXPECT_EQ(InPlay(), 0u) << "shrunk away";
}

TEST_F(ProceduralLaserTest, OnceItHitTheWorldItClipsNoMesh)
{
    // A mesh across the bolt's length after 50 ms (from y 50 back to 0).
    auto* place = new CWorldNode;
    place->SetLocalPosition(0.0f, 25.0f, 0.0f);
    CMeshNode* box = MakeBoxMeshNode(10.0f, kMeshNodeCollidable);
    place->AddChild(box);
    engine->GetDynamicRootNode()->AddChild(place);
    CMeshCollisionShape shape;
    shape.Attach(box, nullptr);

    CTestProceduralLaser* bolt = Fire();
    CCollisionRecord* record = task->GetRecord(bolt);
    ASSERT_NE(record, nullptr);
    bolt->Update(50.0f);
    float distance = 1e7f;
    CVector3 normal;
    EXPECT_TRUE(bolt->IntersectMesh(record, &shape, distance, normal));
    EXPECT_LT(distance, 1e7f);

    CCollisionEvent world;
    world.pTerrain = reinterpret_cast<CPlanarCollisionShape*>(1);
    EXPECT_TRUE(bolt->OnCollision(&world));
    EXPECT_FLOAT_EQ(bolt->GetLifespan(), 3.95f);
    bolt->Update(10.0f);
    EXPECT_EQ(bolt->GetHitState(), CProceduralLaser::kHitWorld);
    distance = 1e7f;
    EXPECT_FALSE(bolt->IntersectMesh(record, &shape, distance, normal));
}

TEST_F(ProceduralLaserTest, AModelWithoutLengthFliesAtFullLengthAndVanishesAfterAHit)
{
    CTestProceduralLaser::sModelLength = 0.0f;
    CDestructible* target = MakeTarget("target", CVector3(500.0f, 0.0f, 0.0f));
    CTestProceduralLaser* bolt = Fire();
    EXPECT_EQ(bolt->GetModelLength(), 0.0f);
    bolt->Update(16.0f);
    EXPECT_FLOAT_EQ(bolt->GetLengthFraction(), 1.0f);
    EXPECT_FLOAT_EQ(ScaleY(bolt), 1.0f);
    Hit(bolt, target);
    controller->Update(16.0f, 16.0f);
    EXPECT_EQ(bolt->GetLengthFraction(), 0.0f);
    EXPECT_EQ(InPlay(), 0u);
}

TEST_F(ProceduralLaserTest, APooledBoltStartsShortAndUnhit)
{
    CDestructible* target = MakeTarget("target", CVector3(500.0f, 0.0f, 0.0f));
    CTestProceduralLaser* bolt = Fire();
    bolt->SetProperty("velocitymag", CValue(4000.0f));
    bolt->Update(50.0f);
    Hit(bolt, target);
    bolt->SetLifespan(0.001f);
    controller->Update(16.0f, 16.0f);
    ASSERT_EQ(InPlay(), 0u);
    CTestProceduralLaser* again = Fire();
    ASSERT_EQ(again, bolt) << "taken from the pool";
    EXPECT_EQ(again->GetHitState(), 0);
    EXPECT_EQ(again->GetLengthFraction(), 0.0f);
    EXPECT_EQ(again->GetTravelled(), 0.0f);
    EXPECT_EQ(ScaleY(again), 0.0f);
    EXPECT_FLOAT_EQ(again->GetBolt().speed, 2000.0f);
    EXPECT_FLOAT_EQ(again->GetLifespan(), 4.0f);
}

TEST_F(ProceduralLaserTest, ItsPredictedHitIsReachedByItsMotionAloneNotItsBound)
{
    CTestProceduralLaser* bolt = Fire();
    CCollisionRecord* record = task->GetRecord(bolt);
    ASSERT_NE(record, nullptr);
    bolt->Update(25.0f);  // 50 units flown, the bar half grown
    bolt->GetNode()->GetBoundingSphere();
    const float radius = bolt->GetBoundingRadius();
    ASSERT_GT(radius, 10.0f);
    struct Case {
        const char* what;
        float along;  // the predicted point on the path
        bool due;
    };
    const Case cases[] = {{"within the motion", 45.0f, true},
                          {"beyond the motion, within the bound", 50.0f + 0.5f * radius, false}};
    for (const Case& c : cases) {
        record->ResetHit();
        record->SetPrediction(true, true, CVector3(0.0f, c.along, 0.0f), CVector3(0.0f, -1.0f, 0.0f), nullptr);
        EXPECT_EQ(record->CheckPredictedHit(), c.due) << c.what;
    }
}
