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
#include "engine3d/SGGameObject.h"
#include "engine3d/Scenegraph.h"
#include "geometry/Model.h"
#include "god/GameObjectDB.h"
#include "storage/ResourceManager.h"
#include "support/EngineName.h"

namespace {

// A resource of another kind, found under a model's extension.
class CNotAModel : public CResource {
public:
    uint16_t GetResTypeID() const override { return 0x0501; }
    void Unload() override {}
};

class SGGameObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnlistEngine3DClasses();
        EnlistGodClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = new C3DEngine;
        RegisterEngineName(engine);
        manager = new CResourceManager(0);
        GetClassManager()->RegisterObject("ResMgr", manager);
        auto* root = new CModelNode;
        root->SetName("box");
        auto* mesh = new CMeshNode;
        mesh->GetMesh()->AddSubMesh()->AddVertex(0, 0, 3);
        mesh->UpdateRadiusFromMesh();
        root->AddLODChild(mesh, 0, 0);
        box = new CModel(CModel::kResTypePackedModel);
        box->SetName("box.pmdl");
        box->SetRoot(root);
        ASSERT_EQ(manager->AddResource(box), 0);
    }
    void TearDown() override {
        CAbsGameObjectDB::DeleteGOD();
        UnregisterEngineName();
        delete engine;
        GetClassManager()->UnregisterObject("ResMgr");
        delete manager;
    }
    CSGGameObject* Make(const char* name, CGameObject* parent = nullptr) {
        auto* o = static_cast<CSGGameObject*>(GetClassManager()->CreateObject(CSGGameObject::kClassID, nullptr));
        o->SetName(name);
        EXPECT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(o, parent), 0);
        return o;
    }

    C3DEngine* engine = nullptr;
    CResourceManager* manager = nullptr;
    CModel* box = nullptr; // held by the test's reference
};

TEST_F(SGGameObjectTest, LoadModelHangsTheInstanceInTheScene) {
    CSGGameObject* craft = Make("craft");
    EXPECT_EQ(craft->LoadModel("box.pmdl"), 0);
    EXPECT_EQ(box->GetRefCount(), 1); // the lookup's reference was given back
    ASSERT_NE(craft->GetNode(), nullptr);
    EXPECT_EQ(craft->GetNode()->GetRefCount(), 1);
    EXPECT_EQ(craft->GetNode()->GetParent(), engine->GetDynamicRootNode());
    EXPECT_EQ(craft->GetNode()->GetOwner(), craft);
    // A child object's model hangs under its parent's node.
    CSGGameObject* gun = Make("gun", craft);
    EXPECT_EQ(gun->LoadModel("box.pmdl"), 0);
    EXPECT_EQ(gun->GetNode()->GetParent(), craft->GetNode());
    EXPECT_EQ(gun->LoadModel("missing.pmdl"), 1);
    // Re-parenting moves the node along.
    CSGGameObject* target = Make("target");
    EXPECT_EQ(target->LoadModel("box.pmdl"), 0);
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->ReparentObject(gun, target), 0);
    EXPECT_EQ(gun->GetNode()->GetParent(), target->GetNode());
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->ReparentObject(gun, nullptr), 0);
    EXPECT_EQ(gun->GetNode()->GetParent(), engine->GetDynamicRootNode());
}

TEST_F(SGGameObjectTest, DefaultModelComesFromTheGeometryProperty) {
    CSGGameObject* plain = Make("plain");
    EXPECT_EQ(plain->LoadDefaultModel(), 1);
    plain->SetProperty("geometry", CValue("box.pmdl"));
    plain->SetProperty("scale", CValue(2.0f));
    EXPECT_EQ(plain->LoadDefaultModel(), 0);
    ASSERT_NE(plain->GetNode(), nullptr);
    EXPECT_EQ(plain->GetNodeScale(), 2.0f);
    EXPECT_NEAR(plain->GetBoundingSphere().radius, 6.0f, 1e-5f);
    CSGNode* first = plain->GetNode();
    EXPECT_EQ(plain->LoadDefaultModel(), 0); // a node exists: nothing new
    EXPECT_EQ(plain->GetNode(), first);
    GetClassManager()->UnregisterObject("ResMgr");
    CSGGameObject* other = Make("other");
    EXPECT_EQ(other->LoadModel("box.pmdl"), 1); // no resource manager
    GetClassManager()->RegisterObject("ResMgr", manager);
}

