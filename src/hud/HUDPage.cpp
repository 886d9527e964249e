#include "hud/HUDPage.h"

#include <cmath>
#include <new>

#include "core/ClassManager.h"
#include "core/GameClock.h"
#include "core/Log.h"
#include "core/PropertySet.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "hud/AbsGauge.h"
#include "hud/BombingPip.h"
#include "hud/CraftTracker.h"
#include "hud/DynamicReticle.h"
#include "hud/FontManager.h"
#include "hud/ModelViewer.h"
#include "hud/ObjectiveTracker.h"
#include "hud/RadarTracker.h"
#include "hud/StateIcon.h"
#include "hud/TargetTextField.h"
#include "hud/TargetTracker.h"
#include "hud/TargetViewer.h"
#include "hud/TextField.h"
#include "hud/TextLayout.h"
#include "hud/TextList.h"
#include "hud/TimerField.h"
#include "hud/WeaponSelectWidget.h"
#include "platform/host/ShownText.h"
#include "powers/ZenthHost.h"
#include "weapons/Destructible.h"
#include "weapons/WeaponsManager.h"

namespace {

constexpr const char* kHudTrackerGaugeMark = "tt_";
constexpr uint32_t kAnyHudWidget = CScreenWidget::kClassID;
// The room of each text item made ready for the page: a line wider than
// the screen in the HUD's fonts.
constexpr uint32_t kPreparedTextGlyphs = 64;

// Hull or shield points over their maximum; 0 for a zero maximum.
float HitPointRatio(float value, float maximum) { return maximum == 0.0f ? 0.0f : value / maximum; }

void SetUnitRange(CAbsGauge* gauge, float value)
{
    gauge->SetProperty("minvalue", CValue(0.0f));
    gauge->SetProperty("maxvalue", CValue(1.0f));
    gauge->SetCurrentValue(value);
}

template <class T>
T* AsRole(CScreenWidget* widget)
{
    return static_cast<T*>(widget);
}

}  // namespace

// --- Lifecycle watch ---

void CHUDPage::LifecycleWatch::WatchClass(uint32_t classID, CGOBLifecycleSink* page)
{
    Release();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database || classID == 0) return;
    if (database->AddLifecycleSink(classID, this) == 0) {
        SetTarget(page);
        SetDatabase(database);
    }
}

void CHUDPage::LifecycleWatch::Release()
{
    CAbsGameObjectDB* database = GetDatabase();
    if (!GetTarget() || !database) return;
    // A database already gone holds nothing of the watch.
    if (database != CAbsGameObjectDB::GetGOD() || database->RemoveLifecycleSink(this) == 0) {
        SetTarget(nullptr);
        SetDatabase(nullptr);
    }
}

// --- Construction and destruction ---

CHUDPage::CHUDPage() { mSecondaryReticles.reserve(4); }

CHUDPage::~CHUDPage()
{
    DetachFromSources();
    // The pad is one of the page's own children, normally destroyed first;
    // when it still exists it must not keep calling a freed page.
    if (mRoles.mpWingmanCommands && mbListeningToPad)
        mRoles.mpWingmanCommands->GetCommandSource().RemoveSink(this);
    mbListeningToPad = false;
    mpRadarTracker.reset();
    mpObjectiveTracker.reset();
    mDialogTrackerWatch.Release();
    mDialogTracker2Watch.Release();
    mObjectiveWatch.Release();
    mCommandedTargetWatch.Release();
}

void CHUDPage::DetachFromSources()
{
    if (!mpCraft) return;
    mpCraft->GetLockChangeSource().RemoveSink(this);
    mpCraft->GetAmmoChangeSource().RemoveSink(this);
    mpCraft->GetDialogSource().RemoveSink(this);
    mpCraft->GetSecondaryWeaponSource().RemoveSink(this);
    mpCraft->GetZenthPowerSelectSource().RemoveSink(this);
    mpCraft->GetZenthPowerSource().RemoveSink(this);
    if (CWeaponsManager* weapons = FindNamedObject<CWeaponsManager>("WeaponsMgr")) {
        weapons->GetPowerupSource().RemoveSink(this);
        weapons->GetAutoTargetSource().RemoveSink(this);
    }
}

