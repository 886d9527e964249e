#include "collision/CollisionSector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "collision/CollisionRecord.h"
#include "collision/MeshCollisionShape.h"
#include "collision/TerrainHintCache.h"
#include "engine3d/WorldNode.h"
#include "support/CollisionFixture.h"

using namespace collisionfixture;

namespace {

TEST(CollisionSector, PointOnAMinimumFaceBelongsToTheNeighbour)
{
    CCollisionSector root;
    root.SetBox(-100, -100, -100, 100, 100, 100);
    EXPECT_FLOAT_EQ(root.GetBoundingSphere().radius, std::sqrt(3.0f) * 100.0f);
    root.Split();
    EXPECT_EQ(root.GetChild(5)->GetRecords().capacity(), 0u) << "empty sectors hold no storage";
    EXPECT_EQ(root.GetChild(5)->GetMeshShapes().capacity(), 0u);
    CCollisionRecord record;
    EXPECT_EQ(root.InsertRecord(&record, CVector3(0, 10, 10)), 1u);
    ASSERT_NE(record.GetSector(), nullptr);
    EXPECT_FLOAT_EQ(record.GetSector()->max[0], 0.0f) << "x = 0 is the lower child's upper face";
    EXPECT_EQ(record.GetSector(), root.GetChild(1));
    EXPECT_EQ(root.OctantOf(CVector3(1, 1, -1)), 7u);
    EXPECT_EQ(root.GetOtherCount(), 1u);
    record.RemoveFromSector();
    EXPECT_EQ(root.GetOtherCount(), 0u);
    EXPECT_EQ(record.GetSector(), nullptr);

    CCollisionRecord outside;
    EXPECT_EQ(root.InsertRecord(&outside, CVector3(-100, 0, 0)), 0u) << "the root's minimum face is outside";
    EXPECT_EQ(outside.GetSector(), &root);
    EXPECT_EQ(root.GetOutside().size(), 1u);
    outside.RemoveFromSector();
    EXPECT_TRUE(root.GetOutside().empty());
}

class CollisionSectorTest : public CollisionFixture {
protected:
    // Hills of 10-unit cells, 100 a side, turned a quarter round about z and
    // lifted, registered as terrain; their shape.
    CMeshCollisionShape* AddTurnedHills()
    {
        auto* place = new CWorldNode;
        CMatrix3 quarter;
        quarter.m[0][0] = quarter.m[1][1] = 0;
        quarter.m[0][1] = -1;
        quarter.m[1][0] = 1;
        place->SetLocalRotation(quarter);
        place->SetLocalPosition(300, -200, 50);
        CMeshNode* hills = MakeGridMeshNode(0, 0, 100, 10, 0, kMeshNodeHeightProbes | kMeshNodeCollidable);
        CAbsSubMesh* sub = hills->GetMesh()->GetSubMesh(0);
        for (uint32_t v = 0; v < sub->GetNumVertices(); ++v) {
            float* p = sub->GetVertexPosition(v);
            p[2] = 6.0f * std::sin(p[0] * 0.13f) * std::cos(p[1] * 0.07f);
        }
        place->AddChild(hills);
        auto* root = new CWorldNode;
        root->AddChild(place);
        SetFlag(AddScenegraph("hills", root), "terrain", true);
        CMeshCollisionShape* shape = task->GetMeshShape(hills);
        EXPECT_NE(shape, nullptr);
        return shape;
    }
    // In a world of 4000 a side, 32 collidees (the first a collider too) in
    // a row near the origin: one more than a leaf holds before it splits.
    std::vector<CActor*> AddCrowdThatSplitsTheRoot()
    {
        task->SetWorldBounds(0, 0, 0, 4000, 4000, 4000);
        std::vector<CActor*> actors;
        for (int i = 0; i < 32; ++i)
            actors.push_back(AddActor("a" + std::to_string(i), i ? kActorCollidee : kActorCollider | kActorCollidee,
                                      MakeBoxModel(1, 0), CVector3(100.0f + i, 100, 100)));
        return actors;
    }
};

struct SSplitCase {
    float side;
    bool withCollider;
    bool splits;
};

TEST_F(CollisionSectorTest, CrowdedLeafSplitsOnlyWhenLargeAndHoldingACollider)
{
    const SSplitCase cases[] = {{1500.0f, true, false}, {1500.1f, true, true}, {1500.1f, false, false}};
    for (const SSplitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.side << (c.withCollider ? " with" : " without") << " a collider");
        task->SetWorldBounds(0, 0, 0, c.side, 4000, 4000);
        std::vector<std::string> names;
        for (int i = 0; i < 31; ++i) {
            names.push_back("rock" + std::to_string(i));
            AddActor(names.back(), kActorCollidee, MakeBoxModel(1, 0), CVector3(10.0f + i, 100, 100));
        }
        if (c.withCollider) {
            names.push_back("craft");
            AddActor("craft", kActorCollider, MakeBoxModel(1, 0), CVector3(1000, 100, 100));
        }
        CCollisionSector* root = task->GetRoot();
        EXPECT_EQ(root->GetCollideeCount(), 31u);
        EXPECT_EQ(root->Update(false), c.splits);
        EXPECT_EQ(root->IsSplit(), c.splits);
        if (c.splits) {
            EXPECT_EQ(task->GetRecord(db->FindObjectByName("craft"))->GetSector(), root->GetChild(6));
            EXPECT_EQ(CCollisionSector::GetActiveLeaves().size(), 2u);
        }
        // Emptied by removals, the sector merges at the next update.
        for (const std::string& name : names) ASSERT_EQ(db->DestroyObjectByName(name), 0);
        EXPECT_EQ(root->GetCollideeCount(), 0u);
        root->Update(false);
        EXPECT_FALSE(root->IsSplit());
        EXPECT_TRUE(CCollisionSector::GetActiveLeaves().empty());
    }
}

