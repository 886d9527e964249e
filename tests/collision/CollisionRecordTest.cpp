#include "collision/CollisionRecord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "collision/CollisionEvent.h"
#include "collision/MeshCollisionShape.h"
#include "collision/PlanarCollisionShape.h"
#include "core/ClassManager.h"
#include "geometry/AbsMesh.h"
#include "support/CollisionFixture.h"

using namespace collisionfixture;

namespace {

TEST(CollisionRecord, FreshRecordReportsNoHit)
{
    CCollisionRecord* record = TakeCollisionRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_FLOAT_EQ(record->GetHitDistance(), 1e25f);
    EXPECT_EQ(record->GetCollidee(), nullptr);
    EXPECT_EQ(record->GetHitShape(), nullptr);
    EXPECT_EQ(record->GetTerrainHit(), nullptr);
    EXPECT_EQ(record->GetSector(), nullptr);
    EXPECT_TRUE(record->IsSphereStale());
    EXPECT_FALSE(record->IsPredicting());
    record->SetHitDistance(3);
    record->SetCollidee(record);
    record->ResetHit();
    EXPECT_FLOAT_EQ(record->GetHitDistance(), 1e25f);
    EXPECT_EQ(record->GetCollidee(), nullptr);
    GiveBackCollisionRecord(record);
    FreeCollisionRecordPool();
}

TEST(CollisionRecordPool, FullPoolDeletesAndEmptyPoolAllocates)
{
    CCollisionRecordPool& pool = GetCollisionRecordPool();
    // The pool is the process's: start from an empty one with fresh counts.
    FreeCollisionRecordPool();
    pool.allocatedCount = pool.deletedCount = pool.highWaterCount = 0;
    EXPECT_EQ(pool.capacity, 200u);
    CCollisionRecord* taken = TakeCollisionRecord();
    EXPECT_EQ(pool.allocatedCount, 1u) << "taking from an empty pool allocates";

    PreallocateCollisionRecords();
    EXPECT_EQ(pool.records.size(), 200u);
    EXPECT_EQ(pool.highWaterCount, 200u);
    GiveBackCollisionRecord(taken);
    EXPECT_EQ(pool.deletedCount, 1u) << "the 201st record is deleted";
    EXPECT_EQ(pool.records.size(), 200u);

    CCollisionRecord* reused = TakeCollisionRecord();
    EXPECT_EQ(pool.allocatedCount, 1u);
    pool.locked = true;
    GiveBackCollisionRecord(reused);
    EXPECT_EQ(pool.deletedCount, 2u) << "a locked pool takes nothing back";
    delete TakeCollisionRecord();
    EXPECT_EQ(pool.allocatedCount, 2u) << "nor gives any out";
    pool.locked = false;

    FreeCollisionRecordPool();
    EXPECT_TRUE(pool.records.empty());
    EXPECT_EQ(pool.highWaterCount, 200u);
}

// An object that goes while the process exits (a static made before the
// pool, so destroyed after it) still gives its record back safely.
TEST(CollisionRecordPool, ARecordGivenBackWhileTheProcessExitsLeavesTheHeapWhole)
{
    struct SGiveBackAtExit {
        CCollisionRecord* record = nullptr;
        ~SGiveBackAtExit()
        {
            GiveBackCollisionRecord(record);
            std::fputs("given back\n", stderr);
        }
    };
    // A fresh process, so that the pool is first made after the static below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static SGiveBackAtExit giveBack;
            giveBack.record = TakeCollisionRecord();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "given back");
}

using CollisionEventTest = CollisionFixture;

TEST_F(CollisionEventTest, WorldCollisionsAreTerrainAndBuildingHits)
{
    CActor* craft = AddActor("craft", kActorCollider | kActorCollidee, MakeBoxModel(2, 0), CVector3(1, 2, 3));
    CActor* other = AddActor("other", kActorCollider | kActorCollidee, MakeBoxModel(2, 0), CVector3(4, 5, 6));
    CCollisionRecord* record = task->GetRecord(craft);
    CCollisionRecord* otherRecord = task->GetRecord(other);
    CMeshCollisionShape building;
    CPlanarCollisionShape terrain;

    struct SCase {
        const char* what;
        CMeshCollisionShape* shape;
        CPlanarCollisionShape* plane;
        CCollisionRecord* hit;
        bool world;
    } cases[] = {
        {"terrain", nullptr, &terrain, nullptr, true},
        {"building", &building, nullptr, nullptr, true},
        {"craft", nullptr, nullptr, otherRecord, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        record->ResetHit();
        record->SetCollidee(c.hit);
        record->SetHitPointAndNormal(CVector3(7, 8, 9), CVector3(0, 0, 1));
        CCollisionEvent event;
        event.pRecord = record;
        event.pTerrain = c.plane;
        event.pWorldObject = c.shape;
        EXPECT_EQ(event.IsWorldCollision(), c.world);
        EXPECT_EQ(event.GetCollider(), craft);
        EXPECT_EQ(event.GetCollidee(), c.hit ? other : nullptr);
        EXPECT_EQ(event.GetWorldObject(), c.shape);
        EXPECT_EQ(event.GetTerrain(), c.plane);
        CVector3 point, normal;
        event.GetCollisionPoint(point);
        event.GetCollisionNormal(normal);
        EXPECT_EQ(point, CVector3(7, 8, 9));
        EXPECT_EQ(normal, CVector3(0, 0, 1));
        EXPECT_EQ(event.GetColliderPosition(), CVector3(1, 2, 3));
        if (c.hit) {
            EXPECT_EQ(event.GetCollideePosition(), CVector3(4, 5, 6));
        }
    }
}

TEST_F(CollisionEventTest, RecordsAreLargeOnlyAboveTheThreshold)
{
    const float radii[] = {59.9f, 60.0f, 60.1f};
    int n = 0;
    for (float r : radii) {
        CActor* actor = AddActor("a" + std::to_string(n++), kActorCollidee, MakeBoxModel(1, 0), CVector3());
        actor->GetNode()->SetBoundingSphere(0, 0, 0, r);
        CCollisionRecord* record = task->GetRecord(actor);
        record->Init(actor);
        EXPECT_EQ(record->IsLarge(), r > 60.0f) << r;
    }
    SetCollisionSmallThreshold(10.0f);
    CCollisionRecord* record = task->GetRecord(db->FindObjectByName("a0"));
    record->Init(record->GetObject());
    EXPECT_TRUE(record->IsLarge());
    SetCollisionSmallThreshold(60.0f);
}

TEST_F(CollisionEventTest, BoxTreeLevelGoesToTheMeshesThatTakeIt)
{
    CModelNode* model = new CModelNode;
    CMeshNode* takes = MakeBoxMeshNode(1, kMeshNodeBoxTreeLevel);
    CMeshNode* keeps = MakeBoxMeshNode(1, 0);
    model->AddLODChild(takes, 0, 0);
    model->AddChild(keeps);
    auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
    actor->SetNode(model);
    actor->AddProperty("bboxlevel", CValue(3u));
    CCollisionRecord record;
    record.Init(actor);
    EXPECT_EQ(takes->GetMesh()->GetBoxTreeLevel(), 3);
    EXPECT_EQ(keeps->GetMesh()->GetBoxTreeLevel(), 0);
    GetClassManager()->DestroyObject(actor);
}

}  // namespace
