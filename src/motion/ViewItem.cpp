#include "motion/ViewItem.h"

#include <cmath>
#include <cstdio>

#include "actorctrl/HiddenObjectManager.h"
#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "craft/Craft.h"
#include "engine3d/SGGameObject.h"
#include "god/AbsGameObjectDB.h"
#include "god/Actor.h"
#include "god/Camera.h"
#include "motion/MotionUnits.h"
#include "god/ControllerManager.h"
#include "hud/PageManager.h"
#include "motion/CameraMan.h"
#include "script/ScriptEngine.h"
#include "script/scene/Scene.h"

namespace {

// What the HUD page hears of the view it is shown in.
constexpr int32_t kCockpitHudArgument = 1;
constexpr int32_t kChaseHudArgument = 2;

// The players of the running mission. The mission's player information
// comes with mission loading; until then one player plays.
uint32_t MissionPlayerCount() { return 1; }

CCraft* AsCraft(CGameObject* object)
{
    return object && object->IsKindOf(CCraft::kClassID) ? dynamic_cast<CCraft*>(object) : nullptr;
}

CGameObject* CurrentTarget(CGameObject* object)
{
    CCraft* craft = AsCraft(object);
    return craft ? craft->GetTarget() : nullptr;
}

}  // namespace

CViewItem::CViewItem(uint32_t playerIndex) : mPlayerIndex(playerIndex)
{
    mBindRoles.reserve(2);
    mBindObjects.reserve(2);
}

CViewItem::~CViewItem()
{
    ShowCockpitCraft();
    LeaveLifecycleEvents();
}

bool CViewItem::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    return HandleGOBLifecycleEvent(event);
}

bool CViewItem::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    if (event.ucKind == CGOBLifecycleEvent::kDestroyed && mpFocus && event.pObject == mpFocus) {
        // The hidden-object manager drops a destroyed object by itself.
        if (mpHiddenCraft == event.pObject) mpHiddenCraft = nullptr;
        SetFocus(nullptr);
    }
    return true;
}

void CViewItem::JoinLifecycleEvents()
{
    LeaveLifecycleEvents();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database || !mpFocus) return;
    if (database->AddLifecycleSink(mpFocus->GetClassID(), this) == 0) mpSinkDatabase = database;
}

void CViewItem::LeaveLifecycleEvents()
{
    // A database that is no longer the installed one has been deleted with
    // its registrations; it is not asked.
    if (mpSinkDatabase && mpSinkDatabase == CAbsGameObjectDB::GetGOD()) mpSinkDatabase->RemoveLifecycleSink(this);
    mpSinkDatabase = nullptr;
}

std::string CViewItem::PlayerName(const char* base) const
{
    std::string name = base;
    if (mPlayerIndex != 0) name += std::to_string(mPlayerIndex + 1);
    return name;
}

std::string CViewItem::CockpitCameraName(CGameObject* craft)
{
    std::string path = craft->GetProperty("cockpitname").ToString();
    if (path.empty()) path = "\\pivot\\body\\cam_c";
    else if (path[0] != '\\') path.insert(path.begin(), '\\');
    return craft->GetFullName() + path;
}

std::string CViewItem::ViewControllerName(uint8_t view) const
{
    switch (view) {
    case kViewChase: return PlayerName("_chase");
    case kViewTrack: return PlayerName("_track");
    case kViewFocus:
    case kViewTarget: return PlayerName("_orbit");
    case kViewSpinFocus:
    case kViewSpinTarget: return PlayerName("_orbitspin");
    default: return std::string();
    }
}

std::string CViewItem::ExpectedCameraName(uint8_t view) const
{
    if (view == kViewCockpit) return AsCraft(mpFocus) ? CockpitCameraName(mpFocus) : std::string();
    if (view >= kViewChase && view <= kViewSpinTarget) return PlayerName("_external");
    return std::string();
}

int32_t CViewItem::SetCameraName(const std::string& name)
{
    if (name.size() >= kCameraNameSize) return 1;
    mCameraName = name;
    return 0;
}

void CViewItem::RunLine(const char* line)
{
    CScriptEngine* script = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!script) return;
    // The zoom runs its lines in the middle of a frame: the text goes into
    // the kept buffer, taken out while it runs so that a line run from
    // within this one has a buffer of its own.
    std::string text = std::move(mLine);
    text.assign(line);
    std::string errorText;
    int32_t errorArgument = 0;
    script->ExecuteLine(text, errorText, errorArgument, nullptr);
    mLine = std::move(text);
}

void CViewItem::SetGlobal(const std::string& name, const std::string& value)
{
    if (CScriptEngine* script = FindNamedObject<CScriptEngine>("ScriptEngine")) script->SetGlobalVar(name, CValue(value));
}

