#include "hud/TrackerPlacement.h"

#include "core/ClassManager.h"
#include "core/Log.h"
#include "god/AbsGameObjectDB.h"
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

} // namespace trackerplacement
