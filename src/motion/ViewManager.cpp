#include "motion/ViewManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/ClassManager.h"
#include "core/CommandNumber.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "craft/Targeter.h"
#include "god/AbsGameObjectDB.h"
#include "motion/MotionUnits.h"
#include "platform/host/ShownText.h"

namespace {

struct SZoomSettings {
    float zoomedFOV = 0.34906584f;
    float unzoomedFOV = 1.2217305f;
    float zoomedSensitivity = 0.5f;
    float unzoomedSensitivity = 1.0f;
    float duration = 0.25f;
};

SZoomSettings& Settings()
{
    static SZoomSettings settings;
    return settings;
}

// The managers alive, so that a change of the shared settings reaches all
// their items.
std::vector<CViewManager*>& Managers()
{
    static std::vector<CViewManager*> managers;
    return managers;
}

void StoreSetting(float& field, float value)
{
    if (!std::isfinite(value)) return;
    field = value;
    CViewManager::ApplyZoomSettings();
}

struct SViewCommand {
    const char* name;
    const char* alias;
};

constexpr SViewCommand kViewCommands[] = {
    {"SetViewFocus", ""},         {"ActivateViewMgr", "View+"}, {"DeactivateViewMgr", "View-"},
    {"NextView", ""},             {"PrevView", ""},             {"ChangeView", ""},
    {"BeginZoom", ""},            {"EndZoom", ""},              {"SetZoomedFOV", ""},
    {"SetZoomedSensitivity", ""}, {"SetUnzoomedFOV", ""},       {"SetUnzoomedSensitivity", ""},
    {"SetZoomDuration", ""},      {"TogglePlayerView", ""},
};
constexpr size_t kViewCommandCount = std::size(kViewCommands);

enum ERow : size_t {
    kSetViewFocus,
    kActivate,
    kDeactivate,
    kNextView,
    kPrevView,
    kChangeView,
    kBeginZoom,
    kEndZoom,
    kSetZoomedFOV,
    kSetZoomedSensitivity,
    kSetUnzoomedFOV,
    kSetUnzoomedSensitivity,
    kSetZoomDuration,
    kTogglePlayerView,
};

template <size_t Row>
int32_t ViewCommandHandler(void* owner, CValueList& arguments, std::string&, int32_t&)
{
    return static_cast<CViewManager*>(owner)->RunCommand(Row, arguments);
}

template <size_t... Rows>
constexpr std::array<PFNCommandHandler, sizeof...(Rows)> MakeViewHandlers(std::index_sequence<Rows...>)
{
    return {&ViewCommandHandler<Rows>...};
}

constexpr auto kViewHandlers = MakeViewHandlers(std::make_index_sequence<kViewCommandCount>());

const char* const kViewNames[] = {"", "cockpit", "chase", "track", "focus", "target", "spinfocus", "spintarget"};

std::string PlayerText(const CValueList& arguments, uint32_t position)
{
    return arguments.GetCount() > position ? arguments.GetAt(position).ToString() : "1";
}

// The answer to a line whose player has no view item, with the line that
// says so.
int32_t NoViewOfPlayer(size_t row, const CValueList& arguments, uint32_t position)
{
    Log(kLogError, "\"%s\": player %s has no view.", kViewCommands[row].name,
        host::CShownText(PlayerText(arguments, position)).c_str());
    return 1;
}

// The answer of a view operation: one that failed without a word of its
// own is named, with why when the view has nothing to look at.
int32_t Answer(size_t row, const CValueList& arguments, uint32_t position, const CViewItem& item, int32_t result,
               uint64_t problemsBefore)
{
    if (result == 0 || GetLoggedProblemCount() != problemsBefore) return result;
    const std::string player = PlayerText(arguments, position);
    if (!item.GetFocus())
        Log(kLogError, "\"%s\": player %s's view has no focus object (and there is no such player).",
            kViewCommands[row].name, host::CShownText(player).c_str());
    else
        Log(kLogError, "\"%s\" failed for player %s. (Err = %ld)", kViewCommands[row].name,
            host::CShownText(player).c_str(),
            static_cast<long>(result));
    return result;
}

}  // namespace

