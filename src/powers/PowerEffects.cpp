#include "powers/PowerEffects.h"

#include <algorithm>
#include <cmath>

#include "actorctrl/GlobalGlueCtrl.h"
#include "core/ClassManager.h"
#include "core/NamedObjectCache.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"

CActor* FindPowerEffect(uint32_t& netID)
{
    if (netID == 0) return nullptr;
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    auto* actor = db ? dynamic_cast<CActor*>(db->FindObjectMadeHere(netID)) : nullptr;
    if (!actor) netID = 0;
    return actor;
}

namespace {

CSGNode* SceneRoot(bool world)
{
    auto* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    if (!engine) return nullptr;
    return world ? engine->GetWorldRootNode() : engine->GetDynamicRootNode();
}

}  // namespace

void CPowerEffectStock::Fill(size_t count, const std::function<CGameObject*()>& make)
{
    mObjects.Fill(count, [&]() -> CGameObject* {
        CGameObject* made = make();
        auto* actor = dynamic_cast<CActor*>(made);
        CSGNode* node = actor ? actor->GetNode() : nullptr;
        CSGNode* parent = node ? node->GetParent() : nullptr;
        ERoot root = kUnknown;
        if (actor && !parent) root = kNoRoot;
        else if (parent && parent == SceneRoot(true)) root = kWorldRoot;
        else if (parent && parent == SceneRoot(false)) root = kDynamicRoot;
        if (root == kUnknown || (mRoot != kUnknown && mRoot != root)) {
            if (made) {
                if (CClassManager* manager = GetClassManager()) manager->DestroyObject(made);
                else delete made;
            }
            return nullptr;
        }
        mRoot = root;
        // Out of the scene while it waits: nothing draws or moves it.
        if (parent) parent->RemoveChild(node);
        return actor;
    });
}

CActor* CPowerEffectStock::Take()
{
    auto* actor = static_cast<CActor*>(mObjects.Take());
    CSGNode* node = actor ? actor->GetNode() : nullptr;
    if (node && mRoot != kNoRoot)
        if (CSGNode* root = SceneRoot(mRoot == kWorldRoot)) root->AddChild(node);
    return actor;
}

CActor* MakePowerEffectObject(const std::string& geometry, float scale)
{
    CClassManager* manager = GetClassManager();
    if (!manager) return nullptr;
    CZOVObject* object = manager->CreateObject(CActor::kClassID, nullptr);
    auto* actor = dynamic_cast<CActor*>(object);
    if (!actor) {
        if (object) manager->DestroyObject(object);
        return nullptr;
    }
    actor->SetProperty("geometry", CValue(geometry));
    actor->SetProperty("scale", CValue(scale));
    actor->LoadDefaultModel();
    return actor;
}

CActor* MakePowerEffect(const std::string& geometry, float scale, const std::function<void(CActor&)>& prepare,
                        uint32_t& netID, CPowerEffectStock* stock)
{
    netID = 0;
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CClassManager* manager = GetClassManager();
    if (!db || !manager) return nullptr;
    CActor* actor = stock ? stock->Take() : nullptr;
    if (!actor) actor = MakePowerEffectObject(geometry, scale);
    if (!actor) return nullptr;
    // Its name is its Net ID: a stocked one was numbered as it was taken.
    std::string name;
    UnsignedToString(name, actor->GetNetID());
    actor->SetName(name);
    if (prepare) prepare(*actor);
    if (db->AddObject(actor, nullptr) != 0) {
        manager->DestroyObject(actor);
        return nullptr;
    }
    netID = actor->GetNetID();
    return actor;
}

void SetPowerEffectOpacity(CActor* effect, float opacity)
{
    if (!effect) return;
    const float clamped = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
    effect->SetTransparency(static_cast<uint32_t>(255.0f * clamped), 1, true);
}

namespace {
// Made with the program rather than at its first use in play.
CNamedObjectCache<CGlobalGlueCtrl> gEffectGlue("GlobalGlueCtrl");
}  // namespace
void DestroyPowerEffect(uint32_t& netID, bool unglue)
{
    if (CActor* effect = FindPowerEffect(netID)) {
        if (unglue) {
            CNamedObjectCache<CGlobalGlueCtrl>& glue = gEffectGlue;
            if (CGlobalGlueCtrl* control = glue.Get()) control->UnglueObject(effect);
        }
        if (CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD()) db->DestroyObjectMadeHere(netID);
    }
    netID = 0;
}