// The sectors of a merged split wait at the root and serve the next split
// as new: each with its octant's box, its own records and counts, and only
// leaves holding records among the active ones.
TEST_F(CollisionSectorTest, AMergedSplitsSectorsServeTheNextSplitAsNew)
{
    const std::vector<CActor*> actors = AddCrowdThatSplitsTheRoot();
    CCollisionSector* root = task->GetRoot();
    ASSERT_TRUE(root->Update(false));
    std::set<CCollisionSector*> first;
    for (uint32_t i = 0; i < 8; ++i) first.insert(root->GetChild(i));
    for (CActor* actor : actors) actor->SetPosition(CVector3(9000, 0, 0));
    root->Update(false);
    ASSERT_FALSE(root->IsSplit());

    for (size_t i = 0; i < actors.size(); ++i) actors[i]->SetPosition(CVector3(3000.0f + float(i), 3000, 100));
    ASSERT_TRUE(root->Update(false));
    std::set<CCollisionSector*> second;
    for (uint32_t i = 0; i < 8; ++i) {
        CCollisionSector* child = root->GetChild(i);
        second.insert(child);
        EXPECT_EQ(child->GetParent(), root);
        EXPECT_FALSE(child->IsSplit());
        EXPECT_EQ(child->GetMin(), CVector3((i & 2) ? 2000.0f : 0.0f, (i & 1) ? 2000.0f : 0.0f, (i & 4) ? 0.0f : 2000.0f))
            << "child " << i;
        EXPECT_EQ(child->GetCollideeCount(), i == 7 ? 32u : 0u) << "child " << i;
        EXPECT_EQ(child->GetRecords().size(), i == 7 ? 32u : 0u) << "child " << i;
    }
    EXPECT_EQ(second, first) << "the same eight sectors";
    for (CActor* actor : actors) EXPECT_EQ(task->GetRecord(actor)->GetSector(), root->GetChild(7));
    EXPECT_EQ(CCollisionSector::GetActiveLeaves(), std::vector<CCollisionSector*>{root->GetChild(7)});
}

