#include "collision/CollisionTask.h"

#include <gtest/gtest.h>

#include <string>

#include "collision/CollisionRecord.h"
#include "collision/CollisionSector.h"
#include "collision/MeshCollisionShape.h"
#include "collision/PlanarCollisionShape.h"
#include "core/ClassManager.h"
#include "engine3d/CameraNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/AbsMesh.h"
#include "game/VoskarGOD.h"
#include "script/scene/Scene.h"
#include "support/CollisionFixture.h"

using namespace collisionfixture;

namespace {

using CollisionTaskTest = CollisionFixture;

struct SRegistrationCase {
    uint8_t flags;
    bool registered;
    bool collider;
};

TEST_F(CollisionTaskTest, RegistersParentlessActorsByTheirCollisionRole)
{
    const SRegistrationCase cases[] = {
        {0, false, false},
        {kActorTerrainCollisionOff, false, false},
        {kActorCollider, true, true},
        {kActorCollidee, true, false},
        {kActorCollider | kActorCollidee | kActorTerrainCollisionOff, true, true},
    };
    int n = 0;
    for (const SRegistrationCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flags));
        const std::string name = "actor" + std::to_string(n++);
        CActor* actor = AddActor(name, c.flags, MakeBoxModel(2, 0), CVector3(10.0f * n, 0, 0));
        CCollisionRecord* record = task->GetRecord(actor);
        EXPECT_EQ(record != nullptr, c.registered);
        if (!record) continue;
        EXPECT_EQ(record->GetObject(), actor);
        EXPECT_NE(record->GetSector(), nullptr);
        const auto& colliders = task->GetColliders();
        EXPECT_EQ(std::find(colliders.begin(), colliders.end(), record) != colliders.end(), c.collider);

        const size_t pooled = GetCollisionRecordPool().records.size();
        EXPECT_EQ(db->DestroyObjectByName(name), 0);
        EXPECT_EQ(task->GetRecord(actor), nullptr);
        EXPECT_EQ(GetCollisionRecordPool().records.size(), pooled + 1) << "the record went back to the pool";
    }
}

TEST_F(CollisionTaskTest, ChildActorsAndRepeatedRegistrationsKeepOneRecord)
{
    CActor* parent = AddActor("parent", kActorCollider, MakeBoxModel(2, 0), CVector3());
    auto* child = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
    child->SetCollision(kActorCollidee);
    child->SetName("child");
    ASSERT_EQ(db->AddObject(child, parent), 0);
    EXPECT_EQ(task->GetRecord(child), nullptr) << "only top-level objects register by themselves";
    task->AddObjectIfColliding(child);
    ASSERT_NE(task->GetRecord(child), nullptr);

    CCollisionRecord* record = task->GetRecord(parent);
    task->RegisterObject(parent);
    task->AddRootObject(parent);
    EXPECT_EQ(task->GetRecord(parent), record);
    EXPECT_EQ(task->GetRecordCount(), 2u);
    EXPECT_EQ(task->GetColliders().size(), 1u);
    EXPECT_FALSE(task->ReleaseObject(db->FindObjectByName("nobody")));
    task->UnregisterObject(child);
    EXPECT_TRUE(task->WasRemoved(child));
}

// The removed set holds the objects gone during a pass; a frame that runs
// no pass (nothing registered, or the game clock standing) forgets them too,
// or a world whose objects all come and go between passes would keep every
// one of them.
TEST_F(CollisionTaskTest, AFrameWithoutAPassForgetsTheObjectsRemoved)
{
    struct SCase {
        const char* what;
        bool keepAnother;
        float gameMs;
    };
    const SCase cases[] = {{"nothing left registered", false, 16.0f}, {"the game clock standing", true, 0.0f}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.keepAnother) AddActor("stays", kActorCollidee, MakeBoxModel(2, 0), CVector3(50, 0, 0));
        CActor* gone = AddActor("gone", kActorCollider, MakeBoxModel(2, 0), CVector3());
        ASSERT_EQ(db->DestroyObjectByName("gone"), 0);
        ASSERT_TRUE(task->WasRemoved(gone));
        task->Execute(16.0f, c.gameMs);
        EXPECT_FALSE(task->WasRemoved(gone));
    }
}

