#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "engine3d/3DEngine.h"
#include "engine3d/CameraNode.h"
#include "engine3d/LightNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Renderer.h"
#include "engine3d/RootNode.h"
#include "engine3d/Scenegraph.h"
#include "god/GameObjectDB.h"
#include "support/CaptureStdout.h"
#include "support/RecordingRenderer.h"
#include "support/EngineName.h"

namespace {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnlistEngine3DClasses();
        EnlistGodClasses();
        RegisterStaticClasses();
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        engine = new C3DEngine;
        RegisterEngineName(engine);
    }
    void TearDown() override {
        UnregisterEngineName();
        delete engine;
        CAbsGameObjectDB::DeleteGOD();
    }
    C3DEngine* engine = nullptr;
};

TEST_F(EngineTest, FixedGraphsAreBuiltInDatabaseObjects) {
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    for (const char* name : {"_EnvironmentSG", "_WorldSG", "_DynamicSG", "_FinalSG", "_BannerSG", "_Panel0Overlay",
                             "_Panel0Scene", "_Panel1Overlay", "_Panel1Scene"}) {
        SCOPED_TRACE(name);
        CGameObject* object = db->FindObjectByName(name);
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->IsKindOf(CScenegraph::kClassID));
        EXPECT_FALSE(object->IsVolatile());
        EXPECT_TRUE(static_cast<CScenegraph*>(object)->GetRootNode()->IsKindOf(CRootNode::kClassID));
    }
    EXPECT_EQ(engine->FindScenegraph("_DynamicSG")->GetRootNode(), engine->GetDynamicRootNode());
    EXPECT_EQ(engine->FindScenegraph("_EnvironmentSG")->GetType(), kScenegraphInfinite);
    EXPECT_EQ(engine->FindScenegraph("_FinalSG")->GetType(), kScenegraphInfinite);
    EXPECT_TRUE(engine->FindScenegraph("_Panel1Overlay")->IsOverlay());
    EXPECT_EQ(engine->GetWorldRootNode(), engine->FindScenegraph("_WorldSG")->GetRootNode());
    EXPECT_NE(engine->GetWorldRootNode(), engine->GetDynamicRootNode());
    EXPECT_EQ(engine->GetMainOverlayRoot(), engine->GetPanelOverlayRoot(0));
    EXPECT_EQ(engine->GetViewportRoot(1), engine->FindScenegraph("_Panel1Overlay")->GetRootNode());
    EXPECT_EQ(engine->GetPanelOverlayRoot(2), engine->FindScenegraph("_Panel2Overlay")->GetRootNode());
    EXPECT_EQ(engine->GetPanelSceneRoot(2), engine->FindScenegraph("_Panel2Scene")->GetRootNode());
    EXPECT_TRUE(engine->FindScenegraph("_Panel2Overlay")->IsOverlay());
    EXPECT_EQ(engine->GetPanelOverlayRoot(3), nullptr);
    EXPECT_EQ(engine->GetPanelSceneRoot(3), nullptr);
    // A database clean-up of volatile objects keeps them.
    db->DestroyVolatileObjects(false);
    EXPECT_NE(db->FindObjectByName("_DynamicSG"), nullptr);
}

TEST_F(EngineTest, DrawListIsOrderedByPriorityThenCreation) {
    engine->CreateScenegraph(nullptr, "currenv", 700, true);
    engine->CreateScenegraph(nullptr, "surface0", 380, true);
    engine->CreateScenegraph(nullptr, "hidden", 500, false);
    std::vector<std::string> names;
    for (CScenegraph* g : engine->GetDrawList()) names.push_back(g->GetFullName());
    EXPECT_EQ(names, (std::vector<std::string>{"_environmentsg", "currenv", "_worldsg", "surface0", "_dynamicsg",
                                               "_finalsg"}));
    // A graph the database destroys leaves the list.
    CAbsGameObjectDB::GetGOD()->DestroyObjectByName("surface0");
    EXPECT_EQ(engine->GetDrawList().size(), 5u);
    EXPECT_EQ(engine->FindScenegraph("surface0"), nullptr);
}

TEST_F(EngineTest, CreateScenegraphKeepsTheGivenRootOrRefusesADuplicateName) {
    auto* root = new CRootNode;
    CScenegraph* graph = engine->CreateScenegraph(root, "LoadedScene", 100, true);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetRootNode(), root);
    EXPECT_EQ(root->GetRefCount(), 1);
    EXPECT_EQ(graph->GetPriority(), 100u);

    CaptureStdout capture;
    EXPECT_EQ(engine->CreateScenegraph(nullptr, "loadedscene", 100, true), nullptr);
    EXPECT_NE(capture.Take().find("Couldn't add scenegraph loadedscene to the game database"), std::string::npos);
}

