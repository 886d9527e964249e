#include <gtest/gtest.h>

#include "geometry/Material.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/ProgramClasses.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "engine3d/CameraNode.h"
#include "engine3d/EffectCtrl.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/RootNode.h"
#include "engine3d/Scenegraph.h"
#include "engine3d/Voskar3DEngine.h"
#include "support/GameEngineFixture.h"
#include "god/GameObjectDB.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"
#include "support/CaptureStdout.h"
#include "support/CountingMemoryHooks.h"
#include "support/RecordingRenderer.h"
#include "support/EngineName.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

// Logs every panel event into the renderer's log, so the order of events and
// renderer calls shows in one list.
class CPanelEventLog : public CPanelDrawSink {
public:
    explicit CPanelEventLog(std::vector<std::string>& log) : mLog(log) {}
    bool HandleEvent(CPanelDrawEvent& event, CPanelDrawSource*) override {
        mLog.push_back("event " + std::to_string(event.panel) + " " + std::to_string(event.phase));
        views.push_back(event.view);
        return true;
    }
    std::vector<const CCameraView*> views;

private:
    std::vector<std::string>& mLog;
};

class GameEngineTest : public GameEngineFixture {
protected:

    // A world node at p under parent holding a mesh node of one triangle;
    // the mesh node is answered.
    static CMeshNode* MeshAt(CSGNode* parent, float x, float y, float z, uint8_t opacity = 255) {
        auto* place = new CWorldNode;
        place->SetLocalPosition(x, y, z);
        parent->AddChild(place);
        auto* mesh = NewMesh(opacity);
        place->AddChild(mesh);
        return mesh;
    }
    static CMeshNode* NewMesh(uint8_t opacity = 255) {
        auto* mesh = new CMeshNode;
        CAbsSubMesh* s = mesh->GetMesh()->AddSubMesh();
        s->AddVertex(-1, 0, 0);
        s->AddVertex(1, 0, 0);
        s->AddVertex(0, 0, 1);
        s->AddTriangle(0, 1, 2);
        mesh->GetMesh()->SetAlpha(opacity);
        mesh->UpdateRadiusFromMesh();
        return mesh;
    }
    std::vector<const CMeshNode*> Drawn(const CPanelDrawList& list, uint8_t pass) {
        std::vector<const CMeshNode*> nodes;
        for (const SDrawItem& item : list.items)
            if (item.pass == pass) nodes.push_back(item.node);
        return nodes;
    }


    CRecordingRenderer renderer;
};

TEST_F(GameEngineTest, TwoPanelFrameSendsPanelEventsAroundEachPanel) {
    CPanelEventLog events(renderer.log);
    engine->AddSink(&events);
    engine->SetRenderer(&renderer);
    ASSERT_EQ(Run("SetNumPanels 2"), 0);
    EXPECT_EQ(engine->Execute(0, 0), 0);
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"begin", "event 0 0", "panel 0", "event 0 1", "event 1 0",
                                                      "panel 1", "event 1 1", "end"}));
    EXPECT_EQ(events.views[0], &engine->GetViewport(0)->view);
    EXPECT_EQ(events.views[2], &engine->GetViewport(1)->view);
    ASSERT_EQ(renderer.panels.size(), 2u);
    EXPECT_EQ(renderer.panels[1].y, 224);
    EXPECT_EQ(renderer.panels[1].height, 224);
    EXPECT_EQ(renderer.frames, 1);
    engine->RemoveSink(&events);
}