TEST_F(CollisionTaskTest, CollidableMeshNodesOfActorsGetMovingShapesGivenBackOnDestruction)
{
    CModelNode* model = MakeBoxModel(3, kMeshNodeCollidable | kMeshNodeHeightProbes);
    CMeshNode* meshNode = static_cast<CMeshNode*>(model->GetLODs()[0].node);
    CActor* actor = AddActor("craft", kActorCollider | kActorCollidee, model, CVector3(100, 0, 0));
    CMeshCollisionShape* shape = meshNode->GetCollisionShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetOwner(), actor);
    EXPECT_EQ(actor->GetModelCollisionFlags() & 1, 1);
    EXPECT_EQ(task->GetRoot()->GetStaticCount(), 0u) << "a moving shape stays out of the tree";
    // The shape holds the mesh node and its model node.
    EXPECT_EQ(meshNode->GetRefCount(), 2);
    EXPECT_EQ(model->GetRefCount(), 2);

    // A holder outside keeps the model alive past the actor.
    model->AddRef();
    ASSERT_EQ(db->DestroyObjectByName("craft"), 0);
    EXPECT_EQ(task->GetMeshShapeCount(), 0u);
    EXPECT_EQ(meshNode->GetCollisionShape(), nullptr);
    EXPECT_EQ(model->GetRefCount(), 1) << "every reference the shape took is given back";
    EXPECT_EQ(meshNode->GetRefCount(), 1) << "the model's own level reference";
    model->Release();
}

// A moving shape stays out of the tree, so registering it leaves the tree
// unwalked: a fight registers a bolt's shapes many times a second, and a
// walk of every record for each made a volley cost records times bolts. A
// static shape enters the tree, which is rebalanced then.
TEST_F(CollisionTaskTest, AMovingShapeLeavesTheTreeUnwalkedAndAStaticOneRebalancesIt)
{
    for (int i = 0; i < 40; ++i)
        AddActor("crowd" + std::to_string(i), kActorCollider | kActorCollidee, MakeBoxModel(1, 0),
                 CVector3(float(i) * 5.0f, 0, 0));
    const uint32_t walks = task->GetRoot()->GetFrameCounter();
    CActor* craft =
        AddActor("craft", kActorCollider | kActorCollidee, MakeBoxModel(3, kMeshNodeCollidable), CVector3(7, 9, 0));
    ASSERT_EQ(craft->GetModelCollisionFlags() & 1, 1);
    EXPECT_EQ(task->GetRoot()->GetFrameCounter(), walks);

    CMeshNode* rock = MakeBoxMeshNode(4, kMeshNodeCollidable);
    engine->GetDynamicRootNode()->AddChild(rock);
    task->RegisterModelNode(rock, nullptr, nullptr);
    ASSERT_NE(task->GetMeshShape(rock), nullptr);
    EXPECT_GT(task->GetRoot()->GetFrameCounter(), walks);
}

// A static shape that a record's look-ahead named is forgotten by the
// record as the shape goes; a shape no look-ahead named spares the walk.
TEST_F(CollisionTaskTest, ARemovedShapeThatALookAheadNamedIsForgotten)
{
    CActor* bolt = AddActor("bolt", kActorCollider | kActorCollidee, MakeBoxModel(1, 0), CVector3(0, 0, 0));
    CMeshNode* rock = MakeBoxMeshNode(4, kMeshNodeCollidable);
    engine->GetDynamicRootNode()->AddChild(rock);
    task->RegisterModelNode(rock, nullptr, nullptr);
    CMeshCollisionShape* shape = task->GetMeshShape(rock);
    ASSERT_NE(shape, nullptr);
    EXPECT_FALSE(shape->WasPredicted());
    CCollisionRecord* record = task->GetRecord(bolt);
    record->SetPrediction(true, true, CVector3(5, 0, 0), CVector3(-1, 0, 0), shape);
    EXPECT_TRUE(shape->WasPredicted());
    task->RemoveMeshShape(shape);
    EXPECT_EQ(record->GetPredictedShape(), nullptr);
    EXPECT_FALSE(record->HasPredictedHit());
}

