#include "hud/ObjectiveTracker.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "core/ClassManager.h"
#include "core/PropertySet.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "engine3d/Abs3DEngine.h"
#include "engine3d/SGNode.h"
#include "engine3d/Viewport.h"
#include "god/AbsGameObjectDB.h"
#include "hud/AbsGauge.h"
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

// The object and the game objects below it.
template <class F>
void ForEachInTree(CGameObject* object, F& visit)
{
    visit(object);
    if (const CGameObject::ChildSet* children = object->GetChildren())
        for (CGameObject* child : *children) ForEachInTree(child, visit);
}

// The game objects a tracker widget is made of: itself, its gauges (not
// yet its children) and what is below them.
struct SForEachTrackerObject {
    template <class F>
    void operator()(CGameObject* object, F&& visit) const
    {
        auto* widget = static_cast<CTargetTracker*>(object);
        ForEachInTree(widget, visit);
        for (CAbsGauge* gauge : {widget->GetOnScreenHealthGauge(), widget->GetOffScreenHealthGauge(),
                                 widget->GetOnScreenShieldGauge(), widget->GetOffScreenShieldGauge()})
            if (gauge && gauge->GetParent() != widget) ForEachInTree(gauge, visit);
    }
};

// The size a new tracker's gauges are scaled by (panel 0's viewport); 0 by
// 0 when the engine has none.
std::pair<int32_t, int32_t> GaugePanelSize()
{
    auto* engine = FindNamedObject<CAbs3DEngine>("3DEngine");
    const CViewport* viewport = engine ? engine->GetViewport(0) : nullptr;
    return viewport ? std::pair<int32_t, int32_t>(viewport->width, viewport->height)
                    : std::pair<int32_t, int32_t>(0, 0);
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
    // Room for the objectives the ready widgets serve, then the widgets.
    const bool oneModelPair = OneModelPair();
    mTrackers.reserve(oneModelPair ? kReadyPerSide : 2 * kReadyPerSide);
    if (!mpPage) return;
    std::tie(mlReadyPanelWidth, mlReadyPanelHeight) = GaugePanelSize();
    for (const bool sameSide : {false, true}) {
        if (sameSide && oneModelPair) break;
        mReady[sameSide].Fill(
            kReadyPerSide,
            [this, sameSide]() -> CGameObject* {
                CTargetTracker* widget = MakeWidget(sameSide);
                if (widget) {
                    widget->ReadyModels();
                    const trackerplacement::SNameRoom room =
                        trackerplacement::ReserveNames(widget, mpPage, kTrackerPrefix);
                    mReadyNames += room.names;
                    mLongestReadyName = std::max(mLongestReadyName, room.longest);
                }
                return widget;
            },
            SForEachTrackerObject{});
    }
}

CObjectiveTracker::~CObjectiveTracker()
{
    mbBusy = true;
    for (const STracked& tracked : mTrackers) trackerplacement::DestroyByNetID(tracked.ulNetID);
    mbBusy = false;
    mTrackers.clear();
    // The ready widgets (never in the database) go with their stocks.
}

std::vector<CObjectiveTracker::STracked>::const_iterator CObjectiveTracker::FindEntry(const CGameObject* object) const
{
    return std::find_if(mTrackers.begin(), mTrackers.end(),
                        [object](const STracked& tracked) { return tracked.pObject == object; });
}

int32_t CObjectiveTracker::AddObjective(CActor* object)
{
    if (!object || FindEntry(object) != mTrackers.end()) return 0;
    CreateTracker(object);
    return 0;
}

int32_t CObjectiveTracker::RemoveObjective(const CGameObject* object)
{
    auto it = object ? FindEntry(object) : mTrackers.end();
    if (it == mTrackers.end()) return 0;
    mbBusy = true;
    trackerplacement::DestroyByNetID(it->ulNetID);
    mTrackers.erase(it);
    mbBusy = false;
    return 0;
}

void CObjectiveTracker::ForgetWidget(const CGameObject* widget)
{
    if (mbBusy) return;
    for (auto it = mTrackers.begin(); it != mTrackers.end(); ++it) {
        if (it->pWidget == widget) {
            mTrackers.erase(it);
            return;
        }
    }
}

void CObjectiveTracker::PrepareForPlay()
{
    // Made now, they are not taken by the objects the load registers.
    if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD())
        database->ReserveNameEntries(mReadyNames, mLongestReadyName);
}

void CObjectiveTracker::Update()
{
    if (mpCraft && mpCraft->GetNode()) GetNodeWorldPosition(mpCraft->GetNode());
}

CTargetTracker* CObjectiveTracker::FindTracker(const CGameObject* object) const
{
    auto it = FindEntry(object);
    return it == mTrackers.end() ? nullptr : it->pWidget;
}

bool CObjectiveTracker::OneModelPair() const
{
    return mstrFriendlyTargetModel == mstrHostileTargetModel && mstrFriendlyArrowModel == mstrHostileArrowModel;
}

size_t CObjectiveTracker::GetReadyCount(bool sameSide) const
{
    return OneModelPair() ? mReady[0].GetCount() + mReady[1].GetCount() : mReady[sameSide].GetCount();
}

CTargetTracker* CObjectiveTracker::MakeWidget(bool sameSide)
{
    CTargetTracker* widget = trackerplacement::MakeTracker(std::string());
    if (!widget) return nullptr;
    widget->SetProperty("targetmodel", CValue(sameSide ? mstrFriendlyTargetModel : mstrHostileTargetModel));
    widget->SetProperty("arrowmodel", CValue(sameSide ? mstrFriendlyArrowModel : mstrHostileArrowModel));
    widget->SetProperty("RotationSpeed", CValue(0.0f));
    widget->SetProperty("Depth", CValue(mfRelativeDepth + mfDepth));
    if (mpTrackerProperties) {
        widget->CopyProperties(*mpTrackerProperties, 1);
        widget->CreateGauges();
    }
    return widget;
}

CTargetTracker* CObjectiveTracker::TakeReady(bool sameSide)
{
    CObjectStock& stock = OneModelPair() ? mReady[0] : mReady[sameSide];
    // Gauges sized for another panel are of no use: ones made now are.
    if (GaugePanelSize() != std::pair<int32_t, int32_t>(mlReadyPanelWidth, mlReadyPanelHeight)) {
        mReady[0].Empty();
        mReady[1].Empty();
        return nullptr;
    }
    return static_cast<CTargetTracker*>(stock.Take(SForEachTrackerObject{}));
}

void CObjectiveTracker::CreateTracker(CActor* object)
{
    const uint8_t side = mpCraft ? mpCraft->GetAffiliation() : 0;
    const bool sameSide =
        side == object->GetAffiliation() && (side == kAffiliationFriendly || side == kAffiliationHostile);
    const std::string name = kTrackerPrefix + std::to_string(msCounter++);
    CTargetTracker* widget = TakeReady(sameSide);
    if (!widget) widget = MakeWidget(sameSide);
    if (!widget) return;
    widget->SetName(name);
    trackerplacement::AddToPage(mpPage, widget);
    mTrackers.push_back(STracked{object, widget, widget->GetNetID()});
    widget->SetTarget(object);
}
