// The HUD page's answers to its craft's target changing and to the events
// of its craft and of the weapons manager.
#include <algorithm>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "craft/Craft.h"
#include "hud/AbsGauge.h"
#include "hud/DynamicReticle.h"
#include "hud/HUDPage.h"
#include "hud/ModelViewer.h"
#include "hud/RadarTracker.h"
#include "hud/StateIcon.h"
#include "hud/TargetTextField.h"
#include "hud/TargetTracker.h"
#include "hud/TargetViewer.h"
#include "hud/TextField.h"
#include "hud/TextList.h"
#include "media/catalog/CatalogManager.h"
#include "platform/host/ShownText.h"
#include "powers/ZenthHost.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace {

// The state names of a lock: on the player's own reticle, and on the
// missile warning with its blink time when a weapon locks on the player.
struct SHudLockNames {
    const char* own;
    const char* warning;
    float blinkTime;
};

SHudLockNames HudLockNames(uint8_t state)
{
    switch (state) {
    case 2: return {"AcquiringLock", "AcquiringLock", 0.0f};
    case 3: return {"LosingLock", "NoLock", 0.0f};
    case 4: return {"Locked", "Locked", 0.0f};
    case 5: return {"NoLock", "Fired", 0.25f};
    default: return {"NoLock", "NoLock", 0.0f};
    }
}

// The model the target's "ModelViewer" entries give the page of that tag;
// empty when none matches. Entries of the wrong form are logged.
std::string HudViewerModelFor(CGameObject* target, const std::string& tag)
{
    const CValue& property = target->GetProperty("ModelViewer");
    if (property.IsEmpty()) return std::string();
    const std::string text = property.ToString();
    CValueList entries;
    entries.Split(text, '|', 1, 0);
    for (uint32_t i = 0; i < entries.GetCount(); ++i) {
        CValueList parts;
        parts.Split(entries.GetAt(i).ToString(), ':', 1, 1);
        if (parts.GetCount() != 2) {
            Log(kLogError, "Badly formed \"ModelViewer\" property on object \"%s\".",
                host::CShownText(target->GetName()).c_str());
            continue;
        }
        if (NormalizedKey(parts.GetAt(0).ToString()) == tag) return parts.GetAt(1).ToString();
    }
    return std::string();
}

bool IsSelectionIn(uint32_t number, size_t count) { return number >= 1 && number <= count; }

// Made once in its normal form: the name is past a short string's room and
// would otherwise be built, and normalised, anew at every target change.
const std::string kTargetChangeItem = "targetchangeitem";

}  // namespace

void CHUDPage::SetCurrentTarget(CGameObject* target)
{
    Roles& r = mRoles;
    if (target) {
        if (r.mpTargetModelViewer) {
            r.mpTargetModelViewer->SetTrackedObject(dynamic_cast<CSGGameObject*>(target));
            r.mpTargetModelViewer->SetProperty("model", CValue(HudViewerModelFor(target, GetTag())));
        }
        if (r.mpTargetInfoField) {
            const CValue& name = target->GetProperty("DisplayName");
            r.mpTargetInfoField->SetProperty("text", CValue(name.IsEmpty() ? std::string() : name.ToString()));
            if (r.mpTargetInfoField->IsKindOf(CTargetTextField::kClassID))
                static_cast<CTargetTextField*>(r.mpTargetInfoField)->UpdateTargetColor(target);
        }
        if (r.mpTargetTracker) r.mpTargetTracker->SetTarget(dynamic_cast<CActor*>(target));
    } else {
        if (r.mpTargetModelViewer) {
            r.mpTargetModelViewer->SetTrackedObject(nullptr);
            r.mpTargetModelViewer->SetProperty("model", CValue(""));
        }
        if (r.mpTargetTracker) r.mpTargetTracker->SetTarget(nullptr);
        for (CAbsGauge* gauge : {r.mpTargetShieldGauge, r.mpTargetLifeGauge, r.mpTargetLifeGauge2,
                                 r.mpMainDistanceGauge, r.mpFarDistanceGauge})
            if (gauge) gauge->SetCurrentValue(0.0f);
        if (r.mpTargetInfoField) r.mpTargetInfoField->SetProperty("text", CValue(""));
    }
    if (r.mpTargetViewer) r.mpTargetViewer->SetTarget(target);
    mCurrentTarget = CGameObjectHandle(target);

    const CValue& item = GetNormalProperty(kTargetChangeItem);
    if (item.IsEmpty()) return;
    const std::string itemID = item.ToString();
    if (itemID.empty()) return;
    if (CCatalogManager* catalog = FindNamedObject<CCatalogManager>("CatalogMgr")) {
        int32_t playID = 0;
        catalog->ActivateItemByID(itemID, playID, nullptr, std::string());
    }
}

