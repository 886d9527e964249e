#include "powers/ZenthShield.h"

#include <algorithm>
#include <cmath>

#include "actorctrl/GlobalGlueCtrl.h"
#include "collision/RedirectCollisionStrategy.h"
#include "collision/RicochetCollisionStrategy.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "craft/Craft.h"
#include "god/Actor.h"
#include "powers/PowerEffects.h"
#include "powers/PowerSounds.h"
#include "powers/ZenthHost.h"

namespace {

// The caches below are made with the program, not at a first use in play
// (which would have the C library record their destructors then).
namespace {
CNamedObjectCache<CGlobalGlueCtrl> gShieldGlueCache("GlobalGlueCtrl");
}  // namespace
CGlobalGlueCtrl* ShieldGlue() { return gShieldGlueCache.Get(); }

// A finite number within [low, high] replaces the field.
void ShieldReadRange(const CValue& value, float& field, float low, float high)
{
    const float number = value.AsFloat();
    if (std::isfinite(number) && number >= low && number <= high) field = number;
}

// A finite number above 0 replaces the field.
void ShieldReadPositive(const CValue& value, float& field)
{
    const float number = value.AsFloat();
    if (std::isfinite(number) && number > 0.0f) field = number;
}

void ShieldReadFinite(const CValue& value, float& field)
{
    const float number = value.AsFloat();
    if (std::isfinite(number)) field = number;
}

}  // namespace

CZenthShield::~CZenthShield()
{
    if (mpHost) RemoveStrategy();
    if (mpStrategy) GetClassManager()->DestroyObject(mpStrategy);
    mpStrategy = nullptr;
    DestroyEffects();
    StopPowerLoopSound(mSoundHandle);
}

CCraft* CZenthShield::Craft() const { return mpHost ? mpHost->GetCraft() : nullptr; }

void CZenthShield::RemoveStrategy()
{
    CCraft* craft = Craft();
    // A strategy the craft had before, or another installer's, stays.
    if (craft && mpStrategy && craft->GetCollisionStrategy() == mpStrategy) craft->SetCollisionStrategy(nullptr);
}

void CZenthShield::DestroyEffects()
{
    DestroyPowerEffect(mShieldEffect, true);
    DestroyPowerEffect(mShieldHitEffect, true);
}

CActor* CZenthShield::GetShieldEffect() { return FindPowerEffect(mShieldEffect); }
CActor* CZenthShield::GetShieldHitEffect() { return FindPowerEffect(mShieldHitEffect); }

int32_t CZenthShield::ReadParameters(const std::string& name, const CValue& value)
{
    // What was made ahead of the old values would not be what an
    // activation makes now.
    if (name.starts_with("vis_shield")) ReleaseStocks();
    if ((name == "redirect" || name == "track") && mbStrategyAhead && mpStrategy) {
        GetClassManager()->DestroyObject(mpStrategy);
        mpStrategy = nullptr;
        mbStrategyAhead = 0;
    }
    if (name == "hitpoints")
        ShieldReadPositive(value, mfMaxHitPoints);
    else if (name == "hpdrainpersecond")
        ShieldReadPositive(value, mfDrainPerSecond);
    else if (name == "damagefactor")
        ShieldReadFinite(value, mfDamageFactor);
    else if (name == "friendlydamagefactor")
        ShieldReadFinite(value, mfFriendlyDamageFactor);
    else if (name == "redirect")
        mbRedirect = value.AsBool() ? 1 : 0;
    else if (name == "track")
        mbTrack = value.AsBool() ? 1 : 0;
    else if (name == "sounds")
        mSounds = value.AsString();
    else if (name == "soundradius")
        ShieldReadPositive(value, mfSoundRadius);
    else if (name == "shieldhitsound")
        mShieldHitSound = value.AsString();
    else if (name == "vis_shieldgeometry")
        mShieldGeometry = value.AsString();
    else if (name == "vis_shieldgeometryscale")
        ShieldReadPositive(value, mfShieldGeometryScale);
    else if (name == "vis_fadeeffect")
        mbFadeEffect = value.AsBool() ? 1 : 0;
    else if (name == "vis_minshieldopacity")
        ShieldReadRange(value, mfMinShieldOpacity, 0.0f, 1.0f);
    else if (name == "vis_maxshieldopacity")
        ShieldReadRange(value, mfMaxShieldOpacity, 0.0f, 1.0f);
    else if (name == "vis_shieldhitgeometry")
        mShieldHitGeometry = value.AsString();
    else if (name == "vis_shieldhitgeometryscale")
        ShieldReadPositive(value, mfShieldHitGeometryScale);
    else if (name == "vis_fadehiteffect")
        mbFadeHitEffect = value.AsBool() ? 1 : 0;
    else if (name == "vis_minshieldhitopacity")
        ShieldReadRange(value, mfMinShieldHitOpacity, 0.0f, 1.0f);
    else if (name == "vis_maxshieldhitopacity")
        ShieldReadRange(value, mfMaxShieldHitOpacity, 0.0f, 1.0f);
    else if (name == "vis_shieldhitduration")
        ShieldReadPositive(value, mfShieldHitDuration);
    else
        return CZenthPower::ReadParameters(name, value);
    return 0;
}

