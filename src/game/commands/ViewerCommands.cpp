// The viewer commands: a model, an environment, an overlay model or a
// cut-scene model put on screen for inspection under fixed names (each
// replacing the previous one of its name), model resources loaded as scene
// graphs of their own, and the main scene loaded, applied and rolled back.
// The "Again" forms show the last model, environment or overlay again. A
// banner is shown under the banner root, as "currbanner" or a name given.
#include <string>

#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/Scenegraph.h"
#include "engine3d/Voskar3DEngine.h"
#include "engine3d/WorldNode.h"
#include "game/VoskarGame.h"
#include "gameflow/Overseer.h"
#include "geometry/Model.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/GameObjectClass.h"
#include "input/InputEventRedirector.h"
#include "platform/host/ShownText.h"
#include "script/scene/Scene.h"
#include "weapons/Banner.h"

namespace {

constexpr const char* kModelObject = "currmodel";
constexpr const char* kEnvGraph = "currenv";
constexpr const char* kOverlayObject = "curroverlay";
constexpr const char* kCutsceneGraph = "currcutscene";
constexpr const char* kBannerObject = "currbanner";
constexpr uint32_t kEnvPriority = 600;
constexpr uint32_t kScenePriority = 400;
constexpr uint32_t kCutscenePriority = 400;
// The task the collision pass runs as; a cut-scene plays without it.
constexpr const char* kCollisionTask = "Collision";

bool MissingName(const CValueList& args)
{
    if (args.GetCount() == 1) return false;
    LogString("You must specify a model resource on this platform.", kLogError);
    return true;
}

void DestroyNamed(const char* name)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && database->FindObjectByName(name)) database->DestroyObjectByName(name);
}

// A scene-graph object of the class, named, entered in the database without
// a parent by its creation; none when the class is not registered or is not
// a scene-graph object.
CSGGameObject* MakeObject(const char* className, const char* name)
{
    CClassManager* manager = GetClassManager();
    if (!manager) return nullptr;
    CGOBCreateArgs args(name);
    CZOVObject* object = manager->CreateObjectByName(className, &args);
    CSGGameObject* sceneObject = dynamic_cast<CSGGameObject*>(object);
    if (object && !sceneObject) manager->DestroyObject(object);
    return sceneObject;
}

void DestroyCreated(CSGGameObject* object)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && object->IsInDatabase()) database->DestroyObjectByNetID(object->GetNetID());
    else if (CClassManager* manager = GetClassManager()) manager->DestroyObject(object);
}

// The database's own entry for an object its creation could not enter.
void EnsureListed(CSGGameObject* object)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (database && !object->IsInDatabase()) database->AddObject(object, nullptr);
}

// The common frame of the view commands: the normalised name, the loading
// line, the work, and the confirmation on success.
template <class Show>
int32_t ViewNamed(const CValueList& args, const char* loading, const char* loaded, Show show)
{
    if (MissingName(args)) return 1;
    const std::string name = NormalizedKey(args.GetAt(0).ToString());
    Log(kLogInfo, loading, host::CShownText(name).c_str());
    const int32_t result = show(name);
    if (result == 0) LogString(loaded, kLogInfo);
    return result;
}

// The "Again" forms: the same work on the last name shown.
template <class Show>
int32_t ViewAgain(const std::string& last, const char* none, const char* reloading, const char* reloaded, Show show)
{
    if (last.empty()) {
        LogString(none, kLogError);
        return 1;
    }
    const std::string name = last;
    Log(kLogInfo, reloading, host::CShownText(name).c_str());
    const int32_t result = show(name);
    if (result == 0) LogString(reloaded, kLogInfo);
    return result;
}

}  // namespace

