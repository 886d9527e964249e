#include "hud/TrackerPlacement.h"

#include <algorithm>
#include <string>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "geometry/Model.h"
#include "storage/ResourceManager.h"
#include "god/AbsGameObjectDB.h"
#include "hud/AbsGauge.h"
#include "hud/Page.h"
#include "hud/TargetTracker.h"

namespace trackerplacement {

std::string ReadText(CPage* page, const char* name)
{
    const CValue& value = page->GetProperty(name);
    return value.IsEmpty() ? std::string() : value.ToString();
}

CTargetTracker* MakeTracker(const std::string& name)
{
    CClassManager* manager = GetClassManager();
    auto* widget = dynamic_cast<CTargetTracker*>(manager ? manager->CreateObject(CTargetTracker::kClassID, nullptr)
                                                         : nullptr);
    if (widget) widget->SetName(name);
    return widget;
}

SNameRoom ReserveNames(CTargetTracker* widget, CPage* page, const char* prefix)
{
    SNameRoom room;
    if (!widget || !page) return room;
    // The page's name, a separator, the prefix and the longest number.
    constexpr size_t kLongestNumber = 10;
    const size_t widgetName = page->GetFullName().size() + 1 + std::char_traits<char>::length(prefix) + kLongestNumber;
    widget->ReserveName(widgetName);
    room = SNameRoom{1, widgetName};
    for (CAbsGauge* gauge : {widget->GetOnScreenHealthGauge(), widget->GetOffScreenHealthGauge(),
                             widget->GetOnScreenShieldGauge(), widget->GetOffScreenShieldGauge()}) {
        if (!gauge) continue;
        const size_t gaugeName = widgetName + 1 + gauge->GetFullName().size();
        gauge->ReserveName(gaugeName);
        room.longest = std::max(room.longest, gaugeName);
        ++room.names;
    }
    if (room.names > 1) widget->ReserveChildSet();
    return room;
}

void AddToPage(CPage* page, CTargetTracker* widget)
{
    if (!page || page->AddWidget(widget) != 0)
        Log(kLogError, "Couldn't add screen widget %s to page", widget->GetName().c_str());
}

void DestroyByNetID(uint32_t netID)
{
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD(); database && netID != 0)
        database->DestroyObjectByNetID(netID);
}

CKeptModels::~CKeptModels()
{
    // The manager outlives the pages; one withdrawn meanwhile has destroyed
    // what it held.
    if (!mpManager || FindNamedObject<CResourceManager>("ResMgr") != mpManager) return;
    for (CResource* resource : mKept) mpManager->ReleaseResource(resource);
}

void CKeptModels::Keep(const std::string& modelID)
{
    if (modelID.empty()) return;
    for (const std::string& name : mNames)
        if (name == modelID) return;
    CResourceManager* manager = FindNamedObject<CResourceManager>("ResMgr");
    if (!manager || (mpManager && manager != mpManager)) return;
    CResource* resource = nullptr;
    if (manager->GetResource(modelID, resource, nullptr, nullptr) != 0 || !resource) return;
    if (!CModel::IsModel(resource)) {
        manager->ReleaseResource(resource);
        return;
    }
    mpManager = manager;
    mNames.push_back(modelID);
    mKept.push_back(resource);
}

} // namespace trackerplacement
