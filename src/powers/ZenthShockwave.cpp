#include "powers/ZenthShockwave.h"

#include <algorithm>
#include <cmath>

#include "actorctrl/GlobalGlueCtrl.h"
#include "core/Log.h"
#include "core/NamedObjectCache.h"
#include "core/Utilities.h"
#include "core/Value.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "weapons/Component.h"
#include "powers/PowerEffects.h"
#include "powers/PowerSounds.h"
#include "powers/ZenthHost.h"
#include "weapons/DamageEvent.h"
#include "weapons/Destructible.h"
#include "weapons/ExplosionManager.h"

namespace {

CGlobalGlueCtrl* WaveGlue()
{
    static CNamedObjectCache<CGlobalGlueCtrl> glue{"GlobalGlueCtrl"};
    return glue.Get();
}

CCraftManager* WaveCrafts()
{
    static CNamedObjectCache<CCraftManager> crafts{"CraftMgr"};
    return crafts.Get();
}

CExplosionManager* WaveExplosions()
{
    static CNamedObjectCache<CExplosionManager> explosions{"ExplosionMgr"};
    return explosions.Get();
}

bool WavePosition(CGameObject* object, CVector3& out)
{
    auto* actor = dynamic_cast<CActor*>(object);
    CSGNode* node = actor ? actor->GetNode() : nullptr;
    const float* position = node ? GetNodeWorldPosition(node) : nullptr;
    if (!position) return false;
    out = CVector3::FromArray(position);
    return true;
}

// Both friendly, or both hostile.
bool WaveSameSide(CGameObject* a, CGameObject* b)
{
    const uint8_t side = a->GetAffiliation();
    return side == b->GetAffiliation() && (side == kAffiliationFriendly || side == kAffiliationHostile);
}

// Shockwaves hurt it: its factor for the current difficulty is above 0.
bool WaveHurts(CDestructible* object) { return object->GetDamageFactor(kDamageShockwave, 1.0f) > 0.0f; }

void WaveReadPositive(const CValue& value, float& field)
{
    const float number = value.AsFloat();
    if (std::isfinite(number) && number > 0.0f) field = number;
}

void WaveReadRange(const CValue& value, float& field, float low, float high)
{
    const float number = value.AsFloat();
    if (std::isfinite(number) && number >= low && number <= high) field = number;
}

}  // namespace

CZenthShockwave::~CZenthShockwave()
{
    DestroyPowerEffect(mEffect, mbAttachToSource != 0);
    StopPowerLoopSound(mSoundHandle);
}

CCraft* CZenthShockwave::Craft() const { return mpHost ? mpHost->GetCraft() : nullptr; }

CGameObject* CZenthShockwave::Source()
{
    if (mbPlayerIsSource) return Craft();
    if (mSourceID == 0) return nullptr;
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CGameObject* source = db ? db->FindObjectMadeHere(mSourceID) : nullptr;
    if (!source) mSourceID = 0;
    return source;
}

CActor* CZenthShockwave::GetEffect() { return FindPowerEffect(mEffect); }

int32_t CZenthShockwave::ReadParameters(const std::string& name, const CValue& value)
{
    if (name == "duration")
        WaveReadPositive(value, mfDuration);
    else if (name == "radius")
        WaveReadPositive(value, mfRadius);
    else if (name == "damage")
        WaveReadPositive(value, mfDamage);
    else if (name == "friendlydamagefactor")
        WaveReadRange(value, mfFriendlyDamageFactor, 0.0f, INFINITY);
    else if (name == "affectplayer")
        mbAffectPlayer = value.AsBool() ? 1 : 0;
    else if (name == "affectallies")
        mbAffectAllies = value.AsBool() ? 1 : 0;
    else if (name == "attachtosource")
        mbAttachToSource = value.AsBool() ? 1 : 0;
    else if (name == "playerissource")
        mbPlayerIsSource = value.AsBool() ? 1 : 0;
    else if (name == "sounds")
        mSounds = value.AsString();
    else if (name == "soundradius")
        WaveReadPositive(value, mfSoundRadius);
    else if (name == "shockwavehitsound")
        mShockwaveHitSound = value.AsString();
    else if (name == "vis_shockwavegeometry")
        mShockwaveGeometry = value.AsString();
    else if (name == "vis_shockwavegeometryscale")
        WaveReadPositive(value, mfShockwaveGeometryScale);
    else if (name == "vis_scaleeffect")
        mbScaleEffect = value.AsBool() ? 1 : 0;
    else if (name == "vis_fadeeffect")
        mbFadeEffect = value.AsBool() ? 1 : 0;
    else if (name == "vis_minshockwaveopacity")
        WaveReadRange(value, mfMinShockwaveOpacity, 0.0f, 1.0f);
    else if (name == "vis_maxshockwaveopacity")
        WaveReadRange(value, mfMaxShockwaveOpacity, 0.0f, 1.0f);
    else if (name == "vis_hitexplosionclass") {
        if (!value.AsString().empty()) mHitExplosionClass = value.AsString();
    } else
        return CZenthPower::ReadParameters(name, value);
    return 0;
}

