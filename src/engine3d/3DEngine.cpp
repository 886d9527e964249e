#include "engine3d/3DEngine.h"

#include <algorithm>
#include <cmath>

#include "core/ClassManager.h"
#include "core/KeptList.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "engine3d/CameraNode.h"
#include "engine3d/LightNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "engine3d/Renderer.h"
#include "engine3d/RootNode.h"
#include "engine3d/Scenegraph.h"
#include "engine3d/Texture.h"
#include "geometry/Material.h"
#include "geometry/Mesh.h"
#include "geometry/Model.h"
#include "god/AbsGameObjectDB.h"
#include "storage/ResourceManager.h"

namespace {


void CollectVisible(CSGNode* node, std::vector<CMeshNode*>& list) {
    if (!node || node->IsHidden()) return;
    if (node->IsKindOf(CMeshNode::kClassID)) list.push_back(static_cast<CMeshNode*>(node));
    if (const std::vector<CSGNode*>* children = node->GetChildren())
        for (CSGNode* child : *children) CollectVisible(child, list);
}

// One walk of graphs for a panel's draw list: the view it is drawn with,
// whether nodes are culled against that view, and where the items go.
struct SWalk {
    const CCameraView& view;
    uint8_t pass;
    bool cull;
    float lodFactor;
    std::vector<SDrawItem>& opaque;
    std::vector<SDrawItem>& blended;
};

// A model node's level is drawn when its [near, far) holds the distance
// (levels 0, 0 always).
bool LevelSelected(const CModelNode::SLOD& level, float distance) {
    if (level.nearDistance == 0.0f && level.farDistance == 0.0f) return true;
    return distance >= level.nearDistance && distance < level.farDistance;
}

void AddMeshItems(CMeshNode* node, SWalk& walk) {
    CAbsMesh* mesh = node->GetMesh();
    const CBoundingSphere& bound = node->GetBoundingSphere();
    SDrawItem item;
    item.node = node;
    item.position = CVector3::FromArray(GetNodeWorldPosition(node));
    item.rotation = *GetNodeWorldOrientation(node);
    item.scale = CVector3::FromArray(node->GetWorldScale());
    item.distance = (bound.GetCentre() - walk.view.GetEye()).Length();
    item.pass = walk.pass;
    item.opacity = mesh->GetAlpha();
    if (node->GetFlags() & kMeshNodeFlatPath) item.flags |= kDrawItemFlat;
    for (uint32_t i = 0; i < mesh->GetNumSubMeshes(); ++i) {
        CAbsSubMesh* sub = mesh->GetSubMesh(i);
        if (sub->GetNumActivePrimitives() == 0) continue;
        item.subMesh = sub;
        item.subMeshIndex = i;
        const CMaterial* material = sub->GetMaterial();
        const bool blended = sub->HasVertexAlpha() || item.opacity < 255 || (material && material->Blends());
        item.flags = static_cast<uint8_t>(blended ? (item.flags | kDrawItemBlended) : (item.flags & ~kDrawItemBlended));
        std::vector<SDrawItem>& list = blended ? walk.blended : walk.opaque;
        item.material = material;
        // One item per render pass of the material, in the passes' order.
        if (!material || material->GetRenderPasses().empty()) {
            item.renderPass = nullptr;
            item.order = uint32_t(list.size());
            list.push_back(item);
            continue;
        }
        for (const SRenderPass& pass : material->GetRenderPasses()) {
            item.renderPass = &pass;
            item.order = uint32_t(list.size());
            list.push_back(item);
        }
    }
}

// Whether a node's world bound lies wholly behind a plane of the view by
// more than the rounding of the bounds merged into it: a node's bound holds
// its children's, so then no mesh of the subtree passes its own test and
// the subtree adds nothing. The margin (far above a float's rounding of
// coordinates and radii of this size) keeps that so for a mesh whose bound
// just touches a plane.
bool SubtreeOutside(const CViewFrustum& frustum, const CBoundingSphere& sphere) {
    const CVector3 c = sphere.GetCentre();
    const float margin = 1e-4f * (sphere.radius + std::fabs(c.x) + std::fabs(c.y) + std::fabs(c.z)) + 1e-3f;
    for (int i = 0; i < CViewFrustum::kNumPlanes; ++i)
        if (frustum.Distance(i, c) < -(sphere.radius + margin)) return true;
    return false;
}

void WalkNode(CSGNode* node, SWalk& walk) {
    if (!node || node->IsHidden()) return;
    const std::vector<CSGNode*>* children = node->GetChildren();
    if (node->IsKindOf(CMeshNode::kClassID)) {
        if (walk.cull && !CViewFrustum::SphereVisible(walk.view.frustum, node->GetBoundingSphere())) return;
        AddMeshItems(static_cast<CMeshNode*>(node), walk);
    } else if (walk.cull && children && !(node->GetDirtyBits() & kNodeDirtyBound) &&
               SubtreeOutside(walk.view.frustum, node->GetStoredBoundingSphere())) {
        // A craft or a bolt out of the view, its bound brought up to date
        // by the collision pass: its nodes are not visited one by one (a
        // clean bound has clean bounds and transforms below it). A stale
        // bound is not computed for this: what it would cost is the walk
        // it saves, and the game reads some stored bounds as they were
        // last computed (a power's effect sizes itself by its own).
        return;
    }
    if (!children) return;
    const CModelNode* model = node->IsKindOf(CModelNode::kClassID) ? static_cast<CModelNode*>(node) : nullptr;
    float distance = 0.0f;
    if (model && !model->GetLODs().empty())
        distance = (CVector3::FromArray(GetNodeWorldPosition(node)) - walk.view.GetEye()).Length() / walk.lodFactor;
    for (CSGNode* child : *children) {
        if (model) {
            const auto& levels = model->GetLODs();
            const auto level = std::find_if(levels.begin(), levels.end(),
                                            [child](const CModelNode::SLOD& l) { return l.node == child; });
            if (level != levels.end() && !LevelSelected(*level, distance)) continue;
        }
        WalkNode(child, walk);
    }
}

// Sorts by the key, largest first, equal keys in walk order: a stable
// sort without the buffer std::stable_sort allocates on every call.
template <class TKey>
void SortLargestFirst(std::vector<SDrawItem>& items, TKey key) {
    std::sort(items.begin(), items.end(), [&key](const SDrawItem& a, const SDrawItem& b) {
        const float ka = key(a), kb = key(b);
        return ka > kb || (!(kb > ka) && a.order < b.order);
    });
}

void SortFarToNear(std::vector<SDrawItem>& items) {
    // A distance that is not a number sorts as 0: std::sort needs a strict
    // order.
    SortLargestFirst(items, [](const SDrawItem& item) { return std::isnan(item.distance) ? 0.0f : item.distance; });
}

// The overlay's order key: world z, with anything that is not a finite
// number taken as 0 so the ordering stays strict.
float OverlayDepth(const SDrawItem& item) { return std::isfinite(item.position.z) ? item.position.z : 0.0f; }

bool HasChildren(const CScenegraph* graph) {
    const CSGNode* root = graph ? graph->GetRootNode() : nullptr;
    return root && root->GetNumChildren() != 0;
}

// The panel's list is cleared each frame and refilled list by list: a range
// insert into a list too small makes it exactly as large as needed, which
// would reallocate on every frame whose scene has one item more. Growing by
// at least double keeps a scene that grows in play from reallocating often.
void Append(std::vector<SDrawItem>& to, const std::vector<SDrawItem>& from) {
    MakeListRoom(to, to.size() + from.size());
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

C3DEngine::C3DEngine() {
    mFixed[kEnv] = MakeFixedGraph(kEnvironmentSG, 700, kScenegraphInfinite, false, true);
    mFixed[kWorld] = MakeFixedGraph(kWorldSG, 400, kScenegraphNormal, false, true);
    mFixed[kDynamic] = MakeFixedGraph(kDynamicSG, 350, kScenegraphNormal, false, true);
    mFixed[kFinal] = MakeFixedGraph(kFinalSG, 0, kScenegraphInfinite, false, true);
    mFixed[kBanner] = MakeFixedGraph(kBannerSG, 0, kScenegraphNormal, false, false);
    mFixed[kPanel0Overlay] = MakeFixedGraph("_Panel0Overlay", 0, kScenegraphNormal, true, false);
    mFixed[kPanel0Scene] = MakeFixedGraph("_Panel0Scene", 0, kScenegraphNormal, false, false);
    mFixed[kPanel1Overlay] = MakeFixedGraph("_Panel1Overlay", 0, kScenegraphNormal, true, false);
    mFixed[kPanel1Scene] = MakeFixedGraph("_Panel1Scene", 0, kScenegraphNormal, false, false);
    mFixed[kPanel2Overlay] = MakeFixedGraph("_Panel2Overlay", 0, kScenegraphNormal, true, false);
    mFixed[kPanel2Scene] = MakeFixedGraph("_Panel2Scene", 0, kScenegraphNormal, false, false);
    LayoutPanels(mDisplayWidth, mDisplayHeight);
    // Room for a mission's scene from the start, so the lists do not grow
    // while it plays (crafts, bolts, explosions and widgets come and go).
    mPanelList.items.reserve(kPanelItemRoom);
    for (std::vector<SDrawItem>* walkList :
         {&mWalkLists.before, &mWalkLists.opaque, &mWalkLists.blended, &mWalkLists.after, &mWalkLists.overlay})
        walkList->reserve(kWalkItemRoom);
}

C3DEngine::~C3DEngine() {
    // The graphs the database owns outlive the engine; they only forget it.
    std::vector<CScenegraph*> graphs;
    graphs.swap(mGraphs);
    mDrawList.clear();
    for (CScenegraph* graph : graphs) graph->SetEngine(nullptr);

    // The fixed graphs are built in: the database lets them go, the engine
    // deletes them.
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    for (CScenegraph*& graph : mFixed) {
        if (!graph) continue;
        if (database && graph->IsInDatabase()) database->DestroyObjectByNetID(graph->GetNetID());
        graph->Cleanup();
        delete graph;
        graph = nullptr;
    }
}

CScenegraph* C3DEngine::MakeFixedGraph(const char* name, uint32_t priority, uint8_t type, bool overlay, bool add) {
    CScenegraph* graph = MakeGraph(nullptr, name, priority, add, true);
    if (!graph) return nullptr;
    graph->SetType(type);
    if (overlay) graph->SetProperty("overlay", CValue(true));
    return graph;
}

CScenegraph* C3DEngine::MakeGraph(CSGNode* root, const std::string& name, uint32_t priority, bool add,
                                  bool builtin) {
    CClassManager* manager = GetClassManager();
    CZOVObject* object = manager ? manager->CreateObject(CScenegraph::kClassID, nullptr) : nullptr;
    if (!object || !object->IsKindOf(CScenegraph::kClassID)) {
        if (object) manager->DestroyObject(object);
        Log(kLogError, "Couldn't add scenegraph %s to the game database", name.c_str());
        return nullptr;
    }
    auto* graph = static_cast<CScenegraph*>(object);
    graph->SetName(name);
    if (builtin) graph->SetVolatile(false);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database || database->AddObject(graph, nullptr) != 0) {
        Log(kLogError, "Couldn't add scenegraph %s to the game database", name.c_str());
        // A fixed graph is kept without the database: every caller relies
        // on its root. Others are destroyed.
        if (!builtin) {
            manager->DestroyObject(graph);
            return nullptr;
        }
    }
    graph->SetPriority(priority);
    graph->SetRootNode(root ? root : new CRootNode);
    graph->SetEngine(this);
    mGraphs.push_back(graph);
    if (add) FileInDrawList(graph);
    return graph;
}

void C3DEngine::FileInDrawList(CScenegraph* graph) {
    // Descending priority, creation order among equals; "_FinalSG" stays
    // last whatever comes after it.
    const CScenegraph* final = mFixed[kFinal];
    auto at = std::find_if(mDrawList.begin(), mDrawList.end(), [graph, final](const CScenegraph* g) {
        return g->GetPriority() < graph->GetPriority() || g == final;
    });
    mDrawList.insert(at, graph);
}

CScenegraph* C3DEngine::CreateScenegraph(CSGNode* root, const std::string& name, uint32_t priority, bool add) {
    return MakeGraph(root, name, priority, add, false);
}

CScenegraph* C3DEngine::FindScenegraph(const std::string& name) const {
    const std::string key = NormalizedKey(name);
    for (CScenegraph* graph : mGraphs)
        if (graph->GetFullName() == key) return graph;
    return nullptr;
}

void C3DEngine::RemoveScenegraph(CScenegraph* graph) {
    mGraphs.erase(std::remove(mGraphs.begin(), mGraphs.end(), graph), mGraphs.end());
    mDrawList.erase(std::remove(mDrawList.begin(), mDrawList.end(), graph), mDrawList.end());
    // A fixed graph stays the engine's to delete (the database never deletes
    // built-in objects); without its root it simply draws nothing.
    if (graph->GetEngine() == this) graph->SetEngine(nullptr);
}

CSGNode* C3DEngine::FixedRoot(EFixed which) const { return mFixed[which] ? mFixed[which]->GetRootNode() : nullptr; }

CSGNode* C3DEngine::GetWorldRootNode() const { return FixedRoot(kWorld); }
CSGNode* C3DEngine::GetDynamicRootNode() const { return FixedRoot(kDynamic); }
CSGNode* C3DEngine::GetEnvironmentRoot() const { return FixedRoot(kEnv); }
CSGNode* C3DEngine::GetFinalRootNode() const { return FixedRoot(kFinal); }
CSGNode* C3DEngine::GetBannerRootNode() const { return FixedRoot(kBanner); }

C3DEngine::EFixed C3DEngine::OverlayOf(uint32_t panel) {
    return panel == 0 ? kPanel0Overlay : panel == 1 ? kPanel1Overlay : kPanel2Overlay;
}

C3DEngine::EFixed C3DEngine::SceneOf(uint32_t panel) {
    return panel == 0 ? kPanel0Scene : panel == 1 ? kPanel1Scene : kPanel2Scene;
}

CSGNode* C3DEngine::GetPanelOverlayRoot(uint32_t panel) const {
    if (panel >= kNumPanels) return nullptr;
    return FixedRoot(OverlayOf(panel));
}

CSGNode* C3DEngine::GetPanelSceneRoot(uint32_t panel) const {
    if (panel >= kNumPanels) return nullptr;
    return FixedRoot(SceneOf(panel));
}

int32_t C3DEngine::EnableLight(CLightNode* light, bool on) {
    if (!mpRenderer || !light) return 1;
    return mpRenderer->EnableLight(light, on);
}

void C3DEngine::UpdateLight(CLightNode* light) {
    if (mpRenderer && light) mpRenderer->UpdateLight(light);
}

int32_t C3DEngine::AddNode(CSGNode* node) {
    if (!node || !node->IsKindOf(CLightNode::kClassID)) return 1;
    return EnableLight(static_cast<CLightNode*>(node), !node->IsHidden());
}

int32_t C3DEngine::RemoveNode(CSGNode* node) {
    if (!node || !node->IsKindOf(CLightNode::kClassID)) return 1;
    return EnableLight(static_cast<CLightNode*>(node), false);
}

void C3DEngine::GetVisibleMeshNodes(std::vector<CMeshNode*>& list) const {
    for (CScenegraph* graph : mGraphs)
        if (graph->IsEnabled()) CollectVisible(graph->GetRootNode(), list);
}

CViewport* C3DEngine::GetViewport(uint32_t panel) {
    if (panel >= kNumPanels) return nullptr;
    mViewports[panel].UpdateView();
    return &mViewports[panel];
}

void C3DEngine::SetViewportCamera(CCameraNode* camera, uint32_t panel) {
    if (panel < kNumPlayerPanels) mViewports[panel].SetCamera(camera);
}

uint32_t C3DEngine::CountActiveViewports() const {
    uint32_t n = 0;
    for (uint32_t panel = 0; panel < kNumPlayerPanels; ++panel)
        if (mViewports[panel].IsActive()) ++n;
    return n;
}

bool C3DEngine::IsPointInViewport(const CVector3& point) {
    for (uint32_t panel = 0; panel < kNumPlayerPanels; ++panel) {
        CViewport& viewport = mViewports[panel];
        if (!viewport.IsActive()) continue;
        viewport.UpdateView();
        if (CCameraView::IsPointVisible(viewport.view, point)) return true;
    }
    return false;
}

int32_t C3DEngine::SetNumPanels(uint32_t count) {
    if (count < 1 || count > kNumPlayerPanels) return 1;
    mNumPanels = count;
    if (mpRenderer && mpRenderer->GetDisplayMode().width > 0 && mpRenderer->GetDisplayMode().height > 0)
        LayoutPanels(mpRenderer->GetDisplayMode().width, mpRenderer->GetDisplayMode().height);
    else
        LayoutPanels(mDisplayWidth, mDisplayHeight);
    return 0;
}

void C3DEngine::LayoutPanels(uint32_t width, uint32_t height) {
    mDisplayWidth = width;
    mDisplayHeight = height;
    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    CViewport& top = mViewports[0];
    CViewport& bottom = mViewports[1];
    top.x = 0;
    top.y = 0;
    top.width = w;
    top.active = 1;
    if (mNumPanels == 1) {
        top.height = h;
        bottom.active = 0;
        bottom.x = bottom.y = bottom.width = bottom.height = 0;
    } else {
        top.height = h / 2;
        bottom.active = 1;
        bottom.x = 0;
        bottom.y = h / 2;
        bottom.width = w;
        bottom.height = h - h / 2;
    }
    CViewport& full = mViewports[kFullScreenPanel];
    full.x = 0;
    full.y = 0;
    full.width = w;
    full.height = h;
    full.active = 1;
    for (CViewport& viewport : mViewports) viewport.UpdateView();
}

void C3DEngine::RenderFrame() {
    CRenderer* renderer = mpRenderer;
    if (!mbRenderingEnabled || !renderer) return;
    renderer->BeginFrame();
    for (uint32_t panel = 0; panel < kNumPlayerPanels; ++panel) {
        CViewport& viewport = mViewports[panel];
        if (!viewport.IsActive()) continue;
        viewport.UpdateView();
        CPanelDrawEvent event;
        event.panel = panel;
        event.view = &viewport.view;
        event.phase = kPanelDrawBefore;
        SendEvent(event);
        BuildPanelDrawList(panel, mPanelList);
        renderer->DrawPanel(mPanelList);
        event.panel = panel;
        event.view = &viewport.view;
        event.phase = kPanelDrawAfter;
        SendEvent(event);
    }
    // Nothing of the world is drawn on the full-screen panel, so it sends no
    // panel events and is left out while it holds nothing.
    if (HasChildren(mFixed[kPanel2Overlay]) || HasChildren(mFixed[kPanel2Scene])) {
        mViewports[kFullScreenPanel].UpdateView();
        BuildPanelDrawList(kFullScreenPanel, mPanelList);
        renderer->DrawPanel(mPanelList);
    }
    renderer->EndFrame();
    mPanelList.Clear();
}

void C3DEngine::BuildPanelDrawList(uint32_t panel, CPanelDrawList& list) {
    list.Clear();
    if (panel >= kNumPanels) return;
    const CViewport& viewport = mViewports[panel];
    list.panel = panel;
    list.x = viewport.x;
    list.y = viewport.y;
    list.width = viewport.width;
    list.height = viewport.height;
    list.view = viewport.view;
    list.envOffset = mEnvOffset;
    list.infiniteView = viewport.view;
    list.infiniteView.Set(CVector3(0.0f, 0.0f, mEnvOffset), viewport.view.rotation, viewport.view.fov,
                          viewport.view.nearZ, viewport.view.farZ, viewport.width, viewport.height);
    list.panelCameraView.Set(CVector3(), CMatrix3(), CPanelDrawList::kPanelCameraFOV,
                             CPanelDrawList::kPanelCameraNear, CPanelDrawList::kPanelCameraFar, viewport.width,
                             viewport.height);

    // The main scene: infinite graphs before the first normal one, the
    // normal graphs' opaque items, their blended items far to near, then
    // the infinite graphs after ("_FinalSG" last). The full-screen panel
    // has no world.
    const bool fullScreen = panel == kFullScreenPanel;
    std::vector<SDrawItem>& before = mWalkLists.before;
    std::vector<SDrawItem>& opaque = mWalkLists.opaque;
    std::vector<SDrawItem>& blended = mWalkLists.blended;
    std::vector<SDrawItem>& after = mWalkLists.after;
    std::vector<SDrawItem>& overlay = mWalkLists.overlay;
    for (std::vector<SDrawItem>* walkList : {&before, &opaque, &blended, &after, &overlay}) walkList->clear();
    bool normalSeen = false;
    for (CScenegraph* graph : mDrawList) {
        if (fullScreen) break;
        if (!graph->IsEnabled() || graph->IsOverlay()) continue;
        if (graph->GetType() == kScenegraphInfinite) {
            SWalk walk{list.infiniteView, kDrawPassInfinite, false, mLODFactor, normalSeen ? after : before,
                       normalSeen ? after : before};
            WalkNode(graph->GetRootNode(), walk);
        } else {
            normalSeen = true;
            SWalk walk{list.view, kDrawPassScene, true, mLODFactor, opaque, blended};
            WalkNode(graph->GetRootNode(), walk);
        }
    }
    SortFarToNear(blended);
    list.items.clear();
    Append(list.items, before);
    Append(list.items, opaque);
    Append(list.items, blended);
    Append(list.items, after);

    // The banner and the panel's own scene with the fixed panel camera.
    opaque.clear();
    blended.clear();
    SWalk panelWalk{list.panelCameraView, kDrawPassPanelCamera, true, mLODFactor, opaque, blended};
    for (CScenegraph* graph : {fullScreen ? nullptr : mFixed[kBanner], mFixed[SceneOf(panel)]})
        if (graph && graph->IsEnabled()) WalkNode(graph->GetRootNode(), panelWalk);
    SortFarToNear(blended);
    Append(list.items, opaque);
    Append(list.items, blended);

    // The overlay in viewport pixels, largest world z first (what lies
    // behind is drawn first), ties in walk order.
    SWalk overlayWalk{list.panelCameraView, kDrawPassOverlay, false, mLODFactor, overlay, overlay};
    CScenegraph* overlayGraph = mFixed[OverlayOf(panel)];
    if (overlayGraph && overlayGraph->IsEnabled()) WalkNode(overlayGraph->GetRootNode(), overlayWalk);
    SortLargestFirst(overlay, OverlayDepth);
    Append(list.items, overlay);
}

// --- Resident resources -------------------------------------------------------

uint32_t CAbs3DEngine::UploadResidentTextures(const CResourceManager& resources)
{
    CRenderer* renderer = GetRenderer();
    if (!renderer) return 0;
    // Gathered first: the walk only looks.
    std::vector<CTexture*> textures;
    resources.WalkResources([&textures, renderer](const CResource& resource) {
        if (resource.GetResTypeID() != CTexture::kResType) return;
        auto* texture = dynamic_cast<CTexture*>(const_cast<CResource*>(&resource));
        if (texture && texture->GetDeviceOwner() != renderer) textures.push_back(texture);
    });
    uint32_t made = 0;
    for (CTexture* texture : textures) {
        uint32_t bytes = 0;
        if (renderer->CreateDeviceTexture(texture, bytes) == 0) ++made;
    }
    return made;
}

uint32_t CAbs3DEngine::ReserveDrawRoomForLoadedMeshes(const CResourceManager& resources)
{
    CRenderer* renderer = GetRenderer();
    if (!renderer) return 0;
    std::vector<const CAbsSubMesh*> subMeshes;
    const auto add = [&subMeshes](const CAbsMesh& mesh) {
        for (uint32_t i = 0; i < mesh.GetNumSubMeshes(); ++i) subMeshes.push_back(mesh.GetSubMesh(i));
    };
    // Hidden nodes too: what waits hidden at the load is shown in play.
    std::vector<CMeshNode*> nodes;
    const auto addTree = [&](CSGNode* root) {
        if (!root) return;
        if (CAbsMesh* mesh = root->GetMesh()) add(*mesh);
        nodes.clear();
        root->CollectMeshNodes(nodes, true);
        for (CMeshNode* node : nodes) add(*node->GetMesh());
    };
    resources.WalkResources([&](const CResource& resource) {
        if (resource.GetResTypeID() == CMesh::kResType) {
            if (const auto* mesh = dynamic_cast<const CMesh*>(&resource)) add(*mesh);
        } else if (CModel::IsModel(&resource)) {
            addTree(static_cast<const CModel&>(resource).GetRoot());
        }
    });
    for (CScenegraph* graph : GetDrawList())
        if (graph) addTree(graph->GetRootNode());
    addTree(GetBannerRootNode());
    for (uint32_t panel = 0; panel <= kFullScreenPanel; ++panel) {
        addTree(GetPanelOverlayRoot(panel));
        addTree(GetPanelSceneRoot(panel));
    }
    // A sub-mesh shared by many meshes is drawn from one list.
    std::sort(subMeshes.begin(), subMeshes.end());
    subMeshes.erase(std::unique(subMeshes.begin(), subMeshes.end()), subMeshes.end());
    renderer->ReserveDrawRoom(subMeshes);
    return uint32_t(subMeshes.size());
}