TEST_F(GameEngineTest, FullScreenPanelDrawsOnlyItsOwnGraphsAfterThePlayersPanels) {
    CPanelEventLog events(renderer.log);
    engine->AddSink(&events);
    engine->SetRenderer(&renderer);
    ASSERT_EQ(Run("SetNumPanels 2"), 0);
    MeshAt(engine->GetDynamicRootNode(), 0, 20, 0);
    MeshAt(engine->GetBannerRootNode(), 0, 10, 0);
    CMeshNode* scene = MeshAt(engine->GetPanelSceneRoot(2), 0, 10, 0);
    CMeshNode* overlay = MeshAt(engine->GetPanelOverlayRoot(2), 10, 10, 1);
    auto* camera = new CCameraNode;
    engine->GetWorldRootNode()->AddChild(camera);
    engine->SetViewportCamera(camera, 2); // the full-screen panel has no camera
    EXPECT_EQ(engine->GetViewport(2)->GetCamera(), nullptr);

    engine->Execute(0, 0);
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"begin", "event 0 0", "panel 0", "event 0 1", "event 1 0",
                                                      "panel 1", "event 1 1", "panel 2", "end"}));
    ASSERT_EQ(renderer.panels.size(), 3u);
    const CPanelDrawList& list = renderer.panels[2];
    EXPECT_EQ(list.panel, 2u);
    EXPECT_EQ(std::vector<int32_t>({list.x, list.y, list.width, list.height}), std::vector<int32_t>({0, 0, 640, 448}));
    std::vector<const CMeshNode*> order;
    for (const SDrawItem& item : list.items) order.push_back(item.node);
    EXPECT_EQ(order, (std::vector<const CMeshNode*>{scene, overlay}));
    // Split-screen layout keeps to the players' panels.
    EXPECT_EQ(engine->CountActiveViewports(), 2u);
    EXPECT_EQ(engine->GetViewport(1)->height, 224);
    EXPECT_EQ(engine->GetViewport(3), nullptr);

    // Emptied, the panel is not handed over at all.
    engine->GetPanelSceneRoot(2)->ReleaseAllChildren();
    engine->GetPanelOverlayRoot(2)->ReleaseAllChildren();
    renderer.log.clear();
    engine->Execute(0, 0);
    EXPECT_EQ(renderer.log, (std::vector<std::string>{"begin", "event 0 0", "panel 0", "event 0 1", "event 1 0",
                                                      "panel 1", "event 1 1", "end"}));
    engine->RemoveSink(&events);
}

TEST_F(GameEngineTest, NothingIsDrawnOrSentWithoutARendererOrWhileDisabled) {
    CPanelEventLog events(renderer.log);
    engine->AddSink(&events);
    MeshAt(engine->GetDynamicRootNode(), 0, 20, 0);
    engine->Execute(0, 0);
    engine->SetRenderer(&renderer);
    engine->SetRenderingEnabled(false);
    engine->Execute(16, 16);
    EXPECT_TRUE(renderer.log.empty());
    EXPECT_TRUE(events.views.empty());
    engine->SetRenderingEnabled(true);
    engine->Execute(16, 16);
    EXPECT_EQ(renderer.frames, 1);
    engine->RemoveSink(&events);
}