CViewManager::CViewManager()
{
    Managers().push_back(this);
    GetViewItem(0, true);
    GetViewItem(1, true);
}

CViewManager::~CViewManager()
{
    std::erase(Managers(), this);
    for (CViewItem*& item : mItems) {
        if (!item) continue;
        item->LeaveLifecycleEvents();
        item->ClearFocus();
        item->Deactivate();
        delete item;
        item = nullptr;
    }
}

int32_t CViewManager::Update(float realMs, float gameMs)
{
    if (gameMs == 0.0f) return 0;
    for (CViewItem* item : mItems)
        if (item && item->IsActive()) item->UpdateZoom(realMs, gameMs);
    return 0;
}

size_t CViewManager::GetCommandCount() { return kViewCommandCount; }

const char* CViewManager::GetCommandName(size_t row) { return row < kViewCommandCount ? kViewCommands[row].name : nullptr; }

int32_t CViewManager::RegisterCommands(CCommandSource* source)
{
    if (!source) return 1;
    for (size_t row = 0; row < kViewCommandCount; ++row)
        source->RegisterCommandWithUsage(kViewCommands[row].name, kViewCommands[row].alias, "", "", this, kViewHandlers[row]);
    return 0;
}

int32_t CViewManager::UnregisterCommands(CCommandSource* source)
{
    if (!source) return 1;
    // Only what this manager registered goes: the names may belong to
    // another owner whose registration came first.
    for (const SViewCommand& command : kViewCommands) source->RemoveOwnedCommands(command.name, this);
    return 0;
}

CViewItem* CViewManager::GetViewItem(uint32_t playerIndex, bool create)
{
    if (playerIndex >= mItems.size()) {
        if (!create) return nullptr;
        mItems.resize(static_cast<size_t>(playerIndex) + 1, nullptr);
    }
    if (!mItems[playerIndex] && create) {
        mItems[playerIndex] = new CViewItem(playerIndex);
        ApplyZoomSettings();
    }
    return mItems[playerIndex];
}

int32_t CViewManager::SetViewFocus(CGameObject* object, uint32_t playerIndex)
{
    CViewItem* item = GetViewItem(playerIndex, true);
    return item ? item->SetFocus(object) : 1;
}

int32_t CViewManager::ChangeView(uint8_t view, uint32_t playerIndex)
{
    CViewItem* item = GetViewItem(playerIndex, false);
    return item ? item->ChangeView(view) : 1;
}

int32_t CViewManager::DeactivateView(uint32_t playerIndex)
{
    CViewItem* item = GetViewItem(playerIndex, false);
    return item ? item->Deactivate() : 1;
}

uint8_t CViewManager::GetCurrentView(uint32_t playerIndex)
{
    CViewItem* item = GetViewItem(playerIndex, false);
    return item ? item->GetCurrentView() : 0;
}

bool CViewManager::IsViewActive(uint32_t playerIndex)
{
    CViewItem* item = GetViewItem(playerIndex, false);
    return item && item->IsActive();
}

bool CViewManager::IsZoomed(uint32_t playerIndex)
{
    CViewItem* item = GetViewItem(playerIndex, false);
    return item && item->GetZoomState() != CViewItem::kUnzoomed;
}

uint32_t CViewManager::GetNumActiveViews() const
{
    const auto active = std::count_if(mItems.begin(), mItems.end(), [](CViewItem* item) {
        return item && item->IsActive();
    });
    return std::max<uint32_t>(1, static_cast<uint32_t>(active));
}

int32_t CViewManager::ResetZoom(uint32_t playerIndex)
{
    CViewItem* item = GetViewItem(playerIndex, false);
    return item ? item->ResetZoom() : 1;
}