void CHUDPage::OnRemovedFromDatabase()
{
    CPage::OnRemovedFromDatabase();
    mCommandedTargetWatch.Release();
}

// --- Binding ---

CScreenWidget* CHUDPage::FindWidget(const std::string& name) const
{
    const std::string key = NormalizedKey(name);
    for (CScreenWidget* widget : GetWidgets())
        if (widget->GetName() == key) return widget;
    return nullptr;
}

void CHUDPage::PrepareForPlay()
{
    size_t ready = 0;
    if (mpRadarTracker) {
        mpRadarTracker->PrepareForPlay();
        ready += mpRadarTracker->GetReadyTotal();
    }
    if (mpObjectiveTracker) {
        mpObjectiveTracker->PrepareForPlay();
        ready += mpObjectiveTracker->GetReadyTotal();
    }
    // Places for the trackers' widgets.
    ReserveWidgets(ready);
}

CScreenWidget* CHUDPage::FindRole(const char* role, const char* defaultName, uint32_t classID, bool warn)
{
    const CValue& property = GetProperty(role);
    const std::string name = property.IsEmpty() ? std::string(defaultName) : property.ToString();
    CScreenWidget* widget = FindWidget(name);
    if (widget && !widget->IsKindOf(classID)) widget = nullptr;
    if (!widget && warn) Log(kLogWarning, "Could not find HUD widget \"%s\".", host::CShownText(name).c_str());
    return widget;
}

void CHUDPage::LoadGeometry()
{
    CPage::LoadGeometry();
    Bind();
}