// The leaves of a split made by a crowd of records have room for every
// record of the tree before they take one: records crowding into an empty
// leaf pass after pass never move its storage, nor that of the active
// leaves' list.
TEST_F(CollisionSectorTest, RecordsCrowdingIntoALeafFindRoomMadeAtTheSplit)
{
    const std::vector<CActor*> actors = AddCrowdThatSplitsTheRoot();
    CCollisionSector* root = task->GetRoot();
    ASSERT_TRUE(root->Update(false));
    CCollisionSector* far = root->GetChild(7);
    ASSERT_TRUE(far->GetRecords().empty());
    const CCollisionRecord* const* storage = far->GetRecords().data();
    const CCollisionSector* const* active = CCollisionSector::GetActiveLeaves().data();
    // Fewer than split a leaf.
    for (size_t i = 0; i + 1 < CCollisionSector::kSplitCount; ++i) {
        actors[i]->SetPosition(CVector3(3000.0f + float(i), 3000, 100));
        root->Update(false);
        ASSERT_EQ(far->GetRecords().size(), i + 1);
        EXPECT_EQ(far->GetRecords().data(), storage) << "record " << i;
        EXPECT_EQ(CCollisionSector::GetActiveLeaves().data(), active) << "record " << i;
    }
}

// Where each sector's lists keep their records and shapes.
struct SSectorStorage {
    const void* records;
    const void* meshes;
    const void* planes;
    bool operator==(const SSectorStorage&) const = default;
};

// Every sector of the tree under the root, and the root's spares.
void CollectStorage(const CCollisionSector* sector, std::map<const CCollisionSector*, SSectorStorage>& storage)
{
    storage[sector] = {sector->GetRecords().data(), sector->GetMeshShapes().data(), sector->GetPlanarShapes().data()};
    if (sector->IsSplit())
        for (uint32_t i = 0; i < 8; ++i) CollectStorage(sector->GetChild(i), storage);
    if (!sector->GetParent())
        for (const CCollisionSector* spare : sector->GetSpares()) CollectStorage(spare, storage);
}

// Room is made as objects and shapes register: passes in which crowds
// split sectors never split before, records move between leaves, the tree
// merges when they leave and splits again when they come back, with a
// static shape spread over the sectors, make no sector and move no
// sector's storage (nor that of the active leaves' list).
TEST_F(CollisionSectorTest, PassesSplittingAndMergingKeepTheStorageMadeAtRegistration)
{
    task->SetWorldBounds(0, 0, 0, 4000, 4000, 4000);
    task->SetCollisionSkip(0);
    auto* land = new CWorldNode;
    auto* spot = new CWorldNode;
    spot->SetLocalPosition(2000, 2000, 1500);
    spot->AddChild(MakeBoxMeshNode(600, kMeshNodeCollidable));
    land->AddChild(spot);
    SetFlag(AddScenegraph("land", land), "terrain", true);
    // Two crowds of 32 collidees, the first of each a collider too.
    std::vector<CActor*> crowds[2];
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            crowds[c].push_back(AddActor("c" + std::to_string(c) + "_" + std::to_string(i),
                                         i ? kActorCollidee : kActorCollider | kActorCollidee, MakeBoxModel(1, 0),
                                         CVector3(100.0f + float(i), 100.0f + 50.0f * float(c), 100)));
    const auto fly = [&](int c, float x, float y, float z) {
        for (size_t i = 0; i < crowds[c].size(); ++i) crowds[c][i]->SetPosition(CVector3(x + float(i), y, z));
    };
    CCollisionSector* root = task->GetRoot();
    // Both crowds in one octant: the root splits, then that octant.
    task->Execute(16.0f, 16.0f);
    task->Execute(16.0f, 16.0f);
    ASSERT_TRUE(root->IsSplit());
    ASSERT_TRUE(root->GetChild(4)->IsSplit());
    ASSERT_FALSE(root->GetChild(7)->IsSplit());
    std::map<const CCollisionSector*, SSectorStorage> before;
    CollectStorage(root, before);
    const CCollisionSector* const* active = CCollisionSector::GetActiveLeaves().data();
    const auto unmoved = [&](const char* when) {
        std::map<const CCollisionSector*, SSectorStorage> now;
        CollectStorage(root, now);
        EXPECT_EQ(now.size(), before.size()) << when;
        for (const auto& [sector, storage] : now) {
            auto it = before.find(sector);
            ASSERT_NE(it, before.end()) << when << ": a sector made in a pass";
            EXPECT_TRUE(it->second == storage) << when << ": a sector's storage moved";
        }
        EXPECT_EQ(CCollisionSector::GetActiveLeaves().data(), active) << when;
    };
    // One crowd flies to the far octant, which splits for the first time.
    fly(1, 3000, 3000, 100);
    task->Execute(16.0f, 16.0f);
    task->Execute(16.0f, 16.0f);
    EXPECT_TRUE(root->GetChild(7)->IsSplit());
    EXPECT_TRUE(root->GetChild(4)->IsSplit());
    unmoved("a first split");
    // Both leave the world: the tree merges.
    fly(0, 9000, 0, 0);
    fly(1, 9000, 100, 0);
    task->Execute(16.0f, 16.0f);
    EXPECT_FALSE(root->IsSplit());
    unmoved("the merge");
    // Both come back, each to an octant of its own.
    fly(0, 1000, 3000, 100);
    fly(1, 3000, 1000, 3000);
    for (int pass = 0; pass < 3; ++pass) task->Execute(16.0f, 16.0f);
    EXPECT_TRUE(root->GetChild(5)->IsSplit());
    EXPECT_TRUE(root->GetChild(2)->IsSplit());
    EXPECT_EQ(task->GetRecord(crowds[1][0])->GetSector()->GetParent(), root->GetChild(2));
    unmoved("splits again");
}