TEST_F(CollisionTaskTest, AModelsNestedMeshesGetShapesAndAChildObjectsMeshesDoNot)
{
    // A model as a pack loads it hangs its meshes below its own root.
    auto* root = new CWorldNode();
    CModelNode* model = MakeBoxModel(3, kMeshNodeCollidable);
    root->AddChild(model);
    CMeshNode* own = static_cast<CMeshNode*>(model->GetLODs()[0].node);
    // A child object (an emitter, a turret) with a collidable mesh of its own.
    auto* child = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
    ASSERT_NE(child, nullptr);
    child->SetName("turret");
    CModelNode* childModel = MakeBoxModel(1, kMeshNodeCollidable);
    auto* childNode = new CWorldNode();
    childNode->AddChild(childModel);
    child->SetNode(childNode);
    root->AddChild(childNode);

    auto* actor = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
    ASSERT_NE(actor, nullptr);
    actor->SetCollision(kActorCollider | kActorCollidee);
    actor->SetNode(root);
    engine->GetDynamicRootNode()->AddChild(root);
    actor->SetName("craft");
    actor->AddChild(child);
    ASSERT_EQ(db->AddObject(actor, nullptr), 0);

    ASSERT_NE(own->GetCollisionShape(), nullptr);
    EXPECT_EQ(own->GetCollisionShape()->GetOwner(), actor);
    EXPECT_EQ(actor->GetModelCollisionFlags() & 1, 1);
    EXPECT_EQ(static_cast<CMeshNode*>(childModel->GetLODs()[0].node)->GetCollisionShape(), nullptr);
    EXPECT_EQ(task->GetMeshShapeCount(), 1u);
    ASSERT_EQ(db->DestroyObjectByName("craft"), 0);
    EXPECT_EQ(task->GetMeshShapeCount(), 0u);
}

TEST_F(CollisionTaskTest, TerrainPropertyRegistersTheGraphOnce)
{
    auto* root = new CWorldNode;
    root->AddChild(MakeGridMeshNode(-500, -500, 1000, 4, 0, kMeshNodeHeightProbes | kMeshNodeCollidable));
    root->AddChild(MakeGridMeshNode(600, -500, 1000, 4, 0, kMeshNodeHeightProbes | kMeshNodeCollidable));
    CScenegraph* graph = AddScenegraph("land", root);
    auto* other = AddScenegraph("sky", new CWorldNode);

    SetFlag(other, "terrain", false);
    EXPECT_FALSE(task->IsTerrain(other)) << "false on a graph that never was terrain changes nothing";
    SetFlag(graph, "terrain", true);
    SetFlag(graph, "terrain", true);
    EXPECT_TRUE(task->IsTerrain(graph));
    EXPECT_EQ(task->GetMeshShapeCount(), 2u);
    EXPECT_EQ(task->GetRoot()->GetStaticCount(), 2u);

    CVector3 probe(0, 0, 99);
    CVector3 normal;
    EXPECT_EQ(task->GetTerrainHeight(probe, normal), 2);
    EXPECT_FLOAT_EQ(probe.z, 0.0f);

    SetFlag(graph, "terrain", false);
    EXPECT_EQ(task->GetMeshShapeCount(), 0u);
    EXPECT_EQ(task->GetRoot()->GetStaticCount(), 0u);
    probe.z = 99;
    EXPECT_EQ(task->GetTerrainHeight(probe, normal), 0);
    EXPECT_FLOAT_EQ(probe.z, 99.0f);
}

