#include "powers/ZenthBundle.h"

#include "core/ClassManager.h"
#include "core/Factory.h"
#include "core/NamedObjectCache.h"
#include "core/Value.h"
#include "powers/ZenthHost.h"
#include "powers/ZenthPowerDataRes.h"
#include "storage/ResourceManager.h"

namespace {

CResourceManager* ResourceManager()
{
    static CNamedObjectCache<CResourceManager> manager{"ResMgr"};
    return manager.Get();
}

}  // namespace

void ReleaseZenthPowerData(CZenthPowerDataRes*& data)
{
    if (!data) return;
    CResource* resource = data;
    data = nullptr;
    if (CResourceManager* manager = ResourceManager()) manager->ReleaseResource(resource);
}

int32_t LoadZenthPowerData(CZenthPowerDataRes*& data, const std::string& name)
{
    ReleaseZenthPowerData(data);
    CResourceManager* manager = ResourceManager();
    if (!manager) return 1;
    CResource* resource = nullptr;
    const int32_t result = manager->GetResource(name, resource, nullptr, nullptr);
    if (result != 0) return result;
    data = dynamic_cast<CZenthPowerDataRes*>(resource);
    if (data) return 0;
    // Another kind of resource under that name is no power data.
    if (resource) manager->ReleaseResource(resource);
    return 1;
}

uint32_t FindEffectClassID(const std::string& className)
{
    CClassManager* manager = GetClassManager();
    CFactory* factory = manager ? manager->FindFactoryByName(className) : nullptr;
    return factory ? factory->GetClassID() : 0;
}

CZenthBundle::~CZenthBundle()
{
    for (auto& [key, entry] : mTable) delete entry.mpPower;
    mTable.clear();
    ReleaseZenthPowerData(mpPowerData);
}

int32_t CZenthBundle::SetPower(const std::string& key, CZenthPower* power)
{
    auto found = mTable.find(key);
    if (found != mTable.end()) {
        delete found->second.mpPower;
        mTable.erase(found);
    }
    ZenthPowerEntry& entry = mTable[key];
    entry.key = key;
    entry.mpPower = power;
    entry.mbActive = 0;
    TellOwner();
    return 0;
}

void CZenthBundle::TellOwner()
{
    if (mpOwner) mpOwner->NoteRunningChange();
}

int32_t CZenthBundle::SetProperty(const std::string& name, const CValue& value)
{
    if (name == "zenthdata") return LoadZenthPowerData(mpPowerData, value.ToString());
    if (name == "coalescetype") {
        const std::string type = value.ToString();
        if (type == "target")
            mCoalesceType = kCoalesceAtTarget;
        else if (type == "owner")
            mCoalesceType = kCoalesceAtOwner;
        else
            return 1;
        return 0;
    }
    if (name == "coalesceclass") {
        mCoalesceClassID = FindEffectClassID(value.ToString());
        return mCoalesceClassID != 0 ? 0 : 1;
    }
    if (name == "coalesceerrorclass") {
        mCoalesceErrorClassID = FindEffectClassID(value.ToString());
        return mCoalesceErrorClassID != 0 ? 0 : 1;
    }
    return 1;
}

bool CZenthBundle::CanActivate(CZenthHost* host)
{
    for (auto& [key, entry] : mTable)
        if (entry.mpPower && !entry.mpPower->CanActivate(host)) return false;
    return true;
}

int32_t CZenthBundle::ActivateByLevel(CZenthHost* host, float level) { return Fire(host, level, false); }

int32_t CZenthBundle::ActivateByCoalesceTime(CZenthHost* host, float time) { return Fire(host, time, true); }

int32_t CZenthBundle::Fire(CZenthHost* host, float value, bool scaled)
{
    const CZenthPowerDataRes* data = mpPowerData ? mpPowerData : (host ? host->GetPowerData() : nullptr);
    if (!data) return 1;
    std::string name;
    float meditation = 0.0f;
    const int32_t found = scaled ? data->LookupScaled(value, name, meditation) : data->Lookup(value, name, meditation);
    if (found != 0) return found;
    auto entry = mTable.find(name);
    if (entry == mTable.end() || !entry->second.mpPower) return 1;
    if (meditation >= 0.0f && host) host->SetMeditationTime(meditation);
    const int32_t result = entry->second.mpPower->Activate(host, &entry->second);
    if (result == 0) {
        entry->second.mbActive = 1;
        TellOwner();
    }
    return result;
}