void CViewItem::HideCockpitCraft()
{
    ShowCockpitCraft();
    auto* craft = dynamic_cast<CSGGameObject*>(AsCraft(mpFocus));
    auto* hidden = FindNamedObject<CHiddenObjectManager>("HiddenObjectMgr");
    if (!craft || !hidden) return;
    if (mPlayerIndex == 0) hidden->HideObjectFromPlayer1(craft);
    else if (mPlayerIndex == 1) hidden->HideObjectFromPlayer2(craft);
    else return;
    mpHiddenCraft = craft;
}

void CViewItem::ShowCockpitCraft()
{
    CSGGameObject* craft = mpHiddenCraft;
    mpHiddenCraft = nullptr;
    auto* hidden = craft ? FindNamedObject<CHiddenObjectManager>("HiddenObjectMgr") : nullptr;
    if (!hidden) return;
    if (mPlayerIndex == 0) hidden->UnhideObjectFromPlayer1(craft);
    else hidden->UnhideObjectFromPlayer2(craft);
}

void CViewItem::ShowHudPage(int32_t argument)
{
    CCraft* craft = AsCraft(mpFocus);
    if (!craft || craft->GetHudPageID() == 0) return;
    if (auto* pages = FindNamedObject<CPageManager>("PageMgr"))
        pages->ShowPage(static_cast<int32_t>(craft->GetHudPageID()), argument, static_cast<int32_t>(mPlayerIndex));
}

void CViewItem::HideHudPage()
{
    CCraft* craft = AsCraft(mpFocus);
    if (!craft || craft->GetHudPageID() == 0) return;
    if (auto* pages = FindNamedObject<CPageManager>("PageMgr"))
        pages->HidePage(static_cast<int32_t>(craft->GetHudPageID()), static_cast<int32_t>(mPlayerIndex));
}

int32_t CViewItem::BindWithController(const std::string& controller, CGameObject* focus, CGameObject* link,
                                      CControllerManager* controllers, CCameraMan* cameras, int32_t hudArgument)
{
    mCameraName.clear();
    if (!focus) return 1;
    if (!controllers) controllers = FindNamedObject<CControllerManager>("CtrlMgr");
    if (!controllers) return 1;
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    const std::string externalName = PlayerName("_external");
    CGameObject* external = database ? database->FindObjectByName(externalName) : nullptr;
    auto* camera = external && external->IsKindOf(CActor::kClassID) ? dynamic_cast<CActor*>(external) : nullptr;
    if (!camera) return 1;
    // Taken out while the controller binds, so that a bind it sets off
    // has lists of its own.
    std::vector<std::string> roles = std::move(mBindRoles);
    std::vector<std::string> objects = std::move(mBindObjects);
    roles.clear();
    objects.clear();
    roles.emplace_back("focus");
    objects.push_back(focus->GetFullName());
    if (link) {
        roles.emplace_back("link");
        objects.push_back(link->GetFullName());
    }
    const int32_t result = controllers->ActivateControllerByNameWithTargets(controller, camera, &roles, &objects);
    mBindRoles = std::move(roles);
    mBindObjects = std::move(objects);
    if (result != 0) return result;
    if (hudArgument != 0) ShowHudPage(hudArgument);
    if (SetCameraName(externalName) != 0) return 1;
    return cameras ? cameras->SetPlayerCamera(externalName, mPlayerIndex) : 1;
}

int32_t CViewItem::BindViewControllers(uint8_t view, CControllerManager* controllers, CCameraMan* cameras,
                                       CGameObject* newTarget)
{
    int32_t result = 0;
    switch (view) {
    case kViewNone: mCameraName.clear(); break;
    case kViewCockpit: {
        mCameraName.clear();
        if (!AsCraft(mpFocus)) {
            result = 1;
            break;
        }
        const std::string name = CockpitCameraName(mpFocus);
        // A name that would not fit is refused before it reaches anyone.
        if (name.size() >= kCameraNameSize || !cameras) {
            result = 1;
            break;
        }
        result = cameras->SetPlayerCamera(name, mPlayerIndex);
        if (result == 0) {
            ShowHudPage(kCockpitHudArgument);
            HideCockpitCraft();
            mCameraName = name;
        }
        break;
    }
    case kViewChase:
        mCameraName.clear();
        result = AsCraft(mpFocus) ? BindWithController(PlayerName("_chase"), mpFocus, nullptr, controllers, cameras,
                                                       kChaseHudArgument)
                                  : 1;
        break;
    case kViewTrack: {
        CGameObject* target = AsCraft(mpFocus) ? (newTarget ? newTarget : CurrentTarget(mpFocus)) : nullptr;
        result = target ? BindWithController(PlayerName("_track"), mpFocus, target, controllers, cameras) : 1;
        break;
    }
    case kViewFocus:
    case kViewSpinFocus: {
        const bool actor = mpFocus && mpFocus->IsKindOf(CActor::kClassID);
        result = actor ? BindWithController(ViewControllerName(view), mpFocus, nullptr, controllers, cameras) : 1;
        break;
    }
    case kViewTarget:
    case kViewSpinTarget: {
        CGameObject* target = AsCraft(mpFocus) ? (newTarget ? newTarget : CurrentTarget(mpFocus)) : nullptr;
        result = target ? BindWithController(ViewControllerName(view), target, nullptr, controllers, cameras) : 1;
        break;
    }
    default: break;
    }
    ApplyFOV();
    SetGlobal(PlayerName("_ViewCamera"), mCameraName);
    return result;
}

