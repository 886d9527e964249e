#pragma once
// The view manager keeps one view item per player (see ViewItem.h), steps
// their zoom each frame, answers the view commands of the console and
// follows three kinds of events: a player's camera changed by somebody else
// (the view gives way), a view's controller deactivated by somebody else
// (likewise) and a new target of a view's focus craft (the track and target
// views follow it). The zoom settings are shared by every player. The
// application owns one, found as "ViewMgr" and named "_ViewMgr".
#include <cstdint>
#include <vector>

#include "core/ImplementsCommands.h"
#include "craft/TargetingEvents.h"
#include "god/Controller.h"
#include "god/ControllerManager.h"
#include "motion/CameraMan.h"
#include "motion/ViewItem.h"

class CValueList;

class CViewManager : public CController,
                     public CImplementsCommands,
                     public CCameraChangeSink,
                     public CCtrlActivateSink,
                     public CTargetChangeSink {
public:
    static constexpr uint32_t kClassID = 16032;
    static constexpr uint32_t kCaps = kCapsFrameUpdate;

    using PFNPreToggleHook = void (*)(CViewItem* item);
    using PFNPostToggleHook = void (*)();

    // Makes the view items of players 0 and 1.
    CViewManager();
    ~CViewManager() override;
    CViewManager(const CViewManager&) = delete;
    CViewManager& operator=(const CViewManager&) = delete;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CController::IsKindOf(classID); }

    // Steps the zoom of every active item while game time runs. 0.
    int32_t Update(float realMs, float gameMs) override;
    uint32_t GetCaps() override { return kCaps; }

    // The fourteen view commands.
    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;

    bool HandleEvent(CCameraChangeEvent& event, CCameraChangeSource*) override
    {
        return HandleCameraChangeEvent(event);
    }
    bool HandleEvent(CCtrlActivateEvent& event, CCtrlActivateSource*) override
    {
        return HandleCtrlActivateEvent(event);
    }
    bool HandleEvent(CTargetChangeEvent& event, CTargetChangeSource*) override
    {
        return HandleTargetChangeEvent(event);
    }
    bool HandleCameraChangeEvent(CCameraChangeEvent& event);
    bool HandleCtrlActivateEvent(CCtrlActivateEvent& event);
    bool HandleTargetChangeEvent(CTargetChangeEvent& event);

    // --- The view API (player index from 0) ---
    // None past the array without create; with create the item is made.
    CViewItem* GetViewItem(uint32_t playerIndex, bool create);
    int32_t SetViewFocus(CGameObject* object, uint32_t playerIndex);
    int32_t ChangeView(uint8_t view, uint32_t playerIndex);
    int32_t DeactivateView(uint32_t playerIndex);
    uint8_t GetCurrentView(uint32_t playerIndex);
    bool IsViewActive(uint32_t playerIndex);
    bool IsZoomed(uint32_t playerIndex);
    // At least 1.
    uint32_t GetNumActiveViews() const;
    int32_t ResetZoom(uint32_t playerIndex);
    void SetViewTimeScale(float scale);

    // --- Shared zoom settings (a value that is no finite number is
    // ignored); each change is copied into every item ---
    static void StoreZoomedFOV(float radians);
    static void StoreUnzoomedFOV(float radians);
    static float GetZoomedFOV();
    static float GetUnzoomedFOV();
    static void StoreZoomedSensitivity(float value);
    static void StoreUnzoomedSensitivity(float value);
    static void StoreZoomDuration(float seconds);
    // Copies the five shared settings into every item and re-applies field
    // of view and sensitivity.
    static void ApplyZoomSettings();

    void SetToggleHooks(PFNPreToggleHook pre, PFNPostToggleHook post)
    {
        mpfnPreToggle = pre;
        mpfnPostToggle = post;
    }

    // The view number of a "ChangeView" name (0 for an unknown name).
    static uint8_t ViewFromName(const std::string& name);

    // One command of the table (row in registration order).
    int32_t RunCommand(size_t row, CValueList& arguments);
    static size_t GetCommandCount();
    static const char* GetCommandName(size_t row);

private:
    void ApplySettingsToItems();
    // The item of the optional player argument at that position; none for
    // player 0 or a player without an item.
    CViewItem* ItemOfArgument(CValueList& arguments, uint32_t position, bool create);

    std::vector<CViewItem*> mItems;
    PFNPreToggleHook mpfnPreToggle = nullptr;
    PFNPostToggleHook mpfnPostToggle = nullptr;
};
