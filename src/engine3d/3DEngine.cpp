#include "engine3d/3DEngine.h"

#include <algorithm>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "engine3d/LightNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/Renderer.h"
#include "engine3d/RootNode.h"
#include "engine3d/Scenegraph.h"
#include "god/AbsGameObjectDB.h"

namespace {

constexpr const char* kEngineName = "3DEngine";

void CollectVisible(CSGNode* node, std::vector<CMeshNode*>& list) {
    if (!node || node->IsHidden()) return;
    if (node->IsKindOf(CMeshNode::kClassID)) list.push_back(static_cast<CMeshNode*>(node));
    if (const std::vector<CSGNode*>* children = node->GetChildren())
        for (CSGNode* child : *children) CollectVisible(child, list);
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

    if (CClassManager* manager = GetClassManager()) {
        if (!manager->FindObject(kEngineName)) {
            manager->RegisterObject(kEngineName, this);
            mbRegistered = true;
        }
    }
}

C3DEngine::~C3DEngine() {
    if (mbRegistered)
        if (CClassManager* manager = GetClassManager())
            if (manager->FindObject(kEngineName) == this) manager->UnregisterObject(kEngineName);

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
    auto at = std::find_if(mDrawList.begin(), mDrawList.end(),
                           [graph](const CScenegraph* g) { return g->GetPriority() < graph->GetPriority(); });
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

CSGNode* C3DEngine::GetPanelOverlayRoot(uint32_t panel) const {
    if (panel >= kNumPanels) return nullptr;
    return FixedRoot(panel == 0 ? kPanel0Overlay : kPanel1Overlay);
}

CSGNode* C3DEngine::GetPanelSceneRoot(uint32_t panel) const {
    if (panel >= kNumPanels) return nullptr;
    return FixedRoot(panel == 0 ? kPanel0Scene : kPanel1Scene);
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