void CHUDPage::Bind()
{
    CGameObject* parent = GetParent();
    mpCraft = parent && parent->IsKindOf(CCraft::kClassID) ? dynamic_cast<CCraft*>(parent) : nullptr;
    if (!mpCraft) return;

    mpCraft->GetLockChangeSource().AddSink(this);
    mpCraft->GetAmmoChangeSource().AddSink(this);
    mpCraft->GetDialogSource().AddSink(this);
    mpCraft->GetSecondaryWeaponSource().AddSink(this);
    mpCraft->GetZenthPowerSelectSource().AddSink(this);
    mpCraft->GetZenthPowerSource().AddSink(this);
    if (CWeaponsManager* weapons = FindNamedObject<CWeaponsManager>("WeaponsMgr")) {
        weapons->GetAutoTargetSource().AddSink(this);
        weapons->GetPowerupSource().AddSink(this);
    }

    Roles& r = mRoles;
    r.mpMessageList = AsRole<CTextList>(FindRole("messages", "messages", CTextList::kClassID, false));
    r.mpTargetModelViewer =
        AsRole<CModelViewer>(FindRole("currenttarget", "currenttarget", CModelViewer::kClassID, true));
    // The viewer's model is first named as play picks a target.
    if (r.mpTargetModelViewer) r.mpTargetModelViewer->ReserveStored(r.mpTargetModelViewer->GetStoredCount() + 1);
    r.mpTargetViewer = AsRole<CTargetViewer>(
        FindRole("currenttargetbackground", "currenttargetbackground", CTargetViewer::kClassID, false));
    if (r.mpTargetViewer) r.mpTargetViewer->SetOwnerCraft(mpCraft);

    r.mpTargetTracker = AsRole<CTargetTracker>(FindRole("targettrack", "targettrack", CTargetTracker::kClassID, true));
    if (r.mpTargetTracker) {
        r.mpTargetTracker->SetOwnerCraft(mpCraft);
        CPropertyMap properties;
        GetProperties(properties);
        CPropertySet gaugeProperties;
        for (const auto& [name, value] : properties)
            if (name.find(kHudTrackerGaugeMark) != std::string::npos) gaugeProperties.AddProperty(name, value);
        r.mpTargetTracker->CopyProperties(gaugeProperties, 1);
        r.mpTargetTracker->CreateGauges();
    }

    const auto gauge = [this](const char* role, bool warn) {
        return AsRole<CAbsGauge>(FindRole(role, role, CAbsGauge::kClassID, warn));
    };
    if ((r.mpTargetLifeGauge = gauge("targetlife", false))) SetUnitRange(r.mpTargetLifeGauge, 0.0f);
    if ((r.mpTargetLifeGauge2 = gauge("targetlife2", false))) SetUnitRange(r.mpTargetLifeGauge2, 0.0f);
    if ((r.mpTargetShieldGauge = gauge("targetshields", true))) SetUnitRange(r.mpTargetShieldGauge, 0.0f);

    r.mpTargetInfoField = AsRole<CTextField>(FindRole("targetinfo", "targetinfo", CTextField::kClassID, false));
    if (r.mpTargetInfoField) {
        r.mpTargetInfoField->SetProperty("text", CValue(""));
        if (r.mpTargetInfoField->IsKindOf(CTargetTextField::kClassID))
            static_cast<CTargetTextField*>(r.mpTargetInfoField)->SetReferenceObject(mpCraft);
    }
    if ((r.mpMainDistanceGauge = gauge("maindistance", true))) r.mpMainDistanceGauge->SetCurrentValue(0.0f);
    if ((r.mpFarDistanceGauge = gauge("fardistance", false))) r.mpFarDistanceGauge->SetCurrentValue(0.0f);
    if ((r.mpLifeGauge = gauge("life", true))) SetUnitRange(r.mpLifeGauge, 1.0f);
    if ((r.mpLifeGauge2 = gauge("life2", false))) SetUnitRange(r.mpLifeGauge2, 1.0f);
    if ((r.mpShieldGauge = gauge("shields", true))) SetUnitRange(r.mpShieldGauge, 1.0f);

    BindAmmoGauges();

    r.mpDynamicReticle =
        AsRole<CDynamicReticle>(FindRole("dynamicreticle", "dynamicreticle", CDynamicReticle::kClassID, true));
    if (r.mpDynamicReticle) {
        r.mpDynamicReticle->SetStateByName("Unlocked");
        mpCurrentReticle = r.mpDynamicReticle;
        mpCurrentDynamicReticle = r.mpDynamicReticle;
    }
    r.mpMissileWarnIcon = AsRole<CStateIcon>(FindRole("missilewarn", "missilewarn", CStateIcon::kClassID, true));
    if (r.mpMissileWarnIcon) r.mpMissileWarnIcon->SetStateByName("Unlocked");
    r.mpDialogTracker = AsRole<CTargetTracker>(FindRole("dialogtrack", "dialogtrack", CTargetTracker::kClassID, true));
    if (r.mpDialogTracker) r.mpDialogTracker->SetOwnerCraft(mpCraft);
    r.mpDialogTracker2 =
        AsRole<CTargetTracker>(FindRole("dialogtrack2", "dialogtrack2", CTargetTracker::kClassID, true));
    if (r.mpDialogTracker2) r.mpDialogTracker2->SetOwnerCraft(mpCraft);
    r.mpWingmanCommands = AsRole<CWingmanCommands>(FindRole("wingmen", "wingmen", CWingmanCommands::kClassID, true));
    if (r.mpWingmanCommands) {
        ShutDownWingComms();
        r.mpWingmanCommands->SetHidden(true);
    }
    r.mpBombingPip = AsRole<CBombingPip>(FindRole("bombpipper", "bombpipper", CBombingPip::kClassID, false));
    if (r.mpBombingPip) r.mpBombingPip->SetCraft(mpCraft);
    r.mpMissionTimeField = AsRole<CTimerField>(FindRole("missiontime", "missiontime", CTimerField::kClassID, false));

    mpRadarTracker.reset(new (std::nothrow) CRadarTracker(mpCraft, this));
    mpObjectiveTracker.reset(new (std::nothrow) CObjectiveTracker(mpCraft, this));

    r.mpDirectiveTracker =
        AsRole<CCraftTracker>(FindRole("directivetrack", "directivetrack", CCraftTracker::kClassID, true));
    if (r.mpDirectiveTracker) r.mpDirectiveTracker->SetOwnerCraft(mpCraft);
    r.mpMeditationGauge = gauge("meditationgauge", false);
    r.mpMeditationGauge2 = gauge("meditationgauge2", false);
    r.mpMeditationReady = FindRole("meditationready", "meditationready", kAnyHudWidget, false);
    r.mpWeaponSelect =
        AsRole<CWeaponSelectWidget>(FindRole("selectweapon", "selectweapon", CWeaponSelectWidget::kClassID, false));
    if (r.mpWeaponSelect) r.mpWeaponSelect->SetCraft(mpCraft);

    ReadFadeRate("dialogfadetime", mDialogFade);
    ReadFadeRate("talkingheadfadetime", mTalkingHeadFade);

    r.mpTalkingHeadIcon = AsRole<CStateIcon>(FindRole("talkinghead", "talkinghead", CStateIcon::kClassID, true));
    if (r.mpTalkingHeadIcon) r.mpTalkingHeadIcon->SetHidden(true);

    BindSecondaryReticles();
    PrepareTextItems();
    KeepOrderRoom();
}

