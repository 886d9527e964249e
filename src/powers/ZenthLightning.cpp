#include "powers/ZenthLightning.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "actorctrl/LightningCtrl.h"
#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "engine3d/SGNode.h"
#include "motion/FlightModel.h"
#include "god/AbsGameObjectDB.h"
#include "powers/LightningDisabledCrafts.h"
#include "powers/ZenthHost.h"
#include "weapons/Destructible.h"
#include "weapons/ExplosionManager.h"
#include "weapons/Lightning.h"

namespace {

constexpr uint8_t kLightningDamage = 3;
constexpr uint8_t kDisableDestroyDamage = 5;
// A full disable where the scene has gravity lasts until the craft is
// destroyed.
constexpr float kGravityDisableDuration = 1000.0f;

// The caches below are made with the program, not at a first use in play
// (which would have the C library record their destructors then).
CNamedObjectCache<CRandom> gStrikeRandomCache("Random");
CNamedObjectCache<CCraftManager> gStrikeCraftsCache("CraftMgr");
CNamedObjectCache<CExplosionManager> gStrikeExplosionsCache("ExplosionMgr");
CRandom* StrikeRandom() { return gStrikeRandomCache.Get(); }

CCraftManager* StrikeCrafts() { return gStrikeCraftsCache.Get(); }

CExplosionManager* StrikeExplosions() { return gStrikeExplosionsCache.Get(); }

bool StrikePosition(CGameObject* object, CVector3& out)
{
    auto* actor = dynamic_cast<CActor*>(object);
    CSGNode* node = actor ? actor->GetNode() : nullptr;
    const float* position = node ? GetNodeWorldPosition(node) : nullptr;
    if (!position) return false;
    out = CVector3::FromArray(position);
    return true;
}

float DistanceSquared(const CVector3& a, const CVector3& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Farther from the centre than the radius (an object without a place is).
bool Outside(CGameObject* object, const CVector3& centre, float radius)
{
    CVector3 position;
    if (!StrikePosition(object, position)) return true;
    return !(DistanceSquared(position, centre) <= radius * radius);
}

bool IsFriendly(CGameObject* target, CGameObject* reference)
{
    const uint8_t affiliation = target->GetAffiliation();
    return affiliation == reference->GetAffiliation() &&
           (affiliation == kAffiliationFriendly || affiliation == kAffiliationHostile);
}

// Lightning hurts it: a destructible whose lightning factor is above 0.
bool IsValidTarget(CGameObject* target)
{
    auto* destructible = dynamic_cast<CDestructible*>(target);
    return destructible && destructible->GetDamageFactor(kLightningDamage, 1.0f) > 0.0f;
}

bool ReadFiniteFloat(const CValue& value, float& out)
{
    const float number = value.AsFloat();
    if (!std::isfinite(number)) return false;
    out = number;
    return true;
}

// Reports through the host's craft, while it has one.
void SendLightningEvent(CZenthHost* host, CZenthPowerSource* source, uint8_t eventKind, uint8_t level,
                        uint32_t detail, CGameObject* target)
{
    CCraft* craft = host ? host->GetCraft() : nullptr;
    if (!craft) return;
    CZenthPowerEvent event;
    event.pCraft = craft;
    event.ucPowerKind = CZenthPowerEvent::kLightning;
    event.ucEventKind = eventKind;
    event.ucLevel = level;
    event.ulDetail = detail;
    event.pTarget = target;
    craft->HandleZenthPowerEvent(event, source);
}

// Read by its name in normal form: a burn's every blow that would destroy
// asks, without copying the name. Made with the program: the name is past a
// short string's room, and a first burn in play makes nothing.
const std::string kLightningExplosion = "lightningexplosion";

}  // namespace

// --- The power ---

CZenthLightning::CZenthLightning() { mActivations.reserve(4); }

CZenthLightning::~CZenthLightning()
{
    for (CZenthLightningActivation* activation : mActivations) delete activation;
}

void CZenthLightning::Report(CZenthHost* host, uint8_t eventKind, uint8_t level, uint32_t detail,
                             CGameObject* target)
{
    SendLightningEvent(host, this, eventKind, level, detail, target);
}

void CZenthLightning::PrepareForPlay(CZenthHost*, SRoom&)
{
    if (!mHitExplosionClass.empty()) CExplosionManager::KeepExplosions(mHitExplosionClass, kKeptStrikeExplosions);
    // The bolts of a strike at its most: the struck craft's arcs, and the
    // arcs and jumps of each craft it reaches.
    if (CLightningCtrl* control = CLightningCtrl::GetInstance()) {
        const size_t secondaries = mNumTargets > 0 ? mNumTargets - 1 : 0;
        const size_t arcs = static_cast<size_t>(std::max<int16_t>(mNumShipArcs, 0));
        const size_t jumps = static_cast<size_t>(std::max<int16_t>(mNumJumpArcs, 0));
        control->PrepareBolts(arcs + secondaries * (arcs + jumps), mResolution);
    }
    // The crafts a strike disables at once, and the range limits a stun
    // sets on the flight models it may strike.
    if (mDisableType != kLightningDisableNone) PrepareLightningDisabledCrafts(mNumTargets);
    if (mDisableType == kLightningDisableStun)
        if (CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD()) {
            std::vector<CGameObject*> models;
            database->GetObjectListOfClass(CFlightModel::kClassID, models, true);
            for (CGameObject* object : models)
                if (auto* model = dynamic_cast<CFlightModel*>(object)) model->PrepareRangeLimits();
        }
    // A first strike's record, waiting idle as one whose strike has ended.
    if (mActivations.empty()) {
        try {
            mActivations.reserve(2);
            mActivations.push_back(new CZenthLightningActivation());
        } catch (const std::bad_alloc&) {
        }
    }
}

bool CZenthLightning::CanActivate(CZenthHost* host)
{
    CCraft* craft = host ? host->GetCraft() : nullptr;
    if (!craft) return false;
    CGameObject* target = craft->GetTarget();
    if (!target) {
        Report(host, CZenthPowerEvent::kReport, 0, CZenthPowerEvent::kNoTarget, nullptr);
        return false;
    }
    if (IsFriendly(target, craft)) {
        Report(host, CZenthPowerEvent::kReport, 0, CZenthPowerEvent::kFriendlyTarget, target);
        return false;
    }
    if (!IsValidTarget(target)) {
        Report(host, CZenthPowerEvent::kReport, 0, CZenthPowerEvent::kInvalidTarget, target);
        return false;
    }
    return true;
}

int32_t CZenthLightning::Activate(CZenthHost* host, ZenthPowerEntry* entry)
{
    CCraft* craft = host ? host->GetCraft() : nullptr;
    CGameObject* target = craft ? craft->GetTarget() : nullptr;
    if (!target || IsFriendly(target, craft) || !IsValidTarget(target)) {
        Log(kLogInfo, "ZPLightning (%s):  Target not valid.", entry->key.c_str());
        return 1;
    }
    if (mfRange > 0.0f) {
        CVector3 from, to;
        if (StrikePosition(craft, from) && StrikePosition(target, to) && DistanceSquared(from, to) > mfRange * mfRange) {
            Log(kLogInfo, "ZPLightning (%s):  Target not in range.", entry->key.c_str());
            return 1;
        }
    }
    CZenthLightningActivation* activation = nullptr;
    try {
        size_t index = 0;
        while (index < mActivations.size() && mActivations[index] && mActivations[index]->GetSource()) ++index;
        if (index == mActivations.size()) mActivations.push_back(nullptr);
        if (!mActivations[index]) mActivations[index] = new CZenthLightningActivation();
        activation = mActivations[index];
    } catch (const std::bad_alloc&) {
        return 100;
    }
    float disableDuration = mfDisableDuration;
    if (mDisableType == kLightningDisableFull && disableDuration > 0.0f) {
        if (LightningSceneGravity() != 0.0f) disableDuration = kGravityDisableDuration;
    }
    activation->CopyFrom(*this, disableDuration);
    activation->Start(host, entry->key);
    // The strike's reports may have taken the craft down.
    if (!host->GetCraft()) return 0;
    Report(host, CZenthPowerEvent::kActivated, GetActivationLevel(entry->key), 0, nullptr);
    craft = host->GetCraft();
    if (craft && mbSelectNewTarget) craft->TargetNextHostile();
    Log(kLogInfo, "ZPLightning (%s):  Activated.", entry->key.c_str());
    return 0;
}

int32_t CZenthLightning::Deactivate(CZenthHost*, ZenthPowerEntry* entry)
{
    Log(kLogInfo, "ZPLightning (%s):  Deactivated.", entry->key.c_str());
    return 0;
}

int32_t CZenthLightning::QueryActive(uint8_t* active)
{
    uint8_t any = 0;
    for (CZenthLightningActivation* activation : mActivations)
        if (activation && activation->GetSource()) any = 1;
    if (active) *active = any;
    return 0;
}

bool CZenthLightning::Update(CZenthHost* host, ZenthPowerEntry* entry, float realSeconds, float gameSeconds)
{
    bool busy = false;
    // By index: a report may fire the power again and grow the list.
    for (size_t i = 0; i < mActivations.size(); ++i) {
        CZenthLightningActivation* activation = mActivations[i];
        if (!activation) continue;
        if (activation->IsFinishPending()) activation->ReportPendingFinish(host);
        if (!host->GetCraft()) return false;
        if (!activation->GetSource()) continue;
        const bool goesOn = activation->UpdateStrike(host, entry->key, realSeconds, gameSeconds);
        if (!host->GetCraft()) {
            activation->Abandon();
            return false;
        }
        if (goesOn)
            busy = true;
        else
            activation->Stop();
    }
    if (busy) return true;
    Log(kLogInfo, "ZPLightning (%s):  Finished.", entry->key.c_str());
    return false;
}

int32_t CZenthLightning::ReadParameters(const std::string& name, const CValue& value)
{
    float number = 0.0f;
    if (name == "range") {
        ReadFiniteFloat(value, mfRange);
    } else if (name == "radius") {
        if (ReadFiniteFloat(value, number) && number > 0.0f) mfRadius = number;
    } else if (name == "timetofullradius") {
        if (ReadFiniteFloat(value, number) && number >= 0.0f) mfTimeToFullRadius = number;
    } else if (name == "duration") {
        if (ReadFiniteFloat(value, number) && number > 0.0f) mfDuration = number;
    } else if (name == "disabletype") {
        const std::string type = NormalizedKey(value.AsString());
        mDisableType = type == "stun" ? kLightningDisableStun : type == "full" ? kLightningDisableFull : 0;
    } else if (name == "disableduration") {
        if (ReadFiniteFloat(value, number) && number >= 0.0f) mfDisableDuration = number;
    } else if (name == "damage") {
        if (ReadFiniteFloat(value, number) && number >= 0.0f) mfDamage = number;
    } else if (name == "terminationdamage") {
        if (ReadFiniteFloat(value, number) && number >= 0.0f) mfTerminationDamage = number;
    } else if (name == "doeshulldamage") {
        mbDoesHullDamage = value.AsBool() ? 1 : 0;
    } else if (name == "secondarydamagefactor") {
        if (ReadFiniteFloat(value, number) && number >= 0.0f) mfSecondaryDamageFactor = number;
    } else if (name == "disablesecondary") {
        mbDisableSecondary = value.AsBool() ? 1 : 0;
    } else if (name == "numtargets") {
        mNumTargets = value.AsUChar();
    } else if (name == "disabletumblex" || name == "disabletumbley" || name == "disabletumblez") {
        ReadFiniteFloat(value, mfTumble[name.back() - 'x']);
    } else if (name == "disablegravityfactor") {
        ReadFiniteFloat(value, mfGravityFactor);
    } else if (name == "disablespacefrictionx" || name == "disablespacefrictiony" ||
               name == "disablespacefrictionz") {
        if (ReadFiniteFloat(value, number)) mfSpaceFriction[name.back() - 'x'] = std::fabs(number);
    } else if (name == "selectnewtarget") {
        mbSelectNewTarget = value.AsBool() ? 1 : 0;
    } else if (name == "vis_numjumparcs") {
        if (value.AsShort() >= 0) mNumJumpArcs = value.AsShort();
    } else if (name == "vis_numshiparcs") {
        if (value.AsShort() >= 0) mNumShipArcs = value.AsShort();
    } else if (name == "vis_resolution") {
        if (value.AsShort() >= 1) mResolution = value.AsShort();
    } else if (name == "vis_variation") {
        ReadFiniteFloat(value, mfVariation);
    } else if (name == "vis_frequency") {
        if (ReadFiniteFloat(value, number) && number > 0.0f) mfFrequency = number;
    } else if (name == "vis_overdrive") {
        ReadFiniteFloat(value, mfOverdrive);
    } else if (name == "vis_scalefactor") {
        ReadFiniteFloat(value, mfScaleFactor);
    } else if (name == "sounds") {
        mSounds = value.AsString();
    } else if (name == "soundradius") {
        if (ReadFiniteFloat(value, number) && number > 0.0f) mfSoundRadius = number;
    } else if (name == "hitexplosionclass") {
        mHitExplosionClass = value.AsString();
    } else if (name == "destroyedexplosionclass") {
        mDestroyedExplosionClass = value.AsString();
    } else {
        return CZenthPower::ReadParameters(name, value);
    }
    return 0;
}

// --- One strike ---

CZenthLightningActivation::CZenthLightningActivation() { mSecondaries.reserve(8); }

CZenthLightningActivation::~CZenthLightningActivation()
{
    Stop();
    for (ZenthLightningTarget* slot : mSecondaries) delete slot;
    StopPowerLoopSound(mSoundHandle);
}

void CZenthLightningActivation::CopyFrom(const CZenthLightning& power, float disableDuration)
{
    mfDuration = power.mfDuration;
    mDisableType = power.mDisableType;
    mfDisableDuration = disableDuration;
    mfRadius = power.mfRadius;
    mfDamage = power.mfDamage;
    mfTerminationDamage = power.mfTerminationDamage;
    mbDoesHullDamage = power.mbDoesHullDamage;
    mfSecondaryDamage = power.mfDamage * power.mfSecondaryDamageFactor;
    mbDisableSecondary = power.mbDisableSecondary;
    mMaxSecondaries = power.mNumTargets - 1;
    for (int i = 0; i < 3; ++i) {
        mfTumble[i] = power.mfTumble[i];
        mfSpaceFriction[i] = power.mfSpaceFriction[i];
    }
    mfGravityFactor = power.mfGravityFactor;
    mfTimeToFullRadius = power.mfTimeToFullRadius;
    mNumJumpArcs = power.mNumJumpArcs;
    mNumShipArcs = power.mNumShipArcs;
    mResolution = power.mResolution;
    mfVariation = power.mfVariation;
    mfFrequency = power.mfFrequency;
    mfOverdrive = power.mfOverdrive;
    mfScaleFactor = power.mfScaleFactor;
    mSounds = SplitPowerSounds(power.mSounds);
    mfSoundRadius = power.mfSoundRadius;
    mHitExplosionClass = power.mHitExplosionClass;
    mDestroyedExplosionClass = power.mDestroyedExplosionClass;
}

bool CZenthLightningActivation::Disabling() const { return mDisableType != 0 && mfDisableDuration > 0.0f; }

bool CZenthLightningActivation::SourceAlive(CZenthHost* host) const
{
    return mpSource && host && host->GetCraft() == mpSource;
}

void CZenthLightningActivation::Report(CZenthHost* host, uint8_t eventKind, uint32_t detail, CGameObject* target)
{
    SendLightningEvent(host, this, eventKind, GetActivationLevel(mKey), detail, target);
}

void CZenthLightningActivation::ReportPendingFinish(CZenthHost* host)
{
    mbFinishPending = false;
    Report(host, CZenthPowerEvent::kFinished, 0, nullptr);
}

int32_t CZenthLightningActivation::Start(CZenthHost* host, const std::string& key)
{
    if (mpSource) return 1;
    mpSource = host ? host->GetCraft() : nullptr;
    CGameObject* target = mpSource ? mpSource->GetTarget() : nullptr;
    if (!target || IsFriendly(target, mpSource) || !IsValidTarget(target)) {
        mpSource = nullptr;
        return 1;
    }
    mKey = key;
    mbFinishPending = false;
    if (mfTimeToFullRadius > mfDuration) mfTimeToFullRadius = mfDuration;
    mfCurrentRadius = mfTimeToFullRadius <= 0.0f ? mfRadius : 0.0f;
    mPrimary = ZenthLightningTarget();
    mPrimary.pTarget = target;
    mPrimary.pFrom = mpSource;
    mfElapsed = 0.0f;
    // Hears the targets (and its own craft) go from here on.
    Follow(true);
    PlayHitExplosion(target);
    MakeBolts(mPrimary, 0, mfDuration, true);
    Report(host, CZenthPowerEvent::kReport, CZenthPowerEvent::kStruck, target);
    if (!SourceAlive(host) || !mPrimary.pTarget) return 0;
    if (Disabling()) {
        DisableTarget(target);
        mPrimary.bDisabled = 1;
        Report(host, CZenthPowerEvent::kReport, CZenthPowerEvent::kDisabled, target);
        if (!SourceAlive(host) || !mPrimary.pTarget) return 0;
    }
    if (!FindSecondaries(host)) return 0;
    PlayPowerStartSounds(mSounds, mpSource, mSoundHandle, mfSoundRadius);
    mbEndSoundPlayed = 0;
    return 0;
}

bool CZenthLightningActivation::UpdateStrike(CZenthHost* host, const std::string&, float, float gameSeconds)
{
    if (!SourceAlive(host) || !mPrimary.pTarget) return false;
    if (mfElapsed < mfDuration) {
        Damage(mPrimary.pTarget, gameSeconds * mfDamage);
        if (!SourceAlive(host) || !mPrimary.pTarget) return false;
        mfCurrentRadius =
            mfElapsed < mfTimeToFullRadius ? mfElapsed / mfTimeToFullRadius * mfRadius : mfRadius;
        if (!FindSecondaries(host)) return false;
        for (size_t i = 0; i < mSecondaries.size(); ++i) {
            ZenthLightningTarget* slot = mSecondaries[i];
            if (!slot->pTarget || slot->bDone) continue;
            Damage(slot->pTarget, gameSeconds * mfSecondaryDamage);
            if (!SourceAlive(host) || !mPrimary.pTarget) return false;
        }
    } else if (!mbEndSoundPlayed) {
        mbEndSoundPlayed = 1;
        PlayPowerEndSounds(mSounds, mpSource, mSoundHandle);
    }
    mfElapsed += gameSeconds;
    mPrimary.fTimer += gameSeconds;
    if (Disabling()) {
        if (mPrimary.bDisabled && !(mPrimary.fTimer < mfDisableDuration)) {
            EndDisable(mPrimary, true);
            if (!SourceAlive(host)) return false;
        }
        if (mbDisableSecondary) {
            for (size_t i = 0; i < mSecondaries.size(); ++i) {
                ZenthLightningTarget* slot = mSecondaries[i];
                if (!slot->pTarget) continue;
                slot->fTimer += gameSeconds;
                if (slot->fTimer < mfDisableDuration) continue;
                if (slot->bDisabled) {
                    EndDisable(*slot, true);
                    if (!SourceAlive(host)) return false;
                }
                if (mfElapsed > mfDuration && mDisableType == kLightningDisableStun) FreeSlot(i);
            }
        }
    }
    if (mfElapsed < mfDuration) return true;
    // A strike with disabling holds on, harmless, until its disables end.
    if (Disabling() && HoldsDisables()) return true;
    if (!mPrimary.pTarget) return false;
    for (size_t i = 0; i < mSecondaries.size(); ++i) {
        ZenthLightningTarget* slot = mSecondaries[i];
        if (!slot->pTarget || slot->bDone) continue;
        Damage(slot->pTarget, mfTerminationDamage);
        if (!SourceAlive(host)) return false;
    }
    if (mPrimary.pTarget) Damage(mPrimary.pTarget, mfTerminationDamage);
    if (!SourceAlive(host)) return false;
    Report(host, CZenthPowerEvent::kFinished, 0, nullptr);
    return false;
}

void CZenthLightningActivation::Abandon()
{
    mpSource = nullptr;
    Stop();
}

bool CZenthLightningActivation::HoldsDisables() const
{
    if (mPrimary.pTarget && mPrimary.bDisabled) return true;
    for (const ZenthLightningTarget* slot : mSecondaries)
        if (slot->pTarget && slot->bDisabled) return true;
    return false;
}

void CZenthLightningActivation::Stop()
{
    if (mpSource && !mbEndSoundPlayed) {
        mbEndSoundPlayed = 1;
        PlayPowerEndSounds(mSounds, mpSource, mSoundHandle);
    }
    const bool disabling = Disabling();
    if (disabling && mPrimary.pTarget && mPrimary.bDisabled) EndDisable(mPrimary, true);
    mpSource = nullptr;
    mPrimary = ZenthLightningTarget();
    for (size_t i = 0; i < mSecondaries.size(); ++i) {
        ZenthLightningTarget* slot = mSecondaries[i];
        if (disabling && mbDisableSecondary && slot->pTarget && slot->bDisabled) EndDisable(*slot, false);
        *slot = ZenthLightningTarget();
    }
    mNumSecondaries = 0;
    Follow(false);
}

bool CZenthLightningActivation::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    if (event.ucKind != CGOBLifecycleEvent::kDestroyed || !event.pObject) return true;
    CGameObject* object = event.pObject;
    if (object == mpSource) {
        // The firing craft is going: nothing may reach it from here on.
        Abandon();
        return true;
    }
    if (object == mPrimary.pTarget) {
        RemoveDisabledCraft(dynamic_cast<CCraft*>(object));
        mPrimary.bDisabled = 0;
        const bool running = mpSource != nullptr;
        Stop();
        mbFinishPending = running;
        return true;
    }
    for (size_t i = 0; i < mSecondaries.size(); ++i) {
        ZenthLightningTarget* slot = mSecondaries[i];
        if (slot->pTarget != object) continue;
        RemoveDisabledCraft(dynamic_cast<CCraft*>(object));
        slot->bDisabled = 0;
        FreeSlot(i);
    }
    return true;
}

