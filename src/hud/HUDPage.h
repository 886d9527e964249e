#pragma once
// The flight HUD of one player: a page loaded as a child of the player's
// craft. Once its page file is read it binds its widgets by role name
// (each role's widget may be renamed by a page property of the role's
// name), makes the radar and objective trackers, and listens to its craft
// (locks, ammunition, selections, dialogue, powers), to the weapons manager
// (boresight targeting, power-ups) and to its wingman command pad. Every
// frame it copies the craft's and the target's state into the widgets and
// runs the dialogue and talking-head fades before the widgets' own updates.
// A page without a parent craft stays inert.
//
// The widgets belong to the page; the role fields only point at them and
// are cleared when a widget is destroyed. The two trackers are the page's.
// The current and the commanded target are held by handle, so a target
// destroyed between frames is never read.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/NamedObjectCache.h"
#include "craft/CraftEvents.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectHandle.h"
#include "hud/Page.h"
#include "hud/WingmanCommands.h"
#include "media/catalog/CatalogEvents.h"
#include "powers/ZenthPowerEvents.h"
#include "weapons/WeaponEvents.h"

class CAbsGauge;
class CActor;
class CBombingPip;
class CCatalogManager;
class CCraft;
class CCraftTracker;
class CDynamicReticle;
class CGameClock;
class CModelViewer;
class CObjectiveTracker;
class CRadarTracker;
class CStateIcon;
class CTargetTracker;
class CTargetViewer;
class CTextField;
class CTextList;
class CTimerField;
class CValueList;
class CWeaponSelectWidget;