void CHUDPage::PrepareTextItems()
{
    CFontManager* fonts = FindFontManager();
    if (!fonts) return;
    for (CScreenWidget* widget : GetWidgets()) {
        std::string key;
        uint32_t count = 0;
        if (widget->IsKindOf(CTextField::kClassID)) {
            auto* field = static_cast<CTextField*>(widget);
            key = field->GetFontKey();
            CValue one, two;
            field->GetBuiltinProperty("dropshadow", one);
            field->GetBuiltinProperty("twodropshadows", two);
            count = 1 + (one.AsBool() ? 1 : 0) + (two.AsBool() ? 1 : 0);
        } else if (widget->IsKindOf(CTextList::kClassID)) {
            auto* list = static_cast<CTextList*>(widget);
            key = list->GetFontKey();
            count = list->GetLineLimit();
        } else {
            continue;
        }
        // The font the widget's first item will take when it has chosen none.
        if (ChooseFont(*fonts, key)) fonts->PrepareTextItems(key, count, kPreparedTextGlyphs);
    }
}

void CHUDPage::BindAmmoGauges()
{
    const auto take = [this](CScreenWidget* widget, bool hide) {
        auto* gauge = AsRole<CAbsGauge>(widget);
        SetUnitRange(gauge, 1.0f);
        if (hide) gauge->SetHidden(true);
        mAmmoGauges.push_back(gauge);
    };
    CScreenWidget* first = FindRole("ammo", "ammo1", CAbsGauge::kClassID, false);
    if (!first) return;
    take(first, false);
    for (uint8_t i = 2; i != 0; ++i) {
        CScreenWidget* widget = FindWidget("ammo" + std::to_string(i));
        if (!widget || !widget->IsKindOf(CAbsGauge::kClassID)) break;
        take(widget, true);
    }
}

void CHUDPage::ReadFadeRate(const char* property, Fade& fade)
{
    const CValue& value = GetProperty(property);
    if (value.IsEmpty()) return;
    const float seconds = value.AsFloat();
    // A negative or non-finite time would give a rate that never ends the
    // fade (or wraps the opacity): the default stays.
    if (!std::isfinite(seconds) || seconds < 0.0f) return;
    fade.rate = seconds == 0.0f ? 1000.0f : 1.0f / seconds;
    if (!std::isfinite(fade.rate)) fade.rate = 1000.0f;
}

void CHUDPage::BindSecondaryReticles()
{
    for (uint32_t i = 1;; ++i) {
        const CValue& property = GetProperty("secondaryreticle" + std::to_string(i));
        if (property.IsEmpty()) break;
        const std::string name = property.ToString();
        if (name.empty()) break;
        CScreenWidget* widget = FindWidget(name);
        mSecondaryReticles.push_back(widget);
        if (!widget) {
            Log(kLogWarning, "Could not find HUD secondary reticle widget \"%s\".", host::CShownText(name).c_str());
            continue;
        }
        if (i == 1) {
            mpCurrentReticle = widget;
            mpCurrentDynamicReticle = widget->IsKindOf(CDynamicReticle::kClassID) ? AsRole<CDynamicReticle>(widget)
                                                                                  : nullptr;
        } else if (widget != mRoles.mpDynamicReticle) {
            widget->SetHidden(true);
        }
    }
}

// --- Frame update ---