TEST_F(CollisionSectorTest, RecordsFollowTheirObjectsAndMergeBackWhenTheyLeave)
{
    const std::vector<CActor*> actors = AddCrowdThatSplitsTheRoot();
    CCollisionSector* root = task->GetRoot();
    ASSERT_TRUE(root->Update(false));
    CCollisionRecord* record = task->GetRecord(actors[5]);
    CCollisionSector* first = record->GetSector();
    actors[5]->SetPosition(CVector3(3000, 3000, 100));
    root->Update(false);
    EXPECT_NE(record->GetSector(), first);
    EXPECT_EQ(record->GetSector(), root->GetChild(7));
    EXPECT_TRUE(record->IsSphereStale());

    for (CActor* actor : actors) actor->SetPosition(CVector3(9000, 0, 0));
    root->Update(false);
    EXPECT_FALSE(root->IsSplit()) << "every record left: the root merges in the same update";
    EXPECT_EQ(root->GetOutside().size(), actors.size());
    EXPECT_EQ(root->GetCollideeCount(), 0u);
    actors[0]->SetPosition(CVector3(50, 50, 50));
    root->Update(false);
    EXPECT_EQ(root->GetOutside().size(), actors.size() - 1) << "a record coming back rejoins the tree";
    EXPECT_EQ(task->GetRecord(actors[0])->GetSector(), root);
}

// Ground as a planar surface at height 0, a building on it and, under the
// building, a terrain tile of its own (10 below the ground).
class CollisionQueryTest : public CollisionFixture {
protected:
    void SetUp() override
    {
        CollisionFixture::SetUp();
        task->SetWorldBounds(-5000, -5000, -5000, 5000, 5000, 5000);
        auto* root = new CWorldNode;
        root->AddChild(MakePlanarMeshNode(-4000, -4000, 4000, 4000, 0));
        auto* place = new CWorldNode;
        place->SetLocalPosition(1000, 1000, 20);
        building = MakeBoxMeshNode(20, kMeshNodeHeightProbes | kMeshNodeCollidable);
        place->AddChild(building);
        root->AddChild(place);
        low = MakeGridMeshNode(900, 900, 200, 2, -10, kMeshNodeHeightProbes | kMeshNodeCollidable);
        root->AddChild(low);
        graph = AddScenegraph("land", root);
        SetFlag(graph, "terrain", true);
    }
    CMeshNode* building = nullptr;
    CMeshNode* low = nullptr;
    CScenegraph* graph = nullptr;
};

