#include "powers/PowerEffects.h"

#include <algorithm>
#include <cmath>

#include "actorctrl/GlobalGlueCtrl.h"
#include "core/ClassManager.h"
#include "core/NamedObjectCache.h"
#include "core/Value.h"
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

CActor* MakePowerEffect(const std::string& geometry, float scale, const std::function<void(CActor&)>& prepare,
                        uint32_t& netID)
{
    netID = 0;
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CClassManager* manager = GetClassManager();
    if (!db || !manager) return nullptr;
    CZOVObject* object = manager->CreateObject(CActor::kClassID, nullptr);
    auto* actor = dynamic_cast<CActor*>(object);
    if (!actor) {
        if (object) manager->DestroyObject(object);
        return nullptr;
    }
    actor->SetName(std::to_string(actor->GetNetID()));
    actor->SetProperty("geometry", CValue(geometry));
    actor->SetProperty("scale", CValue(scale));
    actor->LoadDefaultModel();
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

void DestroyPowerEffect(uint32_t& netID, bool unglue)
{
    if (CActor* effect = FindPowerEffect(netID)) {
        if (unglue) {
            static CNamedObjectCache<CGlobalGlueCtrl> glue{"GlobalGlueCtrl"};
            if (CGlobalGlueCtrl* control = glue.Get()) control->UnglueObject(effect);
        }
        if (CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD()) db->DestroyObjectMadeHere(netID);
    }
    netID = 0;
}