void CHUDPage::UpdateTargetGauges(CGameObject* target)
{
    Roles& r = mRoles;
    auto* destructible = dynamic_cast<CDestructible*>(target);
    if (destructible) {
        const float shields = HitPointRatio(destructible->GetShieldHitPoints(), destructible->GetShieldMaxHitPoints());
        const float hull = HitPointRatio(destructible->GetHullHitPoints(), destructible->GetHullMaxHitPoints());
        if (r.mpTargetShieldGauge) r.mpTargetShieldGauge->SetCurrentValue(shields);
        if (r.mpTargetLifeGauge) r.mpTargetLifeGauge->SetCurrentValue(hull);
        if (r.mpTargetLifeGauge2) r.mpTargetLifeGauge2->SetCurrentValue(hull);
    }
    if (!r.mpMainDistanceGauge && !r.mpFarDistanceGauge) return;
    auto* targetObject = dynamic_cast<CSGGameObject*>(target);
    CSGNode* targetNode = targetObject ? targetObject->GetNode() : nullptr;
    CSGNode* craftNode = mpCraft->GetNode();
    if (!targetNode || !craftNode) return;
    const float* a = GetNodeWorldPosition(targetNode);
    const float* b = GetNodeWorldPosition(craftNode);
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (r.mpMainDistanceGauge) r.mpMainDistanceGauge->SetCurrentValue(distance);
    if (r.mpFarDistanceGauge) r.mpFarDistanceGauge->SetCurrentValue(distance);
}

void CHUDPage::UpdateMeditation()
{
    Roles& r = mRoles;
    CZenthHost* host = mpCraft->GetZenthHost();
    if (!host) return;
    const float remaining = host->GetMeditationTime();
    for (CAbsGauge* gauge : {r.mpMeditationGauge, r.mpMeditationGauge2}) {
        if (!gauge) continue;
        const float maximum = gauge->GetMaximum();
        if (maximum - remaining < maximum) {
            gauge->SetCurrentValue(maximum - remaining);
        } else {
            gauge->SetCurrentValue(maximum);
            if (gauge == r.mpMeditationGauge && r.mpMeditationReady && r.mpMeditationReady->IsHidden())
                r.mpMeditationReady->SetHidden(false);
        }
    }
}

void CHUDPage::RunFade(Fade& fade, CScreenWidget* widget, float gameMs, int which)
{
    if (!widget || !fade.active) return;
    fade.level -= fade.rate * 0.001f * gameMs;
    if (fade.level > 0.0f) {
        widget->SetNodeAlpha(static_cast<uint8_t>(static_cast<int32_t>(255.0f * fade.level) & 0xFF), 1, true);
        return;
    }
    fade.active = 0;
    if (which == 0) {
        widget->SetHidden(true);
        return;
    }
    static_cast<CTargetTracker*>(widget)->SetTarget(nullptr);
    (which == 1 ? mDialogTrackerWatch : mDialogTracker2Watch).Release();
}

void CHUDPage::UpdateWidgets(float realMs, float gameMs)
{
    if (!mpCraft) return;
    Roles& r = mRoles;

    CGameObject* target = static_cast<CTargeter*>(mpCraft)->GetTarget();
    // The held target is only compared, never read: it may be gone.
    if (target ? !mCurrentTarget.Refers(target) : mCurrentTarget.IsSet()) SetCurrentTarget(target);
    if (target) UpdateTargetGauges(target);

    const float shields = HitPointRatio(mpCraft->GetShieldHitPoints(), mpCraft->GetShieldMaxHitPoints());
    const float hull = HitPointRatio(mpCraft->GetHullHitPoints(), mpCraft->GetHullMaxHitPoints());
    if (r.mpShieldGauge) r.mpShieldGauge->SetCurrentValue(shields);
    if (r.mpLifeGauge) r.mpLifeGauge->SetCurrentValue(hull);
    if (r.mpLifeGauge2) r.mpLifeGauge2->SetCurrentValue(hull);

    if (r.mpMissionTimeField) {
        if (CGameClock* clock = mGameClock.Get()) {
            const float seconds = clock->GetGameTime() * 0.001f;
            if (std::isfinite(seconds))
                r.mpMissionTimeField->SetCurrentValue(seconds <= 0.0f ? 0u
                                                      : seconds >= 4294967040.0f
                                                          ? 4294967040u
                                                          : static_cast<uint32_t>(seconds));
        }
    }

    if (mpRadarTracker) mpRadarTracker->Update();
    if (mpObjectiveTracker) mpObjectiveTracker->Update();
    UpdateMeditation();

    // A clock that stands still (or a time that is no number) holds the fades.
    if (std::isfinite(gameMs)) {
        RunFade(mDialogFade, r.mpDialogTracker, gameMs, 1);
        RunFade(mDialogFade2, r.mpDialogTracker2, gameMs, 2);
        RunFade(mTalkingHeadFade, r.mpTalkingHeadIcon, gameMs, 0);
    }

    CPage::UpdateWidgets(realMs, gameMs);
}