TEST_F(CollisionQueryTest, TerrainHeightOverBuildingsGroundAndNothing)
{
    struct SCase {
        float x, y;
        int answer;
        float z;
    } cases[] = {{1000, 1000, 2, 40.0f}, {0, 0, 1, 0.0f}, {950, 950, 1, 0.0f}, {30000, 0, 0, 123.0f},
                 {4500, 0, 0, 123.0f}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        CVector3 position(c.x, c.y, 123.0f), normal;
        EXPECT_EQ(task->GetTerrainHeight(position, normal), c.answer);
        EXPECT_FLOAT_EQ(position.z, c.z);
        EXPECT_FLOAT_EQ(position.x, c.x);
        if (c.answer) {
            EXPECT_FLOAT_EQ(normal.z * normal.z, 1.0f);
        }
    }
    EXPECT_GT(task->GetCounters().terrainFollowingChecks, 0u);
}

TEST_F(CollisionQueryTest, HintedQueryFindsItsShapeAgain)
{
    uint32_t hint = 0;
    CVector3 position(1000, 1000, 0), normal;
    ASSERT_EQ(task->GetTerrainHeight(position, normal, &hint), 2);
    ASSERT_GT(hint, 0u);
    const CTerrainHintCache::SEntry& entry = task->GetTerrainHints()->GetEntry(hint - 1);
    EXPECT_EQ(entry.pShape, task->GetMeshShape(building));

    // Where the building and the lower tile overlap, a fresh query takes the
    // first shape in the leaf; the hint asks the remembered building first.
    position = CVector3(1010, 1010, 0);
    const uint32_t kept = hint;
    EXPECT_EQ(task->GetTerrainHeight(position, normal, &hint), 2);
    EXPECT_EQ(hint, kept);
    EXPECT_FLOAT_EQ(position.z, 40.0f);

    uint32_t lowHint = 0;
    position = CVector3(1090, 910, 0);
    ASSERT_EQ(task->GetTerrainHeight(position, normal, &lowHint), 1) << "the tile lies under the ground";
    EXPECT_EQ(task->GetTerrainHints()->GetEntry(lowHint - 1).pShape, task->GetMeshShape(low));

    uint32_t stale = 5000;
    position = CVector3(1000, 1000, 0);
    EXPECT_EQ(task->GetTerrainHeight(position, normal, &stale), 2) << "an out-of-range hint is a fresh request";
    EXPECT_LT(stale, CCollisionTask::kTerrainHints + 1);

    // A removed shape is forgotten by every hint.
    SetFlag(graph, "terrain", false);
    EXPECT_EQ(task->GetTerrainHints()->GetEntry(hint - 1).pShape, nullptr);
    position = CVector3(1000, 1000, 7);
    EXPECT_EQ(task->GetTerrainHeight(position, normal, &hint), 0);
    EXPECT_FLOAT_EQ(position.z, 7.0f);
}

TEST_F(CollisionSectorTest, HintedQueriesOverTurnedHillsAnswerAsFreshOnes)
{
    CMeshCollisionShape* shape = AddTurnedHills();
    ASSERT_NE(shape, nullptr);
    // A caller crossing them in small steps, its hint kept; each answer is
    // the one a fresh query gives, to the bit.
    uint32_t hint = 0;
    int hits = 0;
    for (int step = 0; step < 400; ++step) {
        const CVector3 local(5.0f + 0.21f * step, 4.0f + 0.23f * step, 0.0f);
        const CVector3 world = shape->GetNodePosition() + shape->GetNodeRotation().Transform(local);
        const float x = world.x, y = world.y;
        CVector3 hinted(x, y, 999), fresh(x, y, 999), hintedNormal, freshNormal;
        const int answer = task->GetTerrainHeight(hinted, hintedNormal, &hint);
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        ASSERT_EQ(answer, task->GetTerrainHeight(fresh, freshNormal));
        EXPECT_EQ(hinted.z, fresh.z);
        EXPECT_EQ(hintedNormal, freshNormal);
        hits += answer == 2;
    }
    EXPECT_EQ(hits, 400);
    ASSERT_GT(hint, 0u);
    const CTerrainHintCache::SEntry& entry = task->GetTerrainHints()->GetEntry(hint - 1);
    EXPECT_EQ(entry.pShape, shape);
    EXPECT_TRUE(entry.cell.alone) << "the triangle under the caller stays in its entry";
}