TEST_F(GameEngineTest, DrawListOrderCullingLevelsOfDetailAndBlending) {
    auto* camera = new CCameraNode; // at the origin looking along +Y
    engine->GetWorldRootNode()->AddChild(camera);
    engine->SetViewportCamera(camera, 0);
    EXPECT_EQ(camera->GetRefCount(), 1);

    CMeshNode* env = MeshAt(engine->GetEnvironmentRoot(), 0, -50, 0); // behind, yet drawn: infinite
    auto* model = new CModelNode;
    model->SetLocalPosition(0, 50, 0);
    engine->GetWorldRootNode()->AddChild(model);
    CMeshNode* nearLevel = NewMesh();
    CMeshNode* farLevel = NewMesh();
    model->AddLODChild(nearLevel, 0, 100);
    model->AddLODChild(farLevel, 100, 1000);
    CMeshNode* opaque = MeshAt(engine->GetDynamicRootNode(), 0, 20, 0);
    MeshAt(engine->GetDynamicRootNode(), 0, -50, 0); // behind the camera: culled
    MeshAt(engine->GetDynamicRootNode(), 500, 50, 0); // far to the right: culled
    CMeshNode* hidden = MeshAt(engine->GetDynamicRootNode(), 0, 25, 0);
    hidden->GetParent()->SetHiddenFlag(true);
    CMeshNode* blendNear = MeshAt(engine->GetDynamicRootNode(), 0, 30, 0, 128);
    CMeshNode* blendFar = MeshAt(engine->GetDynamicRootNode(), 0, 80, 0);
    blendFar->GetMesh()->GetSubMesh(0)->SetVertexAlpha(true);
    CMeshNode* final = MeshAt(engine->GetFinalRootNode(), 0, 5, 0);
    CScenegraph* late = engine->CreateScenegraph(nullptr, "late", 0, true);
    CMeshNode* lateMesh = MeshAt(late->GetRootNode(), 0, 40, 0);
    CMeshNode* panelMesh = MeshAt(engine->GetPanelSceneRoot(0), 0, 10, 0);
    // Not a number sorts as 0: first in walk order, yet drawn last.
    CMeshNode* overlayNaN = MeshAt(engine->GetPanelOverlayRoot(0), 30, 30, std::nanf(""));
    CMeshNode* overlayHigh = MeshAt(engine->GetPanelOverlayRoot(0), 10, 10, 5);
    CMeshNode* overlayLow = MeshAt(engine->GetPanelOverlayRoot(0), 20, 20, 1);
    MeshAt(engine->GetPanelOverlayRoot(1), 20, 20, 1); // another panel's overlay

    engine->SetRenderer(&renderer);
    engine->Execute(0, 0);
    ASSERT_EQ(renderer.panels.size(), 1u);
    const CPanelDrawList& list = renderer.panels[0];
    std::vector<const CMeshNode*> order;
    for (const SDrawItem& item : list.items) order.push_back(item.node);
    EXPECT_EQ(order, (std::vector<const CMeshNode*>{env, nearLevel, opaque, lateMesh, blendFar, blendNear, final,
                                                    panelMesh, overlayHigh, overlayLow, overlayNaN}));
    EXPECT_EQ(Drawn(list, kDrawPassInfinite), (std::vector<const CMeshNode*>{env, final}));
    EXPECT_EQ(Drawn(list, kDrawPassPanelCamera), (std::vector<const CMeshNode*>{panelMesh}));
    EXPECT_EQ(list.items[4].flags & kDrawItemBlended, kDrawItemBlended);
    EXPECT_EQ(list.items[5].opacity, 128);
    EXPECT_NEAR(list.items[1].position.y, 50.0f, 1e-5f);
    EXPECT_EQ(list.width, 640);
    EXPECT_EQ(list.height, 448);

    // "LOD 0.25": the model now counts as 200 away and draws its far level.
    ASSERT_EQ(Run("LOD 0.25"), 0);
    engine->Execute(0, 0);
    EXPECT_EQ(renderer.panels[1].items[1].node, farLevel);
    // Environment offset: the infinite view's eye.
    engine->SetEnvironmentOffset(12.0f);
    engine->Execute(0, 0);
    EXPECT_EQ(renderer.panels[2].infiniteView.GetEye(), CVector3(0, 0, 12));
    EXPECT_EQ(renderer.panels[2].panelCameraView.GetEye(), CVector3(0, 0, 0));
}

// A node that counts the walks that look at it (every walk asks each node
// it visits whether it is a mesh).
class CCountedNode : public CWorldNode {
public:
    bool IsKindOf(uint32_t classID) const override {
        ++asked;
        return CWorldNode::IsKindOf(classID);
    }
    mutable int asked = 0;
};

