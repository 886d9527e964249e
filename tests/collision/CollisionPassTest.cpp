// The collision pass: which records meet, who is asked, what the sinks get,
// which sectors are due, and objects changing while the report runs.
#include <gtest/gtest.h>

#include <algorithm>

#include "collision/CollisionCounters.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionSector.h"
#include "collision/MeshCollisionShape.h"
#include "core/ClassManager.h"
#include "engine3d/CameraNode.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "support/CollisionFixture.h"
#include "support/TestCollisionActor.h"

using namespace collisionfixture;

namespace {

constexpr uint8_t kBoth = kActorCollider | kActorCollidee;

class CollisionPass : public CollisionFixture {
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        task->CCollisionEventSource::AddSink(&sink);
        task->SetCollisionSkip(0);  // every sector every frame unless a test says otherwise
    }
    void TearDown() override
    {
        if (task) task->CCollisionEventSource::RemoveSink(&sink);
        CollisionFixture::TearDown();
    }

    CTestCollisionActor* Make(const std::string& name, uint8_t flags, const CVector3& position)
    {
        auto* actor = new CTestCollisionActor;
        actor->SetCollision(flags);
        auto* node = new CWorldNode;
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        actor->SetPosition(position);
        actor->SetName(name);
        EXPECT_EQ(db->AddObject(actor, nullptr), 0) << name;
        return actor;
    }
    // A projectile whose own test hits the target.
    CTestCollisionActor* Shooter(const std::string& name, CActor* target, const CVector3& position)
    {
        CTestCollisionActor* actor = Make(name, kBoth, position);
        actor->projectile = true;
        actor->segmentHit = true;
        actor->segmentPoint = CVector3(1, 2, 3);
        actor->hits = {target};
        return actor;
    }
    void Frame(float gameMs = 16.0f) { task->Execute(16.0f, gameMs); }

    CRecordingCollisionSink sink;
};

TEST_F(CollisionPass, APausedClockReportsNothingAndKeepsThePreviousPositions)
{
    CTestCollisionActor* target = Make("target", kBoth, CVector3(0, 0, 0));
    CTestCollisionActor* shooter = Shooter("shooter", target, CVector3(1, 0, 0));
    const CVector3 before = task->GetRecord(shooter)->GetStoredPosition();
    shooter->SetPosition(CVector3(5, 0, 0));
    Frame(0.0f);
    EXPECT_TRUE(sink.seen.empty());
    EXPECT_TRUE(target->collisions.empty());
    EXPECT_EQ(task->GetRecord(shooter)->GetStoredPosition(), before);
    Frame();
    EXPECT_FALSE(sink.seen.empty());
    EXPECT_EQ(task->GetRecord(shooter)->GetStoredPosition(), CVector3(5, 0, 0));
}

TEST_F(CollisionPass, TwoCollidersAndCollideesAreEachAskedForBothEvents)
{
    CTestCollisionActor* a = Make("a", kBoth, CVector3(0, 0, 0));
    CTestCollisionActor* b = Shooter("b", a, CVector3(1, 0, 0));
    a->projectile = true;
    a->segmentHit = true;
    a->segmentPoint = CVector3(1, 2, 3);
    a->hits = {b};
    Frame();
    ASSERT_EQ(sink.seen.size(), 2u);
    // Each event names one striking record; both objects hear of both.
    EXPECT_EQ(a->collisions.size(), 2u);
    EXPECT_EQ(b->collisions.size(), 2u);
    std::vector<CActor*> colliders{sink.seen[0].collider, sink.seen[1].collider};
    std::sort(colliders.begin(), colliders.end());
    std::vector<CActor*> both{a, b};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(colliders, both);
    for (const SSeenCollision& seen : sink.seen) {
        EXPECT_EQ(seen.collidee, seen.collider == a ? static_cast<CActor*>(b) : a);
        EXPECT_EQ(seen.point, CVector3(1, 2, 3));
        EXPECT_EQ(seen.normal, CVector3());  // a segment hit has no normal
    }
}