void CViewManager::SetViewTimeScale(float scale)
{
    for (CViewItem* item : mItems)
        if (item) item->SetViewTimeScale(scale);
}

void CViewManager::StoreZoomedFOV(float radians) { StoreSetting(Settings().zoomedFOV, radians); }
void CViewManager::StoreUnzoomedFOV(float radians) { StoreSetting(Settings().unzoomedFOV, radians); }
float CViewManager::GetZoomedFOV() { return Settings().zoomedFOV; }
float CViewManager::GetUnzoomedFOV() { return Settings().unzoomedFOV; }
void CViewManager::StoreZoomedSensitivity(float value) { StoreSetting(Settings().zoomedSensitivity, value); }
void CViewManager::StoreUnzoomedSensitivity(float value) { StoreSetting(Settings().unzoomedSensitivity, value); }
void CViewManager::StoreZoomDuration(float seconds) { StoreSetting(Settings().duration, seconds); }

void CViewManager::ApplyZoomSettings()
{
    for (CViewManager* manager : Managers()) manager->ApplySettingsToItems();
}

void CViewManager::ApplySettingsToItems()
{
    const SZoomSettings& settings = Settings();
    for (CViewItem* item : mItems) {
        if (!item) continue;
        item->SetZoomDuration(settings.duration);
        item->SetZoomedFOV(settings.zoomedFOV);
        item->SetZoomedSensitivity(settings.zoomedSensitivity);
        item->SetUnzoomedFOV(settings.unzoomedFOV);
        item->SetUnzoomedSensitivity(settings.unzoomedSensitivity);
        item->ApplyFOV();
        item->ApplySensitivity();
    }
}

uint8_t CViewManager::ViewFromName(const std::string& name)
{
    const std::string key = NormalizedKey(name);
    for (uint8_t view = 1; view < std::size(kViewNames); ++view)
        if (key == kViewNames[view]) return view;
    return 0;
}

CViewItem* CViewManager::ItemOfArgument(CValueList& arguments, uint32_t position, bool create)
{
    long player = 1;
    if (arguments.GetCount() > position) player = arguments.GetAt(position).AsLong();
    if (player < 1 || player > 0xFFFF) return nullptr;
    return GetViewItem(static_cast<uint32_t>(player - 1), create);
}

int32_t CViewManager::RunCommand(size_t row, CValueList& arguments)
{
    switch (row) {
    case kSetZoomedFOV:
    case kSetUnzoomedFOV:
    case kSetZoomedSensitivity:
    case kSetUnzoomedSensitivity:
    case kSetZoomDuration: {
        if (arguments.GetCount() < 1) return kCommandWrongArgumentCount;
        float value = 0.0f;
        int32_t errorArgument = 0;
        // Fields of view and sensitivities are any finite number, as the
        // stores limit them; a duration is a time.
        if (!ReadCommandNumber(arguments, 0, kViewCommands[row].name, row == kSetZoomDuration ? "time" : "value",
                               row == kSetZoomDuration ? ECommandNumber::kNotNegative : ECommandNumber::kAny, value,
                               errorArgument))
            return kCommandSyntaxError;
        if (row == kSetZoomedFOV) StoreZoomedFOV(value * kDegreesToRadians);
        else if (row == kSetUnzoomedFOV) StoreUnzoomedFOV(value * kDegreesToRadians);
        else if (row == kSetZoomedSensitivity) StoreZoomedSensitivity(value);
        else if (row == kSetUnzoomedSensitivity) StoreUnzoomedSensitivity(value);
        else StoreZoomDuration(value);
        return 0;
    }
    case kSetViewFocus: {
        if (arguments.GetCount() < 1) return kCommandWrongArgumentCount;
        CViewItem* item = ItemOfArgument(arguments, 1, true);
        if (!item) return NoViewOfPlayer(row, arguments, 1);
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        return item->SetFocus(database ? database->FindObjectByName(arguments.GetAt(0).ToString()) : nullptr);
    }
    case kChangeView: {
        if (arguments.GetCount() < 1) return kCommandWrongArgumentCount;
        CViewItem* item = ItemOfArgument(arguments, 1, false);
        if (!item) return NoViewOfPlayer(row, arguments, 1);
        std::string name = NormalizedKey(arguments.GetAt(0).ToString());
        if (name == "focusprop") name = item->GetFocus() ? item->GetFocus()->GetProperty("View").ToString() : "";
        const uint64_t problems = GetLoggedProblemCount();
        return Answer(row, arguments, 1, *item, item->ChangeView(ViewFromName(name)), problems);
    }
    default: break;
    }
    CViewItem* item = ItemOfArgument(arguments, 0, false);
    if (!item) return NoViewOfPlayer(row, arguments, 0);
    const uint64_t problems = GetLoggedProblemCount();
    switch (row) {
    case kActivate: return Answer(row, arguments, 0, *item, item->Activate(), problems);
    case kDeactivate: return Answer(row, arguments, 0, *item, item->Deactivate(), problems);
    case kNextView: return Answer(row, arguments, 0, *item, item->NextView(), problems);
    case kPrevView: return Answer(row, arguments, 0, *item, item->PrevView(), problems);
    case kBeginZoom: item->BeginZoom(); return 0;
    case kEndZoom: item->EndZoom(); return 0;
    case kTogglePlayerView: {
        if (mpfnPreToggle) mpfnPreToggle(item);
        const int32_t result = item->TogglePlayerView();
        if (mpfnPostToggle) mpfnPostToggle();
        return Answer(row, arguments, 0, *item, result, problems);
    }
    default: return 1;
    }
}