// A craft out of the view whose bound is up to date (as the collision pass
// leaves the crafts' each frame) is passed over whole, its nodes
// unvisited; one the view's edge cuts through, or out of view with a
// far-off child in it, keeps every mesh the view sees; a craft whose bound
// is stale is walked as before and its bound left stale (the game reads
// stored bounds as last computed).
TEST_F(GameEngineTest, SubtreesOutOfTheViewAreNotVisitedAndEdgeMeshesStay) {
    auto* camera = new CCameraNode; // at the origin looking along +Y
    engine->GetWorldRootNode()->AddChild(camera);
    engine->SetViewportCamera(camera, 0);
    engine->SetRenderer(&renderer);
    engine->Execute(0, 0);
    const CViewFrustum& frustum = renderer.panels[0].view.frustum;

    struct SCraft {
        CWorldNode* craft;
        CCountedNode* part;
        CMeshNode* mesh;
    };
    const auto craftAt = [this](float x, float y, float z) {
        auto* craft = new CWorldNode;
        craft->SetLocalPosition(x, y, z);
        engine->GetDynamicRootNode()->AddChild(craft);
        auto* part = new CCountedNode;
        craft->AddChild(part);
        CMeshNode* mesh = NewMesh();
        part->AddChild(mesh);
        return SCraft{craft, part, mesh};
    };
    const SCraft inView = craftAt(0, 50, 0);
    const SCraft right = craftAt(500, 50, 0);
    const SCraft behind = craftAt(0, -50, 0);
    // Its centre outside the right side, its mesh reaching in.
    const SCraft edge = craftAt(50, 50, 0);
    const float reach = frustum.Distance(CViewFrustum::kRight, CVector3(50, 50, 0));
    ASSERT_LT(reach, 0.0f);
    edge.mesh->SetBoundingSphere(0, 0, 0, -reach + 0.01f);
    // A craft out of view whose far-off child sits in it: the craft's bound
    // holds the child's, so the child is drawn.
    const SCraft wide = craftAt(-500, 50, 0);
    auto* outrider = new CWorldNode;
    outrider->SetLocalPosition(500, 10, 0);
    wide.craft->AddChild(outrider);
    CMeshNode* outriderMesh = NewMesh();
    outrider->AddChild(outriderMesh);

    // Left stale: out of view, yet walked.
    const SCraft stale = craftAt(-500, 50, 0);
    for (const SCraft& craft : {inView, right, behind, edge, wide}) craft.craft->GetBoundingSphere();

    engine->Execute(0, 0);
    ASSERT_EQ(renderer.panels.size(), 2u);
    EXPECT_EQ(Drawn(renderer.panels[1], kDrawPassScene),
              (std::vector<const CMeshNode*>{inView.mesh, edge.mesh, outriderMesh}));
    EXPECT_GT(inView.part->asked, 0);
    EXPECT_GT(edge.part->asked, 0);
    EXPECT_EQ(right.part->asked, 0);
    EXPECT_EQ(behind.part->asked, 0);
    EXPECT_GT(stale.part->asked, 0);
    EXPECT_NE(stale.craft->GetDirtyBits() & kNodeDirtyBound, 0);
}

// More items than a sort handles by insertion: blended meshes at two
// distances and overlay meshes at two depths, interleaved; equals keep the
// order the walk met them in, frame after frame.
TEST_F(GameEngineTest, BlendedAndOverlayItemsAtEqualDepthKeepWalkOrder) {
    auto* camera = new CCameraNode; // at the origin looking along +Y
    engine->GetWorldRootNode()->AddChild(camera);
    engine->SetViewportCamera(camera, 0);
    std::vector<const CMeshNode*> nearBlended, farBlended, highOverlay, lowOverlay;
    for (int i = 0; i < 24; ++i) {
        const bool far = i % 2 == 0;
        (far ? farBlended : nearBlended).push_back(MeshAt(engine->GetDynamicRootNode(), 0, far ? 80.0f : 30.0f, 0, 128));
        (far ? lowOverlay : highOverlay)
            .push_back(MeshAt(engine->GetPanelOverlayRoot(0), float(i), float(i), far ? 1.0f : 5.0f));
    }
    std::vector<const CMeshNode*> expected = farBlended;
    expected.insert(expected.end(), nearBlended.begin(), nearBlended.end());
    expected.insert(expected.end(), highOverlay.begin(), highOverlay.end());
    expected.insert(expected.end(), lowOverlay.begin(), lowOverlay.end());

    engine->SetRenderer(&renderer);
    for (size_t frame = 0; frame < 2; ++frame) {
        engine->Execute(0, 0);
        ASSERT_EQ(renderer.panels.size(), frame + 1);
        std::vector<const CMeshNode*> order;
        for (const SDrawItem& item : renderer.panels[frame].items) order.push_back(item.node);
        EXPECT_EQ(order, expected) << "frame " << frame;
    }
}