TEST_F(CollisionPass, AProjectileMissesItsOwnerUnlessItMayHitIt)
{
    for (const bool mayHit : {false, true}) {
        sink.seen.clear();
        CTestCollisionActor* craft = Make("craft", kActorCollidee, CVector3(0, 0, 0));
        CTestCollisionActor* bolt = Shooter("bolt", craft, CVector3(1, 0, 0));
        bolt->SetCollision(kActorCollider);
        bolt->owner = craft;
        bolt->mayHitOwner = mayHit;
        Frame();
        EXPECT_EQ(sink.seen.size(), mayHit ? 1u : 0u) << mayHit;
        db->DestroyObjectByName("bolt");
        db->DestroyObjectByName("craft");
    }
}

TEST_F(CollisionPass, DisjointGroupsPassThroughEachOther)
{
    CTestCollisionActor* target = Make("target", kActorCollidee, CVector3(0, 0, 0));
    CTestCollisionActor* shooter = Shooter("shooter", target, CVector3(1, 0, 0));
    shooter->SetCollision(kActorCollider);
    target->SetCollideeGroups(0x2);
    shooter->SetColliderGroups(0x1);
    Frame();
    EXPECT_TRUE(sink.seen.empty());
    shooter->SetColliderGroups(0x3);
    Frame();
    EXPECT_EQ(sink.seen.size(), 1u);
}

TEST_F(CollisionPass, TheFirstMeshShapeOfASectorIsKeptOverANearerLaterOne)
{
    CScenegraph* ground = AddScenegraph("ground", new CWorldNode);
    ground->GetRootNode()->AddChild(MakeGridMeshNode(-50, -50, 100, 2, 0, kMeshNodeCollidable));
    ground->GetRootNode()->AddChild(MakeGridMeshNode(-50, -50, 100, 2, -1, kMeshNodeCollidable));
    SetFlag(ground, "terrain", true);
    CTestCollisionActor* probe = Make("probe", kActorCollider, CVector3(0, 0, 1));
    probe->meshTest = true;
    probe->meshHit = true;
    probe->meshDistances = {5.0f, 1.0f};
    probe->meshNormal = CVector3(0, 0, 1);
    probe->SetVelocity(CVector3(0, 0, -2));
    Frame();
    ASSERT_EQ(sink.seen.size(), 1u);
    const SSeenCollision& seen = sink.seen[0];
    CCollisionSector* leaf = task->GetRecord(probe)->GetSector();
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(leaf->GetMeshShapes().size(), 2u);
    EXPECT_EQ(seen.worldObject, leaf->GetMeshShapes()[0]);
    EXPECT_EQ(task->GetRecord(probe)->GetHitDistance(), 5.0f);
    // The event carries the normal, and the point made from the distance
    // along the velocity.
    EXPECT_EQ(seen.normal, CVector3(0, 0, 1));
    EXPECT_EQ(seen.point, CVector3(0, 0, -4));
    EXPECT_EQ(seen.collider, probe);
    EXPECT_EQ(seen.collidee, nullptr);
}