void CZenthLightningActivation::Follow(bool on)
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (on ? (db && mpDatabase == db) : !mpDatabase) return;
    if (mpDatabase && mpDatabase == db) db->RemoveLifecycleSink(this);
    mpDatabase = nullptr;
    if (on && db && db->AddLifecycleSink(CDestructible::kClassID, this) == 0) mpDatabase = db;
}

void CZenthLightningActivation::Damage(CGameObject* target, float amount)
{
    auto* destructible = dynamic_cast<CDestructible*>(target);
    if (!destructible) return;
    if (!mbDoesHullDamage && amount > destructible->GetShieldHitPoints()) amount = destructible->GetShieldHitPoints();
    if (!(amount > 0.0f)) return;
    if (!(destructible->GetDamageFactor(kLightningDamage, amount) < destructible->GetHitPoints()))
        SetDeathExplosion(target);
    CVector3 point(0.0f, 0.0f, 0.0f);
    StrikePosition(target, point);
    destructible->TakeDamage(point, kLightningDamage, mpSource, nullptr, CVector3(0.0f, 0.0f, 1.0f), amount);
}

void CZenthLightningActivation::SetDeathExplosion(CGameObject* target)
{
    auto* craft = dynamic_cast<CCraft*>(target);
    if (!craft) return;
    const CValue& ownValue = craft->GetNormalProperty(kLightningExplosion);
    const std::string own = ownValue.IsEmpty() ? std::string() : ownValue.AsString();
    if (!own.empty())
        craft->SetProperty("explosion", CValue(own));
    else if (!mDestroyedExplosionClass.empty())
        craft->SetProperty("explosion", CValue(mDestroyedExplosionClass));
}