// A renderer that keeps only how many items each panel drew: the recording
// renderer's copies and log would be counted with the engine's allocations.
class CItemCountingRenderer : public CRecordingRenderer {
public:
    void BeginFrame() override {}
    void DrawPanel(const CPanelDrawList& list) override { lastItems = list.items.size(); }
    void EndFrame() override {}
    size_t lastItems = 0;
};

// A mission's scene grows as it plays, an item or two a frame (bolts,
// explosions, widgets): the panel's lists have room from the start rather
// than growing to each new size (a range insert into the cleared list sized
// it exactly, a reallocation for every frame with one item more).
TEST_F(GameEngineTest, SceneGrowingAnItemAFrameDrawsWithoutAllocating) {
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    CItemCountingRenderer counting;
    auto* camera = new CCameraNode; // at the origin looking along +Y
    engine->GetWorldRootNode()->AddChild(camera);
    engine->SetViewportCamera(camera, 0);
    engine->SetRenderer(&counting);
    engine->Execute(0, 0);
    uint64_t allocations = 0;
    for (int i = 0; i < 90; ++i) {
        // Opaque, blended and overlay items in turn.
        if (i % 3 == 2)
            MeshAt(engine->GetPanelOverlayRoot(0), float(i), float(i), 1.0f);
        else
            MeshAt(engine->GetDynamicRootNode(), 0, 20.0f + float(i), 0, i % 3 == 0 ? 255 : 128);
        CCountingMemoryHooks count;
        engine->Execute(0, 0);
        allocations += count.Allocations();
    }
    EXPECT_EQ(counting.lastItems, 90u);
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    engine->SetRenderer(nullptr);
}

TEST_F(GameEngineTest, ItemsCarryMaterialPassesAndBlendingMaterialsDrawFarToNear) {
    auto* camera = new CCameraNode; // at the origin looking along +Y
    engine->GetWorldRootNode()->AddChild(camera);
    engine->SetViewportCamera(camera, 0);
    // Materials built in code, as procedural geometry makes them; the meshes
    // below hold them and give them back.
    auto* glow = new CMaterial;
    glow->SetAdditive(true);
    glow->UpdateRenderSetup();
    auto* twoLayers = new CMaterial;
    CTextureLayer base, detail;
    detail.kind = kLayerDetail;
    twoLayers->AddLayer(base);
    twoLayers->AddLayer(detail);
    twoLayers->UpdateRenderSetup();
    CMeshNode* plain = MeshAt(engine->GetDynamicRootNode(), 0, 20, 0);
    plain->GetMesh()->GetSubMesh(0)->SetMaterial(twoLayers);
    CMeshNode* glowNear = MeshAt(engine->GetDynamicRootNode(), 0, 30, 0);
    glowNear->GetMesh()->GetSubMesh(0)->SetMaterial(glow);
    CMeshNode* opaqueFar = MeshAt(engine->GetDynamicRootNode(), 0, 60, 0);
    CMeshNode* glowFar = MeshAt(engine->GetDynamicRootNode(), 0, 90, 0);
    glowFar->GetMesh()->GetSubMesh(0)->SetMaterial(glow);

    engine->SetRenderer(&renderer);
    engine->Execute(0, 0);
    ASSERT_EQ(renderer.panels.size(), 1u);
    const std::vector<SDrawItem>& items = renderer.panels[0].items;
    std::vector<const CMeshNode*> order;
    for (const SDrawItem& item : items) order.push_back(item.node);
    EXPECT_EQ(order, (std::vector<const CMeshNode*>{plain, plain, opaqueFar, glowFar, glowNear}));
    EXPECT_EQ(items[0].renderPass, &twoLayers->GetRenderPasses()[0]);
    EXPECT_EQ(items[1].renderPass->blend, kBlendDetail);
    EXPECT_EQ(items[2].material, nullptr);
    EXPECT_EQ(items[3].material, glow);
    EXPECT_EQ(items[3].renderPass->blend, kBlendAdditive);
    EXPECT_EQ(items[3].flags & kDrawItemBlended, kDrawItemBlended);
    EXPECT_EQ(items[0].flags & kDrawItemBlended, 0);
}