TEST_F(CollisionTaskTest, HiddenHidesShapesOnlyWhileTheGraphIsTerrain)
{
    auto* root = new CWorldNode;
    CMeshNode* tile = MakeGridMeshNode(-500, -500, 1000, 2, 5, kMeshNodeHeightProbes | kMeshNodeCollidable);
    root->AddChild(tile);
    CScenegraph* graph = AddScenegraph("land", root);
    CVector3 normal;

    graph->SetHidden(true);
    SetFlag(graph, "terrain", true);
    CMeshCollisionShape* shape = task->GetMeshShape(tile);
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->IsHidden()) << "a hidden graph that becomes terrain is hidden at once";
    CVector3 probe(0, 0, 50);
    EXPECT_EQ(task->GetTerrainHeight(probe, normal), 0);

    graph->SetHidden(false);
    EXPECT_FALSE(shape->IsHidden());
    probe.z = 50;
    EXPECT_EQ(task->GetTerrainHeight(probe, normal), 2);
    EXPECT_FLOAT_EQ(probe.z, 5.0f);

    SetFlag(graph, "terrain", false);
    graph->SetHidden(true);  // no longer terrain: nothing to hide
    SetFlag(graph, "terrain", true);
    EXPECT_TRUE(task->GetMeshShape(tile)->IsHidden());
    graph->SetHidden(false);
    EXPECT_FALSE(task->GetMeshShape(tile)->IsHidden());
}

TEST_F(CollisionTaskTest, DestroyedTerrainGraphLeavesNoShape)
{
    auto* root = new CWorldNode;
    root->AddChild(MakeGridMeshNode(-500, -500, 1000, 2, 0, kMeshNodeHeightProbes));
    root->AddChild(MakePlanarMeshNode(-2000, -2000, 2000, 2000, -10));
    CScenegraph* graph = AddScenegraph("land", root);
    SetFlag(graph, "terrain", true);
    EXPECT_EQ(task->GetMeshShapeCount(), 1u);
    EXPECT_EQ(task->GetPlanarShapeCount(), 1u);
    ASSERT_EQ(db->DestroyObjectByName("land"), 0);
    EXPECT_EQ(task->GetMeshShapeCount(), 0u);
    EXPECT_EQ(task->GetPlanarShapeCount(), 0u);
    EXPECT_EQ(task->GetRoot()->GetStaticCount(), 0u);
    EXPECT_FALSE(task->IsTerrain(graph));
}

TEST_F(CollisionTaskTest, APlanarFirstLevelOfAModelGivesOnePlanarShape)
{
    auto* root = new CWorldNode;
    auto* model = new CModelNode;
    CMeshNode* level = MakePlanarMeshNode(-100, -100, 100, 100, 0);
    model->AddLODChild(level, 0, 0);
    root->AddChild(model);
    CScenegraph* graph = AddScenegraph("sea", root);
    SetFlag(graph, "terrain", true);
    EXPECT_EQ(task->GetPlanarShapeCount(), 1u);
    EXPECT_EQ(task->GetPlanarShape(model), nullptr);
    ASSERT_NE(task->GetPlanarShape(level), nullptr);
    EXPECT_EQ(task->GetRoot()->GetStaticCount(), 1u);
    // A rebuild brings back the same one.
    task->RebuildCollisionData();
    EXPECT_EQ(task->GetPlanarShapeCount(), 1u);
    EXPECT_NE(task->GetPlanarShape(level), nullptr);
}

TEST_F(CollisionTaskTest, SceneLimitsResizeTheWorldOnlyWhenValid)
{
    auto scene = std::make_unique<CScene>();
    task->Init(nullptr);  // no "Scene" registered: nothing subscribed
    AddActor("a", kActorCollider, MakeBoxModel(1, 0), CVector3());
    struct SCase {
        float minX, maxX;
        bool resized;
    } cases[] = {{0, 0, false}, {100, -100, false}, {-1000, 1000, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.minX);
        task->AddRootObject(db->FindObjectByName("a"));
        ASSERT_EQ(task->GetRecordCount(), 1u);
        scene->RemoveAllProperties();
        scene->AddProperty("worldlimitminx", CValue(c.minX));
        scene->AddProperty("worldlimitmaxx", CValue(c.maxX));
        scene->AddProperty("worldlimitminy", CValue(-500.0f));
        scene->AddProperty("worldlimitmaxy", CValue(500.0f));
        scene->AddProperty("worldlimitminz", CValue(-500.0f));
        scene->AddProperty("worldlimitmaxz", CValue(500.0f));
        CSceneChangeEvent loaded{scene.get(), CSceneChangeEvent::kLoaded};
        task->HandleSceneChangeEvent(loaded);
        EXPECT_EQ(task->GetRecordCount(), 1u) << "only the properties-complete step counts";
        CSceneChangeEvent complete{scene.get(), CSceneChangeEvent::kPropertiesComplete};
        task->HandleSceneChangeEvent(complete);
        EXPECT_EQ(task->GetRecordCount(), 0u) << "the data is cleared either way";
        EXPECT_FLOAT_EQ(task->GetRoot()->min[0], c.resized ? c.minX : -25000.0f);
        EXPECT_FLOAT_EQ(task->GetRoot()->max[1], c.resized ? 500.0f : 25000.0f);
        task->SetWorldBounds(-25000, -25000, -25000, 25000, 25000, 25000);
    }
}

