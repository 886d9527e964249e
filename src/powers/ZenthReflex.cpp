#include "powers/ZenthReflex.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "core/TaskManager.h"
#include "core/Value.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "motion/BannerManager.h"
#include "motion/FlightModel.h"
#include "motion/ViewManager.h"
#include "powers/PowerConsole.h"
#include "powers/ZenthHost.h"
#include "weapons/ExplosionManager.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace {

enum { kSpeed = 0, kTurn, kFire, kMeditation, kShield };

// A velocity a weapon without one is taken to have.
constexpr float kDefaultVelocityMag = 2000.0f;

CTaskManager* ReflexClock()
{
    static CNamedObjectCache<CTaskManager> tasks{"TaskMgr"};
    return tasks.Get();
}

CViewManager* ReflexViews()
{
    static CNamedObjectCache<CViewManager> views{"ViewMgr"};
    return views.Get();
}

CBannerManager* ReflexBanners()
{
    static CNamedObjectCache<CBannerManager> banners{"BannerMgr"};
    return banners.Get();
}

CExplosionManager* ReflexExplosions()
{
    static CNamedObjectCache<CExplosionManager> explosions{"ExplosionMgr"};
    return explosions.Get();
}

// A finite value above 0 replaces the field.
void ReflexReadPositive(const CValue& value, float& field)
{
    const float number = value.AsFloat();
    if (std::isfinite(number) && number > 0.0f) field = number;
}

// Factors are taken from 0.01 to 100: a smaller time factor reads 0.00 in
// the clock's console line, and a craft value scaled far beyond would
// overflow and never come back.
void ReflexReadFactor(const CValue& value, float& field)
{
    const float number = value.AsFloat();
    if (number >= 0.01f && number <= 100.0f) field = number;
}

void ReflexReadFinite(const CValue& value, float& field)
{
    const float number = value.AsFloat();
    if (std::isfinite(number)) field = number;
}

// The named built-in value times the factor (divided by it to restore);
// an empty value stays as it is.
void ReflexScaleBuiltin(CGameObject* object, const std::string& name, float factor, bool restore)
{
    CValue value;
    object->GetBuiltinProperty(name, value);
    if (value.IsEmpty()) return;
    const float number = value.AsFloat();
    object->SetBuiltinProperty(name, CValue(restore ? number / factor : number * factor));
}

// A faster fire rate: the projectiles fly faster and live shorter, the
// intervals shrink; `restore` undoes it.
void ReflexScaleWeapon(CWeapon* weapon, float fire, bool restore)
{
    const float timeScale = restore ? fire : 1.0f / fire;
    CValue value;
    weapon->GetProperty("velocitymag", value);
    if (!value.IsEmpty())
        weapon->SetProperty("velocitymag", CValue(restore ? value.AsFloat() / fire : value.AsFloat() * fire));
    else if (!restore)
        weapon->SetProperty("velocitymag", CValue(kDefaultVelocityMag * fire));
    // A weapon that gives its projectiles no lifespan keeps giving none: a
    // lifespan of 0 would end each shot as it is launched.
    CValue lifespan;
    weapon->GetProperty("lifespan", lifespan);
    if (!lifespan.IsEmpty()) weapon->SetProperty("lifespan", CValue(lifespan.AsFloat() * timeScale));
    weapon->SetContinuousFireInterval(weapon->GetContinuousFireInterval() * timeScale);
    weapon->SetFireInterval(weapon->GetFireInterval() * timeScale);
    weapon->SetVolleyFireInterval(weapon->GetVolleyFireInterval() * timeScale);
    weapon->SetPowerupTime(weapon->GetPowerupTime() * timeScale);
    if (weapon->Recharges()) weapon->SetRechargeTime(weapon->GetRechargeTime() * timeScale);
}

void ReflexScaleCraft(CCraft* craft, const std::array<float, 5>& factors, bool restore)
{
    // Made once: every frame of a ramp scales these.
    static const std::string speed = "speedtimemult", turn = "turntimemult", shield = "shieldrechargerate";
    if (CFlightModel* model = craft->GetFlightModel()) {
        ReflexScaleBuiltin(model, speed, factors[kSpeed], restore);
        ReflexScaleBuiltin(model, turn, factors[kTurn], restore);
    }
    for (CWeaponsGroup* group : craft->GetWeaponGroups()) {
        if (!group) continue;
        for (CWeapon* weapon : group->GetWeapons())
            if (weapon) ReflexScaleWeapon(weapon, factors[kFire], restore);
    }
    if (CZenthHost* host = craft->GetZenthHost()) {
        const float factor = factors[kMeditation];
        host->SetTimeFactor(restore ? host->GetTimeFactor() / factor : host->GetTimeFactor() * factor);
    }
    ReflexScaleBuiltin(craft, shield, factors[kShield], restore);
}

}  // namespace