TEST_F(GameEngineTest, FinalGraphStaysLastAfterALaterPriorityZeroGraph) {
    engine->CreateScenegraph(nullptr, "late", 0, true);
    engine->CreateScenegraph(nullptr, "later", 0, true);
    std::vector<std::string> names;
    for (CScenegraph* g : engine->GetDrawList()) names.push_back(g->GetFullName());
    EXPECT_EQ(names, (std::vector<std::string>{"_environmentsg", "_worldsg", "_dynamicsg", "late", "later",
                                               "_finalsg"}));
}

TEST_F(GameEngineTest, PanelsViewportsAndCameras) {
    EXPECT_EQ(engine->CountActiveViewports(), 1u);
    EXPECT_EQ(engine->GetViewport(3), nullptr);
    EXPECT_EQ(engine->GetMainViewport(), engine->GetViewport(0));
    // Without a camera: identity view at the origin with the camera defaults.
    EXPECT_NEAR(engine->GetMainViewport()->view.fov, CCameraNode::kDefaultFOV, 1e-6f);
    EXPECT_TRUE(engine->IsPointInViewport({0, 50, 0}));
    EXPECT_FALSE(engine->IsPointInViewport({0, -50, 0}));

    auto* camera = new CCameraNode;
    camera->SetLocalPosition(0, -100, 0);
    CMatrix3 back; // looks along -Y
    CMatrix3::SetAxisAngle(back, CVector3(0, 0, 1), 3.14159265f);
    camera->SetLocalRotation(back);
    engine->GetWorldRootNode()->AddChild(camera);
    engine->SetViewportCamera(camera, 1);
    EXPECT_FALSE(engine->IsPointInViewport({0, -150, 0})); // panel 1 is not active
    ASSERT_EQ(Run("SetNumPanels 2"), 0);
    EXPECT_EQ(engine->CountActiveViewports(), 2u);
    EXPECT_TRUE(engine->IsPointInViewport({0, -150, 0}));
    EXPECT_EQ(engine->GetViewport(1)->view.GetEye(), CVector3(0, -100, 0));
    engine->SetViewportCamera(camera, 7); // ignored
    EXPECT_EQ(camera->GetRefCount(), 1);
    // The viewport's reference keeps the camera when its holder lets go.
    engine->GetWorldRootNode()->RemoveChild(camera);
    engine->SetViewportCamera(nullptr, 1); // the last reference: the camera goes
    EXPECT_EQ(engine->GetViewport(1)->GetCamera(), nullptr);
}