TEST_F(CollisionTaskTest, SceneChangesArriveThroughTheSceneOnceInitialised)
{
    auto* scene = new CScene;
    GetClassManager()->RegisterObject("Scene", scene);
    task->Init(nullptr);
    scene->AddProperty("worldlimitminx", CValue(-10.0f));
    scene->AddProperty("worldlimitmaxx", CValue(10.0f));
    scene->AddProperty("worldlimitminy", CValue(-10.0f));
    scene->AddProperty("worldlimitmaxy", CValue(10.0f));
    scene->AddProperty("worldlimitminz", CValue(-10.0f));
    scene->AddProperty("worldlimitmaxz", CValue(10.0f));
    CSceneChangeEvent complete{scene, CSceneChangeEvent::kPropertiesComplete};
    scene->SendEvent(complete);
    EXPECT_FLOAT_EQ(task->GetRoot()->max[2], 10.0f);
    task->Shutdown();
    EXPECT_FALSE(scene->HasSink(task));
    GetClassManager()->UnregisterObject("Scene");
    delete scene;
}

TEST_F(CollisionTaskTest, ResumingReplacesExactlyTheRecordsThatMoved)
{
    CActor* still = AddActor("still", kActorCollidee, MakeBoxModel(1, 0), CVector3(100, 100, 100));
    CActor* moved = AddActor("moved", kActorCollidee, MakeBoxModel(1, 0), CVector3(100, 100, 100));
    CCollisionRecord* stillRecord = task->GetRecord(still);
    CCollisionRecord* movedRecord = task->GetRecord(moved);
    CCollisionSector* before = movedRecord->GetSector();
    task->OnPause(true);
    moved->SetPosition(CVector3(30000, 0, 0));  // beyond the world
    task->OnPause(true);
    EXPECT_EQ(movedRecord->GetSector(), before) << "nothing happens while pausing";
    task->OnPause(false);
    EXPECT_EQ(movedRecord->GetStoredPosition(), CVector3(30000, 0, 0));
    const auto& outside = task->GetRoot()->GetOutside();
    EXPECT_NE(std::find(outside.begin(), outside.end(), movedRecord), outside.end());
    EXPECT_EQ(stillRecord->GetSector(), before);
    EXPECT_EQ(task->GetRoot()->GetCollideeCount(), 1u);
    EXPECT_EQ(task->FindObjectCollisionInfo(moved), nullptr);
    ASSERT_NE(task->FindObjectCollisionInfo(still), nullptr);
    EXPECT_EQ(task->FindObjectCollisionInfo(still)->size(), 1u);
}