TEST_F(CollisionSectorTest, MoreHintedCallersThanTheRingHoldsEachKeepTheirOwnEntry)
{
    CMeshCollisionShape* shape = AddTurnedHills();
    ASSERT_NE(shape, nullptr);
    // Three times as many callers as the ring has entries, asking in turn
    // as crafts do frame after frame, each crossing the hills on its own
    // line in small steps.
    constexpr uint32_t kCallers = 3 * CCollisionTask::kTerrainHints;
    std::vector<uint32_t> hints(kCallers, 0);
    const CTerrainHintCache* cache = task->GetTerrainHints();
    uint32_t settled = 0;
    for (int step = 0; step < 6; ++step) {
        // The callers whose entries were taken in the first round have
        // their own after the second.
        if (step == 2) settled = cache->GetAllocations();
        for (uint32_t c = 0; c < kCallers; ++c) {
            const CVector3 local(2.0f + 0.3f * float(c), 4.0f + 0.11f * float(c % 7) + 0.2f * float(step), 0.0f);
            const CVector3 world = shape->GetNodePosition() + shape->GetNodeRotation().Transform(local);
            CVector3 hinted(world.x, world.y, 999), fresh(world.x, world.y, 999), hintedNormal, freshNormal;
            SCOPED_TRACE(testing::Message() << "step " << step << ", caller " << c);
            ASSERT_EQ(task->GetTerrainHeight(hinted, hintedNormal, &hints[c]), 2);
            ASSERT_EQ(task->GetTerrainHeight(fresh, freshNormal), 2);
            EXPECT_EQ(hinted.z, fresh.z);
            EXPECT_EQ(hintedNormal, freshNormal);
        }
    }
    // Every caller has an entry of its own, remembering its shape and the
    // triangle under it, rather than the one another caller took last.
    EXPECT_EQ(std::set<uint32_t>(hints.begin(), hints.end()).size(), size_t(kCallers));
    for (uint32_t c = 0; c < kCallers; ++c) {
        ASSERT_GT(hints[c], 0u);
        const CTerrainHintCache::SEntry& entry = cache->GetEntry(hints[c] - 1);
        EXPECT_EQ(entry.pOwner, &hints[c]) << c;
        EXPECT_EQ(entry.pShape, shape) << c;
    }
    // The ring grew to the callers and stopped: later rounds take nothing.
    EXPECT_EQ(cache->GetCount(), kCallers);
    EXPECT_EQ(cache->GetAllocations(), settled);
}

