#include "ai/TurretAttachment.h"

#include "ai/Brain.h"
#include "ai/SubBrain.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "motion/FlightModel.h"
#include "motion/FlightModelInfo.h"
#include "platform/host/ShownText.h"
#include "storage/FilterManager.h"
#include "storage/ResourceManager.h"
#include "storage/VrmlParseTree.h"

CHeldResources::~CHeldResources()
{
    Release(mpInfo);
    Release(mpFile);
}

CResource* CHeldResources::Get(const std::string& name, bool info)
{
    CResource* resource = nullptr;
    if (!mpManager || mpManager->GetResource(name, resource, nullptr, nullptr) != 0 || !resource) return nullptr;
    const bool fits = info ? dynamic_cast<CFlightModelInfo*>(resource) != nullptr
                           : dynamic_cast<CVrmlParseTree*>(resource) != nullptr;
    if (!fits) {
        mpManager->ReleaseResource(resource);
        return nullptr;
    }
    CResource*& slot = info ? mpInfo : mpFile;
    Release(slot);
    slot = resource;
    return resource;
}

CFlightModelInfo* CHeldResources::GetInfo(const std::string& name)
{
    return static_cast<CFlightModelInfo*>(Get(name, true));
}

bool CHeldResources::GetActorInfo(CActor& actor, CFlightModelInfo*& info)
{
    std::string name = CTurretAttachment::PropertyText(actor, "fm");
    if (name.empty()) name = "default.flt";
    info = nullptr;
    if (name == "none") return true;
    info = GetInfo(name);
    if (!info) LogString("Unable to find flight model information resource.", kLogError);
    return info != nullptr;
}

CVrmlParseTree* CHeldResources::GetFile(const std::string& name)
{
    return static_cast<CVrmlParseTree*>(Get(name, false));
}

void CHeldResources::Release(CResource*& resource)
{
    if (resource && mpManager) mpManager->ReleaseResource(resource);
    resource = nullptr;
}

CResource* CHeldResources::TakeFile()
{
    CResource* file = mpFile;
    mpFile = nullptr;
    return file;
}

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

std::string CTurretAttachment::PropertyText(CActor& actor, const std::string& name)
{
    const CValue& value = actor.GetProperty(name);
    return value.IsEmpty() ? std::string() : value.ToString();
}

bool CTurretAttachment::Prepare(CActor& actor, const std::string& key, const SOptions& options)
{
    const std::string text = PropertyText(actor, key);
    if (text.empty()) return false;
    mActorName = actor.GetFullName();
    mParts.Clear();
    mParts.Split(text, '|', 0, 1);
    if (mParts.GetCount() != 3 && mParts.GetCount() != 4) {
        Log(kLogWarning, "Unable to parse %s property on actor %s.", host::CShownText(key).c_str(),
            host::CShownText(mActorName).c_str());
        return false;
    }
    mTurretName = mActorName + mParts.GetAt(0).ToString();
    mpTurret = dynamic_cast<CCraft*>(mDatabase.FindObjectByName(mTurretName));
    if (!mpTurret) {
        Log(kLogWarning, options.missingChildFormat, host::CShownText(mTurretName).c_str(),
            host::CShownText(mActorName).c_str());
        return false;
    }
    if (options.markNoDirector) mpTurret->SetProperty("nodirector", CValue(true));

    const std::string infoName = mParts.GetAt(1).ToString();
    CFlightModelInfo* info = mHeld.GetInfo(infoName);
    if (!info) {
        Log(kLogWarning, "Unable to find flight model information resource %s for turret %s.",
            host::CShownText(infoName).c_str(),
            host::CShownText(mTurretName).c_str());
        return false;
    }
    std::string fileName = mParts.GetAt(2).ToString();
    TrimLeft(fileName);
    TrimRight(fileName);
    CVrmlParseTree* file = mHeld.GetFile(fileName);
    if (!file) {
        Log(kLogWarning, "Failed to load AI file resource %s for turret %s.", host::CShownText(fileName).c_str(),
            host::CShownText(mTurretName).c_str());
        return false;
    }
    mBrainName = mpTurret->GetName() + "ai";
    NormalizeKey(mBrainName, 0);
    if (mpFilters) mpFilters->ProcessParseTreeWithContext(*file, mBrainName, mpTurret->GetParent(), true);
    if (!options.brainKeepsFile) mHeld.ReleaseFile();
    CGameObject* built = mDatabase.FindObjectByName(mTurretName + "ai");
    mpBrain = dynamic_cast<CSubBrain*>(built);
    if (!mpBrain && options.acceptPlainBrain) mpBrain = dynamic_cast<CBrain*>(built);
    if (!mpBrain) {
        Log(kLogError, "Unable to get the subbrain %s for the turret %s from the GOD; must have been a load error",
            host::CShownText(mBrainName).c_str(), host::CShownText(mTurretName).c_str());
        return false;
    }
    if (options.brainKeepsFile) mpBrain->SetAIFileResource(mHeld.TakeFile());

    CFlightModel* model = CreateFlightModel(*info, mpTurret->GetName() + "fm");
    if (model && mDatabase.AddObject(model, mpTurret->GetParent()) != 0) {
        GetClassManager()->DestroyObject(model);
        model = nullptr;
    }
    if (!model) {
        Log(kLogWarning, "Unable to create flight model (type %s) for turret %s.",
            host::CShownText(info->className).c_str(),
            host::CShownText(mTurretName).c_str());
        mpBrain = nullptr;
        return false;
    }
    model->SetFlightInfo(info);
    mHeld.ReleaseInfo();
    mpBrain->SetCraft(mpTurret);
    mpBrain->SetFlightModelObject(model);
    return true;
}
