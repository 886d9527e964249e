#pragma once
// One player's view: which view the player sees (cockpit, chase, track,
// focus, target and the two spin views), the object it is centred on, the
// camera it shows and the zoom between an unzoomed and a zoomed field of
// view. A view other than the cockpit is a camera controller ("_chase",
// "_track", "_orbit", "_orbitspin", with the player suffix) activated on
// the player's external camera; the cockpit is a camera node inside the
// focus craft's model made the player's camera. The item follows its focus
// through the database's lifecycle events of the focus's class.
#include <cstdint>
#include <string>
#include <vector>

#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CCameraMan;
class CControllerManager;
class CGameObject;
class CSGGameObject;

class CViewItem final : public CGOBLifecycleSink {
public:
    enum EView : uint8_t {
        kViewNone = 0,
        kViewCockpit = 1,
        kViewChase = 2,
        kViewTrack = 3,
        kViewFocus = 4,
        kViewTarget = 5,
        kViewSpinFocus = 6,
        kViewSpinTarget = 7,
    };
    enum EZoom : uint8_t { kUnzoomed = 0, kZoomingIn = 1, kZoomingOut = 2, kZoomed = 3 };
    // Camera names are kept below this length.
    static constexpr size_t kCameraNameSize = 128;

    explicit CViewItem(uint32_t playerIndex);
    // Leaves the lifecycle source it joined (while that database is the
    // installed one).
    ~CViewItem();
    CViewItem(const CViewItem&) = delete;
    CViewItem& operator=(const CViewItem&) = delete;

    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    // Destruction of the focus clears it. True.
    bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event);

    // --- Views (0 success, 1 missing item, manager, focus, craft, target
    // or camera; other codes from the controller manager) ---
    int32_t Activate();
    int32_t Deactivate();
    int32_t ChangeView(uint8_t view);
    int32_t NextView();
    int32_t PrevView();
    int32_t SetFocus(CGameObject* object);
    // Cockpit and chase in turn; sets "gPlayerView<n>".
    int32_t TogglePlayerView();
    // The target views follow the given target, else the focus craft's
    // current one.
    int32_t BindViewControllers(uint8_t view, CControllerManager* controllers, CCameraMan* cameras,
                                CGameObject* target = nullptr);
    int32_t UnbindViewControllers(uint8_t view, CControllerManager* controllers, CCameraMan* cameras);
    // Drops the registration as lifecycle sink of the focus's class.
    void LeaveLifecycleEvents();

    // --- Zoom ---
    void BeginZoom();
    void EndZoom();
    int32_t ResetZoom();
    void UpdateZoom(float realMs, float gameMs);
    void ApplyFOV();
    void ApplySensitivity();
    // The field of view the zoom state and progress call for.
    float CurrentFOV() const;

    // --- Fields ---
    bool IsActive() const { return mbActive; }
    bool IsBusy() const { return mBusy != 0; }
    void SetActiveFlag(bool active) { mbActive = active; }
    uint8_t GetCurrentView() const { return mCurrentView; }
    CGameObject* GetFocus() const { return mpFocus; }
    void ClearFocus() { mpFocus = nullptr; }
    const std::string& GetCameraName() const { return mCameraName; }
    uint32_t GetPlayerIndex() const { return mPlayerIndex; }
    uint8_t GetZoomState() const { return mZoomState; }
    float GetZoomProgress() const { return mZoomProgress; }
    void SetZoomedFOV(float radians) { mZoomedFOV = radians; }
    void SetUnzoomedFOV(float radians) { mUnzoomedFOV = radians; }
    void SetZoomedSensitivity(float value) { mZoomedSensitivity = value; }
    void SetUnzoomedSensitivity(float value) { mUnzoomedSensitivity = value; }
    void SetZoomDuration(float seconds) { mZoomDuration = seconds; }
    float GetZoomedFOV() const { return mZoomedFOV; }
    float GetUnzoomedFOV() const { return mUnzoomedFOV; }
    float GetZoomDuration() const { return mZoomDuration; }
    void SetViewTimeScale(float scale) { mViewTimeScale = scale; }
    float GetViewTimeScale() const { return mViewTimeScale; }

    // The per-player name: the base for player index 0, else the base
    // followed by the player number ("_external2").
    std::string PlayerName(const char* base) const;
    // The name of the cockpit camera of a craft (its name and "cockpitname").
    static std::string CockpitCameraName(CGameObject* craft);
    // The controller a view activates ("_chase" ...), empty for 0, the
    // cockpit and unknown views.
    std::string ViewControllerName(uint8_t view) const;
    // The camera a view of that number shows, as the camera manager names it
    // when the view is in place (empty for view 0).
    std::string ExpectedCameraName(uint8_t view) const;

    // The HUD page of a craft focus on this player's panel: shown with the
    // activation argument (1 cockpit, 2 chase), or hidden. A focus that is
    // no craft, or a craft without a HUD page, shows and hides nothing.
    void ShowHudPage(int32_t argument);
    void HideHudPage();
    // While the cockpit view is bound, the focus craft is hidden from this
    // player (players 1 and 2) through "HiddenObjectMgr", so the camera
    // inside it sees out; without the manager the craft stays visible.
    void HideCockpitCraft();
    void ShowCockpitCraft();

    // Raised around the item's own bindings; its events are then ignored.
    struct SBusy {
        explicit SBusy(CViewItem& item) : mItem(item) { ++mItem.mBusy; }
        ~SBusy() { --mItem.mBusy; }
        SBusy(const SBusy&) = delete;
        SBusy& operator=(const SBusy&) = delete;
        CViewItem& mItem;
    };

private:
    void JoinLifecycleEvents();
    // With a HUD argument other than 0, the focus's HUD page is shown once
    // the controller is active.
    int32_t BindWithController(const std::string& controller, CGameObject* focus, CGameObject* link,
                               CControllerManager* controllers, CCameraMan* cameras, int32_t hudArgument = 0);
    int32_t SetCameraName(const std::string& name);
    void RunLine(const char* line);
    void SetGlobal(const std::string& name, const std::string& value);
    int32_t StepView(bool forward);

    bool mbActive = false;
    uint32_t mBusy = 0;
    uint8_t mCurrentView = kViewNone;
    CGameObject* mpFocus = nullptr;
    // The craft this item hid from its player, until shown again.
    CSGGameObject* mpHiddenCraft = nullptr;
    std::string mCameraName;
    // The console line being run, kept so that its storage serves the next.
    std::string mLine;
    // A bind's roles and their objects, kept with room for a focus and a
    // link so that a view change in play builds no lists.
    std::vector<std::string> mBindRoles;
    std::vector<std::string> mBindObjects;
    uint32_t mPlayerIndex;
    float mZoomProgress = 0.0f;
    float mZoomedFOV = 0.34906584f;
    float mZoomedSensitivity = 0.5f;
    float mUnzoomedFOV = 1.2217305f;
    float mUnzoomedSensitivity = 1.0f;
    float mZoomDuration = 0.25f;
    uint8_t mZoomState = kUnzoomed;
    float mViewTimeScale = 1.0f;
    // The database whose lifecycle source this item joined (none when it
    // has not joined one).
    CAbsGameObjectDB* mpSinkDatabase = nullptr;
};