void CZenthShield::Report(CZenthHost* host, ZenthPowerEntry* entry, uint8_t eventKind)
{
    CCraft* craft = host ? host->GetCraft() : nullptr;
    if (!craft) return;
    CZenthPowerEvent event;
    event.pCraft = craft;
    event.ucPowerKind = CZenthPowerEvent::kShield;
    event.ucEventKind = eventKind;
    event.ucLevel = GetActivationLevel(entry->key);
    craft->HandleZenthPowerEvent(event, this);
}

void CZenthShield::MakeStrategy()
{
    if (mpStrategy) return;
    CZOVObject* made = GetClassManager()->CreateObject(
        mbRedirect ? CRedirectCollisionStrategy::kClassID : CRicochetCollisionStrategy::kClassID, nullptr);
    if (auto* redirect = dynamic_cast<CRedirectCollisionStrategy*>(made)) {
        redirect->SetSource(this);
        redirect->ReadProperties("track", CValue(mbTrack != 0));
        mpStrategy = redirect;
    } else if (auto* ricochet = dynamic_cast<CRicochetCollisionStrategy*>(made)) {
        ricochet->SetSource(this);
        mpStrategy = ricochet;
    } else if (made) {
        GetClassManager()->DestroyObject(made);
    }
}

void CZenthShield::PrepareForPlay(CZenthHost* host, SRoom& room)
{
    // The strategy is no game object: made now or at the first activation,
    // it is the same.
    if (!mpStrategy && GetClassManager()) {
        MakeStrategy();
        mbStrategyAhead = mpStrategy ? 1 : 0;
    }
    if (!host || !host->GetCraft()) return;
    if (!mShieldGeometry.empty()) {
        mShieldStock.Fill(1, [&]() { return MakePowerEffectObject(mShieldGeometry, mfShieldGeometryScale); });
        ++room.glued;
    }
    if (!mShieldHitGeometry.empty()) {
        mShieldHitStock.Fill(1, [&]() { return MakePowerEffectObject(mShieldHitGeometry, mfShieldHitGeometryScale); });
        ++room.glued;
    }
}

void CZenthShield::ReleaseStocks()
{
    mShieldStock.Empty();
    mShieldHitStock.Empty();
}

