#include "hud/RadarTracker.h"

#include <algorithm>
#include <cmath>

#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "hud/HudPropertyNames.h"
#include "hud/Page.h"
#include "hud/TargetTracker.h"
#include "hud/TrackerPlacement.h"
#include "weapons/Destructible.h"

namespace {

using trackerplacement::ReadText;

void ReadDistance(CPage* page, const char* name, float& distance, float& distanceSq)
{
    const CValue& value = page->GetProperty(name);
    if (value.IsEmpty()) return;
    distance = std::fabs(value.AsFloat());
    distanceSq = distance * distance;
}

void ReadOpacity(CPage* page, const char* name, uint8_t& opacity)
{
    const CValue& value = page->GetProperty(name);
    if (!value.IsEmpty()) opacity = static_cast<uint8_t>(value.AsULong() & 0xFF);
}

// Crafts and candidates are scene-graph objects by their type: no cast is
// needed on the per-frame path.
const float* WorldPosition(CSGGameObject* object)
{
    CSGNode* node = object ? object->GetNode() : nullptr;
    return node ? GetNodeWorldPosition(node) : nullptr;
}

// Made once in its normal form: the name is past a short string's room.
const std::string kRadarAffiliation = "radaraffiliation";
// Entries kept beyond the objects listed as the radar is made.
constexpr size_t kExtraEntries = 8;

float DistanceSq(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

} // namespace

uint32_t CRadarTracker::msCounter = 0;

CRadarTracker::CRadarTracker(CCraft* craft, CPage* page)
    : mpCraft(craft), mpTargetManager(FindNamedObject<CTargetManager>("TargetMgr")), mpPage(page)
{
    if (!mpPage) return;
    mstrFriendlyOnScreenModel = ReadText(page, "friendlyonscreentrackmodel");
    mstrFriendlyOffScreenModel = ReadText(page, "friendlyoffscreentrackmodel");
    mstrHostileOnScreenModel = ReadText(page, "hostileonscreentrackmodel");
    mstrHostileOffScreenModel = ReadText(page, "hostileoffscreentrackmodel");
    mstrObjectiveOnScreenModel = ReadText(page, "objectiveonscreentrackmodel");
    mstrObjectiveOffScreenModel = ReadText(page, "objectiveoffscreentrackmodel");
    for (const std::string* model : {&mstrFriendlyOnScreenModel, &mstrFriendlyOffScreenModel, &mstrHostileOnScreenModel,
                                     &mstrHostileOffScreenModel, &mstrObjectiveOnScreenModel,
                                     &mstrObjectiveOffScreenModel})
        mKeptModels.Keep(*model);
    mFriendlyOnScreenValue = CValue(mstrFriendlyOnScreenModel);
    mFriendlyOffScreenValue = CValue(mstrFriendlyOffScreenModel);
    mHostileOnScreenValue = CValue(mstrHostileOnScreenModel);
    mHostileOffScreenValue = CValue(mstrHostileOffScreenModel);
    mObjectiveOnScreenValue = CValue(mstrObjectiveOnScreenModel);
    mObjectiveOffScreenValue = CValue(mstrObjectiveOffScreenModel);
    ReserveEntries();
    ReadDistance(page, hudprops::kRadarFadeNearDistance, mfNearDistance, mfNearDistanceSq);
    ReadOpacity(page, hudprops::kRadarFadeNearOpacity, mbNearOpacity);
    ReadDistance(page, hudprops::kRadarFadeFarDistance, mfFarDistance, mfFarDistanceSq);
    ReadOpacity(page, hudprops::kRadarFadeFarOpacity, mbFarOpacity);
    FillReady();
}

void CRadarTracker::PrepareForPlay()
{
    ReserveEntries();
    FillReady();
}

void CRadarTracker::ReserveEntries()
{
    size_t known = 0;
    for (uint8_t affiliation = 1; affiliation <= 4; ++affiliation)
        for (STargetEntry* entry = GetCandidates(affiliation); entry; entry = entry->pNext) ++known;
    const size_t room = known + kExtraEntries;
    // Only while nothing is tracked: the table's growth reorders nothing.
    if (!mTrackers.empty() || mSpareEntries.size() >= room) return;
    mTrackers.reserve(room);
    mPendingRemovals.reserve(room);
    mSpareEntries.reserve(room);
    // Made under keys no object has, and taken out at once.
    for (size_t i = mSpareEntries.size(); i < room; ++i) {
        const auto* key = reinterpret_cast<const CGameObject*>(i + 1);
        mSpareEntries.push_back(mTrackers.extract(mTrackers.emplace(key, STracked{}).first));
    }
}

void CRadarTracker::FillReady()
{
    if (!mpCraft || !mpPage) return;
    size_t shown[kModelSets] = {};
    for (uint8_t affiliation = 1; affiliation <= 4; ++affiliation) {
        for (STargetEntry* entry = GetCandidates(affiliation); entry; entry = entry->pNext) {
            EModels models = kModelSets;
            if (ModelsFor(entry->pObject, models)) ++shown[models];
        }
    }
    for (uint8_t models = 0; models < kModelSets; ++models) {
        const auto set = static_cast<EModels>(models);
        mReady[models].Fill(std::min(shown[models] + kExtraReadyPerModels, kMaxReadyPerModels),
                            [this, set]() -> CGameObject* {
                                CTargetTracker* widget = MakeWidget(set, std::string());
                                if (widget) {
                                    widget->ReadyModels();
                                    trackerplacement::ReserveNames(widget, mpPage, kTrackerPrefix);
                                }
                                return widget;
                            });
    }
}

CRadarTracker::~CRadarTracker() { Deactivate(); }

void CRadarTracker::DestroyWidget(const STracked& tracked) { trackerplacement::DestroyByNetID(tracked.ulNetID); }

void CRadarTracker::Deactivate()
{
    if (!mbActive) return;
    mbActive = false;
    mbBusy = true;
    for (const auto& [object, tracked] : mTrackers) DestroyWidget(tracked);
    mbBusy = false;
    while (!mTrackers.empty()) EraseEntry(mTrackers.begin());
}

void CRadarTracker::EraseEntry(TrackerTable::iterator entry)
{
    if (mSpareEntries.size() < mSpareEntries.capacity()) mSpareEntries.push_back(mTrackers.extract(entry));
    else mTrackers.erase(entry);
}

void CRadarTracker::ForgetWidget(CTargetTracker* widget)
{
    if (mbBusy) return;
    for (auto it = mTrackers.begin(); it != mTrackers.end(); ++it) {
        if (it->second.pWidget == widget) {
            EraseEntry(it);
            return;
        }
    }
}

CTargetTracker* CRadarTracker::FindTracker(const CGameObject* object) const
{
    auto it = mTrackers.find(object);
    return it == mTrackers.end() ? nullptr : it->second.pWidget;
}

STargetEntry* CRadarTracker::GetCandidates(uint8_t affiliation)
{
    return mpTargetManager ? mpTargetManager->GetListHead(affiliation) : nullptr;
}

bool CRadarTracker::IsTrackable(CDestructible* object, const float* craftPosition, float maxDistanceSq)
{
    CTargeter* targeter = mpCraft;
    if (!object || object == mpCraft || object == targeter->GetTarget()) return false;
    if (object->IsHidden()) return false;
    const uint8_t flags = object->GetTargetFlags();
    if (!(flags & CDestructible::kTargetAuto) || (flags & CDestructible::kTargetAIOnly)) return false;
    if (object->GetParent() && !mpTargetManager->IsWithinBoresightDistance(targeter, object)) return false;
    if (maxDistanceSq > 0.0f) {
        const float* position = WorldPosition(object);
        if (!position || DistanceSq(position, craftPosition) > maxDistanceSq) return false;
    }
    return true;
}

void CRadarTracker::Update()
{
    if (!mbActive || !mpCraft || !mpTargetManager) return;
    const float* craftPosition = WorldPosition(mpCraft);
    if (!craftPosition) return;
    const float range = mpCraft->GetMaxTargetDistance();
    const float maxDistanceSq = range * range;
    // Every tracker whose object is walked is stamped with this pass; the
    // lists hold every entry, so one left unstamped lost its entry. When
    // every tracker kept was stamped, none is left to look for.
    const uint32_t pass = ++muPass;
    size_t stamped = 0;
    for (uint8_t affiliation = 1; affiliation <= 4; ++affiliation) {
        for (STargetEntry* entry = GetCandidates(affiliation); entry; entry = entry->pNext) {
            CDestructible* object = entry->pObject;
            auto it = mTrackers.find(object);
            if (it != mTrackers.end()) it->second.uPass = pass;
            if (IsTrackable(object, craftPosition, maxDistanceSq)) {
                if (it == mTrackers.end()) {
                    const size_t before = mTrackers.size();
                    AddTracker(object, pass);
                    stamped += mTrackers.size() - before;
                } else {
                    UpdateTracker(object, craftPosition, it->second);
                    ++stamped;
                }
            } else if (it != mTrackers.end()) {
                mbBusy = true;
                DestroyWidget(it->second);
                EraseEntry(it);
                mbBusy = false;
            }
        }
    }
    if (stamped == mTrackers.size()) return;
    for (const auto& [object, tracked] : mTrackers)
        if (tracked.uPass != pass) mPendingRemovals.push_back(object);
    if (mPendingRemovals.empty()) return;
    mbBusy = true;
    for (const CGameObject* object : mPendingRemovals) {
        auto it = mTrackers.find(object);
        if (it == mTrackers.end()) continue;
        DestroyWidget(it->second);
        EraseEntry(it);
    }
    mPendingRemovals.clear();
    mbBusy = false;
}

bool CRadarTracker::ModelsFor(CDestructible* object, EModels& models) const
{
    if (!object) return false;
    const CValue& value = object->GetNormalProperty(kRadarAffiliation);
    if (value.IsEmpty()) return false;
    std::string word = value.ToString();
    NormalizeKey(word);
    // The words name the side as a friendly craft sees it.
    const bool friendlyCraft = mpCraft->GetAffiliation() == kAffiliationFriendly;
    if (word == "hostile") models = friendlyCraft ? kHostileModels : kFriendlyModels;
    else if (word == "friendly") models = friendlyCraft ? kFriendlyModels : kHostileModels;
    else if (word == "objective") models = kObjectiveModels;
    else return false;
    return true;
}

CTargetTracker* CRadarTracker::MakeWidget(EModels models, const std::string& name)
{
    CTargetTracker* widget = trackerplacement::MakeTracker(name);
    if (!widget) return nullptr;
    const CValue* values[kModelSets][2] = {{&mFriendlyOnScreenValue, &mFriendlyOffScreenValue},
                                           {&mHostileOnScreenValue, &mHostileOffScreenValue},
                                           {&mObjectiveOnScreenValue, &mObjectiveOffScreenValue}};
    widget->SetProperty("targetmodel", *values[models][0]);
    widget->SetProperty("arrowmodel", *values[models][1]);
    return widget;
}

void CRadarTracker::AddTracker(CDestructible* object, uint32_t pass)
{
    EModels models = kModelSets;
    if (!ModelsFor(object, models)) return;
    const std::string name = kTrackerPrefix + std::to_string(msCounter++);
    // A widget made ahead is numbered now, as one made now would be.
    CTargetTracker* widget = static_cast<CTargetTracker*>(mReady[models].Take());
    if (widget) widget->SetName(name);
    else widget = MakeWidget(models, name);
    if (!widget) return;
    trackerplacement::AddToPage(mpPage, widget);
    const STracked tracked{widget, widget->GetNetID(), pass};
    if (!mSpareEntries.empty()) {
        TrackerTable::node_type entry = std::move(mSpareEntries.back());
        mSpareEntries.pop_back();
        entry.key() = object;
        entry.mapped() = tracked;
        mTrackers.insert(std::move(entry));
    } else {
        mTrackers[object] = tracked;
    }
    widget->SetTarget(object);
    WorldPosition(mpCraft);
    WorldPosition(object);
}

uint8_t CRadarTracker::OpacityFor(float distanceSq) const
{
    if (distanceSq < mfNearDistanceSq) return mbNearOpacity;
    // The band is used only when it has a width; otherwise the near
    // distance alone divides near from far.
    if (!(mfFarDistance > mfNearDistance)) return distanceSq <= mfNearDistanceSq ? mbNearOpacity : mbFarOpacity;
    if (!(distanceSq <= mfFarDistanceSq)) return mbFarOpacity;
    const float t = (std::sqrt(distanceSq) - mfNearDistance) / (mfFarDistance - mfNearDistance);
    const int difference = static_cast<int>(mbFarOpacity) - static_cast<int>(mbNearOpacity);
    const int step = static_cast<int>(std::trunc(t * static_cast<float>(difference)));
    return static_cast<uint8_t>((mbNearOpacity + step) & 0xFF);
}

void CRadarTracker::UpdateTracker(CDestructible* object, const float* craftPosition, const STracked& tracked)
{
    const float* objectPosition = WorldPosition(object);
    if (!objectPosition || !tracked.pWidget) return;
    tracked.pWidget->SetNodeAlpha(OpacityFor(DistanceSq(objectPosition, craftPosition)), 1, true);
}