bool CViewManager::HandleCameraChangeEvent(CCameraChangeEvent& event)
{
    CViewItem* item = GetViewItem(event.playerIndex, false);
    if (!item || !item->IsActive() || item->IsBusy()) return true;
    if (!event.pNewCamera) {
        item->Deactivate();
        return true;
    }
    const uint8_t view = item->GetCurrentView();
    if (view == CViewItem::kViewNone || view > CViewItem::kViewSpinTarget) return true;
    const std::string expected = NormalizedKey(item->ExpectedCameraName(view));
    // A cockpit view of a focus that is no craft expects no camera.
    if (!expected.empty() && NormalizedKey(event.pNewCamera->GetFullName()) == expected) return true;
    if (view == CViewItem::kViewCockpit) item->HideHudPage();
    item->Deactivate();
    return true;
}

bool CViewManager::HandleCtrlActivateEvent(CCtrlActivateEvent& event)
{
    if (event.ucKind != CCtrlActivateEvent::kDeactivating || !event.pController) return true;
    const std::string name = NormalizedKey(event.pController->GetFullName());
    for (CViewItem* item : mItems) {
        if (!item || !item->IsActive() || item->IsBusy()) continue;
        const std::string used = item->ViewControllerName(item->GetCurrentView());
        if (!used.empty() && NormalizedKey(used) == name) item->Deactivate();
    }
    return true;
}

bool CViewManager::HandleTargetChangeEvent(CTargetChangeEvent& event)
{
    if (!event.pTargeter) return true;
    CGameObject* targeter = event.pTargeter->GetDestructible();
    if (!targeter) return true;
    for (CViewItem* item : mItems) {
        if (!item || !item->IsActive() || item->GetFocus() != targeter) continue;
        const uint8_t view = item->GetCurrentView();
        if (view != CViewItem::kViewTrack && view != CViewItem::kViewTarget && view != CViewItem::kViewSpinTarget)
            continue;
        CViewItem::SBusy busy(*item);
        if (event.pTarget) {
            auto* controllers = FindNamedObject<CControllerManager>("CtrlMgr");
            auto* cameras = FindNamedObject<CCameraMan>("CameraMan");
            item->BindViewControllers(view, controllers, cameras, event.pTarget);
        } else {
            item->NextView();
        }
    }
    return true;
}