// --- Widgets and objects that go ---

void CHUDPage::OnWidgetRemoved(CScreenWidget* widget)
{
    Roles& r = mRoles;
    if (widget && widget == r.mpWingmanCommands) {
        ShutDownWingComms();
        mbListeningToPad = false;
    }
    const auto clear = [widget](auto*& field) {
        if (field && static_cast<CScreenWidget*>(field) == widget) field = nullptr;
    };
    clear(r.mpTargetModelViewer);
    clear(r.mpTargetViewer);
    clear(r.mpTargetTracker);
    clear(r.mpTargetLifeGauge);
    clear(r.mpTargetLifeGauge2);
    clear(r.mpTargetShieldGauge);
    clear(r.mpTargetInfoField);
    clear(r.mpMainDistanceGauge);
    clear(r.mpFarDistanceGauge);
    clear(r.mpLifeGauge);
    clear(r.mpLifeGauge2);
    clear(r.mpShieldGauge);
    clear(r.mpDynamicReticle);
    clear(r.mpMissileWarnIcon);
    clear(r.mpMessageList);
    clear(r.mpWingmanCommands);
    clear(r.mpDirectiveTracker);
    clear(r.mpDialogTracker);
    clear(r.mpDialogTracker2);
    clear(r.mpBombingPip);
    clear(r.mpMissionTimeField);
    clear(r.mpWeaponSelect);
    clear(r.mpMeditationGauge);
    clear(r.mpMeditationGauge2);
    clear(r.mpMeditationReady);
    clear(r.mpTalkingHeadIcon);
    clear(mpCurrentReticle);
    clear(mpCurrentDynamicReticle);
    for (CAbsGauge*& gauge : mAmmoGauges) clear(gauge);
    for (CScreenWidget*& reticle : mSecondaryReticles) clear(reticle);
}

bool CHUDPage::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    CGameObject* object = event.pObject;
    auto* actor = object->IsKindOf(CActor::kClassID) ? dynamic_cast<CActor*>(object) : nullptr;
    auto* destructible = object->IsKindOf(CDestructible::kClassID) ? dynamic_cast<CDestructible*>(object) : nullptr;
    Roles& r = mRoles;

    if (r.mpDialogTracker && actor && r.mpDialogTracker->GetTarget() == actor) {
        mDialogFade.active = 0;
        r.mpDialogTracker->SetTarget(nullptr);
        mDialogTrackerWatch.Release();
    }
    if (r.mpDialogTracker2 && actor && r.mpDialogTracker2->GetTarget() == actor) {
        mDialogFade2.active = 0;
        r.mpDialogTracker2->SetTarget(nullptr);
        mDialogTracker2Watch.Release();
    }
    if (mpObjectiveTracker && destructible) mpObjectiveTracker->RemoveObjective(destructible);
    if (mCommandedTarget.Refers(object)) {
        if (mbWingCommsActive == 1) {
            if (r.mpWingmanCommands) r.mpWingmanCommands->ClearDirection();
            SetCommandedTarget(nullptr);
            if (r.mpWingmanCommands) r.mpWingmanCommands->SetDirection(CWingmanCommands::kDown);
        }
        SetCommandedTarget(nullptr);
    }
    if ((mpRadarTracker || mpObjectiveTracker) && object->IsKindOf(CTargetTracker::kClassID)) {
        auto* tracker = static_cast<CTargetTracker*>(static_cast<CScreenWidget*>(object));
        if (mpRadarTracker) mpRadarTracker->ForgetWidget(tracker);
        if (mpObjectiveTracker) mpObjectiveTracker->ForgetWidget(tracker);
    }
    return CPage::HandleGOBLifecycleEvent(event, source);
}