bool CHUDPage::HandleWeaponLockChangeEvent(const CWeaponLockChangeEvent& event)
{
    if (!mpCraft) return true;
    const SHudLockNames names = HudLockNames(event.ucNewState);
    if (event.pHost && event.pHost == static_cast<CWeaponsHost*>(mpCraft)) {
        if (mpCurrentDynamicReticle) mpCurrentDynamicReticle->SetStateByName(names.own);
    } else if (event.pTarget && event.pTarget == static_cast<CGameObject*>(mpCraft)) {
        if (CStateIcon* icon = mRoles.mpMissileWarnIcon) {
            icon->SetStateByName(names.warning);
            icon->SetProperty("BlinkTime", CValue(names.blinkTime));
        }
    }
    return true;
}

bool CHUDPage::HandleWeaponAmmoChangeEvent(const CWeaponAmmoChangeEvent& event)
{
    if (!mpCraft || !event.pWeapon) return true;
    const uint8_t selected = mpCraft->GetSelectedSecondary();
    if (!IsSelectionIn(selected, mAmmoGauges.size()) || event.ucGroupIndex != selected) return true;
    CAbsGauge* gauge = mAmmoGauges[selected - 1];
    const uint32_t maximum = event.pWeapon->GetMaxAmmo();
    // A weapon without ammunition to count leaves the gauge as it was.
    if (!gauge || maximum == 0) return true;
    gauge->SetCurrentValue(static_cast<float>(event.pWeapon->GetAmmo()) / static_cast<float>(maximum));
    return true;
}

void CHUDPage::ChooseReticle(uint8_t selection)
{
    if (IsSelectionIn(selection, mSecondaryReticles.size()))
        mpCurrentReticle = mSecondaryReticles[selection - 1];
    else
        mpCurrentReticle = nullptr;
    if (mpCurrentReticle) {
        mpCurrentReticle->SetHidden(false);
        mpCurrentDynamicReticle = mpCurrentReticle->IsKindOf(CDynamicReticle::kClassID)
                                      ? static_cast<CDynamicReticle*>(mpCurrentReticle)
                                      : nullptr;
    } else {
        mpCurrentDynamicReticle = nullptr;
    }
}

bool CHUDPage::HandleSecondaryWeaponEvent(const CSecondaryWeaponEvent& event)
{
    if (!mpCraft) return true;
    const uint8_t next = event.ucNewSelection, previous = event.ucPreviousSelection;
    if (mpCurrentReticle && mpCurrentReticle != mRoles.mpDynamicReticle) mpCurrentReticle->SetHidden(true);
    mpCurrentReticle = nullptr;
    mpCurrentDynamicReticle = nullptr;
    if (IsSelectionIn(previous, mAmmoGauges.size())) {
        CAbsGauge* gauge = mAmmoGauges[previous - 1];
        if (gauge && !gauge->IsHidden()) gauge->SetHidden(true);
    }
    const std::vector<CWeaponsGroup*>& groups = mpCraft->GetWeaponGroups();
    if (next >= groups.size() || !groups[next]) return true;
    CAbsGauge* gauge = IsSelectionIn(next, mAmmoGauges.size()) ? mAmmoGauges[next - 1] : nullptr;
    if (gauge && gauge->IsHidden()) gauge->SetHidden(false);
    const std::vector<CWeapon*>& weapons = groups[next]->GetWeapons();
    CWeapon* weapon = weapons.empty() ? nullptr : weapons.front();
    if (weapon && weapon->GetMaxAmmo() > 0 && gauge)
        gauge->SetCurrentValue(static_cast<float>(weapon->GetAmmo()) / static_cast<float>(weapon->GetMaxAmmo()));
    ChooseReticle(next);
    return true;
}

bool CHUDPage::HandleZenthPowerSelectEvent(const CZenthPowerSelectEvent& event)
{
    if (!mpCraft) return true;
    if (mpCurrentReticle && mpCurrentReticle != mRoles.mpDynamicReticle) mpCurrentReticle->SetHidden(true);
    ChooseReticle(event.ucNewSelection);
    return true;
}

bool CHUDPage::HandleWeaponPowerupEvent(const CWeaponPowerupEvent& event)
{
    if (!mpCraft || event.pCraft != mpCraft || mAmmoGauges.empty() || !mAmmoGauges.front()) return true;
    if (event.ucKind > CWeaponPowerupEvent::kPoweredShotFired) return true;
    mAmmoGauges.front()->SetProperty("poweringup", CValue(event.ucKind == CWeaponPowerupEvent::kChargingBegun));
    return true;
}