int32_t CViewItem::UnbindViewControllers(uint8_t view, CControllerManager* controllers, CCameraMan* cameras)
{
    int32_t result = 0;
    if (view == kViewCockpit) {
        if (cameras) cameras->SetPlayerCamera(PlayerName("_external"), mPlayerIndex);
        HideHudPage();
        ShowCockpitCraft();
    } else if (view >= kViewChase && view <= kViewSpinTarget) {
        if (view == kViewChase) HideHudPage();
        result = controllers ? controllers->DeactivateControllerByName(ViewControllerName(view)) : 1;
    }
    SetGlobal(PlayerName("_ViewCamera"), std::string());
    return result;
}

int32_t CViewItem::ChangeView(uint8_t view)
{
    if (!mbActive) {
        const int32_t result = Activate();
        if (result != 0) return result;
    }
    auto* controllers = FindNamedObject<CControllerManager>("CtrlMgr");
    if (!controllers) return 1;
    auto* cameras = FindNamedObject<CCameraMan>("CameraMan");
    {
        SBusy busy(*this);
        const int32_t result = UnbindViewControllers(mCurrentView, controllers, cameras);
        if (result != 0) return result;
    }
    int32_t result = 0;
    {
        SBusy busy(*this);
        result = BindViewControllers(view, controllers, cameras);
    }
    if (result == 0) {
        mCurrentView = view;
        return 0;
    }
    mCurrentView = kViewNone;
    SBusy busy(*this);
    BindViewControllers(kViewNone, controllers, cameras);
    return result;
}

int32_t CViewItem::Activate()
{
    if (mbActive) return 0;
    if (!mpFocus) {
        CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
        mpFocus = database ? database->GetPlayer(mPlayerIndex) : nullptr;
        if (!mpFocus) return 1;
        JoinLifecycleEvents();
    }
    mbActive = true;
    if (ChangeView(mCurrentView) == 0) return 0;
    const int32_t result = ChangeView(kViewNone);
    if (result != 0) mbActive = false;
    return result;
}

int32_t CViewItem::Deactivate()
{
    if (!mbActive) return 0;
    auto* controllers = FindNamedObject<CControllerManager>("CtrlMgr");
    auto* cameras = FindNamedObject<CCameraMan>("CameraMan");
    if (controllers && cameras) {
        SBusy busy(*this);
        UnbindViewControllers(mCurrentView, controllers, cameras);
    }
    // The focus is kept, so its destruction must still be heard.
    mbActive = false;
    return 0;
}

int32_t CViewItem::SetFocus(CGameObject* object)
{
    const uint8_t view = mCurrentView;
    LeaveLifecycleEvents();
    if (!object) {
        mpFocus = nullptr;
        Deactivate();
        LeaveLifecycleEvents();
        return 0;
    }
    if (!mbActive) {
        mpFocus = object;
        Activate();
        JoinLifecycleEvents();
        return 0;
    }
    auto* controllers = FindNamedObject<CControllerManager>("CtrlMgr");
    if (!controllers) return 1;
    auto* cameras = FindNamedObject<CCameraMan>("CameraMan");
    {
        SBusy busy(*this);
        const int32_t result = UnbindViewControllers(mCurrentView, controllers, cameras);
        if (result != 0) return result;
    }
    mpFocus = object;
    int32_t result = 0;
    {
        SBusy busy(*this);
        result = BindViewControllers(view, controllers, cameras);
    }
    if (result != 0) {
        mCurrentView = kViewNone;
        NextView();
    }
    JoinLifecycleEvents();
    return result;
}

int32_t CViewItem::StepView(bool forward)
{
    // Cockpit, chase, track, focus, target; the spin views lead to 0.
    static constexpr uint8_t kNext[] = {1, 2, 3, 4, 5, 1, 0, 0};
    static constexpr uint8_t kPrev[] = {5, 5, 1, 2, 3, 4, 0, 0};
    uint8_t start = mCurrentView;
    if (!mbActive) {
        const int32_t result = Activate();
        if (result != 0) return result;
    }
    uint8_t view = mCurrentView;
    int32_t result = 0;
    for (;;) {
        view = view < 8 ? (forward ? kNext[view] : kPrev[view]) : view;
        if (start == kViewNone && view != kViewCockpit) start = kViewCockpit;
        result = ChangeView(view);
        if (result == 0 || view == start) break;
    }
    return result;
}

