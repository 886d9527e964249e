#include "hud/ObjectiveTracker.h"

#include "core/ClassManager.h"
#include "core/PropertySet.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "engine3d/SGNode.h"
#include "hud/Page.h"
#include "hud/TargetTracker.h"
#include "hud/TrackerPlacement.h"

namespace {

constexpr const char* kGaugePropertyMark = "tt_";

// The page's float property; 0 when absent.
float ReadFloat(CPage* page, const char* name)
{
    const CValue& value = page->GetProperty(name);
    return value.IsEmpty() ? 0.0f : value.AsFloat();
}

} // namespace

uint32_t CObjectiveTracker::msCounter = 0;

CObjectiveTracker::CObjectiveTracker(CCraft* craft, CPage* page)
    : mpCraft(craft), mpTargetManager(FindNamedObject<CTargetManager>("TargetMgr")), mpPage(page),
      mpTrackerProperties(std::make_unique<CPropertySet>())
{
    if (!mpPage) return;
    using trackerplacement::ReadText;
    mstrTargetModel = ReadText(page, "objectivetrackertargetmodel");
    mstrArrowModel = ReadText(page, "objectivetrackerarrowmodel");
    // The sides' models default to the common ones.
    auto readOr = [page](const char* name, const std::string& fallback) {
        const CValue& value = page->GetProperty(name);
        return value.IsEmpty() ? fallback : value.ToString();
    };
    mstrFriendlyTargetModel = readOr("objectivetrackerfriendlytargetmodel", mstrTargetModel);
    mstrFriendlyArrowModel = readOr("objectivetrackerfriendlyarrowmodel", mstrArrowModel);
    mstrHostileTargetModel = readOr("objectivetrackerhostiletargetmodel", mstrTargetModel);
    mstrHostileArrowModel = readOr("objectivetrackerhostilearrowmodel", mstrArrowModel);
    for (const std::string* model :
         {&mstrFriendlyTargetModel, &mstrFriendlyArrowModel, &mstrHostileTargetModel, &mstrHostileArrowModel})
        mKeptModels.Keep(*model);
    mfRelativeDepth = ReadFloat(page, "objectivetrackerrelativedepth");
    mfDepth = ReadFloat(page, "Depth");
    CPropertyMap properties;
    page->GetProperties(properties);
    for (const auto& [name, value] : properties)
        if (name.find(kGaugePropertyMark) != std::string::npos) mpTrackerProperties->AddProperty(name, value);
}

CObjectiveTracker::~CObjectiveTracker()
{
    mbBusy = true;
    for (const auto& [object, tracked] : mTrackers) trackerplacement::DestroyByNetID(tracked.ulNetID);
    mbBusy = false;
    mTrackers.clear();
}

int32_t CObjectiveTracker::AddObjective(CActor* object)
{
    if (!object || mTrackers.count(object)) return 0;
    CreateTracker(object);
    return 0;
}

int32_t CObjectiveTracker::RemoveObjective(const CGameObject* object)
{
    auto it = object ? mTrackers.find(object) : mTrackers.end();
    if (it == mTrackers.end()) return 0;
    mbBusy = true;
    trackerplacement::DestroyByNetID(it->second.ulNetID);
    mTrackers.erase(it);
    mbBusy = false;
    return 0;
}

void CObjectiveTracker::ForgetWidget(const CGameObject* widget)
{
    if (mbBusy) return;
    for (auto it = mTrackers.begin(); it != mTrackers.end(); ++it) {
        if (it->second.pWidget == widget) {
            mTrackers.erase(it);
            return;
        }
    }
}

void CObjectiveTracker::Update()
{
    if (mpCraft && mpCraft->GetNode()) GetNodeWorldPosition(mpCraft->GetNode());
}

CTargetTracker* CObjectiveTracker::FindTracker(const CGameObject* object) const
{
    auto it = mTrackers.find(object);
    return it == mTrackers.end() ? nullptr : it->second.pWidget;
}

void CObjectiveTracker::CreateTracker(CActor* object)
{
    const uint8_t side = mpCraft ? mpCraft->GetAffiliation() : 0;
    const bool sameSide =
        side == object->GetAffiliation() && (side == kAffiliationFriendly || side == kAffiliationHostile);
    CTargetTracker* widget = trackerplacement::MakeTracker(kTrackerPrefix + std::to_string(msCounter++));
    if (!widget) return;
    widget->SetProperty("targetmodel", CValue(sameSide ? mstrFriendlyTargetModel : mstrHostileTargetModel));
    widget->SetProperty("arrowmodel", CValue(sameSide ? mstrFriendlyArrowModel : mstrHostileArrowModel));
    widget->SetProperty("RotationSpeed", CValue(0.0f));
    widget->SetProperty("Depth", CValue(mfRelativeDepth + mfDepth));
    if (mpTrackerProperties) {
        widget->CopyProperties(*mpTrackerProperties, 1);
        widget->CreateGauges();
    }
    trackerplacement::AddToPage(mpPage, widget);
    mTrackers[object] = STracked{widget, widget->GetNetID()};
    widget->SetTarget(object);
}