bool CHUDPage::HandleAutoTargetEvent(const CAutoTargetEvent& event)
{
    if (!mpCraft || !mpRadarTracker || event.pTargeter != static_cast<CTargeter*>(mpCraft)) return true;
    if (event.ucKind == CAutoTargetEvent::kBoresightBegun) mpRadarTracker->Activate();
    else if (event.ucKind == CAutoTargetEvent::kBoresightEnded) mpRadarTracker->Deactivate();
    return true;
}

void CHUDPage::MarkSpeaker(CActor* speaker)
{
    Roles& r = mRoles;
    const auto free = [speaker](CTargetTracker* tracker) {
        return tracker && (!tracker->GetTarget() || tracker->GetTarget() == speaker);
    };
    CTargetTracker* tracker = nullptr;
    if (free(r.mpDialogTracker)) tracker = r.mpDialogTracker;
    else if (free(r.mpDialogTracker2)) tracker = r.mpDialogTracker2;
    else tracker = r.mpDialogTracker ? r.mpDialogTracker : r.mpDialogTracker2;
    if (!tracker) return;
    const bool first = tracker == r.mpDialogTracker;
    Fade& fade = first ? mDialogFade : mDialogFade2;
    LifecycleWatch& watch = first ? mDialogTrackerWatch : mDialogTracker2Watch;
    watch.Release();
    fade.active = 0;
    tracker->SetNodeAlpha(255, 1, true);
    tracker->SetTarget(speaker);
    watch.Watch(speaker, this);
}

bool CHUDPage::HandleDialogEvent(const CDialogEvent& event)
{
    switch (event.mucKind) {
    case 1:
        if (mRoles.mpMessageList && !event.mText.empty()) mRoles.mpMessageList->AddTextBottom(event.mText);
        break;
    case CDialogEvent::kStarted:
        if (mRoles.mpMessageList && !event.mText.empty()) mRoles.mpMessageList->AddTextBottom(event.mText);
        if (event.mpActor && static_cast<CGameObject*>(event.mpActor) != static_cast<CGameObject*>(mpCraft))
            MarkSpeaker(event.mpActor);
        StartTalkingHead(event.mTalkingHead);
        break;
    case CDialogEvent::kEnded:
        if (mRoles.mpDialogTracker && mRoles.mpDialogTracker->GetTarget() &&
            mRoles.mpDialogTracker->GetTarget() == event.mpActor) {
            mDialogFade.active = 1;
            mDialogFade.level = 1.0f;
        }
        if (mRoles.mpDialogTracker2 && mRoles.mpDialogTracker2->GetTarget() &&
            mRoles.mpDialogTracker2->GetTarget() == event.mpActor) {
            mDialogFade2.active = 1;
            mDialogFade2.level = 1.0f;
        }
        EndTalkingHead(event.mTalkingHead);
        break;
    default:
        break;
    }
    return true;
}

void CHUDPage::StartTalkingHead(const std::string& name)
{
    CStateIcon* icon = mRoles.mpTalkingHeadIcon;
    if (!icon || name.empty() || icon->SetStateByName(name) != 0) return;
    icon->SetHidden(false);
    mstrTalkingHeadState = name;
    mTalkingHeadFade.active = 0;
    icon->SetNodeAlpha(255, 1, true);
}

void CHUDPage::EndTalkingHead(const std::string& name)
{
    if (!mRoles.mpTalkingHeadIcon || name.empty() || name != mstrTalkingHeadState) return;
    mTalkingHeadFade.active = 1;
    mTalkingHeadFade.level = 1.0f;
}

bool CHUDPage::HandleZenthPowerEvent(const CZenthPowerEvent& event)
{
    if (event.ucEventKind != CZenthPowerEvent::kActivated || !mRoles.mpMeditationGauge || !mpCraft) return true;
    CZenthHost* host = mpCraft->GetZenthHost();
    if (!host) return true;
    const float wait = host->GetMeditationTime();
    // Without a wait (or with one that is no number) the range would close
    // up and the fill fraction divide by zero: the gauges keep theirs.
    if (!(wait > 0.0f) || !std::isfinite(wait)) return true;
    for (CAbsGauge* gauge : {mRoles.mpMeditationGauge, mRoles.mpMeditationGauge2}) {
        if (!gauge) continue;
        gauge->SetRange(0.0f, wait);
        gauge->SetCurrentValue(0.0f);
    }
    if (mRoles.mpMeditationReady && !mRoles.mpMeditationReady->IsHidden()) mRoles.mpMeditationReady->SetHidden(true);
    return true;
}