TEST_F(CollisionQueryTest, SegmentsAreBlockedByShapesAndObjects)
{
    CActor* craft = AddActor("craft", kActorCollidee, MakeBoxModel(5, 0), CVector3(-1000, 0, 500));
    struct SCase {
        const char* what;
        CVector3 from, to;
        bool objects;
        CGameObject* excluded;
        int answer;
    } cases[] = {
        {"through the building", {900, 1000, 30}, {1100, 1000, 30}, false, nullptr, 0},
        {"above everything", {-3000, 0, 1000}, {3000, 0, 1000}, true, nullptr, 1},
        {"into the ground", {0, 0, 10}, {0, 0, -10}, false, nullptr, 0},
        {"through the craft", {-1100, 0, 500}, {-900, 0, 500}, true, nullptr, 0},
        {"past the craft unasked", {-1100, 0, 500}, {-900, 0, 500}, false, nullptr, 1},
        {"through the excluded craft", {-1100, 0, 500}, {-900, 0, 500}, true, craft, 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(task->IsSegmentBlockedIgnoring(c.from, c.to, c.excluded, c.objects), c.answer);
        EXPECT_EQ(task->TestSegment(c.from, c.to, c.excluded, nullptr, c.objects), c.answer);
    }
    EXPECT_EQ(task->IsSegmentBlocked(CVector3(900, 1000, 30), CVector3(1100, 1000, 30), false), 0);

    CVector3 point, normal;
    CMeshCollisionShape* shape = nullptr;
    ASSERT_EQ(task->FindSegmentHit(CVector3(1000, 1000, 500), CVector3(1000, 1000, -500), point, normal, shape, true,
                                   true, nullptr),
              0);
    EXPECT_EQ(shape, task->GetMeshShape(building)) << "the roof is nearer than the ground";
    EXPECT_FLOAT_EQ(point.z, 40.0f);
    EXPECT_FLOAT_EQ(normal.z, 1.0f);
    ASSERT_EQ(task->FindSegmentHit(CVector3(0, 0, 500), CVector3(0, 0, -500), point, normal, shape, true, true,
                                   nullptr),
              0);
    EXPECT_EQ(shape, nullptr) << "a ground hit has no mesh shape";
    EXPECT_FLOAT_EQ(point.z, 0.0f);
    EXPECT_EQ(task->FindSegmentHit(CVector3(0, 0, 500), CVector3(0, 0, -500), point, normal, shape, true, false,
                                   nullptr),
              1);
}

TEST_F(CollisionQueryTest, SegmentOfZeroLengthAnswersItsStart)
{
    AddActor("craft", kActorCollidee, MakeBoxModel(5, 0), CVector3(-1000, 0, 500));
    const CVector3 inside(-1001, 1, 501);
    CVector3 point(9, 9, 9), normal;
    CMeshCollisionShape* shape = nullptr;
    ASSERT_EQ(task->FindSegmentHit(inside, inside, point, normal, shape, true, true, nullptr), 0);
    EXPECT_EQ(point, inside);
    EXPECT_FALSE(std::isnan(normal.x));
    EXPECT_EQ(task->FindSegmentHit(CVector3(0, 0, 50), CVector3(0, 0, 50), point, normal, shape, true, true, nullptr),
              1);
}

TEST_F(CollisionQueryTest, SegmentInOneOctantVisitsOneChild)
{
    CCollisionSector* root = task->GetRoot();
    // One tile in each of two octants; the segment stays in the first.
    auto* root2 = new CWorldNode;
    CMeshNode* near = MakeGridMeshNode(100, 100, 100, 1, 100, kMeshNodeHeightProbes);
    CMeshNode* far = MakeGridMeshNode(-300, -300, 100, 1, 100, kMeshNodeHeightProbes);
    root2->AddChild(near);
    root2->AddChild(far);
    SetFlag(AddScenegraph("tiles", root2), "terrain", true);
    root->Split();
    EXPECT_EQ(task->IsSegmentBlocked(CVector3(3000, 3000, 50), CVector3(3100, 3100, 60), false), 1);
    const uint32_t stamp = CCollisionSector::NextQueryStamp() - 1;
    EXPECT_TRUE(task->GetMeshShape(far)->Visit(stamp)) << "the other octant was never walked";
    EXPECT_FALSE(task->GetMeshShape(near)->Visit(stamp)) << "the segment's own octant was";
}

TEST_F(CollisionQueryTest, ArcFindsTheGroundWhereItFalls)
{
    CBallisticArc arc;
    CBallisticArc::Init(arc, CVector3(0, 0, 100), CVector3(10, 0, 0), 10.0f, -10.0f);
    CVector3 point, normal;
    ASSERT_TRUE(task->FindHit(arc, point, normal));
    EXPECT_NEAR(point.x, 44.72136f, 1e-3f);
    EXPECT_NEAR(point.z, 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(std::fabs(normal.z), 1.0f);

    CBallisticArc::Init(arc, CVector3(1000, 1000, 500), CVector3(0, 0, 0), 100.0f, -10.0f);
    ASSERT_TRUE(task->FindHit(arc, point, normal));
    EXPECT_NEAR(point.z, 40.0f, 1e-2f) << "the roof first";

    CBallisticArc::Init(arc, CVector3(0, 0, 100), CVector3(10, 0, 0), 1.0f, -10.0f);
    EXPECT_FALSE(task->FindHit(arc, point, normal)) << "the window ends before the ground";
}

}  // namespace