TEST_F(GameEngineTest, CommandsAnswerAsTheConsoleExpects) {
    struct Layout {
        const char* line;
        int32_t result;
        uint32_t active;
        int32_t height0;
    };
    const Layout layouts[] = {
        {"SetNumPanels 2", 0, 2, 224}, {"SetNumPanels 3", 1, 2, 224}, {"SetNumPanels 0", 1, 2, 224},
        {"SetNumPanels two", 1, 2, 224}, {"SetNumPanels", 702, 2, 224}, {"SetNumPanels 1,2", 702, 2, 224},
        {"setnumpanels 1", 0, 1, 448},
    };
    for (const Layout& c : layouts) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), c.result);
        EXPECT_EQ(engine->CountActiveViewports(), c.active);
        EXPECT_EQ(engine->GetViewport(0)->height, c.height0);
    }

    {
        CaptureStdout capture;
        EXPECT_EQ(Run("setenv missing,1"), 1);
        EXPECT_NE(capture.Take().find("Couldn't find scenegraph \"missing\"."), std::string::npos);
    }
    CScenegraph* env = engine->CreateScenegraph(nullptr, "currenv", 700, true);
    EXPECT_EQ(Run("SetEnvironment currenv,1"), 0);
    EXPECT_EQ(env->GetType(), kScenegraphInfinite);
    EXPECT_EQ(Run("setenv currenv,0"), 0);
    EXPECT_EQ(env->GetType(), kScenegraphNormal);
    EXPECT_EQ(Run("setenv currenv"), 702);

    {
        CaptureStdout capture;
        EXPECT_EQ(Run("ropt bgcolor,0,0,0"), 1);
        EXPECT_NE(capture.Take().find("No current renderer"), std::string::npos);
    }
    EXPECT_EQ(Run("ropt"), 702);
    engine->SetRenderer(&renderer);
    EXPECT_EQ(Run("ropt bgcolor,0,0,0"), 0);
    EXPECT_EQ(renderer.GetProperty("bgcolor").AsULong(), 0xFF000000u);
    EXPECT_EQ(Run("SetRendererOption FogColor ,10,20,300"), 0);
    EXPECT_EQ(renderer.GetProperty("fogcolor").AsULong(), 0xFFFF140Au); // 300 held at 255
    EXPECT_EQ(Run("ropt ambcolor,1,2"), 702);
    EXPECT_EQ(Run("ropt fogdensity,0.25"), 0);
    EXPECT_FLOAT_EQ(renderer.GetProperty("fogdensity").AsFloat(), 0.25f);
    EXPECT_EQ(Run("ropt fogenable,1"), 0);
    EXPECT_TRUE(renderer.GetProperty("fogenable").AsBool());
    EXPECT_EQ(Run("ropt somethingnew,abc"), 0);
    EXPECT_EQ(renderer.GetProperty("somethingnew").AsString(), "abc");
    EXPECT_EQ(Run("ropt fogstart"), 702);
    ASSERT_EQ(renderer.propertyWrites.size(), 5u);
    EXPECT_EQ(renderer.propertyWrites[0].name, "bgcolor");

    struct LODCase {
        const char* line;
        int32_t result;
        float factor;
    };
    const LODCase lods[] = {{"LOD 2.5", 0, 2.5f}, {"LOD 0", 0, 1.0f}, {"LOD -3", 0, 1.0f}, {"LOD", 702, 1.0f}};
    for (const LODCase& c : lods) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), c.result);
        EXPECT_EQ(engine->GetLODFactor(), c.factor);
    }
    engine->UnregisterCommands(&commands);
    std::string help;
    EXPECT_NE(commands.FindCommand("LOD", help), 0);
    EXPECT_NE(commands.FindCommand("ropt", help), 0);
}

TEST_F(GameEngineTest, SinksLayOutPanelsAndDropDestroyedGraphs) {
    CRenderChangeEvent change;
    change.kind = kRenderChangeModeChanged;
    change.newMode.width = 800;
    change.newMode.height = 600;
    engine->HandleEvent(change, nullptr);
    EXPECT_EQ(engine->GetViewport(0)->width, 800);
    EXPECT_EQ(engine->GetViewport(0)->height, 600);
    change.kind = kRenderChangeSelected;
    change.newMode.width = 320;
    engine->HandleEvent(change, nullptr);
    EXPECT_EQ(engine->GetViewport(0)->width, 800);
    ASSERT_EQ(Run("SetNumPanels 2"), 0);
    EXPECT_EQ(engine->GetViewport(1)->y, 300);
    // The full-screen panel covers the whole display, split or not.
    for (const auto& [value, expected] : {std::pair{engine->GetViewport(2)->x, 0}, {engine->GetViewport(2)->y, 0},
                                          {engine->GetViewport(2)->width, 800}, {engine->GetViewport(2)->height, 600}})
        EXPECT_EQ(value, expected);

    // The database destroys a graph: its lifecycle event takes it out of the
    // draw list, and its clean-up afterwards finds it gone.
    CScenegraph* temp = engine->CreateScenegraph(nullptr, "temp", 100, true);
    ASSERT_NE(temp, nullptr);
    EXPECT_EQ(engine->GetDrawList().size(), 5u);
    EXPECT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("temp"), 0);
    EXPECT_EQ(engine->GetDrawList().size(), 4u);
    EXPECT_EQ(engine->FindScenegraph("temp"), nullptr);

    // The event alone (the graph still alive) is enough, and a second
    // removal does nothing.
    CScenegraph* kept = engine->CreateScenegraph(nullptr, "kept", 100, true);
    CGOBLifecycleEvent destroyed;
    destroyed.pObject = kept;
    destroyed.ucKind = CGOBLifecycleEvent::kDestroyed;
    engine->HandleEvent(destroyed, nullptr);
    EXPECT_EQ(engine->GetDrawList().size(), 4u);
    EXPECT_EQ(kept->GetEngine(), nullptr);
    engine->RemoveScenegraph(kept);
    EXPECT_EQ(CAbsGameObjectDB::GetGOD()->DestroyObjectByName("kept"), 0);
    EXPECT_EQ(engine->GetDrawList().size(), 4u);
}