TEST_F(EngineTest, LightsReachTheRendererOnlyWhenThereIsOne) {
    auto* light = new CLightNode;
    light->AddRef();
    EXPECT_EQ(engine->EnableLight(light, true), 1);
    CRecordingRenderer renderer;
    engine->SetRenderer(&renderer);
    EXPECT_EQ(engine->EnableLight(light, true), 0);
    EXPECT_EQ(renderer.GetLightSlots().GetLight(0), light);
    engine->UpdateLight(light);
    ASSERT_EQ(renderer.lightCalls.size(), 2u);
    EXPECT_FALSE(renderer.lightCalls[1].enable); // the update
    EXPECT_EQ(engine->RemoveNode(light), 0);
    EXPECT_EQ(light->GetRendererSlot(), -1);
    light->SetHiddenFlag(true);
    EXPECT_EQ(engine->AddNode(light), 0); // hidden: added switched off
    EXPECT_EQ(renderer.GetLightSlots().GetNumActive(), 0);
    light->SetHiddenFlag(false);
    EXPECT_EQ(engine->AddNode(light), 0);
    EXPECT_EQ(renderer.GetLightSlots().GetNumActive(), 1);
    auto* notALight = new CWorldNode;
    EXPECT_EQ(engine->AddNode(notALight), 1);
    notALight->Release();
    engine->ClearRenderer();
    EXPECT_EQ(engine->GetRenderer(), nullptr);
    EXPECT_EQ(engine->EnableLight(light, false), 1);
    renderer.EnableLight(light, false);
    light->Release();
    engine->SetRenderingEnabled(false);
    EXPECT_FALSE(engine->IsRenderingEnabled());
}

TEST_F(EngineTest, VisibleMeshNodesSkipHiddenSubtreesAndDisabledGraphs) {
    auto* model = new CModelNode;
    auto* near = new CMeshNode;
    auto* far = new CMeshNode;
    model->AddLODChild(near, 0, 100);
    model->AddLODChild(far, 100, 8000);
    engine->GetDynamicRootNode()->AddChild(model);
    auto* hiddenModel = new CModelNode;
    hiddenModel->AddLODChild(new CMeshNode, 0, 0);
    hiddenModel->SetHiddenFlag(true);
    engine->GetDynamicRootNode()->AddChild(hiddenModel);
    auto* overlayText = new CMeshNode;
    engine->GetMainOverlayRoot()->AddChild(overlayText);
    CScenegraph* extra = engine->CreateScenegraph(nullptr, "extra", 10, false);
    auto* extraMesh = new CMeshNode;
    extra->GetRootNode()->AddChild(extraMesh);

    std::vector<CMeshNode*> list;
    engine->GetVisibleMeshNodes(list);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_NE(std::find(list.begin(), list.end(), near), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), far), list.end());
    EXPECT_NE(std::find(list.begin(), list.end(), overlayText), list.end());

    extra->Disable();
    engine->FindScenegraph("_Panel0Overlay")->SetHidden(true);
    list.clear();
    engine->GetVisibleMeshNodes(list);
    EXPECT_EQ(list, (std::vector<CMeshNode*>{near, far}));
}

TEST_F(EngineTest, LODFactorRefusesNonPositiveValues) {
    engine->SetLODFactor(2.5f);
    EXPECT_EQ(engine->GetLODFactor(), 2.5f);
    engine->SetLODFactor(0.0f);
    EXPECT_EQ(engine->GetLODFactor(), 1.0f);
    engine->SetEnvironmentOffset(-3.0f);
    EXPECT_EQ(engine->GetEnvironmentOffset(), -3.0f);
}

TEST(NodeFactories, ClassesAreCreatedByID) {
    EnlistEngine3DClasses();
    EnlistGodClasses();
    RegisterStaticClasses();
    struct Case {
        uint32_t id;
        uint32_t base;
    };
    const Case cases[] = {{15016, CWorldNode::kClassID}, {15018, CWorldNode::kClassID}, {15019, CSGNode::kClassID},
                          {15020, CWorldNode::kClassID}, {15024, CSGNode::kClassID}, {15027, CSGNode::kClassID}};
    for (const Case& c : cases) {
        CZOVObject* object = GetClassManager()->CreateObject(c.id, nullptr);
        ASSERT_NE(object, nullptr) << c.id;
        EXPECT_EQ(object->GetClassID(), c.id);
        EXPECT_TRUE(object->IsKindOf(c.base));
        EXPECT_TRUE(object->IsKindOf(CSGNode::kClassID));
        static_cast<CSGNode*>(object)->Release();
    }
    CZOVObject* camera = GetClassManager()->CreateObject(15016, nullptr);
    EXPECT_NEAR(static_cast<CCameraNode*>(camera)->GetFOV(), 1.2217305f, 1e-7f);
    static_cast<CSGNode*>(camera)->Release();
}

} // namespace
