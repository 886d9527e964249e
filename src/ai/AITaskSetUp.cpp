#include <string>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "ai/SubBrain.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "motion/FlightModel.h"
#include "motion/FlightModelInfo.h"
#include "storage/FilterManager.h"
#include "storage/ResourceManager.h"
#include "storage/VrmlParseTree.h"

namespace {

// The resources the set-up holds; whatever it still holds is given back
// when it ends.
class CHeldResources {
public:
    explicit CHeldResources(CResourceManager* manager) : mpManager(manager) {}
    ~CHeldResources()
    {
        Release(mpInfo);
        Release(mpFile);
    }
    CHeldResources(const CHeldResources&) = delete;
    CHeldResources& operator=(const CHeldResources&) = delete;

    // The named resource as T, held; null (nothing held) when it cannot be
    // had or is of another kind.
    template <class T>
    T* Get(const std::string& name, CResource*& slot)
    {
        CResource* resource = nullptr;
        if (!mpManager || mpManager->GetResource(name, resource, nullptr, nullptr) != 0 || !resource) return nullptr;
        T* typed = dynamic_cast<T*>(resource);
        if (!typed) {
            mpManager->ReleaseResource(resource);
            return nullptr;
        }
        slot = resource;
        return typed;
    }
    CFlightModelInfo* GetInfo(const std::string& name) { return Get<CFlightModelInfo>(name, mpInfo); }
    CVrmlParseTree* GetFile(const std::string& name) { return Get<CVrmlParseTree>(name, mpFile); }
    void Release(CResource*& resource)
    {
        if (resource && mpManager) mpManager->ReleaseResource(resource);
        resource = nullptr;
    }
    // The file's reference passes to its new holder.
    CResource* TakeFile()
    {
        CResource* file = mpFile;
        mpFile = nullptr;
        return file;
    }
    CResource*& Info() { return mpInfo; }

private:
    CResourceManager* mpManager;
    CResource* mpInfo = nullptr;
    CResource* mpFile = nullptr;
};

// A flight model of the information's class, named, not yet in the
// database; null (nothing left) when the class makes no flight model.
CFlightModel* CreateFlightModel(const CFlightModelInfo& info, const std::string& name)
{
    CClassManager* classes = GetClassManager();
    CZOVObject* object = classes ? classes->CreateObjectByName(info.className, nullptr) : nullptr;
    auto* model = dynamic_cast<CFlightModel*>(object);
    if (!model) {
        if (object) classes->DestroyObject(object);
        return nullptr;
    }
    model->SetName(name);
    return model;
}

// The property's text; empty when the craft has no such property.
std::string PropertyText(CCraft& craft, const std::string& name)
{
    const CValue& value = craft.GetProperty(name);
    return value.IsEmpty() ? std::string() : value.ToString();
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
    std::string infoName = PropertyText(*craft, "fm");
    if (infoName.empty()) infoName = "default.flt";
    CFlightModelInfo* info = nullptr;
    if (infoName != "none") {
        info = held.GetInfo(infoName);
        if (!info) {
            LogString("Unable to find flight model information resource.", kLogError);
            return nullptr;
        }
    }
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
            Log(kLogError, "Error processing AI flight model bindings for %s.", actorName.c_str());
            return nullptr;
        }
        model->SetFlightInfo(info);
        held.Release(held.Info());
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
    const std::string text = PropertyText(*actor, key);
    if (text.empty()) return;
    const std::string actorName = actor->GetFullName();
    CValueList fields;
    fields.Split(text, '|', 0, 1);
    if (fields.GetCount() != 3 && fields.GetCount() != 4) {
        Log(kLogWarning, "Unable to parse %s property on actor %s.", key.c_str(), actorName.c_str());
        return;
    }
    const std::string childName = actorName + fields.GetAt(0).ToString();
    auto* child = dynamic_cast<CCraft*>(database->FindObjectByName(childName));
    if (!child) {
        Log(kLogWarning, "Child %s of actor %s is not a craft or does not exist; unable to attach turret.",
            childName.c_str(), actorName.c_str());
        return;
    }
    child->SetProperty("nodirector", CValue(true));

    if (!mpResourceManager) mpResourceManager = FindNamedObject<CResourceManager>("ResMgr");
    if (!mpFilterManager) mpFilterManager = FindNamedObject<CFilterManager>("FilterMgr");
    CHeldResources held(mpResourceManager);
    const std::string infoName = fields.GetAt(1).ToString();
    CFlightModelInfo* info = held.GetInfo(infoName);
    if (!info) {
        Log(kLogWarning, "Unable to find flight model information resource %s for turret %s.", infoName.c_str(),
            childName.c_str());
        return;
    }
    std::string fileName = fields.GetAt(2).ToString();
    TrimLeft(fileName);
    TrimRight(fileName);
    CVrmlParseTree* file = held.GetFile(fileName);
    if (!file) {
        Log(kLogWarning, "Failed to load AI file resource %s for turret %s.", fileName.c_str(), childName.c_str());
        return;
    }
    const std::string contextName = child->GetName() + "ai";
    if (mpFilterManager) mpFilterManager->ProcessParseTreeWithContext(*file, contextName, child->GetParent(), true);
    auto* subBrain = dynamic_cast<CSubBrain*>(database->FindObjectByName(childName + "ai"));
    if (!subBrain) {
        Log(kLogError, "Unable to get the subbrain %s for the turret %s from the GOD; must have been a load error",
            contextName.c_str(), childName.c_str());
        return;
    }
    subBrain->SetAIFileResource(held.TakeFile());
    CFlightModel* model = CreateFlightModel(*info, child->GetName() + "fm");
    if (model && database->AddObject(model, child->GetParent()) != 0) {
        GetClassManager()->DestroyObject(model);
        model = nullptr;
    }
    if (!model) {
        Log(kLogWarning, "Unable to create flight model (type %s) for turret %s.", info->className.c_str(),
            childName.c_str());
        return;
    }
    model->SetFlightInfo(info);
    subBrain->SetCraft(child);
    subBrain->SetFlightModelObject(model);

    CBrain* owner = nullptr;
    if (fields.GetCount() == 4) {
        const std::string ownerName = actorName + fields.GetAt(3).ToString();
        owner = dynamic_cast<CBrain*>(database->FindObjectByName(ownerName));
        if (!owner) Log(kLogWarning, "Unable to find brain %s in AI task.", ownerName.c_str());
    } else {
        owner = FindBrain(actor->GetNetID());
        if (!owner) Log(kLogWarning, "Unable to find brain for actor %s in AI task.", actorName.c_str());
    }
    if (owner) owner->AddSubBrain(subBrain);
}
