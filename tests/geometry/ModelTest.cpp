#include <gtest/gtest.h>

#include <cmath>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/PropertySet.h"
#include "engine3d/3DEngine.h"
#include "engine3d/CameraNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/RootNode.h"
#include "engine3d/SGGameObject.h"
#include "geometry/Model.h"
#include "god/GameObjectDB.h"
#include "support/CaptureStdout.h"

namespace {

// ship (world, at 0,0,1)
//   hull (model node, collidable): levels near [0,100] and far [100,8000]
//   cam_c (camera, fov 1.0, object CSGGameObject, user data "role"="cockpit")
//   group (root node)
//     turret (world, object CSGGameObject)
//       barrel (world, object CSGGameObject)
//       junk (world, object CNoSuchClass)
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnlistEngine3DClasses();
        EnlistGodClasses();
        EnlistStorageClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        auto* ship = new CWorldNode;
        ship->SetName("ship");
        ship->SetLocalPosition(0, 0, 1);
        hull = new CModelNode;
        hull->SetName("hull");
        hull->SetFlags(kModelNodeCollidable);
        auto* nearLevel = new CMeshNode;
        nearLevel->SetFlags(kMeshNodeCollidable | kMeshNodeHeightProbes);
        CAbsSubMesh* s = nearLevel->GetMesh()->AddSubMesh();
        s->AddVertex(2, 0, 0);
        s->AddVertex(0, 2, 0);
        s->AddVertex(0, 0, 2);
        s->AddTriangle(0, 1, 2);
        nearLevel->UpdateRadiusFromMesh();
        auto* farLevel = new CMeshNode;
        farLevel->GetMesh()->AddSubMesh()->AddVertex(1, 0, 0);
        hull->AddLODChild(nearLevel, 0, 100);
        hull->AddLODChild(farLevel, 100, 8000);
        ship->AddChild(hull);
        auto* cam = new CCameraNode;
        cam->SetName("cam_c");
        cam->SetFOV(1.0f);
        cam->SetLocalPosition(0, 2, 1);
        cam->EnsureUserData().SetProperty("role", CValue("cockpit"));
        ship->AddChild(cam);
        auto* group = new CRootNode;
        group->SetName("group");
        ship->AddChild(group);
        auto* turret = new CWorldNode;
        turret->SetName("turret");
        group->AddChild(turret);
        auto* barrel = new CWorldNode;
        barrel->SetName("barrel");
        turret->AddChild(barrel);
        auto* junk = new CWorldNode;
        junk->SetName("junk");
        turret->AddChild(junk);
        model.SetRoot(ship);
        model.SetObjectClass(cam, "CSGGameObject");
        model.SetObjectClass(turret, "15005");
        model.SetObjectClass(barrel, "CSGGameObject");
        model.SetObjectClass(junk, "CNoSuchClass");
    }
    void TearDown() override { CAbsGameObjectDB::DeleteGOD(); }

    CSGGameObject* MakeOwner(const char* name) {
        auto* owner = static_cast<CSGGameObject*>(GetClassManager()->CreateObject(CSGGameObject::kClassID, nullptr));
        owner->SetName(name);
        return owner;
    }

    CModel model;
    CModelNode* hull = nullptr;
};