TEST_F(CollisionPass, AFarSectorIsTestedEveryFourthVisitANearOneEveryFrame)
{
    Make("lonely", kBoth, CVector3(0, 0, 0));
    auto sectorsOver8Frames = [&] {
        GetCollisionCounters()->Clear();
        for (int i = 0; i < 8; ++i) Frame();
        return GetCollisionCounters()->sectorsChecked;
    };
    task->SetCollisionSkip(3);
    EXPECT_EQ(sectorsOver8Frames(), 2u);
    task->SetCollisionSkip(0);  // "SkipCollision 0"
    EXPECT_EQ(sectorsOver8Frames(), 8u);

    // A camera looking at the sector from near by makes it due every frame.
    task->SetCollisionSkip(3);
    GetClassManager()->RegisterObject("3DEngine", engine.get());
    auto* camera = new CCameraNode;
    engine->GetDynamicRootNode()->AddChild(camera);
    camera->SetLocalPosition(CVector3(0, -100, 0));
    engine->SetViewportCamera(camera, 0);
    CViewport* viewport = engine->GetViewport(0);
    viewport->width = 640;
    viewport->height = 480;
    viewport->UpdateView();
    EXPECT_EQ(sectorsOver8Frames(), 8u);
    // Beyond the detail distance it is far again.
    camera->SetLocalPosition(CVector3(0, -100000, 0));
    viewport->UpdateView();
    EXPECT_EQ(sectorsOver8Frames(), 2u);
    engine->SetViewportCamera(nullptr, 0);
    GetClassManager()->UnregisterObject("3DEngine");
}

TEST_F(CollisionPass, AFalseAnswerStopsTheEvent)
{
    CTestCollisionActor* target = Make("target", kActorCollidee, CVector3(0, 0, 0));
    CTestCollisionActor* shooter = Shooter("shooter", target, CVector3(1, 0, 0));
    shooter->SetCollision(kActorCollider);
    // The target's record took the hit; the object it hit is asked first.
    shooter->answer = false;
    Frame();
    EXPECT_EQ(shooter->collisions.size(), 1u);
    EXPECT_TRUE(target->collisions.empty());
    EXPECT_TRUE(sink.seen.empty());
    shooter->answer = true;
    Frame();
    EXPECT_EQ(target->collisions.size(), 1u);
    ASSERT_EQ(sink.seen.size(), 1u);
    EXPECT_EQ(sink.seen[0].collider, target);
    EXPECT_EQ(sink.seen[0].collidee, shooter);
}

TEST_F(CollisionPass, ObjectsDestroyedOrMadeByAHandlerMidReportTakeNoWrongPart)
{
    // Records given back mid-report go nowhere until the pass ends, even
    // with no room in the pool.
    GetCollisionRecordPool().capacity = 0;
    CTestCollisionActor* a = Make("a", kBoth, CVector3(0, 0, 0));
    CTestCollisionActor* b = Shooter("b", a, CVector3(1, 0, 0));
    a->projectile = true;
    a->segmentHit = true;
    a->hits = {b};
    CCollisionRecord* recordOfB = task->GetRecord(b);
    CTestCollisionActor* made = nullptr;
    int handled = 0;
    auto handler = [&](CCollisionEvent*) {
        if (handled++) return;
        db->DestroyObjectByName("b");  // whichever asks first ends b
        made = Make("made", kBoth, CVector3(0, 0, 0));
    };
    a->onCollision = handler;
    b->onCollision = handler;
    Frame();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(task->GetRecord(made), recordOfB);
    EXPECT_EQ(db->FindObjectByName("b"), nullptr);  // b itself is freed: its address may be made's
    // b was destroyed in the first handler: nothing more is reported.
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(sink.seen.empty());
    EXPECT_TRUE(made->collisions.empty());
    GetCollisionRecordPool().capacity = 200;
}

TEST_F(CollisionPass, ASinkDestroyingTheStrikingObjectEndsItsOtherReports)
{
    CTestCollisionActor* first = Make("first", kActorCollidee, CVector3(0, 0, 0));
    CTestCollisionActor* second = Make("second", kActorCollidee, CVector3(0, 1, 0));
    CTestCollisionActor* shooter = Shooter("shooter", first, CVector3(1, 0, 0));
    shooter->SetCollision(kActorCollider);
    shooter->hits = {first, second};
    sink.hook = [&](CCollisionEvent&) {
        if (db->FindObjectByName("shooter")) db->DestroyObjectByName("shooter");
    };
    Frame();
    EXPECT_EQ(sink.seen.size(), 1u);
}

}  // namespace
