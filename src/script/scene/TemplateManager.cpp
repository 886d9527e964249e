#include "script/scene/TemplateManager.h"

#include <vector>

#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/StorageMedium.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "engine3d/RootNode.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/WorldNode.h"
#include "geometry/AnimationCtrl.h"
#include "geometry/Model.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "platform/host/ShownText.h"
#include "storage/ResourceManager.h"

namespace {
constexpr const char* kRootName = "_templates";
constexpr const char* kBadIDFormat = "Bad resource ID \"%s\" specified on template load.";

// A new object of the class through the class manager, or none when the
// class makes something else (which is destroyed again).
template <class T>
T* CreateChecked(uint32_t classID, uint32_t kindID) {
    CClassManager* manager = GetClassManager();
    CZOVObject* object = manager->CreateObject(classID, nullptr);
    if (object && object->IsKindOf(kindID)) return static_cast<T*>(object);
    if (object) manager->DestroyObject(object);
    return nullptr;
}
// The objects beneath object that the database does not list, each after
// its own children.
void CollectUnlisted(CGameObject* object, CAbsGameObjectDB* database, std::vector<CGameObject*>& unlisted) {
    const bool listed = database->FindObjectByNetID(object->GetNetID()) == object;
    if (const CGameObject::ChildSet* children = object->GetChildren()) {
        const std::vector<CGameObject*> copy(children->begin(), children->end());
        for (CGameObject* child : copy) CollectUnlisted(child, database, unlisted);
    }
    if (!listed) unlisted.push_back(object);
}

// Takes apart a template actor the database refused, whether it refused the
// actor itself or a part after taking the actor and the parts before it.
// The database destroys only what it lists and merely lets go of the rest,
// so the parts it never took (each holding a node of the model's instance)
// are destroyed here, innermost first, before the database destroys the
// remainder; the actor's node goes with the actor.
void DiscardRefused(CActor* actor, CAbsGameObjectDB* database) {
    std::vector<CGameObject*> unlisted;
    CollectUnlisted(actor, database, unlisted);
    CClassManager* classes = GetClassManager();
    for (CGameObject* object : unlisted) classes->DestroyObject(object);
    if (unlisted.empty() || unlisted.back() != actor) database->DestroyObjectByNetID(actor->GetNetID());
}
} // namespace

CSGGameObject* CTemplateManager::GetRoot() const {
    CGameObject* root = mRoot.Get();
    return root && root->IsKindOf(CSGGameObject::kClassID) ? static_cast<CSGGameObject*>(root) : nullptr;
}

CResourceManager* CTemplateManager::GetResourceManager() {
    if (!mpResourceManager) mpResourceManager = FindNamedObject<CResourceManager>("ResMgr");
    return mpResourceManager;
}

int32_t CTemplateManager::Init() {
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return 100;
    CGameObject* existing = database->FindObjectByName(kRootName);
    if (existing && existing->IsKindOf(CSGGameObject::kClassID)) {
        mRoot = CGameObjectHandle(existing);
        return 0;
    }
    mRoot = CGameObjectHandle();
    auto* root = CreateChecked<CSGGameObject>(CSGGameObject::kClassID, CSGGameObject::kClassID);
    if (!root) return 100;
    auto* node = CreateChecked<CRootNode>(CRootNode::kClassID, CRootNode::kClassID);
    if (!node) {
        GetClassManager()->DestroyObject(root);
        return 100;
    }
    node->ReserveChildren(kRootChildReserve);
    root->SetNode(node);
    root->SetName(kRootName);
    root->SetHidden(true);
    root->Disable();
    if (database->AddObject(root, nullptr) != 0) {
        GetClassManager()->DestroyObject(root);
        return 100;
    }
    mRoot = CGameObjectHandle(root);
    return 0;
}