void CZenthShockwave::Report(CZenthHost* host, const std::string& key, uint8_t eventKind, uint32_t detail,
                             CGameObject* target)
{
    CCraft* craft = host ? host->GetCraft() : nullptr;
    if (!craft) return;
    CZenthPowerEvent event;
    event.pCraft = craft;
    event.ucPowerKind = CZenthPowerEvent::kShockwave;
    event.ucEventKind = eventKind;
    event.ucLevel = GetActivationLevel(key);
    event.ulDetail = detail;
    event.pTarget = target;
    craft->HandleZenthPowerEvent(event, this);
}

bool CZenthShockwave::CanActivate(CZenthHost* host)
{
    CCraft* craft = host ? host->GetCraft() : nullptr;
    if (!craft || mpHost) return false;
    if (mbPlayerIsSource || !mbAttachToSource) return true;
    CGameObject* target = craft->GetTarget();
    auto* destructible = dynamic_cast<CDestructible*>(target);
    if (!target || WaveSameSide(target, craft)) return false;
    return destructible && WaveHurts(destructible);
}

int32_t CZenthShockwave::Activate(CZenthHost* host, ZenthPowerEntry* entry)
{
    if (mpHost) return 1;
    CCraft* craft = host ? host->GetCraft() : nullptr;
    if (!craft) return 1;
    CGameObject* source = craft;
    if (!mbPlayerIsSource) {
        source = craft->GetTarget();
        // Without a target there is nowhere to start from.
        if (!source) return 1;
    }
    CVector3 centre;
    if (!WavePosition(source, centre)) return 1;
    mEntryKey = entry->key;
    mpHost = host;
    mSourceID = mbPlayerIsSource ? 0 : source->GetNetID();
    mvCenter = centre;
    mfElapsed = 0.0f;
    mfCurrentRadius = 0.0f;
    mHitObjects.clear();

    DestroyPowerEffect(mEffect, true);
    mfEffectBound = 0.0f;
    if (!mShockwaveGeometry.empty()) {
        auto place = [this](CActor& effect) {
            if (!mbAttachToSource) effect.SetPosition(mvCenter);
        };
        CActor* effect = MakePowerEffect(mShockwaveGeometry, mfShockwaveGeometryScale, place, mEffect);
        auto* anchor = dynamic_cast<CActor*>(source);
        if (effect && mbAttachToSource && anchor) {
            if (const CMatrix3* rotation = anchor->GetNode() ? GetNodeWorldOrientation(anchor->GetNode()) : nullptr)
                effect->SetRotation(*rotation);
            if (CGlobalGlueCtrl* glue = WaveGlue()) glue->GlueObjectMode1(effect, anchor);
        }
        if (effect && mbFadeEffect) SetPowerEffectOpacity(effect, mfMaxShockwaveOpacity);
    }
    Report(host, entry->key, CZenthPowerEvent::kActivated, 0, nullptr);
    PlayPowerStartSounds(SplitPowerSounds(mSounds), Craft(), mSoundHandle, mfSoundRadius);
    Log(kLogInfo, "ZPShockwave (%s):  Activated.", entry->key.c_str());
    return 0;
}

int32_t CZenthShockwave::Deactivate(CZenthHost*, ZenthPowerEntry* entry)
{
    mpHost = nullptr;
    mSourceID = 0;
    DestroyPowerEffect(mEffect, mbAttachToSource != 0);
    Log(kLogInfo, "ZPShockwave (%s):  Deactivated.", entry->key.c_str());
    return 0;
}

int32_t CZenthShockwave::QueryActive(uint8_t* active)
{
    if (active) *active = mpHost ? 1 : 0;
    return 0;
}