void CZenthLightningActivation::PlayHitExplosion(CGameObject* target)
{
    CExplosionManager* explosions = StrikeExplosions();
    auto* destructible = dynamic_cast<CDestructible*>(target);
    if (mHitExplosionClass.empty() || !explosions || !destructible) return;
    CVector3 point(0.0f, 0.0f, 0.0f);
    StrikePosition(target, point);
    explosions->PlayImpact(target, point, CVector3(0.0f, 0.0f, 1.0f), mHitExplosionClass, std::string(),
                           destructible->GetDestructibleKind());
}

void CZenthLightningActivation::MakeBolts(ZenthLightningTarget& slot, int16_t jumpArcs, float lifetime, bool marked)
{
    CLightningCtrl* control = CLightningCtrl::GetInstance();
    auto* target = dynamic_cast<CDestructible*>(slot.pTarget);
    if (!control || !target) return;
    auto* from = dynamic_cast<CDestructible*>(slot.pFrom);
    CRandom* random = StrikeRandom();
    const float r = target->GetBoundingRadius();
    auto offset = [&] {
        float c[3];
        for (float& value : c) {
            const float u = random ? random->NextUnit() : 0.5f;
            value = u * 2.0f * r - r;
        }
        return CVector3(c[0], c[1], c[2]);
    };
    bool first = true;
    auto setUp = [&](CLightning* bolt) {
        bolt->SetLifeMs(lifetime * 1000.0f);
        bolt->SetResolution(mResolution);
        bolt->SetVariance(mfVariation);
        bolt->SetFrequency(mfFrequency);
        bolt->SetOverdrive(mfOverdrive);
        bolt->SetScaleFactor(mfScaleFactor);
        bolt->SetRaisesFlashEvents(marked && first);
        first = false;
        bolt->RebuildMesh();
    };
    for (int16_t i = 0; i < mNumShipArcs; ++i) {
        CLightning* bolt = control->AcquireLightning();
        if (!bolt) continue;
        bolt->SetSourceObject(target);
        bolt->SetTargetObject(target);
        bolt->SetSourcePoint(offset());
        bolt->SetTargetPoint(offset());
        setUp(bolt);
    }
    for (int16_t i = 0; i < jumpArcs && from; ++i) {
        CLightning* bolt = control->AcquireLightning();
        if (!bolt) continue;
        bolt->SetSourceObject(target);
        bolt->SetTargetObject(from);
        setUp(bolt);
    }
}