int32_t CTemplateManager::LoadTemplateResource(const std::string& resourceID) {
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CAnimationCtrl* animator = nullptr;
    if (CGameObject* found = database ? database->FindObjectByName("_Animator") : nullptr)
        if (found->IsKindOf(CAnimationCtrl::kClassID)) animator = static_cast<CAnimationCtrl*>(found);

    const std::string key = NormalizedKey(resourceID);
    const std::string title = GetPathFileTitle(resourceID);
    const std::string extension = NormalizedKey(GetPathExtension(resourceID));
    if (title.empty() || extension != "pmdl") {
        Log(kLogError, kBadIDFormat, resourceID.c_str());
        return 1;
    }
    CSGGameObject* root = GetRoot();
    if (!root || !root->GetNode()) {
        Log(kLogError, "TemplateMgr: No template root for \"%s\"; templates load after initialisation.",
            host::CShownText(resourceID).c_str());
        return 1;
    }
    if (database->FindObjectByName(std::string(kRootName) + "\\" + title)) {
        Log(kLogWarning, "Template for resource ID \"%s\" has already been loaded.",
            host::CShownText(resourceID).c_str());
        return 0;
    }

    CClassManager* classes = GetClassManager();
    auto* actor = CreateChecked<CActor>(CActor::kClassID, CActor::kClassID);
    auto* node = CreateChecked<CRootNode>(CRootNode::kClassID, CRootNode::kClassID);
    if (!actor || !node) {
        if (actor) classes->DestroyObject(actor);
        if (node) classes->DestroyObject(node);
        return 100;
    }
    actor->SetNode(node);
    actor->SetName(title);
    actor->SetHidden(true);
    actor->Disable();

    CResourceManager* resources = GetResourceManager();
    CResource* resource = nullptr;
    const int32_t code = resources ? resources->GetResource(resourceID, resource, nullptr, nullptr) : 1;
    if (code != 0 || !resource) {
        Log(kLogError, "TemplateMgr: Could not retrieve model resource with ID \"%s\". (Err = %ld)",
            host::CShownText(resourceID).c_str(), long(code));
        classes->DestroyObject(actor);
        return code != 0 ? code : 1;
    }
    // The model stays resident while the template lives; the default model
    // (what a missing name resolves to) is never pinned for a template.
    const bool pin = NormalizedKey(resource->GetNameText()) != "default.pmdl";
    if (pin) resource->SetPinned(1);
    auto* model = dynamic_cast<CModel*>(resource);
    CWorldNode* instance = model ? CModel::CreateInstance(model, actor) : nullptr;
    const std::string resourceName = resource->GetNameText();
    resources->ReleaseResource(resource);
    if (!instance) {
        Log(kLogError, "TemplateMgr: Could not load model with name \"%s\"", host::CShownText(resourceID).c_str());
        if (pin) resources->UnpinResource(resourceName);
        classes->DestroyObject(actor);
        return 1;
    }
    root->GetNode()->AddChild(node);
    node->AddChild(instance);

    if (database->AddObject(actor, root) != 0) {
        Log(kLogError, "TemplateMgr: Could not add the template for \"%s\" to the game database.",
            host::CShownText(resourceID).c_str());
        if (pin) resources->UnpinResource(resourceName);
        DiscardRefused(actor, database);
        return 1;
    }
    // Templates stand still: clips the actor's parts started on entering
    // the database are stopped.
    if (animator) animator->RemoveAnimation(actor, true, 0);
    CTemplateRecord record;
    record.sequence = ++mSequence;
    record.actor = CGameObjectHandle(actor);
    if (pin) record.pinnedName = resourceName;
    mTemplates[key] = record;
    return 0;
}

void CTemplateManager::Unload(const CTemplateRecord& record) {
    // By the cache's own name for the model: the ID may have been spelt
    // differently, and a default model stood in for a missing one is not
    // this template's to unpin.
    CResourceManager* resources = GetResourceManager();
    if (resources && !record.pinnedName.empty()) resources->UnpinResource(record.pinnedName);
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) database->DestroyObjectByNetID(record.actor.GetNetID());
}

void CTemplateManager::UnloadAllTemplates() {
    while (!mTemplates.empty()) {
        const auto first = mTemplates.begin();
        const CTemplateRecord record = first->second;
        mTemplates.erase(first);
        Unload(record);
    }
}

void CTemplateManager::GoToBookmark(uint32_t mark) {
    std::vector<std::string> keys;
    for (const auto& [key, record] : mTemplates)
        if (record.sequence >= mark) keys.push_back(key);
    for (const std::string& key : keys) {
        const auto found = mTemplates.find(key);
        if (found == mTemplates.end()) continue;
        const CTemplateRecord record = found->second;
        mTemplates.erase(found);
        Unload(record);
    }
}

int32_t CTemplateManager::LoadTemplate(void* owner, CValueList& arguments, std::string&, int32_t&) {
    if (arguments.GetCount() != 1) return kCommandWrongArgumentCount;
    const std::string resourceID = arguments.GetAt(0).ToString();
    if (GetPathFileTitle(resourceID).empty()) {
        Log(kLogError, kBadIDFormat, resourceID.c_str());
        return 0;
    }
    return static_cast<CTemplateManager*>(owner)->LoadTemplateResource(resourceID);
}

int32_t CTemplateManager::RegisterCommands(CCommandSource* source) {
    source->RegisterCommand("LoadTemplate", "ltmpl", this, &LoadTemplate);
    return 0;
}

int32_t CTemplateManager::UnregisterCommands(CCommandSource* source) {
    source->RemoveOwnedCommands("LoadTemplate", this);
    return 0;
}