bool CZenthShockwave::Update(CZenthHost* host, ZenthPowerEntry* entry, float, float gameSeconds)
{
    mpHost = host;
    mfElapsed += gameSeconds;
    if (mfElapsed < mfDuration) {
        mfCurrentRadius = mfRadius * mfElapsed / mfDuration;
        if (!ApplyDamage()) return false;
        if (CActor* effect = FindPowerEffect(mEffect)) {
            if (mbScaleEffect) {
                // An effect without a size is scaled as it is.
                if (!(mfEffectBound > 0.0f)) mfEffectBound = effect->GetBoundingRadius();
                const float bound = mfEffectBound;
                const float scale =
                    mfCurrentRadius <= 0.0f ? 0.0001f : bound > 0.0f ? mfCurrentRadius / bound : 1.0f;
                effect->SetScale(scale, true);
            }
            if (mbFadeEffect)
                SetPowerEffectOpacity(effect, mfMinShockwaveOpacity + (mfMaxShockwaveOpacity - mfMinShockwaveOpacity) *
                                                                          (mfDuration - mfElapsed) / mfDuration);
        }
        return true;
    }
    mpHost = nullptr;
    mHitObjects.clear();
    DestroyPowerEffect(mEffect, mbAttachToSource != 0);
    PlayPowerEndSounds(SplitPowerSounds(mSounds), host ? host->GetCraft() : nullptr, mSoundHandle);
    Report(host, entry->key, CZenthPowerEvent::kFinished, 0, nullptr);
    Log(kLogInfo, "ZPShockwave (%s):  Finished.", entry->key.c_str());
    return false;
}

bool CZenthShockwave::ApplyDamage()
{
    if (!Craft()) return false;
    if (mbAttachToSource) {
        // A destroyed source leaves the centre where it was.
        if (CGameObject* source = Source()) WavePosition(source, mvCenter);
    }
    CCraftManager* crafts = WaveCrafts();
    if (!crafts) return true;
    // The list as it stands, with Net IDs: once a hit has been dealt
    // (which may destroy crafts and components) each craft is looked up
    // again before it is touched.
    mCrafts.clear();
    for (CCraft* craft : crafts->GetCrafts()) mCrafts.push_back({craft, craft->GetNetID()});
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    mbHitThisFrame = false;
    auto alive = [&](const SListedCraft& listed) {
        return !mbHitThisFrame || (db && db->FindObjectByNetID(listed.netID) == listed.craft);
    };
    for (const SListedCraft& listed : mCrafts) {
        if (!alive(listed)) continue;
        CCraft* craft = listed.craft;
        if (!mbAffectPlayer && db && db->IsPlayer(craft)) continue;
        if (CComponentList* components = craft->GetComponents()) {
            for (size_t i = 0; i < components->size(); ++i) {
                CComponent* component = (*components)[i];
                if (static_cast<CGameObject*>(component) == craft) continue;
                if (!TryHit(component, true)) return false;
                // A hit may have changed the list, or taken the craft.
                if (mbHitThisFrame && (!alive(listed) || !(components = craft->GetComponents()))) break;
            }
        }
        if (!alive(listed)) continue;
        if (!TryHit(craft, false)) return false;
    }
    return true;
}

bool CZenthShockwave::TryHit(CDestructible* object, bool component)
{
    CCraft* craft = Craft();
    if (!craft) return false;
    if (!object || !WaveHurts(object)) return true;
    if (!mbAffectAllies && WaveSameSide(object, craft)) return true;
    if (std::find(mHitObjects.begin(), mHitObjects.end(), object->GetNetID()) != mHitObjects.end()) return true;
    CVector3 position;
    if (!WavePosition(object, position)) return true;
    const float dx = position.x - mvCenter.x, dy = position.y - mvCenter.y, dz = position.z - mvCenter.z;
    if (dx * dx + dy * dy + dz * dz > mfCurrentRadius * mfCurrentRadius) return true;
    return Hit(object, component);
}

bool CZenthShockwave::Hit(CDestructible* object, bool component)
{
    CCraft* craft = Craft();
    const uint32_t id = object->GetNetID();
    mHitObjects.push_back(id);
    mbHitThisFrame = true;
    CVector3 point;
    WavePosition(object, point);
    if (!mHitExplosionClass.empty())
        if (CExplosionManager* explosions = WaveExplosions())
            explosions->PlayImpact(object, point, CVector3(), mHitExplosionClass, std::string(), 0);
    if (!mShockwaveHitSound.empty()) PlayPowerOneShot(NormalizedKey(mShockwaveHitSound), object);
    float amount = mfDamage;
    if (craft && WaveSameSide(object, craft)) amount *= mfFriendlyDamageFactor;
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    if (db && db->FindObjectByNetID(id))
        object->TakeDamage(point, kDamageShockwave, Craft(), nullptr, CVector3(), amount);
    if (!Craft()) return false;
    if (!component && db && db->FindObjectByNetID(id))
        Report(mpHost, mEntryKey, CZenthPowerEvent::kReport, CZenthPowerEvent::kStruck, object);
    return Craft() != nullptr;
}