class CHUDPage : public CPage,
                 public CEventSink<CWingmanCommandEvent>,
                 public CEventSink<CWeaponLockChangeEvent>,
                 public CEventSink<CWeaponAmmoChangeEvent>,
                 public CEventSink<CSecondaryWeaponEvent>,
                 public CEventSink<CWeaponPowerupEvent>,
                 public CEventSink<CAutoTargetEvent>,
                 public CEventSink<CDialogEvent>,
                 public CEventSink<CZenthPowerEvent>,
                 public CEventSink<CZenthPowerSelectEvent> {
public:
    static constexpr uint32_t kClassID = 16067;
    static constexpr float kDefaultFadeRate = 0.25f;  // level per second: four seconds

    // Passes the database's lifecycle events for one watched class on to
    // the page; subscribed only while something is watched.
    class LifecycleWatch : public CGOBLifecycleEventRedirector<CAbsGameObjectDB> {
    public:
        // Subscribes for the object's class (a subscription held already is
        // released first, so the database never holds it twice).
        void Watch(const CGameObject* object, CGOBLifecycleSink* page) { WatchClass(object ? object->GetClassID() : 0, page); }
        void WatchClass(uint32_t classID, CGOBLifecycleSink* page);
        void Release();
        bool IsWatching() const { return GetTarget() != nullptr; }
    };

    struct Fade {
        uint8_t active = 0;
        float rate = kDefaultFadeRate;
        float level = 1.0f;
    };

    CHUDPage();
    ~CHUDPage() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CPage::IsKindOf(classID); }

    // --- The page's operations ---
    // The page geometry, then the binding.
    void LoadGeometry() override;
    // The craft's and the target's state, the trackers, the meditation
    // gauges and the fades, then the widgets' own updates. Nothing at all
    // without a craft.
    void UpdateWidgets(float realMs, float gameMs) override;
    void OnWidgetRemoved(CScreenWidget* widget) override;
    bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    void OnRemovedFromDatabase() override;
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // The first widget of the page whose leaf name is the trimmed,
    // lower-cased name; null when none.
    CScreenWidget* FindWidget(const std::string& name) const;

    // --- Targets, locks and dialogue ---
    void SetCurrentTarget(CGameObject* target);
    using CPage::HandleEvent;
    bool HandleEvent(CWingmanCommandEvent& event, CEventSink<CWingmanCommandEvent>::SourceType*) override
    {
        return HandleWingmanCommandEvent(event);
    }
    bool HandleEvent(CWeaponLockChangeEvent& event, CEventSink<CWeaponLockChangeEvent>::SourceType*) override
    {
        return HandleWeaponLockChangeEvent(event);
    }
    bool HandleEvent(CWeaponAmmoChangeEvent& event, CEventSink<CWeaponAmmoChangeEvent>::SourceType*) override
    {
        return HandleWeaponAmmoChangeEvent(event);
    }
    bool HandleEvent(CSecondaryWeaponEvent& event, CEventSink<CSecondaryWeaponEvent>::SourceType*) override
    {
        return HandleSecondaryWeaponEvent(event);
    }
    bool HandleEvent(CWeaponPowerupEvent& event, CEventSink<CWeaponPowerupEvent>::SourceType*) override
    {
        return HandleWeaponPowerupEvent(event);
    }
    bool HandleEvent(CAutoTargetEvent& event, CEventSink<CAutoTargetEvent>::SourceType*) override
    {
        return HandleAutoTargetEvent(event);
    }
    bool HandleEvent(CDialogEvent& event, CEventSink<CDialogEvent>::SourceType*) override
    {
        return HandleDialogEvent(event);
    }
    bool HandleEvent(CZenthPowerEvent& event, CEventSink<CZenthPowerEvent>::SourceType*) override
    {
        return HandleZenthPowerEvent(event);
    }
    bool HandleEvent(CZenthPowerSelectEvent& event, CEventSink<CZenthPowerSelectEvent>::SourceType*) override
    {
        return HandleZenthPowerSelectEvent(event);
    }
    bool HandleWeaponLockChangeEvent(const CWeaponLockChangeEvent& event);
    bool HandleWeaponAmmoChangeEvent(const CWeaponAmmoChangeEvent& event);
    bool HandleSecondaryWeaponEvent(const CSecondaryWeaponEvent& event);
    bool HandleZenthPowerSelectEvent(const CZenthPowerSelectEvent& event);
    bool HandleWeaponPowerupEvent(const CWeaponPowerupEvent& event);
    bool HandleAutoTargetEvent(const CAutoTargetEvent& event);
    bool HandleDialogEvent(const CDialogEvent& event);
    bool HandleZenthPowerEvent(const CZenthPowerEvent& event);
    void StartTalkingHead(const std::string& name);
    void EndTalkingHead(const std::string& name);

    // --- Wingman orders and objectives (script methods) ---
    int32_t AddObjective(const CValueList& arguments);
    int32_t RemoveObjective(const CValueList& arguments);
    int32_t ActivateWingComms();
    int32_t DeactivateWingComms();
    int32_t ClearWingComms();
    int32_t ShowWingComms(const CValueList& arguments);
    int32_t SetWingCommsShown(bool show);
    int32_t ShutDownWingComms();
    bool HandleWingmanCommandEvent(const CWingmanCommandEvent& event);
    void SetCommandedTarget(CGameObject* target);
    void PlayPageItem(const std::string& property);
    void PlayCraftItem(const std::string& property);
    void PlayBeepSound();
    void PlayErrorSound();

    // "_wingmen" on panel 0, else "_wingmen" and the panel + 1.
    std::string GetWingName() const;
    // As the mission's load ends, with the mission's objects listed: the
    // trackers make what their widgets will take in play.
    void PrepareForPlay();

    // --- Inspection ---
    CCraft* GetCraft() const { return mpCraft; }
    CGameObject* GetCurrentTarget() const { return mCurrentTarget.Get(); }
    CGameObject* GetCommandedTarget() const { return mCommandedTarget.Get(); }
    bool AreWingCommsActive() const { return mbWingCommsActive != 0; }
    CRadarTracker* GetRadarTracker() const { return mpRadarTracker.get(); }
    CObjectiveTracker* GetObjectiveTracker() const { return mpObjectiveTracker.get(); }
    const std::vector<CAbsGauge*>& GetAmmoGauges() const { return mAmmoGauges; }
    const std::vector<CScreenWidget*>& GetSecondaryReticles() const { return mSecondaryReticles; }
    CScreenWidget* GetCurrentReticle() const { return mpCurrentReticle; }
    CDynamicReticle* GetCurrentDynamicReticle() const { return mpCurrentDynamicReticle; }
    const Fade& GetDialogFade() const { return mDialogFade; }
    const Fade& GetDialogFade2() const { return mDialogFade2; }
    const Fade& GetTalkingHeadFade() const { return mTalkingHeadFade; }
    const std::string& GetTalkingHeadState() const { return mstrTalkingHeadState; }
    const LifecycleWatch& GetObjectiveWatch() const { return mObjectiveWatch; }
    const LifecycleWatch& GetCommandedTargetWatch() const { return mCommandedTargetWatch; }
    const LifecycleWatch& GetDialogTrackerWatch(int which) const
    {
        return which == 2 ? mDialogTracker2Watch : mDialogTrackerWatch;
    }

    // The bound roles, null when missing.
    struct Roles {
        CModelViewer* mpTargetModelViewer = nullptr;
        CTargetViewer* mpTargetViewer = nullptr;
        CTargetTracker* mpTargetTracker = nullptr;
        CAbsGauge* mpTargetLifeGauge = nullptr;
        CAbsGauge* mpTargetLifeGauge2 = nullptr;
        CAbsGauge* mpTargetShieldGauge = nullptr;
        CTextField* mpTargetInfoField = nullptr;
        CAbsGauge* mpMainDistanceGauge = nullptr;
        CAbsGauge* mpFarDistanceGauge = nullptr;
        CAbsGauge* mpLifeGauge = nullptr;
        CAbsGauge* mpLifeGauge2 = nullptr;
        CAbsGauge* mpShieldGauge = nullptr;
        CDynamicReticle* mpDynamicReticle = nullptr;
        CStateIcon* mpMissileWarnIcon = nullptr;
        CTextList* mpMessageList = nullptr;
        CWingmanCommands* mpWingmanCommands = nullptr;
        CCraftTracker* mpDirectiveTracker = nullptr;
        CTargetTracker* mpDialogTracker = nullptr;
        CTargetTracker* mpDialogTracker2 = nullptr;
        CBombingPip* mpBombingPip = nullptr;
        CTimerField* mpMissionTimeField = nullptr;
        CWeaponSelectWidget* mpWeaponSelect = nullptr;
        CAbsGauge* mpMeditationGauge = nullptr;
        CAbsGauge* mpMeditationGauge2 = nullptr;
        CScreenWidget* mpMeditationReady = nullptr;
        CStateIcon* mpTalkingHeadIcon = nullptr;
    };
    const Roles& GetRoles() const { return mRoles; }