void CZenthLightningActivation::DisableTarget(CGameObject* target)
{
    DisableCraft(dynamic_cast<CCraft*>(target), mDisableType, mfTumble, mfSpaceFriction, mfGravityFactor,
                 mfDisableDuration);
}

void CZenthLightningActivation::EndDisable(ZenthLightningTarget& slot, bool withSource)
{
    slot.bDisabled = 0;
    CGameObject* target = slot.pTarget;
    if (mDisableType == kLightningDisableStun) {
        EnableCraft(dynamic_cast<CCraft*>(target), kLightningDisableStun);
        return;
    }
    auto* destructible = dynamic_cast<CDestructible*>(target);
    if (!destructible) return;
    SetDeathExplosion(target);
    CVector3 point(0.0f, 0.0f, 0.0f);
    StrikePosition(target, point);
    destructible->TakeDamage(point, kDisableDestroyDamage, withSource ? mpSource : nullptr, nullptr,
                             CVector3(0.0f, 0.0f, 1.0f), destructible->GetHitPoints());
}

bool CZenthLightningActivation::FindSecondaries(CZenthHost* host)
{
    if (!mPrimary.pTarget) return true;
    CVector3 centre;
    if (!StrikePosition(mPrimary.pTarget, centre)) return true;
    for (size_t i = 0; i < mSecondaries.size(); ++i) {
        ZenthLightningTarget* slot = mSecondaries[i];
        if (!slot->pTarget || slot->bDone || !Outside(slot->pTarget, centre, mfCurrentRadius)) continue;
        if (mbDisableSecondary) {
            slot->bDone = 1;
            --mNumSecondaries;
        } else {
            FreeSlot(i);
        }
    }
    CCraftManager* crafts = StrikeCrafts();
    if (!crafts || mNumSecondaries >= mMaxSecondaries) return true;
    const auto& list = crafts->GetCrafts();
    for (auto it = list.begin(); it != list.end() && mNumSecondaries < mMaxSecondaries;) {
        CCraft* craft = *it++;
        if (craft == mPrimary.pTarget || !mpSource) continue;
        bool taken = false;
        for (const ZenthLightningTarget* slot : mSecondaries) taken |= slot->pTarget == craft && !slot->bDone;
        if (taken || IsFriendly(craft, mpSource) || !IsValidTarget(craft) || Outside(craft, centre, mfCurrentRadius))
            continue;
        // Reports may change the craft list: the walk goes on from the
        // next craft only while the list is the one it was.
        const size_t before = list.size();
        if (!AddSecondary(host, craft, mPrimary.pTarget)) return false;
        if (!mPrimary.pTarget) return true;
        if (list.size() != before) break;
    }
    return true;
}