TEST_F(CollisionTaskTest, RebuildLeavesTheSameGeometryAndKeepsNodesAlive)
{
    auto* root = new CWorldNode;
    std::vector<CMeshNode*> tiles;
    for (int i = 0; i < 40; ++i) {
        tiles.push_back(MakeGridMeshNode(-20000.0f + 1000.0f * i, 0, 900, 2, 0, kMeshNodeHeightProbes));
        root->AddChild(tiles.back());
    }
    root->AddChild(MakePlanarMeshNode(-20000, -5000, 20000, -1000, -3));
    CScenegraph* graph = AddScenegraph("land", root);
    SetFlag(graph, "terrain", true);
    CActor* actor = AddActor("craft", kActorCollider | kActorCollidee,
                             MakeBoxModel(2, kMeshNodeCollidable), CVector3(-19500, 450, 50));
    ASSERT_TRUE(task->GetRoot()->IsSplit()) << "40 static shapes split the root";
    const uint16_t tileRefs = tiles[0]->GetRefCount();
    auto heights = [&] {
        std::vector<int> answers;
        for (float x = -19500; x < 20000; x += 2500) {
            CVector3 p(x, 450, 100), n;
            answers.push_back(task->GetTerrainHeight(p, n));
            p = CVector3(x, -2000, 100);
            answers.push_back(task->GetTerrainHeight(p, n));
        }
        return answers;
    };
    const std::vector<int> before = heights();
    const size_t meshes = task->GetMeshShapeCount();
    task->RebuildCollisionData();
    EXPECT_EQ(heights(), before);
    EXPECT_EQ(task->GetMeshShapeCount(), meshes);
    EXPECT_EQ(task->GetPlanarShapeCount(), 1u);
    EXPECT_NE(task->GetRecord(actor), nullptr);
    EXPECT_EQ(tiles[0]->GetRefCount(), tileRefs) << "the rebuild gives back exactly what it took";
    EXPECT_EQ(task->GetMeshShape(tiles[3])->GetWorldObject(), graph);
}

TEST_F(CollisionTaskTest, DestroyingTheTaskWithoutShutdownFreesWhatItHolds)
{
    auto* root = new CWorldNode;
    root->AddChild(MakeGridMeshNode(-500, -500, 1000, 2, 0, kMeshNodeHeightProbes));
    CScenegraph* graph = AddScenegraph("land", root);
    SetFlag(graph, "terrain", true);
    CModelNode* model = MakeBoxModel(2, kMeshNodeCollidable);
    AddActor("craft", kActorCollider, model, CVector3());
    AddActor("rock", kActorCollidee, MakeBoxModel(2, 0), CVector3(5, 0, 0));
    const size_t pooled = GetCollisionRecordPool().records.size();
    const CAttributeChangeSink* sink = task;
    ASSERT_TRUE(graph->CAttributeChangeSource::HasSink(sink));
    DestroyTask();
    EXPECT_EQ(GetCollisionRecordPool().records.size(), pooled + 2);
    EXPECT_EQ(model->GetRefCount(), 1) << "the actor's hold only";
    EXPECT_FALSE(graph->CAttributeChangeSource::HasSink(sink));
    // Objects outlive the task: their later changes reach nobody.
    SetFlag(graph, "hidden", true);
    ASSERT_EQ(db->DestroyObjectByName("craft"), 0);
}

TEST_F(CollisionTaskTest, PlayerChangeBuildsTheCameraClearanceBox)
{
    CModelNode* model = MakeBoxModel(2, kMeshNodeCollidable);
    CActor* player = AddActor("player", kActorCollider, model, CVector3());
    auto* camera = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CCamera", nullptr));
    ASSERT_NE(camera, nullptr);
    auto* cameraNode = new CCameraNode;
    cameraNode->SetNearZ(1.0f);
    camera->SetNode(cameraNode);
    camera->SetName("eye");
    ASSERT_EQ(db->AddObject(camera, player), 0);
    cameraNode->SetLocalPosition(0, 0, 2.5f);
    ASSERT_EQ(db->SetPlayer(player, 0), 0);
    CCollisionRecord* record = task->GetRecord(player);
    ASSERT_NE(record->GetClearanceBox(), nullptr);
    EXPECT_EQ(record->GetClearanceBase(), model->GetMesh()->GetBoxTree());
    EXPECT_FLOAT_EQ(record->GetClearanceBox()->max[2], 3.5f) << "grown to the top of the near-clip segment";
    EXPECT_FLOAT_EQ(record->GetClearanceBox()->min[2], -2.0f);
}