int32_t CZenthShield::Activate(CZenthHost* host, ZenthPowerEntry* entry)
{
    mpHost = host;
    mfHitPoints = mfMaxHitPoints;
    MakeStrategy();
    mbStrategyAhead = 0;
    CCraft* craft = Craft();
    // Refused while another strategy is on the craft: the shield is up
    // without deflecting.
    if (craft && mpStrategy) craft->SetCollisionStrategy(mpStrategy);

    // A second activation's effects replace the first's.
    DestroyEffects();
    if (craft && !mShieldGeometry.empty()) {
        if (CActor* effect =
                MakePowerEffect(mShieldGeometry, mfShieldGeometryScale, nullptr, mShieldEffect, &mShieldStock)) {
            if (CGlobalGlueCtrl* glue = ShieldGlue()) glue->GlueObjectMode3(effect, craft);
            if (mbFadeEffect) SetPowerEffectOpacity(effect, mfMaxShieldOpacity);
        }
    }
    if (craft && !mShieldHitGeometry.empty()) {
        auto hide = [](CActor& effect) { effect.SetHidden(true); };
        if (CActor* effect = MakePowerEffect(mShieldHitGeometry, mfShieldHitGeometryScale, hide, mShieldHitEffect,
                                             &mShieldHitStock))
            if (CGlobalGlueCtrl* glue = ShieldGlue()) glue->GlueObjectMode3(effect, craft);
    }
    mbHitShowing = 0;
    mfHitElapsed = 0.0f;

    Report(host, entry, CZenthPowerEvent::kActivated);
    // The report's listeners may have taken the craft down.
    PlayPowerStartSounds(SplitPowerSounds(mSounds), Craft(), mSoundHandle, mfSoundRadius);
    Log(kLogInfo, mbRedirect ? "ZPShield (%s):  Activated (Redirect)." : "ZPShield (%s):  Activated (Ricochet).",
        entry->key.c_str());
    return 0;
}

int32_t CZenthShield::Deactivate(CZenthHost*, ZenthPowerEntry* entry)
{
    if (mpHost) RemoveStrategy();
    DestroyEffects();
    StopPowerLoopSound(mSoundHandle);
    Log(kLogInfo, "ZPShield (%s):  Deactivated.", entry->key.c_str());
    return 0;
}

int32_t CZenthShield::QueryActive(uint8_t* active)
{
    if (active) *active = mpHost ? 1 : 0;
    return 0;
}

bool CZenthShield::Update(CZenthHost* host, ZenthPowerEntry* entry, float, float gameSeconds)
{
    mfHitPoints -= gameSeconds * mfDrainPerSecond;
    if (mbHitShowing) {
        mfHitElapsed += gameSeconds;
        if (CActor* hit = FindPowerEffect(mShieldHitEffect)) {
            if (mfHitElapsed > mfShieldHitDuration) {
                hit->SetHidden(true);
                mbHitShowing = 0;
            } else if (mbFadeHitEffect) {
                SetPowerEffectOpacity(hit, mfMinShieldHitOpacity + (mfMaxShieldHitOpacity - mfMinShieldHitOpacity) *
                                                                       (mfShieldHitDuration - mfHitElapsed) /
                                                                       mfShieldHitDuration);
            }
        }
    }
    // A hit point count that is no number ends the shield like an empty one.
    if (mfHitPoints > 0.0f) {
        CActor* effect = FindPowerEffect(mShieldEffect);
        if (effect && mbFadeEffect)
            SetPowerEffectOpacity(effect, mfMinShieldOpacity + (mfMaxShieldOpacity - mfMinShieldOpacity) *
                                                                   mfHitPoints / mfMaxHitPoints);
        return true;
    }
    if (mpHost) RemoveStrategy();
    mpHost = nullptr;
    DestroyEffects();
    PlayPowerEndSounds(SplitPowerSounds(mSounds), host ? host->GetCraft() : nullptr, mSoundHandle);
    Report(host, entry, CZenthPowerEvent::kFinished);
    Log(kLogInfo, "ZPShield (%s):  Finished.", entry->key.c_str());
    return false;
}

void CZenthShield::PlayShieldHitSound(uint8_t friendly, float damage)
{
    // A shot whose cost is no number costs nothing.
    const float cost = damage * (friendly ? mfFriendlyDamageFactor : mfDamageFactor);
    if (std::isfinite(cost)) mfHitPoints = std::clamp(mfHitPoints - cost, 0.0f, mfMaxHitPoints);
    mfHitElapsed = 0.0f;
    if (CActor* hit = FindPowerEffect(mShieldHitEffect)) {
        hit->SetHidden(false);
        if (mbFadeHitEffect) SetPowerEffectOpacity(hit, mfMaxShieldHitOpacity);
    }
    mbHitShowing = 1;
    if (!mShieldHitSound.empty()) PlayPowerOneShot(NormalizedKey(mShieldHitSound), Craft());
}

void CZenthShield::CopyPropertiesTo(CGameObject* object)
{
    if (object && GetParameters()) object->CopyProperties(*GetParameters(), 1);
}