int32_t CVoskarGame::LoadModelInstance(const std::string& name, CSGGameObject* owner, CWorldNode*& instance,
                                       bool acceptStandIn)
{
    instance = nullptr;
    CResource* resource = nullptr;
    const int32_t result = mResourceMgr.GetResource(name, resource, nullptr, nullptr);
    if (result != 0 || !resource) {
        Log(kLogError, "Could not retrieve model resource with ID \"%s\". (Err = %ld)", host::CShownText(name).c_str(),
            static_cast<long>(result));
        return result != 0 ? result : 1;
    }
    // The manager's default model stands in for one it could not read.
    if (!acceptStandIn && resource->GetNameText() != NormalizedKey(name)) {
        Log(kLogError, "Model \"%s\" could not be read; the default \"%s\" that stood in is not used.",
            host::CShownText(name).c_str(), host::CShownText(resource->GetNameText()).c_str());
        mResourceMgr.ReleaseResource(resource);
        return 1;
    }
    if (CModel::IsModel(resource)) instance = CModel::CreateInstance(static_cast<CModel*>(resource), owner);
    mResourceMgr.ReleaseResource(resource);
    if (!instance) {
        Log(kLogError, "Could not load model with name \"%s\"", host::CShownText(name).c_str());
        return 1;
    }
    return 0;
}

void CVoskarGame::PrepareView(const char* name)
{
    DestroyNamed(name);
    if (mbFlushCacheOnView) mResourceMgr.FlushCache(CResourceManager::kAllCategories, 0);
}

// ---------------------------------------------------------------------------
// Models
// ---------------------------------------------------------------------------

void CVoskarGame::TakeInputForViewer()
{
    mInputMgr.RemoveTransientSinks();
    if (!mpOverseer) return;
    for (uint32_t pad = 0; pad < 2; ++pad) {
        if (CInputEventRedirector* redirector = mpOverseer->GetInputRedirector(pad)) mInputMgr.AddInputSink(redirector);
    }
}

int32_t CVoskarGame::ShowModel(const std::string& name, bool viewerClass)
{
    PrepareView(kModelObject);
    TakeInputForViewer();
    CSGGameObject* object = viewerClass ? MakeObject("CViewModel", kModelObject) : nullptr;
    if (!object) object = MakeObject("CActor", kModelObject);
    if (!object) return 1;

    CWorldNode* instance = nullptr;
    const int32_t result = LoadModelInstance(name, object, instance);
    if (result != 0) {
        Log(kLogError, "Error encountered loading model. (Err = %ld)", static_cast<long>(result));
        DestroyCreated(object);
        return result;
    }
    object->SetNode(instance);
    if (CSGNode* world = mp3DEngine ? mp3DEngine->GetWorldRootNode() : nullptr) world->AddChild(instance);
    EnsureListed(object);
    ViewActorNamed(kModelObject);
    mLastModel = name;
    return 0;
}

int32_t CVoskarGame::ViewModel(CValueList& args, std::string&, int32_t&)
{
    return ViewNamed(args, "Loading model \"%s\"...", "Model successfully loaded.",
                     [this](const std::string& name) { return ShowModel(name, true); });
}

int32_t CVoskarGame::ViewModelAgain(CValueList&, std::string&, int32_t&)
{
    return ViewAgain(mLastModel, "Cannot \"View Again\" because there is no last-viewed model.",
                     "Reloading model \"%s\"...", "Model successfully reloaded.",
                     [this](const std::string& name) { return ShowModel(name, false); });
}

// ---------------------------------------------------------------------------
// Environments
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ShowEnvironment(const std::string& name)
{
    PrepareView(kEnvGraph);
    CScenegraph* graph = mp3DEngine ? mp3DEngine->CreateScenegraph(nullptr, kEnvGraph, kEnvPriority, true) : nullptr;
    if (!graph) {
        Log(kLogError, "Couldn't add scenegraph %s to GOD.", kEnvGraph);
        return 1;
    }
    graph->SetType(kScenegraphInfinite);
    CWorldNode* instance = nullptr;
    const int32_t result = LoadModelInstance(name, graph, instance);
    if (result != 0) {
        Log(kLogError, "Error encountered loading environment. (Err = %ld)", static_cast<long>(result));
        return result;
    }
    graph->SetRootNode(instance);
    TakeInputForViewer();
    ViewActorNamed("_origin");
    mLastEnv = name;
    return 0;
}