CZenthReflex::~CZenthReflex() { StopPowerLoopSound(mSoundHandle); }

int32_t CZenthReflex::ReadParameters(const std::string& name, const CValue& value)
{
    if (name == "duration")
        ReflexReadPositive(value, mfDuration);
    else if (name == "factor")
        ReflexReadFactor(value, mfFactor);
    else if (name == "rampuptime")
        ReflexReadPositive(value, mfRampUpTime);
    else if (name == "rampdowntime")
        ReflexReadPositive(value, mfRampDownTime);
    else if (name == "playerspeedfactor")
        ReflexReadFactor(value, mfPlayerSpeedFactor);
    else if (name == "playerturnratefactor")
        ReflexReadFactor(value, mfPlayerTurnRateFactor);
    else if (name == "playerfireratefactor")
        ReflexReadFactor(value, mfPlayerFireRateFactor);
    else if (name == "playermeditationtimefactor")
        ReflexReadFactor(value, mfPlayerMeditationTimeFactor);
    else if (name == "playershieldrechargeratefactor")
        ReflexReadFactor(value, mfPlayerShieldRechargeRateFactor);
    else if (name == "vis_blur")
        ReflexReadFinite(value, mfBlur);
    else if (name == "vis_zoom")
        ReflexReadFinite(value, mfZoom);
    else if (name == "sounds")
        mSounds = value.AsString();
    else if (name == "soundradius")
        ReflexReadPositive(value, mfSoundRadius);
    else if (name == "adjustotherplayer")
        mbAdjustOtherPlayer = value.AsBool() ? 1 : 0;
    else
        return CZenthPower::ReadParameters(name, value);
    return 0;
}

void CZenthReflex::Report(CZenthHost* host, ZenthPowerEntry* entry, uint8_t eventKind)
{
    CCraft* craft = host ? host->GetCraft() : nullptr;
    if (!craft) return;
    CZenthPowerEvent event;
    event.pCraft = craft;
    event.ucPowerKind = CZenthPowerEvent::kReflex;
    event.ucEventKind = eventKind;
    event.ucLevel = GetActivationLevel(entry->key);
    craft->HandleZenthPowerEvent(event, this);
}

int32_t CZenthReflex::Activate(CZenthHost* host, ZenthPowerEntry* entry)
{
    mfElapsed = 0.0f;
    mfRampElapsed = 0.0f;
    mbRampingUp = 1;
    mbRampingDown = 0;
    mbRunning = 1;
    PlayPowerStartSounds(SplitPowerSounds(mSounds), host ? host->GetCraft() : nullptr, mSoundHandle, mfSoundRadius);
    Report(host, entry, CZenthPowerEvent::kActivated);
    Log(kLogInfo, "ZPReflex (%s):  Activated.", entry->key.c_str());
    return 0;
}

int32_t CZenthReflex::Deactivate(CZenthHost* host, ZenthPowerEntry* entry)
{
    RestoreAll(host);
    StopPowerLoopSound(mSoundHandle);
    mbRunning = 0;
    Log(kLogInfo, "ZPReflex (%s):  Deactivated.", entry->key.c_str());
    return 0;
}

int32_t CZenthReflex::QueryActive(uint8_t* active)
{
    if (active) *active = mbRunning;
    return 0;
}

bool CZenthReflex::Update(CZenthHost* host, ZenthPowerEntry* entry, float realSeconds, float)
{
    if (!mbRunning) return false;
    // The clock's scale holds this power's multiplier: dividing it out
    // leaves real time under the game's own multiplier only, so the
    // reflex's timers do not slow down with the world.
    float step = realSeconds;
    if (CTaskManager* clock = ReflexClock()) step = realSeconds * (clock->GetTimeScale() / mfTimeMultiplier);
    UpdateRamp(host, step);
    mfElapsed += step;
    if (mfElapsed < mfDuration) return true;

    RestoreAll(host);
    mbRampingUp = 0;
    mbRampingDown = 0;
    PlayPowerEndSounds(SplitPowerSounds(mSounds), host ? host->GetCraft() : nullptr, mSoundHandle);
    mbRunning = 0;
    Report(host, entry, CZenthPowerEvent::kFinished);
    Log(kLogInfo, "ZPReflex (%s):  Finished.", entry->key.c_str());
    return false;
}

