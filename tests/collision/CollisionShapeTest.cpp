#include "collision/MeshCollisionShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "collision/CollisionRecord.h"
#include "collision/PlanarCollisionShape.h"
#include "collision/TerrainHintCache.h"
#include "engine3d/WorldNode.h"
#include "geometry/AbsMesh.h"
#include "geometry/SubMesh.h"
#include "gl/GL.h"
#include "gl/GLInit.h"
#include "support/CollisionFixture.h"

using namespace collisionfixture;

namespace {

TEST(ClosestApproach, PicksTheMomentOfClosestApproach)
{
    struct SCase {
        const char* what;
        CVector3 a0, a1, b0, b1, aOut, bOut;
    } cases[] = {
        {"resting points use their starts", {1, 2, 3}, {1, 2, 3}, {4, 5, 6}, {4, 5, 6}, {1, 2, 3}, {4, 5, 6}},
        {"points moving alike keep their starts", {0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {10, 5, 0}, {0, 0, 0}, {0, 5, 0}},
        {"crossing paths meet halfway", {-10, 0, 0}, {10, 0, 0}, {0, -10, 0}, {0, 10, 0}, {0, 0, 0}, {0, 0, 0}},
        {"closing points end together", {0, 0, 0}, {1, 0, 0}, {10, 0, 0}, {9, 0, 0}, {1, 0, 0}, {9, 0, 0}},
        {"parting points start together", {0, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        CVector3 a, b;
        ClosestApproach(c.a0, c.a1, c.b0, c.b1, a, b);
        EXPECT_EQ(a, c.aOut);
        EXPECT_EQ(b, c.bOut);
        EXPECT_FALSE(std::isnan(a.x) || std::isnan(b.x));
    }
}

TEST(TerrainHintCache, RevisitedEntriesAreTakenLast)
{
    CTerrainHintCache cache(4);
    EXPECT_EQ(cache.Allocate()->index, 0u);
    EXPECT_EQ(cache.GetCursor(), 1u);
    EXPECT_EQ(cache.Touch(1)->index, 1u);
    EXPECT_EQ(cache.GetCursor(), 2u) << "touching the cursor's entry moves the cursor on";
    EXPECT_EQ(cache.Touch(0)->index, 0u);
    EXPECT_EQ(cache.GetCursor(), 2u);
    EXPECT_EQ(cache.Touch(4), nullptr);
    const uint32_t order[] = {2, 3, 1, 0, 2};
    for (uint32_t expected : order) EXPECT_EQ(cache.Allocate()->index, expected);
    EXPECT_EQ(cache.GetAllocations(), 6u);

    CMeshCollisionShape* remembered = reinterpret_cast<CMeshCollisionShape*>(&cache);
    CTerrainHintCache::SEntry* entry = cache.Touch(1);
    entry->pShape = remembered;
    entry->valid = 1;
    cache.Invalidate(remembered);
    EXPECT_EQ(entry->valid, 0);
    EXPECT_EQ(entry->pShape, nullptr);
}

TEST(PlanarCollisionShape, SingleVertexMeshGivesADegenerateRectangle)
{
    auto* node = new CMeshNode;
    node->GetMesh()->AddSubMesh()->AddVertex(5, 6, 7);
    node->GetMesh()->SetFlags(kMeshPlanar);
    CPlanarCollisionShape shape;
    shape.Build(node);
    EXPECT_EQ(shape.GetBox().GetMin(), CVector3(5, 6, 0));
    EXPECT_EQ(shape.GetBox().GetMax(), CVector3(5, 6, 0));
    EXPECT_TRUE(shape.GetTriangle(0).IsDegenerate());
    EXPECT_TRUE(shape.GetTriangle(1).IsDegenerate());
    float h = 0, d = 1e25f;
    CVector3 normal(9, 9, 9);
    EXPECT_FALSE(shape.GetHeightAt(h, normal, 5, 6));
    EXPECT_FALSE(shape.ClipSegment(CVector3(5, 6, 10), CVector3(5, 6, -10), d, normal));
    EXPECT_EQ(normal, CVector3(9, 9, 9));
    node->Release();
}

TEST(PlanarCollisionShape, ACapturedListGivesTheExtentAsDrawnWithoutFlatTriangles)
{
    CMeshNode* node = MakePlanarMeshNode(-10, -5, 10, 5, 0);
    node->AddRef();
    CAbsSubMesh* sub = node->GetMesh()->GetSubMesh(0);
    // Drawn from other positions than the arrays hold, so the source shows;
    // the second triangle has no area and reaches far out.
    const float drawn[] = {-20, -20, 0, 30, -20, 0, 30, 40, 0, 500, 500, 0, 600, 600, 0, 700, 700, 0};
    zglSetPoolSize(kZglPoolCommand, 2048);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, drawn);
    const GLuint list = glGenLists(1);
    ASSERT_NE(list, 0u);
    glNewList(list, GL_COMPILE);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    glEndList();
    glDisableClientState(GL_VERTEX_ARRAY);
    sub->SetDisplayList(list);

    CPlanarCollisionShape listed;
    listed.Build(node);
    EXPECT_EQ(listed.GetBox().GetMin(), CVector3(-20, -20, 0));
    EXPECT_EQ(listed.GetBox().GetMax(), CVector3(30, 40, 0));

    // Once the renderer has released every list, the id (which the GL may
    // give to someone else's list) is no longer the sub-mesh's: its
    // vertices count.
    CAbsSubMesh::ForgetAllDisplayLists();
    CPlanarCollisionShape fromVertices;
    fromVertices.Build(node);
    EXPECT_EQ(fromVertices.GetBox().GetMin(), CVector3(-10, -5, 0));
    EXPECT_EQ(fromVertices.GetBox().GetMax(), CVector3(10, 5, 0));
    glDeleteLists(list, 1);
    node->Release();
}

TEST(PlanarCollisionShape, PlacedQuadAndUnboundedPlane)
{
    auto* parent = new CWorldNode;
    parent->SetLocalPosition(100, 0, 20);
    CMeshNode* node = MakePlanarMeshNode(-10, -5, 10, 5, 3);
    parent->AddChild(node);
    CPlanarCollisionShape shape;
    shape.Build(node);
    EXPECT_EQ(shape.GetBox().GetMin(), CVector3(90, -5, 20)) << "the extent lies at the node's height";
    EXPECT_EQ(shape.GetBox().GetMax(), CVector3(110, 5, 20));
    float h = 0;
    CVector3 normal;
    EXPECT_TRUE(shape.GetHeightAt(h, normal, 100, 0));
    EXPECT_FLOAT_EQ(h, 20.0f);
    EXPECT_FALSE(shape.GetHeightAt(h, normal, 80, 0));

    CPlanarCollisionShape plane;
    plane.SetFlags(kPlanarUnbounded);
    plane.Build(node);
    EXPECT_TRUE(plane.GetHeightAt(h, normal, -1e6f, 3e6f));
    EXPECT_FLOAT_EQ(h, 20.0f);
    EXPECT_FLOAT_EQ(plane.GetBox().min[2], -1e9f);
    parent->Release();
}

TEST(CollisionShapes, ClipSegmentKeepsANearerDistance)
{
    auto* root = new CWorldNode;
    root->AddRef();
    CMeshNode* planarNode = MakePlanarMeshNode(-10, -10, 10, 10, 0);
    CMeshNode* meshNode = MakeGridMeshNode(-10, -10, 20, 2, 0, kMeshNodeHeightProbes);
    root->AddChild(planarNode);
    root->AddChild(meshNode);
    CPlanarCollisionShape planar;
    planar.Build(planarNode);
    CMeshCollisionShape mesh;
    mesh.Attach(meshNode, nullptr);
    const CVector3 from(1, 1, 10), to(1, 1, -10);
    struct SCase {
        float distance;
        bool hit;
        float after;
    } cases[] = {{1e25f, true, 10.0f}, {10.5f, true, 10.0f}, {5.0f, false, 5.0f}, {10.0f, false, 10.0f}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.distance);
        float d = c.distance;
        CVector3 normal(7, 7, 7);
        EXPECT_EQ(planar.ClipSegment(from, to, d, normal), c.hit);
        EXPECT_FLOAT_EQ(d, c.after);
        EXPECT_EQ(std::fabs(normal.z) == 1.0f, c.hit);
        d = c.distance;
        normal = CVector3(7, 7, 7);
        EXPECT_EQ(mesh.ClipSegment(from, to, d, normal), c.hit);
        EXPECT_FLOAT_EQ(d, c.after);
        EXPECT_EQ(normal == CVector3(7, 7, 7), !c.hit) << "a miss leaves the normal alone";
    }
    mesh.Release();
    root->Release();
}

TEST(MeshCollisionShape, HalfTurnedShapeIsTurnedIntoItsFrame)
{
    // A half turn about z is its own transpose, yet moves every point: the
    // segment test must still turn into the mesh's frame.
    auto* parent = new CWorldNode;
    parent->AddRef();
    CMatrix3 halfTurn;
    halfTurn.m[0][0] = -1;
    halfTurn.m[1][1] = -1;
    parent->SetLocalRotation(halfTurn);
    CMeshNode* tile = MakeGridMeshNode(0, 0, 10, 1, 0, kMeshNodeHeightProbes);  // local x, y in [0, 10]
    parent->AddChild(tile);
    CMeshCollisionShape shape;
    shape.Attach(tile, nullptr);
    EXPECT_FALSE(shape.IsRotationSymmetric());
    float d = 1e25f;
    CVector3 normal;
    EXPECT_TRUE(shape.ClipSegment(CVector3(-5, -5, 5), CVector3(-5, -5, -5), d, normal));
    d = 1e25f;
    EXPECT_FALSE(shape.ClipSegment(CVector3(5, 5, 5), CVector3(5, 5, -5), d, normal));
    float h = 1;
    uint32_t sub = 0;
    EXPECT_TRUE(shape.GetHeightAt(h, normal, sub, -5, -5));
    EXPECT_FLOAT_EQ(h, 0.0f);
    shape.Release();
    parent->Release();
}

using CollisionRecordTests = CollisionFixture;

TEST_F(CollisionRecordTests, TouchingSpheresDoNotOverlap)
{
    auto sphereActor = [&](const std::string& name, float x) {
        auto* node = new CWorldNode;
        node->SetBoundingSphere(0, 0, 0, 1.0f);
        return AddActor(name, kActorCollidee, node, CVector3(x, 0, 0));
    };
    CCollisionRecord* a = task->GetRecord(sphereActor("a", 0));
    CCollisionRecord* b = task->GetRecord(sphereActor("b", 2.0f));
    CCollisionRecord* c = task->GetRecord(sphereActor("c", 1.999f));
    EXPECT_FALSE(CollisionSpheresOverlap(a, b));
    EXPECT_TRUE(CollisionSpheresOverlap(a, c));
    EXPECT_FALSE(a->IsSphereStale());
    // A moved object's sphere is swept back to where it was.
    b->GetObject()->SetPosition(CVector3(10, 0, 0));
    b->ResetHit();
    EXPECT_FALSE(CollisionSpheresOverlap(a, b)) << "swept from 2 to 10: still just touching at its start";
    const CBoundingSphere& swept = b->GetSweptSphere();
    EXPECT_FLOAT_EQ(swept.centre[0], 6.0f);
    EXPECT_FLOAT_EQ(swept.radius, 5.0f);
}

TEST_F(CollisionRecordTests, MeshSweepOfARecordAtRestReportsNothing)
{
    auto* root = new CWorldNode;
    CMeshNode* tile = MakeGridMeshNode(-100, -100, 200, 4, 0, kMeshNodeHeightProbes | kMeshNodeCollidable);
    root->AddChild(tile);
    CScenegraph* graph = AddScenegraph("land", root);
    SetFlag(graph, "terrain", true);
    CMeshCollisionShape* shape = task->GetMeshShape(tile);
    ASSERT_NE(shape, nullptr);
    CActor* actor = AddActor("craft", kActorCollider, MakeBoxModel(1, 0), CVector3(0, 0, 50));
    CCollisionRecord* record = task->GetRecord(actor);

    float d = 123.0f;
    EXPECT_FALSE(shape->SweepRecord(record, d));
    EXPECT_FLOAT_EQ(d, 123.0f);
    EXPECT_FLOAT_EQ(record->GetHitDistance(), 1e25f);

    actor->SetPosition(CVector3(0, 0, -50));
    d = 1e25f;
    ASSERT_TRUE(shape->SweepRecord(record, d));
    EXPECT_FLOAT_EQ(d, 50.0f);
    CVector3 point, normal;
    shape->GetHit(point, normal);
    EXPECT_NEAR(point.z, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(std::fabs(normal.z), 1.0f);
    EXPECT_FLOAT_EQ(shape->GetTreeBox().max[0], 100.0f);
}

TEST_F(CollisionRecordTests, CollideWithGivesBothContactNormals)
{
    CActor* candidate = AddActor("candidate", kActorCollidee, MakeBoxModel(1, kMeshNodeCollidable), CVector3());
    CActor* collider = AddActor("collider", kActorCollider, MakeBoxModel(1, kMeshNodeCollidable), CVector3(-10, 0, 0));
    collider->SetPosition(CVector3(-1.5f, 0, 0));
    float moved = -1, distance = -1;
    CVector3 point, otherNormal, ownNormal;
    ASSERT_TRUE(task->GetRecord(candidate)->CollideWith(task->GetRecord(collider), moved, distance, point,
                                                        otherNormal, ownNormal));
    EXPECT_EQ(otherNormal, CVector3(-1, 0, 0)) << "the candidate's face towards the collider";
    EXPECT_EQ(ownNormal, CVector3(1, 0, 0)) << "the collider's face towards the candidate";
    EXPECT_EQ(point, CVector3());
    EXPECT_FLOAT_EQ(moved, 0.0f);
    EXPECT_FLOAT_EQ(distance, 10.0f);
    EXPECT_TRUE(GetCollisionScratchList(0).empty());
    EXPECT_TRUE(GetCollisionScratchList(1).empty());

    collider->SetPosition(CVector3(-3.5f, 0, 0));
    EXPECT_FALSE(task->GetRecord(candidate)->CollideWith(task->GetRecord(collider), moved, distance, point,
                                                         otherNormal, ownNormal));
}

// Meshes hung far from their objects' positions meet where they are: the
// objects' positions stay far apart, their meshes touch (or miss by a unit).
TEST_F(CollisionRecordTests, CollideWithFindsMeshesHungFarFromTheirObjects)
{
    const auto offsetBox = [](float y) {
        auto* model = new CModelNode;
        auto* hanger = new CWorldNode;
        hanger->SetLocalPosition(0, y, 0);
        hanger->AddChild(MakeBoxMeshNode(1, kMeshNodeCollidable));
        model->AddChild(hanger);
        return model;
    };
    CActor* candidate = AddActor("candidate", kActorCollidee, offsetBox(20), CVector3());
    CActor* collider = AddActor("collider", kActorCollider, offsetBox(-20), CVector3(-10, 40, 0));
    CCollisionRecord* record = task->GetRecord(candidate);
    float moved = -1, distance = -1;
    CVector3 point, otherNormal, ownNormal;
    for (const float x : {-1.5f, -3.5f}) {
        SCOPED_TRACE(x);
        collider->SetPosition(CVector3(x, 40, 0));
        record->MarkSphereStale();
        EXPECT_EQ(record->CollideWith(task->GetRecord(collider), moved, distance, point, otherNormal, ownNormal),
                  x > -2.0f);
        EXPECT_TRUE(CollisionRecordsApproach(record, task->GetRecord(collider)));
    }
    EXPECT_EQ(otherNormal, CVector3(-1, 0, 0));
    EXPECT_EQ(ownNormal, CVector3(1, 0, 0));

    // Out of reach: the collider at rest where its mesh is 30 from the other.
    collider->SetPosition(CVector3(-30, 40, 0));
    task->GetRecord(collider)->StorePosition();
    EXPECT_FALSE(CollisionRecordsApproach(record, task->GetRecord(collider)));
    EXPECT_FALSE(CollisionRecordsApproach(task->GetRecord(collider), record));
}

// A record keeps its object's mesh nodes between tests; whatever changes
// which meshes are the object's own (a mesh replaced by another elsewhere
// in the model, the model replaced, a part taken over by a child object)
// is seen by the next
// test: a beam through where the mesh went hits, one through where it was
// misses, and a collider there is met.
TEST_F(CollisionRecordTests, AChangedModelsMeshesAreTheOnesTested)
{
    struct SModel {
        CModelNode* model;
        CWorldNode* hangers[2];   // at y 0 and y 20
        CMeshNode* mesh;          // a box, hung at y 0
    };
    const auto makeModel = [](bool boxAt20) {
        // Boxes without collision shapes of their own: the record's tests
        // read their box trees.
        SModel m{new CModelNode, {new CWorldNode, new CWorldNode}, MakeBoxMeshNode(1, 0)};
        m.hangers[1]->SetLocalPosition(0, 20, 0);
        m.hangers[0]->AddChild(m.mesh);
        if (boxAt20) m.hangers[1]->AddChild(MakeBoxMeshNode(1, 0));
        m.model->AddChild(m.hangers[0]);
        m.model->AddChild(m.hangers[1]);
        return m;
    };
    CActor* part = nullptr;   // the child object, gone with its case
    struct SCase {
        const char* what;
        bool boxAt20;   // the model starts with a second box at y 20
        std::function<void(CActor&, SModel&)> change;
        std::function<void(CActor&, SModel&)> before = nullptr;   // made before the record's list
    } cases[] = {
        {"a mesh taken out and another hung elsewhere", false,
         [](CActor&, SModel& m) {
             m.hangers[0]->RemoveChild(m.mesh);
             m.mesh->Release();
             m.hangers[1]->AddChild(MakeBoxMeshNode(1, 0));
         }},
        {"the model replaced", false,
         [&](CActor& actor, SModel&) {
             CSGNode* parent = actor.GetNode()->GetParent();
             parent->RemoveChild(actor.GetNode());
             SModel replacement = makeModel(false);
             replacement.hangers[1]->AddChild(replacement.mesh);
             actor.SetNode(replacement.model);
             parent->AddChild(replacement.model);
         }},
        {"a part taken over by a child object", true,
         [&part](CActor& actor, SModel& m) {
             part = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
             actor.AddChild(part);
             part->SetNode(m.hangers[0]);
         }},
        {"a child object's node set to a part", true,
         [&part](CActor&, SModel& m) { part->SetNode(m.hangers[0]); },
         [&part](CActor& actor, SModel&) {
             part = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
             actor.AddChild(part);
         }},
    };
    int n = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SModel m = makeModel(c.boxAt20);
        CActor* actor = AddActor("changing" + std::to_string(n), kActorCollidee, m.model, CVector3());
        CActor* collider =
            AddActor("collider" + std::to_string(n++), kActorCollider, MakeBoxModel(1, kMeshNodeCollidable),
                     CVector3(-10, 20, 0));
        if (c.before) c.before(*actor, m);
        CCollisionRecord* record = task->GetRecord(actor);
        CCollisionRecord* colliderRecord = task->GetRecord(collider);
        const auto beamHits = [record](float y) {
            CVector3 point;
            return CollisionRecordHitBySegment(record, CVector3(-50, y, 0), CVector3(50, y, 0), point, 0.0f);
        };
        const auto met = [&] {
            collider->SetPosition(CVector3(-1.5f, 20, 0));
            record->MarkSphereStale();
            float moved = 0, distance = 0;
            CVector3 point, otherNormal, ownNormal;
            const bool hit =
                record->CollideWith(colliderRecord, moved, distance, point, otherNormal, ownNormal);
            collider->SetPosition(CVector3(-10, 20, 0));
            colliderRecord->StorePosition();
            record->MarkSphereStale();
            return hit;
        };
        // Tested before the change, so that the record has its list.
        EXPECT_TRUE(beamHits(0.0f));
        EXPECT_EQ(beamHits(20.0f), c.boxAt20);
        EXPECT_EQ(met(), c.boxAt20);

        c.change(*actor, m);
        std::vector<CMeshNode*> own;
        CollectOwnMeshNodes(actor, own);
        EXPECT_EQ(record->GetOwnMeshNodes(), own);
        EXPECT_FALSE(beamHits(0.0f)) << "the mesh is no longer there, or no longer the object's";
        EXPECT_TRUE(beamHits(20.0f));
        EXPECT_TRUE(met());
        if (part) GetClassManager()->DestroyObject(part);
        part = nullptr;
    }
}

TEST_F(CollisionRecordTests, PredictedHitsFallDueWithinTheDistanceMoved)
{
    CActor* actor = AddActor("shot", kActorCollider, MakeBoxModel(1, 0), CVector3());
    CCollisionRecord* record = task->GetRecord(actor);
    CMeshCollisionShape wall;
    record->SetPrediction(true, true, CVector3(5, 0, 0), CVector3(-1, 0, 0), &wall);
    const float radius = actor->GetBoundingRadius();
    actor->SetPosition(CVector3(4.9f - radius, 0, 0));
    EXPECT_FALSE(record->CheckPredictedHit());
    actor->SetPosition(CVector3(5.1f - radius, 0, 0));
    ASSERT_TRUE(record->CheckPredictedHit());
    EXPECT_FLOAT_EQ(record->GetHitDistance(), 5.0f);
    EXPECT_EQ(record->GetHitShape(), &wall);
    CVector3 point, normal;
    record->GetHitPointAndNormal(point, normal);
    EXPECT_EQ(normal, CVector3(-1, 0, 0));

    record->ForgetPredictedShape(nullptr);
    EXPECT_TRUE(record->HasPredictedHit());
    record->ForgetPredictedShape(&wall);
    EXPECT_FALSE(record->HasPredictedHit());
    EXPECT_EQ(record->GetPredictedShape(), nullptr);
    record->ResetHit();
    EXPECT_FALSE(record->CheckPredictedHit());
}

TEST_F(CollisionRecordTests, BeamsHitTheBoxGrownByTheirRadius)
{
    CActor* actor = AddActor("target", kActorCollidee, MakeBoxModel(1, 0), CVector3(50, 0, 0));
    CCollisionRecord* record = task->GetRecord(actor);
    struct SCase {
        float y, radius;
        bool hit;
        float entryX;
    } cases[] = {{0.5f, 0, true, 49.0f}, {3.0f, 0, false, 0}, {3.0f, 2.5f, true, 46.5f}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.y + c.radius);
        CVector3 point;
        EXPECT_EQ(CollisionRecordHitBySegment(record, CVector3(0, c.y, 0), CVector3(100, c.y, 0), point, c.radius),
                  c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(point.x, c.entryX);
        }
    }
}

}  // namespace