TEST_F(GameEngineTest, LoadedSceneGivesTheEnvironmentOffset) {
    CScene scene;
    EXPECT_EQ(engine->Init(nullptr), 0); // no "Scene" yet: nothing to watch
    EXPECT_EQ(engine->GetSceneWatched(), nullptr);
    GetClassManager()->RegisterObject("Scene", &scene);
    EXPECT_EQ(engine->Init(nullptr), 0);
    EXPECT_TRUE(scene.HasSink(engine));

    scene.SetProperty("envoffset", CValue("7.5"));
    scene.SendSceneEvent(CSceneChangeEvent::kGoingAway, scene);
    EXPECT_EQ(engine->GetEnvironmentOffset(), 0.0f);
    scene.SendSceneEvent(CSceneChangeEvent::kLoaded, scene);
    EXPECT_EQ(engine->GetEnvironmentOffset(), 7.5f);
    // The infinite graphs are drawn about that height.
    engine->SetRenderer(&renderer);
    engine->Execute(0, 0);
    EXPECT_EQ(renderer.panels[0].infiniteView.GetEye(), CVector3(0, 0, 7.5f));

    engine->Shutdown();
    EXPECT_FALSE(scene.HasSink(engine));
    scene.SetProperty("envoffset", CValue(-2.0f));
    scene.SendSceneEvent(CSceneChangeEvent::kLoaded, scene);
    EXPECT_EQ(engine->GetEnvironmentOffset(), 7.5f);

    // Still watching when the engine goes: the destructor leaves the scene.
    EXPECT_EQ(engine->Init(nullptr), 0);
    delete engine;
    engine = nullptr;
    EXPECT_EQ(scene.GetSinkCount(), 0u);
    GetClassManager()->UnregisterObject("Scene");
    engine = new CVoskar3DEngine;
    RegisterEngineName(engine);
    engine->RegisterCommands(&commands);
}

TEST_F(GameEngineTest, IsATaskNamedAsTheEngineTask) {
    EXPECT_EQ(engine->GetName(), "3d-engine");
    EXPECT_TRUE(engine->IsKindOf(CVoskar3DEngine::kClassID));
    EXPECT_TRUE(engine->IsKindOf(CAbs3DEngine::kClassID));
    EXPECT_TRUE(engine->IsKindOf(CTask::kClassID));
}

TEST(EffectCtrl, SubscriptionForTheMissingEffectClassAnswersOne) {
    EnlistProgramClasses();
    RegisterStaticClasses();
    CAbsGameObjectDB::SetGOD(new CGameObjectDB);
    CZOVObject* object = GetClassManager()->CreateObject(CEffectCtrl::kClassID, nullptr);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->IsKindOf(CController::kClassID));
    auto* effects = static_cast<CEffectCtrl*>(object);
    EXPECT_EQ(effects->GetSubscriptionResult(), 1);
    EXPECT_EQ(effects->GetCaps(), 0u);
    GetClassManager()->DestroyObject(object);
    CAbsGameObjectDB::DeleteGOD();
}

} // namespace