TEST_F(SGGameObjectTest, ModelsComeFromTheResourceManager) {
    auto* model = new CModel(CModel::kResTypePackedModel);
    model->SetName("Tree.pmdl");
    auto* root = new CWorldNode;
    root->SetName("tree");
    model->SetRoot(root);
    ASSERT_EQ(manager->AddResource(model), 0);
    auto* rock = new CNotAModel;
    rock->SetName("rock.pmdl");
    ASSERT_EQ(manager->AddResource(rock), 0);

    CSGGameObject* o = Make("o");
    EXPECT_EQ(o->LoadModel("tree.pmdl"), 0);
    ASSERT_NE(o->GetNode(), nullptr);
    EXPECT_EQ(o->GetNode()->GetName(), "tree");
    EXPECT_NE(o->GetNode(), root);
    EXPECT_EQ(model->GetRefCount(), 1); // the lookup's reference was given back
    // Another kind of resource under the name is given back and refused.
    CSGGameObject* p = Make("p");
    EXPECT_EQ(p->LoadModel("rock.pmdl"), 1);
    EXPECT_EQ(rock->GetRefCount(), 1);
    EXPECT_EQ(p->GetNode(), nullptr);
    EXPECT_NE(p->LoadModel("missing.pmdl"), 0);
}

TEST_F(SGGameObjectTest, ReloadingAModelReplacesTheObjectsItBroughtAlong) {
    auto* root = new CWorldNode;
    root->SetName("ship");
    auto* cam = new CCameraNode;
    cam->SetName("cam_c");
    root->AddChild(cam);
    auto* ship = new CModel(CModel::kResTypePackedModel);
    ship->SetName("ship.pmdl");
    ship->SetRoot(root);
    ship->SetObjectClass(cam, "CSGGameObject");
    ASSERT_EQ(manager->AddResource(ship), 0);

    CSGGameObject* craft = Make("craft");
    ASSERT_EQ(craft->LoadModel("ship.pmdl"), 0);
    CSGNode* first = craft->GetNode();
    ASSERT_EQ(craft->LoadModel("ship.pmdl"), 0);
    ASSERT_NE(craft->GetNode(), first);
    auto* camObject = static_cast<CSGGameObject*>(CAbsGameObjectDB::GetGOD()->FindObjectByName("craft\\cam_c"));
    ASSERT_NE(camObject, nullptr);
    // The registered name leads to the node of the instance in the scene.
    EXPECT_EQ(camObject->GetNode(), craft->GetNode()->FindNode("cam_c"));
    ASSERT_NE(craft->GetChildren(), nullptr);
    EXPECT_EQ(craft->GetChildren()->size(), 1u);
}

TEST_F(SGGameObjectTest, NodesOutlivingTheirObjectForgetIt) {
    CSGGameObject* o = Make("o");
    ASSERT_EQ(o->LoadModel("box.pmdl"), 0);
    auto* node = static_cast<CModelNode*>(o->GetNode());
    CMeshNode* level = node->GetLODs()[0].node;
    EXPECT_EQ(level->GetOwner(), o);
    node->AddRef(); // another holder, as the collision task keeps shapes
    CAbsGameObjectDB::GetGOD()->DestroyObjectByName("o");
    EXPECT_EQ(node->GetOwner(), nullptr);
    EXPECT_EQ(level->GetOwner(), nullptr);
    node->Release();
}

TEST_F(SGGameObjectTest, HidingAndCleanupFollowTheNode) {
    CSGGameObject* o = Make("o");
    EXPECT_EQ(o->GetBoundingSphere().radius, -1.0f);
    o->LoadModel("box.pmdl");
    CSGNode* node = o->GetNode();
    o->SetHidden(true);
    o->SetHidden(true);
    EXPECT_TRUE(node->IsHidden());
    o->SetHidden(false);
    EXPECT_TRUE(node->IsHidden());
    o->SetHidden(false);
    EXPECT_FALSE(node->IsHidden());
    const uint32_t before = engine->GetDynamicRootNode()->GetNumChildren();
    CAbsGameObjectDB::GetGOD()->DestroyObjectByName("o");
    EXPECT_EQ(engine->GetDynamicRootNode()->GetNumChildren(), before - 1);
}