bool CZenthLightningActivation::AddSecondary(CZenthHost* host, CCraft* craft, CGameObject* from)
{
    ZenthLightningTarget* slot = nullptr;
    bool reused = false;
    for (ZenthLightningTarget* candidate : mSecondaries)
        if (candidate->pTarget == craft && candidate->bDone) {
            slot = candidate;
            reused = true;
            break;
        }
    if (!slot) {
        for (ZenthLightningTarget* candidate : mSecondaries)
            if (!candidate->pTarget) {
                slot = candidate;
                break;
            }
    }
    if (!slot) {
        mSecondaries.push_back(new ZenthLightningTarget());
        slot = mSecondaries.back();
    }
    slot->pTarget = craft;
    slot->pFrom = from;
    if (!reused) slot->fTimer = 0.0f;
    slot->bDone = 0;
    ++mNumSecondaries;
    PlayHitExplosion(craft);
    MakeBolts(*slot, mNumJumpArcs, mfDuration - mfElapsed, false);
    if (Disabling() && mbDisableSecondary && !reused) {
        DisableTarget(craft);
        slot->bDisabled = 1;
        Report(host, CZenthPowerEvent::kReport, CZenthPowerEvent::kDisabled, craft);
        if (!SourceAlive(host)) return false;
    }
    if (slot->pTarget == craft) Report(host, CZenthPowerEvent::kReport, CZenthPowerEvent::kStruck, craft);
    return SourceAlive(host);
}

void CZenthLightningActivation::FreeSlot(size_t index)
{
    if (index >= mSecondaries.size() || !mSecondaries[index]->pTarget) return;
    ZenthLightningTarget& slot = *mSecondaries[index];
    // A slot that left the radius was counted out already.
    if (!slot.bDone && mNumSecondaries > 0) --mNumSecondaries;
    slot = ZenthLightningTarget();
}