void CZenthReflex::UpdateRamp(CZenthHost* host, float step)
{
    float k = 1.0f;
    bool apply = false;
    if (mbRampingUp) {
        apply = true;
        if (mfRampElapsed < mfRampUpTime) {
            k = mfRampElapsed / mfRampUpTime;
            mfRampElapsed += step;
        } else {
            mbRampingUp = 0;
        }
    } else if (mbRampingDown) {
        apply = true;
        if (mfRampElapsed < mfRampDownTime) {
            k = (mfRampDownTime - mfRampElapsed) / mfRampDownTime;
            mfRampElapsed += step;
        } else {
            k = 0.0f;
            mbRampingDown = 0;
        }
    } else if (mfElapsed >= mfDuration - mfRampDownTime) {
        mfRampElapsed = 0.0f;
        mbRampingDown = 1;
    }
    // Between the ramps the values sent last stay in effect.
    if (!apply) return;
    k = std::clamp(k, 0.0f, 1.0f);
    auto ramped = [k](float full) { return 1.0f + (full - 1.0f) * k; };
    const float multiplier = ramped(mfFactor);
    const std::string sent = PowerTwoDecimals(multiplier);
    RunLine("ZRMult ", sent);
    SetWorldTimeScale(multiplier, mfFactor);
    // The clock got the multiplier with two decimals: the unslowed step
    // divides by exactly that, so the power's own timers do not drift.
    const float clockMultiplier = std::strtof(sent.c_str(), nullptr);
    if (clockMultiplier > 0.0f) mfTimeMultiplier = clockMultiplier;
    ApplyPlayerFactors(host, {ramped(mfPlayerSpeedFactor), ramped(mfPlayerTurnRateFactor),
                              ramped(mfPlayerFireRateFactor), ramped(mfPlayerMeditationTimeFactor),
                              ramped(mfPlayerShieldRechargeRateFactor)});
    RunLine("ropt reflexblur, ", PowerTwoDecimals(mfBlur * k));
    RunLine("ropt reflexzoom, ", PowerTwoDecimals(mfZoom * k));
}

void CZenthReflex::RunLine(const char* head, const std::string& value)
{
    // One buffer for every line: a ramp runs three a frame.
    mLine.assign(head);
    mLine += value;
    RunPowerLine(mLine);
}

void CZenthReflex::SetWorldTimeScale(float multiplier, float shakeFactor)
{
    if (CViewManager* views = ReflexViews()) views->SetViewTimeScale(1.0f / multiplier);
    if (CBannerManager* banners = ReflexBanners()) banners->SetTimeScale(1.0f / multiplier);
    if (CExplosionManager* explosions = ReflexExplosions()) explosions->SetShakeDurationFactor(shakeFactor);
    mfTimeMultiplier = multiplier;
}

void CZenthReflex::RestoreAll(CZenthHost* host)
{
    RunLine("ZRMult 1.0", "");
    SetWorldTimeScale(1.0f, 1.0f);
    RestorePlayerFactors(host);
    RunLine("ropt reflexblur, 0.0", "");
    RunLine("ropt reflexzoom, 0.0", "");
}

void CZenthReflex::ApplyPlayerFactors(CZenthHost* host, const std::array<float, 5>& factors)
{
    if (mbFactorsApplied) RestorePlayerFactors(host);
    ScaleCrafts(host, factors, false);
    mafAppliedFactors = factors;
    mbFactorsApplied = 1;
}

void CZenthReflex::RestorePlayerFactors(CZenthHost* host)
{
    if (!mbFactorsApplied) return;
    ScaleCrafts(host, mafAppliedFactors, true);
    mafAppliedFactors = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    mbFactorsApplied = 0;
}

void CZenthReflex::ScaleCrafts(CZenthHost* host, const std::array<float, 5>& factors, bool restore)
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (restore) {
        // Only the crafts that were given the factors get them back: a
        // player who joined since, or another craft now in the slot, was
        // never sped up.
        for (uint32_t netID : mAdjustedCrafts)
            if (auto* craft = dynamic_cast<CCraft*>(db ? db->FindObjectMadeHere(netID) : nullptr))
                ReflexScaleCraft(craft, factors, true);
        mAdjustedCrafts.clear();
        return;
    }
    mAdjustedCrafts.clear();
    CCraft* first = host ? host->GetCraft() : nullptr;
    if (!first) return;
    ReflexScaleCraft(first, factors, false);
    mAdjustedCrafts.push_back(first->GetNetID());
    if (!mbAdjustOtherPlayer || !db) return;
    CGameObject* other = db->GetPlayer(0) == first ? db->GetPlayer(1) : db->GetPlayer(0);
    auto* second = dynamic_cast<CCraft*>(other);
    if (!second || second == first) return;
    ReflexScaleCraft(second, factors, false);
    mAdjustedCrafts.push_back(second->GetNetID());
}