int32_t CVoskarGame::ViewEnv(CValueList& args, std::string&, int32_t&)
{
    return ViewNamed(args, "Loading environment \"%s\"...", "Environment successfully loaded.",
                     [this](const std::string& name) { return ShowEnvironment(name); });
}

int32_t CVoskarGame::ViewEnvAgain(CValueList&, std::string&, int32_t&)
{
    return ViewAgain(mLastEnv, "Cannot \"View Again\" because there is no last-viewed scene.",
                     "Reloading environment \"%s\"...", "Environment successfully reloaded.",
                     [this](const std::string& name) { return ShowEnvironment(name); });
}

// ---------------------------------------------------------------------------
// Overlays
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ShowOverlay(const std::string& name)
{
    PrepareView(kOverlayObject);
    CSGGameObject* object = MakeObject("CActor", kOverlayObject);
    if (!object) return 1;
    CWorldNode* instance = nullptr;
    const int32_t result = LoadModelInstance(name, object, instance);
    if (result != 0) {
        Log(kLogError, "Error encountered loading overlay model. (Err = %ld)", static_cast<long>(result));
        return result;
    }
    object->SetNode(instance);
    if (CSGNode* overlay = mp3DEngine ? mp3DEngine->GetPanelOverlayRoot(0) : nullptr) overlay->AddChild(instance);
    EnsureListed(object);
    mLastOverlay = name;
    return 0;
}

int32_t CVoskarGame::ViewOverlay(CValueList& args, std::string&, int32_t&)
{
    return ViewNamed(args, "Loading overlay model \"%s\"...", "Overlay model successfully loaded.",
                     [this](const std::string& name) { return ShowOverlay(name); });
}

int32_t CVoskarGame::ViewOverlayAgain(CValueList&, std::string&, int32_t&)
{
    return ViewAgain(mLastOverlay, "Cannot \"View Again\" because there is no last-viewed overlay model.",
                     "Reloading overlay model \"%s\"...", "Overlay model successfully reloaded.",
                     [this](const std::string& name) { return ShowOverlay(name); });
}

// ---------------------------------------------------------------------------
// Cut-scenes and scene graphs
// ---------------------------------------------------------------------------

int32_t CVoskarGame::ViewCutscene(CValueList& args, std::string&, int32_t&)
{
    return ViewNamed(args, "Loading cutscene model \"%s\"...", "Cutscene model successfully loaded.",
                     [this](const std::string& name) {
                         PrepareView(kCutsceneGraph);
                         CScenegraph* graph =
                             mp3DEngine ? mp3DEngine->CreateScenegraph(nullptr, kCutsceneGraph, kCutscenePriority, true)
                                        : nullptr;
                         if (!graph) {
                             Log(kLogError, "Couldn't add scenegraph %s to GOD.", kCutsceneGraph);
                             return 1;
                         }
                         CWorldNode* instance = nullptr;
                         const int32_t result = LoadModelInstance(name, nullptr, instance);
                         if (result != 0) {
                             Log(kLogError, "Error encountered loading model. (Err = %ld)", static_cast<long>(result));
                             return result;
                         }
                         instance->ClearFreshInstance();
                         graph->SetRootNode(instance);
                         mTaskMgr.SuspendTask(kCollisionTask);
                         return 0;
                     });
}

