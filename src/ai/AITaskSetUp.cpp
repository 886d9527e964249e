#include <string>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "ai/SubBrain.h"
#include "ai/TurretAttachment.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "motion/FlightModel.h"
#include "motion/FlightModelInfo.h"
#include "platform/host/ShownText.h"
#include "storage/FilterManager.h"
#include "storage/ResourceManager.h"
#include "storage/VrmlParseTree.h"

namespace {

// The property's text; empty when the craft has no such property.
std::string PropertyText(CCraft& craft, const std::string& name)
{
    return CTurretAttachment::PropertyText(craft, name);
}

}  // namespace

// The actor set-up: the "ai", "fm", "initialorders" and "turrethack<n>"
// properties of a new craft into a registered, active brain with its
// turrets. "ResMgr" and "FilterMgr" are looked up on first use and kept.
CBrain* CAITask::SetUpActorAI(CCraft* craft)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!craft || !database) return nullptr;
    std::string ai = PropertyText(*craft, "ai");
    NormalizeKey(ai, 0);
    if (ai.empty() || ai == "none") return nullptr;
    const std::string actorName = craft->GetFullName();
    Log(kLogDebug, "Property ai on %s is %s.", actorName.c_str(), ai.c_str());

    if (!mpResourceManager) mpResourceManager = FindNamedObject<CResourceManager>("ResMgr");
    if (!mpFilterManager) mpFilterManager = FindNamedObject<CFilterManager>("FilterMgr");
    CHeldResources held(mpResourceManager);
    CFlightModelInfo* info = nullptr;
    if (!held.GetActorInfo(*craft, info)) return nullptr;
    if (ai == "player") return nullptr;

    const std::string brainName = actorName + "ai";
    if (database->FindObjectByName(brainName)) return nullptr;
    CVrmlParseTree* file = held.GetFile(ai);
    if (!file || !mpFilterManager) return nullptr;
    mpFilterManager->ProcessParseTreeWithContext(*file, brainName, nullptr, true);
    auto* brain = dynamic_cast<CBrain*>(database->FindObjectByName(brainName));
    if (!brain) {
        Log(kLogError, "Unable to get the brain from the GOD; must have been a load error");
        return nullptr;
    }
    brain->SetCraft(craft);
    brain->SetAIFileResource(held.TakeFile());

    CFlightModel* created = nullptr;
    if (info) {
        const std::string modelName = actorName + "fm";
        auto* model = dynamic_cast<CFlightModel*>(database->FindObjectByName(modelName));
        if (model) {
            brain->SetFlightModel(modelName);
        } else {
            model = CreateFlightModel(*info, modelName);
            if (model && database->AddObject(model, nullptr) != 0) {
                GetClassManager()->DestroyObject(model);
                model = nullptr;
            }
            if (model) brain->SetFlightModelObject(model);
            created = model;
        }
        if (!model) {
            Log(kLogError, "Error processing AI flight model bindings for %s.", host::CShownText(actorName).c_str());
            return nullptr;
        }
        model->SetFlightInfo(info);
        held.ReleaseInfo();
    }

    if (RegisterBrain(brainName, true) != 0) {
        Log(kLogError, "Unable to activate the brain.");
        // Nothing would ever clear a brain that holds the craft unregistered.
        // It lets the craft go first: the craft may be registered for
        // another brain, which its going must not disturb.
        brain->SetCraft(nullptr);
        if (created) database->DestroyObjectByNetID(created->GetNetID());
        database->DestroyObjectByNetID(brain->GetNetID());
        return nullptr;
    }

    const std::string orders = PropertyText(*craft, "initialorders");
    if (!orders.empty()) {
        CValueList fields;
        fields.Split(orders, ',', 1, 0);
        CValueList args;
        for (uint32_t i = 1; i < fields.GetCount(); ++i) args.Add(fields.GetAt(i));
        brain->InvokeMethod(fields.GetAt(0).ToString(), args);
    }

    for (uint32_t n = 1;; ++n) {
        std::string number;
        UnsignedToString(number, n);
        const std::string key = "turrethack" + number;
        if (craft->GetProperty(key).IsEmpty()) break;
        AttachTurret(craft, key);
    }
    return brain;
}

// One turret: a child craft of the actor with its own flight model and
// sub-brain, hung under a brain of the actor. Its failures are logged and
// never touch the actor's brain or the other turrets.
void CAITask::AttachTurret(CCraft* actor, const std::string& key)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!actor || !database) return;
    if (!mpResourceManager) mpResourceManager = FindNamedObject<CResourceManager>("ResMgr");
    if (!mpFilterManager) mpFilterManager = FindNamedObject<CFilterManager>("FilterMgr");
    CTurretAttachment turret(mpResourceManager, mpFilterManager, *database);
    CTurretAttachment::SOptions options;
    options.missingChildFormat = "Child %s of actor %s is not a craft or does not exist; unable to attach turret.";
    options.markNoDirector = true;
    if (!turret.Prepare(*actor, key, options)) return;

    const std::string& actorName = turret.GetActorName();
    CBrain* owner = nullptr;
    if (turret.GetParts().GetCount() == 4) {
        const std::string ownerName = actorName + turret.GetParts().GetAt(3).ToString();
        owner = dynamic_cast<CBrain*>(database->FindObjectByName(ownerName));
        if (!owner) Log(kLogWarning, "Unable to find brain %s in AI task.", host::CShownText(ownerName).c_str());
    } else {
        owner = FindBrain(actor->GetNetID());
        if (!owner) Log(kLogWarning, "Unable to find brain for actor %s in AI task.",
            host::CShownText(actorName).c_str());
    }
    if (owner) owner->AddSubBrain(static_cast<CSubBrain*>(turret.GetBrain()));
}
