// The collision pass: which records meet, who is asked, what the sinks get,
// which sectors are due, and objects changing while the report runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_set>
#include <utility>

#include "collision/CollisionCounters.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionSector.h"
#include "collision/MeshCollisionShape.h"
#include "core/ClassManager.h"
#include "core/Factory.h"
#include "engine3d/CameraNode.h"
#include "engine3d/Viewport.h"
#include "engine3d/WorldNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "motion/ViewManager.h"
#include "support/CollisionFixture.h"
#include "support/CountingMemoryHooks.h"
#include "support/FreshProcess.h"
#include "support/TestCollisionActor.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

using namespace collisionfixture;

namespace {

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

    // With a node of its own, or a plain world node.
    CTestCollisionActor* Make(const std::string& name, uint8_t flags, const CVector3& position,
                              CSGNode* node = nullptr)
    {
        auto* actor = new CTestCollisionActor;
        actor->SetCollision(flags);
        if (!node) node = new CWorldNode;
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
    // The engine's view looking on from the place, through a 640 x 480
    // viewport.
    CViewport* LookFrom(const CVector3& place, uint32_t view = 0)
    {
        auto* camera = new CCameraNode;
        engine->GetDynamicRootNode()->AddChild(camera);
        camera->SetLocalPosition(place);
        engine->SetViewportCamera(camera, view);
        CViewport* viewport = engine->GetViewport(view);
        viewport->width = 640;
        viewport->height = 480;
        viewport->UpdateView();
        return viewport;
    }
    // The sectors tested over eight frames at the collision skip of 3.
    uint32_t SectorsOver8Frames()
    {
        task->SetCollisionSkip(3);
        GetCollisionCounters()->Clear();
        for (int i = 0; i < 8; ++i) Frame();
        return GetCollisionCounters()->sectorsChecked;
    }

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
    EXPECT_EQ(SectorsOver8Frames(), 2u);
    task->SetCollisionSkip(0);  // "SkipCollision 0"
    GetCollisionCounters()->Clear();
    for (int i = 0; i < 8; ++i) Frame();
    EXPECT_EQ(GetCollisionCounters()->sectorsChecked, 8u);

    // A camera looking at the sector from near by makes it due every frame.
    GetClassManager()->RegisterObject("3DEngine", engine.get());
    CViewport* viewport = LookFrom(CVector3(0, -100, 0));
    EXPECT_EQ(SectorsOver8Frames(), 8u);
    // Beyond the detail distance it is far again.
    viewport->GetCamera()->SetLocalPosition(CVector3(0, -100000, 0));
    viewport->UpdateView();
    EXPECT_EQ(SectorsOver8Frames(), 2u);
    engine->SetViewportCamera(nullptr, 0);
    GetClassManager()->UnregisterObject("3DEngine");
}

TEST_F(CollisionPass, AnEngineWithdrawnAfterTheStartIsNoLongerAsked)
{
    Make("lonely", kBoth, CVector3(0, 0, 0));
    GetClassManager()->RegisterObject("3DEngine", engine.get());
    ASSERT_EQ(task->Init(nullptr), 0);
    LookFrom(CVector3(0, -100, 0));
    EXPECT_EQ(SectorsOver8Frames(), 8u);
    // Its cameras no longer count once the name is withdrawn.
    GetClassManager()->UnregisterObject("3DEngine");
    EXPECT_EQ(SectorsOver8Frames(), 2u);
    GetClassManager()->RegisterObject("3DEngine", engine.get());
    EXPECT_EQ(SectorsOver8Frames(), 8u);
    engine->SetViewportCamera(nullptr, 0);
    GetClassManager()->UnregisterObject("3DEngine");
}

TEST_F(CollisionPass, WithTwoActiveViewsASectorSeenFromEitherCameraIsDue)
{
    Make("lonely", kBoth, CVector3(0, 0, 0));
    GetClassManager()->RegisterObject("3DEngine", engine.get());
    // The first player's camera is far away, the second's looks on from near by.
    LookFrom(CVector3(0, -100000, 0), 0);
    LookFrom(CVector3(0, -100, 0), 1);
    // Without a view manager only the first view counts.
    EXPECT_EQ(SectorsOver8Frames(), 2u);
    CViewManager views;
    GetClassManager()->RegisterObject("ViewMgr", &views);
    views.GetViewItem(0, false)->SetActiveFlag(true);
    EXPECT_EQ(SectorsOver8Frames(), 2u);
    views.GetViewItem(1, false)->SetActiveFlag(true);
    EXPECT_EQ(SectorsOver8Frames(), 8u);
    for (uint32_t i = 0; i < 2; ++i) views.GetViewItem(i, false)->SetActiveFlag(false);
    GetClassManager()->UnregisterObject("ViewMgr");
    for (uint32_t i = 0; i < 2; ++i) engine->SetViewportCamera(nullptr, i);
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

// A craft whose own mesh is a moving shape, destroyed by a handler while
// the report runs: its shape and record wait until the report ends, then
// serve the next registration as if new, and every map answers for the
// new object alone.
TEST_F(CollisionPass, StorageOfAnObjectReleasedMidReportServesTheNextOneAsNew)
{
    const auto makeBolt = [&](const std::string& name, const CVector3& position) {
        CTestCollisionActor* bolt = Make(name, kActorCollider, position);
        bolt->meshTest = true;
        bolt->meshHit = true;
        return bolt;
    };
    CModelNode* oldModel = MakeBoxModel(2, kMeshNodeCollidable);
    oldModel->AddRef();  // held here past the craft, to count what the shape gives back
    CMeshNode* oldMesh = static_cast<CMeshNode*>(oldModel->GetLODs()[0].node);
    CTestCollisionActor* craft = Make("craft", kActorCollidee, CVector3(0, 0, 0), oldModel);
    CTestCollisionActor* firstBolt = makeBolt("bolt", CVector3(1, 0, 0));
    CMeshCollisionShape* oldShape = oldMesh->GetCollisionShape();
    ASSERT_NE(oldShape, nullptr);
    CCollisionRecord* oldRecord = task->GetRecord(craft);
    bool kept = false;
    int craftAsked = 0;
    craft->onCollision = [&](CCollisionEvent*) { ++craftAsked; };
    firstBolt->onCollision = [&](CCollisionEvent*) {
        oldShape->SetHidden(true);
        db->DestroyObjectByName("craft");
        // Nothing given back mid-report is reused before the report ends.
        kept = task->GetMeshShapeCount() == 0 && task->GetRecordCount() == 1 && task->IsReporting();
    };
    Frame();
    EXPECT_EQ(craftAsked, 1) << "the shape's owner is asked first";
    ASSERT_EQ(sink.seen.size(), 0u) << "the craft's end stops the report of its shape";
    EXPECT_TRUE(kept);
    EXPECT_EQ(oldMesh->GetCollisionShape(), nullptr);
    EXPECT_EQ(oldModel->GetRefCount(), 1) << "the released shape gave back its node references";
    EXPECT_EQ(task->GetMeshShape(oldMesh), nullptr);

    CModelNode* newModel = MakeBoxModel(2, kMeshNodeCollidable);
    CMeshNode* newMesh = static_cast<CMeshNode*>(newModel->GetLODs()[0].node);
    CTestCollisionActor* fresh = Make("fresh", kActorCollidee, CVector3(500, 0, 0), newModel);
    db->DestroyObjectByName("bolt");
    CMeshCollisionShape* shape = newMesh->GetCollisionShape();
    CCollisionRecord* record = task->GetRecord(fresh);
    // The kept storage is what serves it, made new.
    EXPECT_EQ(shape, oldShape);
    EXPECT_EQ(record, oldRecord);
    ASSERT_NE(shape, nullptr);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(shape->GetNode(), newMesh);
    EXPECT_EQ(shape->GetOwner(), fresh);
    EXPECT_FALSE(shape->IsHidden());
    EXPECT_EQ(task->GetMeshShape(newMesh), shape);
    EXPECT_EQ(task->GetMeshShape(oldMesh), nullptr);
    EXPECT_EQ(task->GetMeshShapeCount(), 1u);
    EXPECT_EQ(task->GetRecordCount(), 1u) << "the new craft's alone";
    EXPECT_EQ(record->GetObject(), fresh);
    EXPECT_EQ(record->GetStoredPosition(), CVector3(500, 0, 0));
    EXPECT_EQ(record->GetCollidee(), nullptr);
    EXPECT_EQ(record->GetHitShape(), nullptr);
    EXPECT_EQ(oldModel->GetRefCount(), 1);
    oldModel->Release();

    // A bolt meeting the new craft strikes its shape, which names it.
    CTestCollisionActor* bolt = makeBolt("second bolt", CVector3(501, 0, 0));
    Frame();
    ASSERT_EQ(sink.seen.size(), 1u);
    EXPECT_EQ(sink.seen[0].collider, bolt);
    EXPECT_EQ(sink.seen[0].worldObject, shape);
    EXPECT_EQ(fresh->collisions, std::vector<CActor*>{bolt});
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

namespace {

// What one record took in a pass, for comparing two passes.
struct STaken {
    CCollisionRecord* collidee;
    CMeshCollisionShape* shape;
    float distance;
    CVector3 point;
    CVector3 normal;
    CVector3 ownNormal;
    CVector3 otherNormal;
    bool operator==(const STaken&) const = default;
};

// The records of every active leaf tested as a pass does, with leaves of
// at least `threshold` records swept; what each record took and the hit set
// in the order the report walks it.
std::pair<std::vector<STaken>, std::vector<CCollisionRecord*>> PassWithSweepThreshold(
    uint32_t threshold, const std::vector<CCollisionRecord*>& records, CCollisionCounters& counters)
{
    for (CCollisionRecord* record : records) record->ResetHit();
    const uint32_t kept = CCollisionSector::GetSweepThreshold();
    CCollisionSector::SetSweepThreshold(threshold);
    std::unordered_set<CCollisionRecord*> hits;
    SCollisionPass pass;
    pass.hits = &hits;
    pass.counters = &counters;
    for (CCollisionSector* leaf : CCollisionSector::GetActiveLeaves()) leaf->CollideRecords(pass);
    CCollisionSector::SetSweepThreshold(kept);
    std::vector<STaken> taken;
    for (CCollisionRecord* record : records) {
        STaken t{record->GetCollidee(), record->GetHitShape(), record->GetHitDistance(), {}, {}, {}, {}};
        record->GetHitPointAndNormal(t.point, t.normal);
        t.ownNormal = *record->GetOwnContactNormal();
        t.otherNormal = *record->GetOtherContactNormal();
        taken.push_back(t);
    }
    return {taken, std::vector<CCollisionRecord*>(hits.begin(), hits.end())};
}

}  // namespace

// A crowded leaf is swept for candidates: over frames of a random crowd
// (plain objects of many sizes, projectiles with their own tests, objects
// with moving shapes, disabled ones, fast and slow), every record takes
// what testing every pair gives it, and the hit set is built in the same
// order, while fewer sphere tests are made. Twice the crowd leaps (as after
// a pause): every sphere then sweeps far, and the next passes find the
// order of the last one far from right; the second leap spreads the crowd
// out, where a pass finds only a few pairs.
TEST_F(CollisionPass, ASweptLeafTakesWhatTestingEveryPairTakesInTheSameOrder)
{
    // One leaf: a world too small to split, so the leaf's list stays the
    // same from pass to pass and the sweep mends its last order.
    task->SetWorldBounds(-700, -700, -700, 700, 700, 700);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(-120.0f, 120.0f);
    std::uniform_real_distribution<float> step(-6.0f, 6.0f);
    const uint8_t kinds[] = {kBoth, kActorCollidee, kActorCollider, kBoth, kActorCollidee};
    std::vector<CTestCollisionActor*> actors;
    for (int i = 0; i < 150; ++i) {
        auto* actor = new CTestCollisionActor;
        actor->SetCollision(kinds[i % 5]);
        CSGNode* node = MakeBoxModel(0.5f + float(i % 9), i % 23 == 0 ? kMeshNodeCollidable : 0);
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        actor->SetPosition(CVector3(across(random), across(random), across(random) * 0.2f));
        actor->SetName("crowd" + std::to_string(i));
        if (i % 11 == 0 && !actors.empty()) {
            actor->projectile = true;
            actor->segmentHit = true;
            actor->segmentDistance = float(i % 7);
            actor->hits = {actors[random() % actors.size()]};
        }
        ASSERT_EQ(db->AddObject(actor, nullptr), 0);
        if (i % 13 == 0) actor->Disable();
        actors.push_back(actor);
    }
    std::vector<CCollisionRecord*> records;
    for (CActor* actor : actors) records.push_back(task->GetRecord(actor));
    size_t hitsSeen = 0;
    for (int frame = 0; frame < 12; ++frame) {
        const bool leap = frame == 6 || frame == 9;
        for (size_t i = 0; i < actors.size(); ++i) {
            CVector3 p;
            actors[i]->GetPosition(p);
            const float speed = i % 3 == 0 ? 8.0f : 1.0f;
            if (frame == 6) p = CVector3(across(random), across(random), across(random) * 0.2f);
            else if (frame == 9) p = p * 5.0f;
            else p += CVector3(step(random), step(random), step(random) * 0.2f) * speed;
            actors[i]->SetPosition(p);
        }
        task->GetRoot()->Update(false);
        CCollisionCounters swept, every;
        const auto sweptPass = PassWithSweepThreshold(0, records, swept);
        const auto everyPass = PassWithSweepThreshold(UINT32_MAX, records, every);
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_TRUE(sweptPass.first[i] == everyPass.first[i]) << "frame " << frame << ", record " << i;
        EXPECT_EQ(sweptPass.second, everyPass.second) << "frame " << frame;
        EXPECT_EQ(swept.actorsChecked, every.actorsChecked);
        if (!leap) {
            EXPECT_LT(swept.actorVsActorChecks, every.actorVsActorChecks / 3) << "frame " << frame;
        }
        hitsSeen += everyPass.second.size();
        Frame();
    }
    EXPECT_GT(hitsSeen, 60u);
}

// A crowd spread across y is swept in strips: every pair of a collidee and
// a collider whose swept spheres meet (and who come near enough) is tested
// exactly once, however many strips the two reach: boxes straddling the
// strips' edges, and one record leaping across the whole crowd, so that its
// swept sphere reaches every strip.
TEST_F(CollisionPass, ASweptCrowdInStripsTestsEveryMeetingPairOnce)
{
    task->SetWorldBounds(-700, -700, -700, 700, 700, 700);
    const uint8_t kinds[] = {kBoth, kActorCollider, kActorCollider, kBoth, kActorCollidee};
    std::vector<CTestCollisionActor*> actors;
    for (int i = 0; i < 160; ++i) {
        auto* actor = new CTestCollisionActor;
        actor->SetCollision(kinds[i % 5]);
        CSGNode* node = MakeBoxModel(0.8f + 0.3f * float(i % 4), 0);
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        // Two columns of rows 3 apart, many strips high: neighbours meet
        // across every strip's edges.
        actor->SetPosition(CVector3(float(i % 2) * 4.0f, float(i / 2) * 3.0f - 120.0f, float(i % 3) * 0.5f));
        actor->SetName("strip" + std::to_string(i));
        ASSERT_EQ(db->AddObject(actor, nullptr), 0);
        actors.push_back(actor);
    }
    std::vector<CCollisionRecord*> records;
    for (CActor* actor : actors) records.push_back(task->GetRecord(actor));
    for (int frame = 0; frame < 3; ++frame) {
        for (size_t i = 0; i < actors.size(); ++i) {
            CVector3 p;
            actors[i]->GetPosition(p);
            p.x += float((i * 7 + size_t(frame)) % 5) * 0.3f;
            // The leaper crosses the crowd from below to above and back.
            if (i == 42) p.y = frame % 2 == 0 ? 110.0f : -110.0f;
            actors[i]->SetPosition(p);
        }
        task->GetRoot()->Update(false);
        CCollisionCounters swept, every;
        const auto sweptPass = PassWithSweepThreshold(0, records, swept);
        const auto everyPass = PassWithSweepThreshold(UINT32_MAX, records, every);
        uint64_t meetings = 0;
        for (CCollisionRecord* collidee : records)
            for (CCollisionRecord* collider : records)
                if (collidee != collider && collidee->GetObject()->IsCollidee() &&
                    collider->GetObject()->IsCollider() && CollisionSpheresOverlap(collidee, collider) &&
                    CollisionRecordsApproach(collidee, collider))
                    ++meetings;
        EXPECT_GT(meetings, 150u) << "frame " << frame;
        EXPECT_EQ(swept.actorVsActorChecks, meetings) << "frame " << frame;
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_TRUE(sweptPass.first[i] == everyPass.first[i]) << "frame " << frame << ", record " << i;
        EXPECT_EQ(sweptPass.second, everyPass.second) << "frame " << frame;
        Frame();
    }
}

// The sweep keeps its order from pass to pass while the leaf's list stays
// the same; a record that turns plain meanwhile (here a projectile that
// stops being one) must still find the records its sphere meets, and one
// that stops being plain must be tested as the others are.
TEST_F(CollisionPass, ARecordTurningPlainBetweenSweptPassesIsStillSwept)
{
    std::vector<CTestCollisionActor*> actors;
    for (int i = 0; i < 48; ++i) {
        auto* actor = new CTestCollisionActor;
        actor->SetCollision(kBoth);
        CSGNode* node = MakeBoxModel(2.0f, 0);
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        // In a row, each box overlapping the next.
        actor->SetPosition(CVector3(10.0f + float(i) * 3.0f, 10.0f, 10.0f));
        actor->SetName("row" + std::to_string(i));
        actor->projectile = i % 8 == 3;
        ASSERT_EQ(db->AddObject(actor, nullptr), 0);
        actors.push_back(actor);
    }
    std::vector<CCollisionRecord*> records;
    for (CActor* actor : actors) records.push_back(task->GetRecord(actor));
    task->GetRoot()->Update(false);
    CCollisionCounters swept, every;
    PassWithSweepThreshold(0, records, swept);
    for (size_t i = 0; i < actors.size(); ++i) actors[i]->projectile = i % 8 == 5;
    const auto sweptPass = PassWithSweepThreshold(0, records, swept);
    const auto everyPass = PassWithSweepThreshold(UINT32_MAX, records, every);
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_TRUE(sweptPass.first[i] == everyPass.first[i]) << "record " << i;
    EXPECT_EQ(sweptPass.second, everyPass.second);
    EXPECT_GT(everyPass.second.size(), 10u);
}

// A bolt whose own test, like the game's lasers', asks first that the two
// swept spheres overlap, and counts how often it is asked.
class CSphereBoundBolt : public CTestCollisionActor {
public:
    static constexpr uint32_t kClassID = 0x5B01;
    uint32_t GetClassID() const override { return kClassID; }
    bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                          CVector3& contact) override
    {
        ++asked;
        if (!CollisionSpheresOverlap(own, other)) return false;
        return CTestCollisionActor::IntersectSegment(own, other, entry, exit, contact);
    }
    uint32_t asked = 0;
};

// A crowd of plain actors and many such bolts in one leaf: every record
// takes what testing every pair gives it, in the same order, but a bolt is
// asked only by the records whose spheres its own meets, not by every
// record of the leaf (which made a dogfight's pass grow with the crafts
// times the bolts).
TEST_F(CollisionPass, ASphereBoundBoltIsAskedOnlyWhereTheSpheresMeet)
{
    // The bolts' class, known to the database for as long as any bolt may be,
    // and to every database made later (the category's classes are
    // registered with each).
    static CStdGameObjectClass<CSphereBoundBolt, CSphereBoundBolt::kClassID, CActor> boltClass("CSphereBoundBolt",
                                                                                              "CActor");
    static CGameObjectClassLink boltLink(CActor::kClassID, CSphereBoundBolt::kClassID, "CSphereBoundBolt");
    static CFactoryCategoryTag boltTag(boltClass, "GOBClass");
    AddSphereBoundProjectileClass(CSphereBoundBolt::kClassID);
    task->SetWorldBounds(-700, -700, -700, 700, 700, 700);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> across(-150.0f, 150.0f);
    std::uniform_real_distribution<float> step(-6.0f, 6.0f);
    std::vector<CTestCollisionActor*> actors;
    std::vector<CSphereBoundBolt*> bolts;
    for (int i = 0; i < 160; ++i) {
        const bool bolt = i % 3 == 1;
        CTestCollisionActor* actor = bolt ? new CSphereBoundBolt : new CTestCollisionActor;
        actor->SetCollision(bolt ? uint8_t(kActorCollider) : (i % 2 ? kBoth : uint8_t(kActorCollidee)));
        CSGNode* node = MakeBoxModel(bolt ? 0.5f : 1.0f + float(i % 7), 0);
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        actor->SetPosition(CVector3(across(random), across(random), across(random) * 0.2f));
        actor->SetName("fight" + std::to_string(i));
        if (bolt) {
            actor->projectile = true;
            actor->segmentHit = true;
            actor->segmentDistance = float(i % 5);
            bolts.push_back(static_cast<CSphereBoundBolt*>(actor));
        }
        ASSERT_EQ(db->AddObject(actor, nullptr), 0);
        actors.push_back(actor);
    }
    std::vector<CCollisionRecord*> records;
    for (CActor* actor : actors) records.push_back(task->GetRecord(actor));
    const auto asked = [&bolts] {
        uint32_t sum = 0;
        for (CSphereBoundBolt* bolt : bolts) sum += std::exchange(bolt->asked, 0u);
        return sum;
    };
    size_t hitsSeen = 0;
    for (int frame = 0; frame < 6; ++frame) {
        for (size_t i = 0; i < actors.size(); ++i) {
            CVector3 p;
            actors[i]->GetPosition(p);
            actors[i]->SetPosition(p + CVector3(step(random), step(random), step(random) * 0.2f) *
                                           (i % 3 == 1 ? 8.0f : 1.0f));
        }
        task->GetRoot()->Update(false);
        CCollisionCounters swept, every;
        asked();
        const auto sweptPass = PassWithSweepThreshold(0, records, swept);
        const uint32_t sweptAsked = asked();
        const auto everyPass = PassWithSweepThreshold(UINT32_MAX, records, every);
        const uint32_t everyAsked = asked();
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_TRUE(sweptPass.first[i] == everyPass.first[i]) << "frame " << frame << ", record " << i;
        EXPECT_EQ(sweptPass.second, everyPass.second) << "frame " << frame;
        EXPECT_LT(sweptAsked * 10, everyAsked) << "frame " << frame;
        hitsSeen += everyPass.second.size();
        Frame();
    }
    EXPECT_GT(hitsSeen, 20u);
}

// A sphere-bound bolt whose mesh test, like the game's lasers', clips the
// path from its stored position to its present one, lengthened by its
// bounding radius. Its model hangs ahead of its node and it flies the other
// way, so that the path's end lies outside its swept sphere: the mesh test
// reaches where the sphere does not. It counts the mesh test's asks too.
class CReachingBolt : public CSphereBoundBolt {
public:
    static constexpr uint32_t kClassID = 0x5B02;
    uint32_t GetClassID() const override { return kClassID; }
    bool IntersectMesh(CCollisionRecord* own, CMeshCollisionShape* shape, float& distance, CVector3& normal) override
    {
        ++meshAsked;
        const CVector3 position = CollisionRecordWorldPosition(own);
        CVector3 direction = position - own->GetStoredPosition();
        if (direction.LengthSquared() != 0.0f) direction.Normalize();
        return shape->ClipSegment(own->GetStoredPosition(), position + direction * GetBoundingRadius(), distance,
                                  normal);
    }
    uint32_t meshAsked = 0;
};

// One leaf of a dogfight: crafts with hulls (moving shapes, turned every
// which way, some standing still), bolts that clip the crafts' hulls (some
// take hits too), areas whose own test reaches any record, plain actors.
// Every record takes what testing every pair gives it and the hit set is
// built in the same order, while far pairs are not tested: the hulls are
// swept against a few records each and the bolts' mesh tests are asked by
// the hulls near them only, not by every hull of the leaf.
TEST_F(CollisionPass, HullsBoltsAndAreasTakeWhatTestingEveryPairTakesWhileFarPairsGoUntested)
{
    static CStdGameObjectClass<CReachingBolt, CReachingBolt::kClassID, CActor> boltClass("CReachingBolt", "CActor");
    static CGameObjectClassLink boltLink(CActor::kClassID, CReachingBolt::kClassID, "CReachingBolt");
    static CFactoryCategoryTag boltTag(boltClass, "GOBClass");
    AddSphereBoundProjectileClass(CReachingBolt::kClassID);
    task->SetWorldBounds(-700, -700, -700, 700, 700, 700);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(-80.0f, 80.0f);
    std::uniform_real_distribution<float> step(-1.0f, 1.0f);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f);
    enum EKind { kHull, kStillHull, kBolt, kStruckBolt, kArea, kPlainActor };
    // The leaf's list, in an order that mixes the kinds.
    const EKind kinds[] = {kHull, kBolt, kBolt, kPlainActor, kHull, kStruckBolt, kBolt, kStillHull,
                           kBolt, kArea, kHull, kBolt, kStruckBolt, kBolt, kPlainActor, kBolt};
    std::vector<CTestCollisionActor*> actors;
    std::vector<CReachingBolt*> bolts;
    std::vector<EKind> kindOf;
    for (int i = 0; i < 208; ++i) {
        const EKind kind = kinds[i % 16];
        const bool bolt = kind == kBolt || kind == kStruckBolt;
        CTestCollisionActor* actor = bolt ? new CReachingBolt : new CTestCollisionActor;
        CSGNode* node = nullptr;
        if (bolt) {
            // The model's bound is the box ahead and the node's own point:
            // the path behind the node, lengthened by the radius, leaves it.
            auto* model = new CModelNode;
            CMeshNode* mesh = MakeCuboidMeshNode(CVector3(15.0f, -0.3f, -0.3f), CVector3(15.6f, 0.3f, 0.3f), 0);
            mesh->SetBoundingSphere(15.3f, 0.0f, 0.0f, 0.6f);
            model->AddLODChild(mesh, 0, 0);
            node = model;
            actor->SetCollision(kind == kStruckBolt ? kBoth : uint8_t(kActorCollider));
            actor->projectile = true;
            actor->meshTest = true;
            bolts.push_back(static_cast<CReachingBolt*>(actor));
        } else if (kind == kHull || kind == kStillHull) {
            node = MakeBoxModel(3.0f + float(i % 4), kMeshNodeCollidable);
            actor->SetCollision(kBoth);
        } else {
            node = MakeBoxModel(kind == kArea ? 4.0f : 1.5f, 0);
            actor->SetCollision(kind == kArea ? uint8_t(kActorCollider) : kBoth);
            if (kind == kArea) {
                actor->projectile = true;
                actor->segmentHit = true;
                actor->segmentDistance = float(i % 9);
                actor->hits = {actors[random() % actors.size()]};
            }
        }
        actor->SetNode(node);
        engine->GetDynamicRootNode()->AddChild(node);
        actor->SetPosition(CVector3(across(random), across(random), across(random) * 0.2f));
        // The bolts fly away from their models: their paths lie outside
        // their spheres. The rest are turned every which way.
        if (!bolt) {
            CMatrix3 turn;
            CMatrix3::SetAxisAngle(turn, CVector3::Normalize(CVector3(step(random), step(random), 1.0f)),
                                   angle(random));
            actor->SetRotation(turn);
        }
        actor->SetName("dogfight" + std::to_string(i));
        ASSERT_EQ(db->AddObject(actor, nullptr), 0);
        actors.push_back(actor);
        kindOf.push_back(kind);
    }
    std::vector<CCollisionRecord*> records;
    for (CActor* actor : actors) records.push_back(task->GetRecord(actor));
    const auto meshAsked = [&bolts] {
        uint32_t sum = 0;
        for (CReachingBolt* bolt : bolts) sum += std::exchange(bolt->meshAsked, 0u);
        return sum;
    };
    size_t hitsSeen = 0, hullHits = 0;
    for (int frame = 0; frame < 8; ++frame) {
        for (size_t i = 0; i < actors.size(); ++i) {
            if (kindOf[i] == kStillHull) continue;
            CVector3 p;
            actors[i]->GetPosition(p);
            const bool bolt = kindOf[i] == kBolt || kindOf[i] == kStruckBolt;
            const CVector3 move(bolt ? -9.0f : 2.0f * step(random), step(random), step(random) * 0.2f);
            actors[i]->SetPosition(p + move * (bolt ? 1.0f : 2.0f));
        }
        task->GetRoot()->Update(false);
        CCollisionCounters swept, every;
        meshAsked();
        const auto sweptPass = PassWithSweepThreshold(0, records, swept);
        const uint32_t sweptMeshAsked = meshAsked();
        const auto everyPass = PassWithSweepThreshold(UINT32_MAX, records, every);
        const uint32_t everyMeshAsked = meshAsked();
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_TRUE(sweptPass.first[i] == everyPass.first[i]) << "frame " << frame << ", record " << i;
        EXPECT_EQ(sweptPass.second, everyPass.second) << "frame " << frame;
        EXPECT_EQ(swept.actorsChecked, every.actorsChecked);
        EXPECT_LT(swept.actorVsMeshChecks * 8, every.actorVsMeshChecks) << "frame " << frame;
        EXPECT_LT(sweptMeshAsked * 8, everyMeshAsked) << "frame " << frame;
        hitsSeen += everyPass.second.size();
        for (size_t i = 0; i < records.size(); ++i) hullHits += everyPass.first[i].shape != nullptr;
        Frame();
    }
    EXPECT_GT(hitsSeen, 30u);
    EXPECT_GT(hullHits, 10u);
}

// A registered object's meshes carry their collision data from the start,
// so a pass never builds it for an object meeting another the first time.
// Ready too are the lists the precise test of two records collects their
// meshes into: a pass takes nothing from the heap for them.
TEST_F(CollisionPass, ARegisteredObjectsMeshesAreReadyForPreciseTestsBeforeAnyPass)
{
    FreeCollisionScratchLists();
    auto* actor = new CTestCollisionActor;
    actor->SetCollision(kBoth);
    CSGNode* node = MakeBoxModel(2.0f, 0);
    actor->SetNode(node);
    engine->GetDynamicRootNode()->AddChild(node);
    actor->SetName("fresh");
    std::vector<CMeshNode*> meshes;
    node->CollectMeshNodes(meshes, false);
    ASSERT_FALSE(meshes.empty());
    for (CMeshNode* mesh : meshes) EXPECT_EQ(mesh->GetMesh()->GetBoxTree(), nullptr);
    ASSERT_EQ(db->AddObject(actor, nullptr), 0);
    ASSERT_NE(task->GetRecord(actor), nullptr);
    for (CMeshNode* mesh : meshes) EXPECT_NE(mesh->GetMesh()->GetBoxTree(), nullptr);
    for (int which = 0; which < 2; ++which)
        EXPECT_GE(GetCollisionScratchList(which).capacity(), meshes.size()) << "scratch list " << which;
}

// The pass's kept lists, the cameras it looks through and the moving shapes
// a pair's mesh test gathers, are ready before the first pass: a mission's
// first pass through the player's camera, in which a bolt first meets a hull
// of more shapes than any before, takes nothing from the heap.
TEST_F(CollisionPass, TheFirstPassThroughACameraOverAHullOfManyShapesTakesNothingFromTheHeap)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    // The kept lists are the program's: in a process of its own they start
    // empty, as at a mission's first pass.
    ExpectPassesInFreshProcess([this, counted] {
        constexpr int kHullParts = 40;
        GetClassManager()->RegisterObject("3DEngine", engine.get());
        LookFrom(CVector3(0, -100, 0));
        auto* model = new CModelNode;
        model->AddLODChild(MakeBoxMeshNode(2.0f, kMeshNodeCollidable), 0, 0);
        for (int part = 1; part < kHullParts; ++part) model->AddChild(MakeBoxMeshNode(2.0f, kMeshNodeCollidable));
        CTestCollisionActor* hull = Make("hull", kBoth, CVector3(0, 0, 0), model);
        CTestCollisionActor* bolt = Make("bolt", kActorCollider, CVector3(1, 0, 0));
        bolt->projectile = true;
        bolt->meshTest = true;
        bolt->meshHit = true;
        // What the test's own actors and sink keep of the hit.
        for (CTestCollisionActor* actor : {hull, bolt}) actor->collisions.reserve(4);
        sink.seen.reserve(4);
        {
            CCountingMemoryHooks hooks;
            Frame();
            if (counted) {
                EXPECT_EQ(hooks.Allocations(), 0u);
            }
        }
        ASSERT_EQ(sink.seen.size(), 1u) << "the bolt's mesh test struck the hull";
        EXPECT_EQ(sink.seen[0].collider, bolt);
        EXPECT_NE(sink.seen[0].worldObject, nullptr) << "one of the hull's shapes";
        EXPECT_EQ(hull->collisions, std::vector<CActor*>{bolt});
        engine->SetViewportCamera(nullptr, 0);
        GetClassManager()->UnregisterObject("3DEngine");
    });
}

// Hits put in nodes kept from an earlier set are walked in the order of a
// set that allocated its own, and the kept nodes are used up first.
TEST(CollisionHitSet, SpareNodesKeepTheWalkOrderOfFreshInsertion)
{
    std::vector<CCollisionRecord> records(40);
    CCollisionHitSet reused;
    std::vector<CCollisionHitSet::node_type> spare;
    for (size_t i = 0; i < 25; ++i) AddCollisionHit(reused, &spare, &records[39 - i]);
    ClearCollisionHits(reused, spare);
    EXPECT_TRUE(reused.empty());
    ASSERT_EQ(spare.size(), 25u);
    CCollisionHitSet fresh;
    fresh.rehash(reused.bucket_count());
    const size_t order[] = {3, 17, 3, 0, 39, 22, 8, 31, 12, 5, 26, 14, 1};
    for (size_t i : order) {
        AddCollisionHit(reused, &spare, &records[i]);
        AddCollisionHit(fresh, nullptr, &records[i]);
    }
    EXPECT_EQ(spare.size(), 25u - 12u);
    EXPECT_EQ(std::vector<CCollisionRecord*>(reused.begin(), reused.end()),
              std::vector<CCollisionRecord*>(fresh.begin(), fresh.end()));
}