// The banner mark is the top object's class: the animation controller and
// the banner manager look no further, so the parts of the model need none.
// The banner enters the database only once it holds its model: its entry
// starts the model's own clips (the banner rises into view), and the banner
// manager removes it when the last of them ends.
int32_t CVoskarGame::ViewBanner(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() == 0) {
        LogString("You must specify a model resource on this platform.", kLogError);
        return 1;
    }
    const std::string model = NormalizedKey(args.GetAt(0).ToString());
    const std::string name = args.GetCount() > 1 ? args.GetAt(1).ToString() : kBannerObject;
    if (args.GetCount() == 1) DestroyNamed(kBannerObject);
    CClassManager* manager = GetClassManager();
    CZOVObject* created = manager ? manager->CreateObject(CBanner::kClassID, nullptr) : nullptr;
    auto* banner = dynamic_cast<CSGGameObject*>(created);
    if (!banner) {
        if (created) manager->DestroyObject(created);
        return 1;
    }
    banner->SetName(name);
    CWorldNode* instance = nullptr;
    const int32_t result = LoadModelInstance(model, banner, instance);
    if (result != 0) {
        Log(kLogError, "Error encountered loading banner model. (Err = %ld)", static_cast<long>(result));
        manager->DestroyObject(banner);
        return result;
    }
    banner->SetNode(instance);
    CSGNode* root = mp3DEngine ? mp3DEngine->GetBannerRootNode() : nullptr;
    if (root) root->AddChild(instance);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    const int32_t added = database ? database->AddObject(banner, nullptr) : 1;
    if (added != 0) {
        // Refused (its name taken): nobody would own it or take it down.
        if (root) root->RemoveChild(instance);
        manager->DestroyObject(banner);
        return added;
    }
    return 0;
}

int32_t CVoskarGame::LoadScene(CValueList& args, std::string&, int32_t&)
{
    if (args.GetCount() < 2 || args.GetCount() > 3) return kCommandWrongArgumentCount;
    std::string resource = args.GetAt(0).ToString();
    TrimLeft(resource);
    TrimRight(resource);
    const std::string graphName = args.GetAt(1).ToString();
    const uint32_t priority = args.GetCount() == 3 ? args.GetAt(2).AsULong() : kScenePriority;
    Log(kLogInfo, "Loading scene \"%s\"...", host::CShownText(resource).c_str());
    CScenegraph* graph = mp3DEngine ? mp3DEngine->CreateScenegraph(nullptr, graphName, priority, true) : nullptr;
    if (!graph) {
        Log(kLogError, "Couldn't add scenegraph %s to GOD.", host::CShownText(graphName).c_str());
        return 1;
    }
    CWorldNode* instance = nullptr;
    const int32_t result = LoadModelInstance(resource, graph, instance, false);
    if (result != 0) {
        Log(kLogError, "Error encountered loading scene. (Err = %ld)", static_cast<long>(result));
        return result;
    }
    graph->SetRootNode(instance);
    LogString("Scene successfully loaded.", kLogInfo);
    return 0;
}

// ---------------------------------------------------------------------------
// The main scene
// ---------------------------------------------------------------------------

int32_t CVoskarGame::SetStage(CValueList& args, std::string&, int32_t&)
{
    if (MissingName(args)) return 1;
    CScene* scene = dynamic_cast<CScene*>(mpScene);
    if (!scene) {
        LogString("No main scene object exists.", kLogError);
        return 1;
    }
    const std::string name = NormalizedKey(args.GetAt(0).ToString());
    Log(kLogInfo, "Loading scene \"%s\"...", host::CShownText(name).c_str());
    const int32_t result = mResourceMgr.LoadResourceInPlace(name, scene, nullptr, nullptr);
    if (result != 0) {
        LogString("Failed to find/load scene file.", kLogError);
        return result;
    }
    if (scene->Load(nullptr) != 0) {
        Log(kLogError, "Scene \"%s\" did not load whole: its terrain model could not be loaded.",
            host::CShownText(name).c_str());
        return 1;
    }
    LogString("Scene successfully loaded.", kLogInfo);
    return 0;
}

int32_t CVoskarGame::RollbackToScene(CValueList&, std::string&, int32_t&)
{
    CScene* scene = dynamic_cast<CScene*>(mpScene);
    if (!scene) {
        LogString("No main scene object exists.", kLogError);
        return 1;
    }
    // The rollback reports its own trouble; the command has done its part.
    scene->RollbackToSceneBookmark();
    return 0;
}