TEST_F(CollisionTaskTest, FramesFollowTheObjectsOnlyWhileTheClockRuns)
{
    CActor* actor = AddActor("craft", kActorCollider | kActorCollidee, MakeBoxModel(1, 0), CVector3(10, 10, 10));
    CCollisionRecord* record = task->GetRecord(actor);
    actor->SetPosition(CVector3(-10, -10, -10));
    EXPECT_EQ(task->Execute(16, 0), 0);
    EXPECT_EQ(record->GetStoredPosition(), CVector3(10, 10, 10)) << "a paused clock leaves the previous position";
    EXPECT_EQ(task->Execute(16, 16), 0);
    EXPECT_EQ(record->GetStoredPosition(), CVector3(-10, -10, -10));
    EXPECT_TRUE(record->IsSphereStale());
    EXPECT_EQ(record->GetSector(), task->GetRoot());
}

TEST_F(CollisionTaskTest, AFrameFollowsEveryRegisteredObjectAndNoReleasedOne)
{
    // Released first, second and last, so that each place in the task's
    // lists is left once.
    for (int gone = 0; gone < 3; ++gone) {
        SCOPED_TRACE(gone);
        CActor* actors[3];
        CCollisionRecord* records[3];
        for (int i = 0; i < 3; ++i) {
            actors[i] = AddActor("craft" + std::to_string(gone) + std::to_string(i), kActorCollider | kActorCollidee,
                                 MakeBoxModel(1, 0), CVector3(100.0f * i, 0, 0));
            records[i] = task->GetRecord(actors[i]);
        }
        ASSERT_TRUE(task->ReleaseObject(actors[gone]));
        const CVector3 left = records[gone]->GetStoredPosition();
        for (int i = 0; i < 3; ++i) actors[i]->SetPosition(CVector3(100.0f * i, 50, 0));
        EXPECT_EQ(task->Execute(16, 16), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(records[i]->GetStoredPosition(), i == gone ? left : CVector3(100.0f * i, 50, 0)) << i;
        for (int i = 0; i < 3; ++i) {
            if (i != gone) {
                ASSERT_TRUE(task->ReleaseObject(actors[i]));
            }
        }
    }
}

TEST_F(CollisionTaskTest, SurfacesAreUnboundedPlanesAtTheirNodesHeight)
{
    auto* surface = dynamic_cast<CSGGameObject*>(GetClassManager()->CreateObject(CSGGameObject::kClassID, nullptr));
    ASSERT_NE(surface, nullptr);
    CMeshNode* node = MakePlanarMeshNode(-10, -10, 10, 10, 0);
    surface->SetNode(node);
    engine->GetDynamicRootNode()->AddChild(node);
    surface->SetName("sea");
    ASSERT_EQ(db->AddObject(surface, nullptr), 0);
    task->AddSurface(surface);
    task->AddSurface(surface);
    EXPECT_EQ(task->GetPlanarShapeCount(), 1u);
    ASSERT_NE(node->GetPlanarShape(), nullptr);
    EXPECT_EQ(node->GetPlanarShape()->GetFlags() & kPlanarUnbounded, kPlanarUnbounded);
    CVector3 p(20000, -20000, 50), normal;
    EXPECT_EQ(task->GetTerrainHeight(p, normal), 1);
    EXPECT_FLOAT_EQ(p.z, 0.0f);

    task->UpdateSurface(surface);
    EXPECT_EQ(task->GetPlanarShapeCount(), 1u);
    // A rebuild keeps the surface unbounded.
    task->RebuildCollisionData();
    ASSERT_NE(node->GetPlanarShape(), nullptr);
    EXPECT_EQ(node->GetPlanarShape()->GetFlags() & kPlanarUnbounded, kPlanarUnbounded);
    task->RemoveSurface(surface);
    EXPECT_EQ(task->GetPlanarShapeCount(), 0u);
    EXPECT_EQ(node->GetPlanarShape(), nullptr);
    p.z = 50;
    EXPECT_EQ(task->GetTerrainHeight(p, normal), 0);
}

TEST_F(CollisionTaskTest, DetachedTaskNoLongerHearsOfSceneGraphs)
{
    EXPECT_EQ(task->GetRedirector().GetDatabase(), db);
    task->DetachSceneSink();
    EXPECT_EQ(task->GetRedirector().GetDatabase(), nullptr);
    EXPECT_EQ(task->GetRedirector().GetTarget(), nullptr);
    auto* root = new CWorldNode;
    root->AddChild(MakeGridMeshNode(-500, -500, 1000, 2, 0, kMeshNodeHeightProbes));
    SetFlag(AddScenegraph("land", root), "terrain", true);
    EXPECT_EQ(task->GetMeshShapeCount(), 0u);
}

TEST_F(CollisionTaskTest, TaskOutlivingTheSceneFreesTheNodesItHeld)
{
    auto* root = new CWorldNode;
    root->AddChild(MakeGridMeshNode(-500, -500, 1000, 2, 0, kMeshNodeHeightProbes));
    root->AddChild(MakeGridMeshNode(600, -500, 1000, 2, 0, kMeshNodeHeightProbes));
    SetFlag(AddScenegraph("land", root), "terrain", true);
    AddActor("craft", kActorCollider, MakeBoxModel(2, kMeshNodeCollidable), CVector3());
    // Unheard, the scene graph goes while the task still holds its tiles.
    task->DetachSceneSink();
    ASSERT_EQ(db->DestroyObjectByName("land"), 0);
    EXPECT_EQ(task->GetMeshShapeCount(), 3u) << "two tiles and the craft's own shape";
    CVector3 p(0, 0, 9), normal;
    EXPECT_EQ(task->GetTerrainHeight(p, normal), 2) << "the held tiles are still whole";
    CVoskarGOD::DeleteGOD();
    db = nullptr;
    DestroyTask();
}

// The pool's capacity for one test; what it held before comes back after.
class PoolCapacity {
public:
    explicit PoolCapacity(uint32_t capacity) : mSaved(GetCollisionRecordPool().capacity)
    {
        GetCollisionRecordPool().capacity = capacity;
    }
    ~PoolCapacity() { GetCollisionRecordPool().capacity = mSaved; }
    PoolCapacity(const PoolCapacity&) = delete;
    PoolCapacity& operator=(const PoolCapacity&) = delete;

private:
    uint32_t mSaved;
};

// Clearing hands records to a full pool, which deletes them: the tree must
// have let go of them first (the sanitizer build sees any later write).
TEST_F(CollisionTaskTest, ResizingTheWorldWithMoreRecordsThanThePoolTakesFreesThemUnused)
{
    CCollisionRecordPool& pool = GetCollisionRecordPool();
    const uint32_t deleted = pool.deletedCount;
    for (int i = 0; i < 201; ++i) AddActor("c" + std::to_string(i), kActorCollider, nullptr, CVector3());
    ASSERT_EQ(task->GetRecordCount(), 201u);
    ASSERT_FALSE(task->GetRoot()->IsSplit()) << "the records still sit in the root";
    task->SetWorldBounds(-1000, -1000, -1000, 1000, 1000, 1000);
    EXPECT_EQ(task->GetRecordCount(), 0u);
    EXPECT_TRUE(task->GetColliders().empty());
    EXPECT_TRUE(task->GetRoot()->GetRecords().empty());
    EXPECT_EQ(pool.records.size(), 200u);
    EXPECT_EQ(pool.deletedCount, deleted + 1) << "the one the full pool had no room for";
}

TEST_F(CollisionTaskTest, ClearingWithNoRoomInThePoolFreesRecordsOutsideTheWorld)
{
    const PoolCapacity noRoom(0);
    CCollisionRecordPool& pool = GetCollisionRecordPool();
    const uint32_t deleted = pool.deletedCount;
    CActor* actor = AddActor("far", kActorCollider, MakeBoxModel(1, 0), CVector3(30000, 0, 0));
    const auto& outside = task->GetRoot()->GetOutside();
    ASSERT_NE(std::find(outside.begin(), outside.end(), task->GetRecord(actor)), outside.end());
    task->ClearAll();
    EXPECT_EQ(task->GetRecordCount(), 0u);
    EXPECT_TRUE(task->GetRoot()->GetOutside().empty());
    EXPECT_EQ(pool.deletedCount, deleted + 1);
}

}  // namespace