TEST_F(ModelTest, InstanceCopiesTheTreeAndSharesGeometry) {
    CWorldNode* inst = CModel::CreateInstance(&model, nullptr);
    ASSERT_NE(inst, nullptr);
    EXPECT_NE(inst, model.GetRoot());
    EXPECT_EQ(inst->GetRefCount(), 0);
    EXPECT_TRUE(inst->IsFreshInstance());
    EXPECT_FALSE(model.GetRoot()->IsFreshInstance());
    inst->AddRef();

    auto* h = static_cast<CModelNode*>(inst->FindNode("hull"));
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->GetClassID(), CModelNode::kClassID);
    EXPECT_EQ(h->GetFlags(), kModelNodeCollidable);
    ASSERT_EQ(h->GetLODs().size(), 2u);
    EXPECT_EQ(h->GetLODs()[1].nearDistance, 100.0f);
    EXPECT_EQ(h->GetLODs()[1].farDistance, 8000.0f);
    CMeshNode* level = h->GetLODs()[0].node;
    EXPECT_EQ(level->GetParent(), h);
    EXPECT_EQ(level->GetRefCount(), 1); // the model node's
    EXPECT_EQ(level->GetFlags(), kMeshNodeCollidable | kMeshNodeHeightProbes);
    EXPECT_EQ(level->GetMesh()->GetSubMesh(0), hull->GetLODs()[0].node->GetMesh()->GetSubMesh(0));
    EXPECT_EQ(level->GetMesh()->GetRadius(), 2.0f);

    auto* cam = static_cast<CCameraNode*>(inst->FindNode("cam_c"));
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetFOV(), 1.0f);
    EXPECT_EQ(cam->GetUserData()->GetProperty("role").ToString(), "cockpit");
    EXPECT_EQ(cam->GetOwner(), nullptr);
    // Up to date: world transforms and bounds need no refresh.
    std::vector<CSGNode*> all;
    inst->CollectNodes(all);
    EXPECT_EQ(all.size(), 9u);
    for (CSGNode* n : all) EXPECT_EQ(n->GetDirtyBits(), 0) << n->GetName();
    EXPECT_EQ(cam->GetWorldPosition()[2], 2.0f);
    // The near level (radius 2 about the ship origin at z 1) merged with the
    // camera's point at (0, 2, 2), sqrt(5) away.
    EXPECT_NEAR(inst->GetBoundingSphere().radius, (std::sqrt(5.0f) + 2.0f) / 2.0f, 1e-5f);
    EXPECT_EQ(inst->Release(), 0);
}

TEST_F(ModelTest, InstancingForARegisteredOwnerAddsObjectNodesToTheDatabase) {
    CSGGameObject* owner = MakeOwner("craft");
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    ASSERT_EQ(db->AddObject(owner, nullptr), 0);
    CaptureStdout capture;
    CWorldNode* inst = CModel::CreateInstance(&model, owner);
    capture.Take();
    ASSERT_NE(inst, nullptr);
    owner->SetNode(inst);

    auto* cam = static_cast<CSGGameObject*>(db->FindObjectByName("craft\\cam_c"));
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetNode(), inst->FindNode("cam_c"));
    EXPECT_EQ(cam->GetNode()->GetRefCount(), 1);
    EXPECT_EQ(cam->GetProperty("role").ToString(), "cockpit");
    auto* barrel = static_cast<CSGGameObject*>(db->FindObjectByName("craft\\turret\\barrel"));
    ASSERT_NE(barrel, nullptr);
    EXPECT_EQ(barrel->GetParent(), db->FindObjectByName("craft\\turret"));
    EXPECT_EQ(db->FindObjectByName("craft\\turret\\junk"), nullptr);
    // Every cloned node names the owner.
    EXPECT_EQ(inst->FindNode("barrel")->GetOwner(), owner);
    EXPECT_EQ(inst->FindNode("hull")->GetOwner(), owner);
}