private:
    void Bind();
    // The role's widget (renamed by the page property of the role's name),
    // type-tested; the line for a missing "warn" role.
    CScreenWidget* FindRole(const char* role, const char* defaultName, uint32_t classID, bool warn);
    void BindAmmoGauges();
    void ReadFadeRate(const char* property, Fade& fade);
    void BindSecondaryReticles();
    // Room in the storage the orders build their lines and item names in.
    static void KeepOrderRoom();
    // Spare text items, of each text widget's font, for what the widget
    // shows once the page is up (a field's text and shadows, a list's
    // lines): showing the page and the messages of play then make none.
    void PrepareTextItems();
    void UpdateTargetGauges(CGameObject* target);
    void UpdateMeditation();
    void RunFade(Fade& fade, CScreenWidget* widget, float gameMs, int which);
    void ChooseReticle(uint8_t selection);
    void MarkSpeaker(CActor* speaker);
    void DetachFromSources();
    // Runs one console line through the script engine; its result.
    int32_t RunLine(const std::string& line);

    CGameObjectHandle mCurrentTarget;
    CCraft* mpCraft = nullptr;
    Roles mRoles;
    std::vector<CAbsGauge*> mAmmoGauges;
    CScreenWidget* mpCurrentReticle = nullptr;
    CDynamicReticle* mpCurrentDynamicReticle = nullptr;
    std::vector<CScreenWidget*> mSecondaryReticles;
    CGameObjectHandle mCommandedTarget;
    uint8_t mbWingCommsActive = 1;
    // Whether the page's sink is on the wingman pad's command source.
    bool mbListeningToPad = false;
    LifecycleWatch mObjectiveWatch;
    LifecycleWatch mCommandedTargetWatch;
    LifecycleWatch mDialogTrackerWatch;
    LifecycleWatch mDialogTracker2Watch;
    std::unique_ptr<CRadarTracker> mpRadarTracker;
    std::unique_ptr<CObjectiveTracker> mpObjectiveTracker;
    Fade mDialogFade;
    Fade mDialogFade2;
    std::string mstrTalkingHeadState;
    Fade mTalkingHeadFade;
    // Looked up again whenever the named objects changed, so a manager
    // withdrawn before the page is never called.
    mutable CNamedObjectCache<CCatalogManager> mCatalogManager{"CatalogMgr"};
    mutable CNamedObjectCache<CGameClock> mGameClock{"GameClock"};
};