int32_t CViewItem::NextView() { return StepView(true); }

int32_t CViewItem::PrevView() { return StepView(false); }

int32_t CViewItem::TogglePlayerView()
{
    const int32_t result = ChangeView(mCurrentView == kViewCockpit ? kViewChase : kViewCockpit);
    SetGlobal("gPlayerView" + std::to_string(mPlayerIndex + 1), mCurrentView == kViewCockpit ? "cockpit" : "chase");
    return result;
}

void CViewItem::BeginZoom()
{
    if (mZoomState != kZoomed) mZoomState = kZoomingIn;
}

void CViewItem::EndZoom()
{
    if (mZoomState != kUnzoomed) mZoomState = kZoomingOut;
}

int32_t CViewItem::ResetZoom()
{
    mZoomState = kUnzoomed;
    mZoomProgress = 0.0f;
    RunLine("LOD 1");
    if (CScene* scene = FindNamedObject<CScene>("Scene")) scene->SetZoomMultiplier(1.0f);
    ApplySensitivity();
    ApplyFOV();
    return 0;
}

float CViewItem::CurrentFOV() const
{
    switch (mZoomState) {
    case kUnzoomed: return mUnzoomedFOV;
    case kZoomed: return mZoomedFOV;
    case kZoomingIn:
    case kZoomingOut: {
        if (!(mZoomDuration > 0.0f)) return mZoomState == kZoomingIn ? mZoomedFOV : mUnzoomedFOV;
        // A duration shortened during the zoom leaves the progress past it;
        // a progress that is no number counts as none.
        const float ratio = mZoomProgress / mZoomDuration;
        const float t = ratio > 1.0f ? 1.0f : (ratio >= 0.0f ? ratio : 0.0f);
        return t * mZoomedFOV + (1.0f - t) * mUnzoomedFOV;
    }
    default: return kRightAngle;
    }
}

void CViewItem::ApplyFOV()
{
    auto* cameras = FindNamedObject<CCameraMan>("CameraMan");
    CCamera* camera = cameras ? cameras->GetPlayerCamera(mPlayerIndex) : nullptr;
    if (camera) camera->SetFOV(CurrentFOV());
}

void CViewItem::ApplySensitivity()
{
    float value = 1.0f;
    if (mZoomState == kZoomed) value = mZoomedSensitivity;
    else if (mZoomState == kZoomingIn || mZoomState == kZoomingOut)
        value = mZoomProgress >= 0.5f * mZoomDuration ? mZoomedSensitivity : mUnzoomedSensitivity;
    else if (mZoomState == kUnzoomed) value = mUnzoomedSensitivity;
    char line[128];  // the widest float with two decimals fits
    std::snprintf(line, sizeof line, "setjoysticksensitivity %.2f,%u", static_cast<double>(value),
                  static_cast<unsigned>(mPlayerIndex + 1));
    RunLine(line);
}

void CViewItem::UpdateZoom(float, float gameMs)
{
    if (mCurrentView != kViewCockpit && mCurrentView != kViewChase) return;
    const float before = mZoomProgress;
    const float step = 0.001f * gameMs * mViewTimeScale;
    if (mZoomState == kZoomingOut) {
        mZoomProgress -= step;
        // Without a positive duration a zoom in progress is finished.
        if (!(mZoomProgress > 0.0f) || !(mZoomDuration > 0.0f)) {
            mZoomState = kUnzoomed;
            mZoomProgress = 0.0f;
        }
    } else if (mZoomState == kZoomingIn) {
        mZoomProgress += step;
        if (!(mZoomProgress < mZoomDuration) || !(mZoomDuration > 0.0f)) {
            mZoomState = kZoomed;
            mZoomProgress = mZoomDuration > 0.0f ? mZoomDuration : 0.0f;
        }
    } else {
        return;
    }
    ApplyFOV();
    const float half = 0.5f * mZoomDuration;
    const bool crossed = (before < half) != (mZoomProgress < half);
    if (!crossed) return;
    ApplySensitivity();
    if (MissionPlayerCount() != 1) return;
    float ratio = 1.0f;
    if ((mZoomState == kZoomingIn || mZoomState == kZoomed) && mZoomedFOV > 0.0f) ratio = mUnzoomedFOV / mZoomedFOV;
    if (!std::isfinite(ratio)) ratio = 1.0f;
    char line[128];  // the widest float with two decimals fits
    std::snprintf(line, sizeof line, "LOD %.2f", static_cast<double>(ratio));
    RunLine(line);
    if (CScene* scene = FindNamedObject<CScene>("Scene")) scene->SetZoomMultiplier(ratio);
}