TEST_F(ModelTest, ARefusedObjectNodeLeavesNeitherObjectNorLink) {
    // Two object nodes of one name under one parent: the database refuses
    // the second object, which goes at once.
    CSGNode* turret = model.GetRoot()->FindNode("turret");
    auto* twin = new CWorldNode;
    twin->SetName("barrel");
    turret->AddChild(twin);
    model.SetObjectClass(twin, "CSGGameObject");
    CSGGameObject* owner = MakeOwner("craft");
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    ASSERT_EQ(db->AddObject(owner, nullptr), 0);
    CaptureStdout capture;
    CWorldNode* inst = CModel::CreateInstance(&model, owner);
    capture.Take();
    ASSERT_NE(inst, nullptr);
    owner->SetNode(inst);
    auto* barrel = static_cast<CSGGameObject*>(db->FindObjectByName("craft\\turret\\barrel"));
    ASSERT_NE(barrel, nullptr);
    ASSERT_NE(barrel->GetNode(), nullptr);
    EXPECT_EQ(barrel->GetNode()->GetParent(), inst->FindNode("turret"));
    EXPECT_EQ(barrel->GetParent()->GetChildren()->size(), 1u);
    // Both barrel nodes stay in the tree, each held only by what should.
    std::vector<CSGNode*> all;
    inst->CollectNodes(all);
    int barrels = 0;
    for (CSGNode* n : all)
        if (n->GetName() == "barrel") {
            ++barrels;
            EXPECT_EQ(n->GetRefCount(), n == barrel->GetNode() ? 1 : 0);
        }
    EXPECT_EQ(barrels, 2);
}

TEST_F(ModelTest, InstancingForAnUnregisteredOwnerLinksObjectsForItsLaterRegistration) {
    CSGGameObject* owner = MakeOwner("craft2");
    CWorldNode* inst = CModel::CreateInstance(&model, owner);
    ASSERT_NE(inst, nullptr);
    owner->SetNode(inst);
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    EXPECT_EQ(db->FindObjectByName("craft2\\cam_c"), nullptr);
    ASSERT_NE(owner->GetChildren(), nullptr);
    EXPECT_EQ(owner->GetChildren()->size(), 2u); // cam_c and turret
    ASSERT_EQ(db->AddObject(owner, nullptr), 0);
    EXPECT_NE(db->FindObjectByName("craft2\\cam_c"), nullptr);
    EXPECT_NE(db->FindObjectByName("craft2\\turret\\barrel"), nullptr);
}

TEST_F(ModelTest, FindWorldNodeCopiesTheNamedSubtree) {
    CWorldNode* turret = CModel::FindWorldNode(&model, "turret", nullptr);
    ASSERT_NE(turret, nullptr);
    EXPECT_NE(turret, model.GetRoot()->FindNode("turret"));
    EXPECT_EQ(turret->GetParent(), nullptr);
    EXPECT_EQ(turret->GetNumChildren(), 2u);
    EXPECT_EQ(model.GetRoot()->FindNode("turret")->GetParent()->GetName(), "group"); // prototype untouched
    turret->AddRef();
    turret->Release();
    EXPECT_EQ(CModel::FindWorldNode(&model, "missing", nullptr), nullptr);
    EXPECT_EQ(CModel::FindWorldNode(&model, "group", nullptr), nullptr); // a root node is no world node
    CWorldNode* whole = CModel::FindWorldNode(&model, nullptr, nullptr);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetName(), "ship");
    whole->Release();
    CModel empty;
    EXPECT_EQ(CModel::CreateInstance(&empty, nullptr), nullptr);
}

} // namespace

namespace {

TEST(ModelResource, AnswersEitherModelTypeAndUnloadsItsTree) {
    CModel plain;
    CModel packed(CModel::kResTypePackedModel);
    EXPECT_EQ(plain.GetResTypeID(), 0x0403);
    EXPECT_EQ(packed.GetResTypeID(), 0x0404);
    EXPECT_TRUE(CModel::IsModel(&plain));
    EXPECT_TRUE(CModel::IsModel(&packed));
    EXPECT_FALSE(CModel::IsModel(nullptr));
    auto* root = new CWorldNode;
    root->AddRef(); // watch it outlive the model's reference
    packed.SetRoot(root);
    packed.SetObjectClass(root, "CSGGameObject");
    EXPECT_EQ(root->GetRefCount(), 2);
    packed.Unload();
    EXPECT_EQ(packed.GetRoot(), nullptr);
    EXPECT_EQ(packed.GetObjectClass(root), nullptr);
    EXPECT_EQ(root->GetRefCount(), 1);
    EXPECT_EQ(CModel::CreateInstance(&packed, nullptr), nullptr);
    root->Release();
}

} // namespace