// What a procedural mesh object does when it is created: a model node with
// one mesh node under the dynamic graph, geometry built in code.
class CProceduralBox : public CSGGameObject {
public:
    int32_t LoadDefaultModel() override {
        auto* model = static_cast<CModelNode*>(GetClassManager()->CreateObject(CModelNode::kClassID, nullptr));
        auto* mesh = static_cast<CMeshNode*>(GetClassManager()->CreateObject(CMeshNode::kClassID, nullptr));
        CAbsSubMesh* s = mesh->GetMesh()->AddSubMesh();
        for (float x : {-1.0f, 1.0f})
            for (float y : {-2.0f, 2.0f}) s->AddVertex(x, y, 2.0f);
        s->AddTriangle(0, 1, 2);
        s->AddTriangle(1, 3, 2);
        model->AddLODChild(mesh, 0, 0);
        SetNode(model);
        FindNamedObject<CAbs3DEngine>("3DEngine")->GetDynamicRootNode()->AddChild(model);
        mesh->UpdateRadiusFromMesh();
        model->RecalcBound();
        return 0;
    }
};

TEST_F(SGGameObjectTest, ProceduralMeshObjectMovesTurnsAndBoundsConsistently) {
    auto* box = new CProceduralBox;
    box->SetName("box");
    ASSERT_EQ(CAbsGameObjectDB::GetGOD()->AddObject(box, nullptr), 0);
    box->OnCreate();
    auto* node = static_cast<CWorldNode*>(box->GetNode());
    ASSERT_EQ(node->GetParent(), engine->GetDynamicRootNode());
    const float r = std::sqrt(1.0f + 4.0f + 4.0f);
    EXPECT_NEAR(node->GetBoundingSphere().radius, r, 1e-5f);

    node->SetLocalPosition(10, 20, 30);
    CMatrix3 turn;
    CMatrix3::SetAxisAngle(turn, CVector3(0, 0, 1), 1.5707964f);
    node->SetLocalRotation(turn);
    CVector3 forward;
    box->GetForwardVector(forward);
    EXPECT_NEAR(forward.x, -1.0f, 1e-6f);
    EXPECT_NEAR(forward.y, 0.0f, 1e-6f);
    const float* p = GetNodeWorldPosition(node);
    EXPECT_EQ(CVector3::FromArray(p), CVector3(10, 20, 30));
    const CBoundingSphere& b = node->GetBoundingSphere();
    EXPECT_NEAR(b.centre[0], 10.0f, 1e-5f);
    EXPECT_NEAR(b.centre[2], 30.0f, 1e-5f);
    EXPECT_NEAR(b.radius, r, 1e-5f);
    // A vertex of the mesh lies inside the bound wherever the node is.
    const CMeshNode* mesh = static_cast<CModelNode*>(node)->GetLODs()[0].node;
    const CVector3 v = const_cast<CMeshNode*>(mesh)->LocalToWorld(CVector3(1, 2, 2));
    EXPECT_NEAR(v.x, 8.0f, 1e-5f);
    EXPECT_NEAR(v.y, 21.0f, 1e-5f);
    EXPECT_LE(CVector3::Length(v - b.GetCentre()), b.radius + 1e-4f);

    CSGGameObject* other = Make("other");
    other->SetNode(new CWorldNode);
    engine->GetDynamicRootNode()->AddChild(other->GetNode());
    EXPECT_NEAR(box->DistanceTo(other), std::sqrt(100.0f + 400.0f + 900.0f), 1e-3f);
}

TEST_F(SGGameObjectTest, ScenegraphFlagsAreBuiltInProperties) {
    CScenegraph* graph = engine->CreateScenegraph(nullptr, "surface0", 380, true);
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(graph->GetProperty("terrain").AsBool());
    EXPECT_EQ(graph->SetProperty("Terrain", CValue(true)), 0);
    EXPECT_TRUE(graph->IsTerrain());
    EXPECT_TRUE(graph->GetProperty("terrain").AsBool());
    EXPECT_EQ(graph->AddProperty("water", CValue(true)), 1);
    EXPECT_FALSE(graph->IsWater());
    graph->SetHidden(true);
    EXPECT_TRUE(graph->GetRootNode()->IsHidden());
    EXPECT_TRUE(graph->IsKindOf(CSGGameObject::kClassID));
}

} // namespace
