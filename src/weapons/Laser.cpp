#include "weapons/Laser.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "core/ClassManager.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "engine3d/MeshNode.h"
#include "engine3d/SGNode.h"
#include "geometry/AbsMesh.h"
#include "weapons/ExplosionManager.h"

namespace {

const char* const kVelocityMag = "velocitymag";
const char* const kDamage = "damage";
const char* const kMinDamage = "mindamage";
const char* const kMaxDamage = "maxdamage";
const char* const kLifespanMinDamage = "lifespanmindamage";
const char* const kLifespanMaxDamage = "lifespanmaxdamage";
const char* const kShieldDamageOnly = "shielddamageonly";
const char* const kHullDamageOnly = "hulldamageonly";
const char* const kScale[3] = {"scalex", "scaley", "scalez"};
const uint32_t kVelocityMagHash = SecondaryHashString(kVelocityMag);
const uint32_t kDamageHash = SecondaryHashString(kDamage);
const uint32_t kMinDamageHash = SecondaryHashString(kMinDamage);
const uint32_t kMaxDamageHash = SecondaryHashString(kMaxDamage);
const uint32_t kLifespanMinDamageHash = SecondaryHashString(kLifespanMinDamage);
const uint32_t kLifespanMaxDamageHash = SecondaryHashString(kLifespanMaxDamage);
const uint32_t kShieldDamageOnlyHash = SecondaryHashString(kShieldDamageOnly);
const uint32_t kHullDamageOnlyHash = SecondaryHashString(kHullDamageOnly);
const uint32_t kScaleHash[3] = {SecondaryHashString(kScale[0]), SecondaryHashString(kScale[1]),
                                SecondaryHashString(kScale[2])};

const char* const kProximityRadius = "proximityradius";
const char* const kProximityDamage = "proximitydamage";
const char* const kProximityClass = "proximityexplosionclass";
const char* const kProximitySound = "proximityexplosionsound";

constexpr int8_t kDamageShieldOnly = 1;
constexpr int8_t kDamageHullOnly = 2;

// A number written to a bolt; false when it is not finite (kept out, since
// a NaN speed or damage would spread through every later frame).
bool ReadBoltNumber(const CValue& value, float& out)
{
    const float number = value.AsFloat();
    if (!std::isfinite(number)) return false;
    out = number;
    return true;
}

}  // namespace

// --- The lifespan damage rule ---

float LaserLifespanDamage(float msLeft, float minDamage, float maxDamage, float minDamageMs, float maxDamageMs)
{
    if (minDamage == maxDamage) return minDamage;
    if (msLeft > maxDamageMs) return maxDamage;
    if (msLeft < minDamageMs) return minDamage;
    // Equal times leave no span to interpolate over: the time left is on
    // them, and a bolt that has not yet fallen below it deals the maximum.
    if (maxDamageMs == minDamageMs) return maxDamage;
    return minDamage + (maxDamage - minDamage) * (1.0f - (maxDamageMs - msLeft) / (maxDamageMs - minDamageMs));
}

// --- The shared fields as properties ---

namespace {

// The damage keys in their list order, then the write-only scale keys.
enum ELaserKey { kKeyDamage, kKeyMinDamage, kKeyMaxDamage, kKeyLifespanMin, kKeyLifespanMax, kKeyShieldOnly,
                 kKeyHullOnly, kKeyScaleX, kKeyScaleY, kKeyScaleZ, kKeyNone };
const char* const kDamageKeys[] = {kDamage,          kMinDamage,      kMaxDamage, kLifespanMinDamage, kLifespanMaxDamage,
                                   kShieldDamageOnly, kHullDamageOnly, kScale[0],  kScale[1],          kScale[2]};
const uint32_t kDamageKeyHashes[] = {kDamageHash,           kMinDamageHash,  kMaxDamageHash, kLifespanMinDamageHash,
                                     kLifespanMaxDamageHash, kShieldDamageOnlyHash, kHullDamageOnlyHash,
                                     kScaleHash[0],         kScaleHash[1],   kScaleHash[2]};
constexpr int kReadableKeys = kKeyScaleX;

ELaserKey FindDamageKey(const std::string& name, ELaserKeyMatch match)
{
    if (match == ELaserKeyMatch::kHash) {
        const uint32_t hash = SecondaryHashString(name);
        for (int i = 0; i < kKeyNone; ++i)
            if (hash == kDamageKeyHashes[i]) return static_cast<ELaserKey>(i);
        return kKeyNone;
    }
    const std::string key = NormalizedKey(name);
    for (int i = 0; i < kKeyNone; ++i)
        if (key == kDamageKeys[i]) return static_cast<ELaserKey>(i);
    return kKeyNone;
}

}  // namespace

float SLaserDamage::DamageAgainst(const CProjectile& shot, CActor* target) const
{
    CActor* owner = shot.GetOwnerActor();
    if (target == owner) return 0.0f;
    if (owner && target && target->GetAffiliation() == owner->GetAffiliation()) return shot.GetDamageToAlly();
    return LifespanDamage(timeLeftAtImpactMs);
}

void SLaserDamage::NoteImpact(const CProjectile& shot, const CCollisionEvent* event)
{
    if (event && !event->IsWorldCollision()) timeLeftAtImpactMs = 1000.0f * shot.GetLifespan();
}

void SLaserDamage::AddPropertyNames(CPropertyNameSet& names)
{
    for (int i = 0; i < kReadableKeys; ++i) names.insert(kDamageKeys[i]);
}

bool SLaserDamage::GetProperty(CProjectile& shot, const std::string& name, CValue& value, ELaserKeyMatch match) const
{
    switch (FindDamageKey(name, match)) {
    case kKeyDamage: value.SetFloat(LifespanDamage(1000.0f * shot.GetLifespan())); return true;
    case kKeyMinDamage: value.SetFloat(minDamage); return true;
    case kKeyMaxDamage: value.SetFloat(maxDamage); return true;
    case kKeyLifespanMin: value.SetFloat(minDamageMs * 0.001f); return true;
    case kKeyLifespanMax: value.SetFloat(maxDamageMs * 0.001f); return true;
    case kKeyShieldOnly: value.SetBool(damageMode == kDamageShieldOnly); return true;
    case kKeyHullOnly: value.SetBool(damageMode == kDamageHullOnly); return true;
    default: return false;  // the scale keys are written only
    }
}

bool SLaserDamage::SetProperty(CProjectile& shot, const std::string& name, const CValue& value, ELaserKeyMatch match)
{
    const ELaserKey key = FindDamageKey(name, match);
    if (key == kKeyNone) return false;
    // The mode keys only ever set a mode: false changes nothing.
    if (key == kKeyShieldOnly || key == kKeyHullOnly) {
        if (value.AsBool()) damageMode = key == kKeyShieldOnly ? kDamageShieldOnly : kDamageHullOnly;
        return true;
    }
    float number = 0.0f;
    if (!ReadBoltNumber(value, number)) return true;
    switch (key) {
    case kKeyDamage: minDamage = maxDamage = number; break;
    case kKeyMinDamage: minDamage = number; break;
    case kKeyMaxDamage: maxDamage = number; break;
    case kKeyLifespanMin: minDamageMs = number * 1000.0f; break;
    case kKeyLifespanMax: maxDamageMs = number * 1000.0f; break;
    default: {
        CSGNode* node = shot.GetNode();
        if (number <= 0.0f || !node) break;
        CVector3 scale = CVector3::FromArray(node->GetLocalScale());
        (key == kKeyScaleX ? scale.x : key == kKeyScaleY ? scale.y : scale.z) = number;
        shot.SetScale(scale, true);
        break;
    }
    }
    return true;
}

void SLaserDamage::GetProperties(CProjectile& shot, CPropertyMap& properties) const
{
    for (int i = 0; i < kReadableKeys; ++i) {
        CValue value;
        GetProperty(shot, kDamageKeys[i], value, ELaserKeyMatch::kText);
        properties[kDamageKeys[i]] = value;
    }
}

void SLaserBolt::AddPropertyNames(CPropertyNameSet& names)
{
    names.insert(kVelocityMag);
    SLaserDamage::AddPropertyNames(names);
}

bool SLaserBolt::GetProperty(CProjectile& bolt, const std::string& name, CValue& value) const
{
    if (SecondaryHashString(name) != kVelocityMagHash)
        return SLaserDamage::GetProperty(bolt, name, value, ELaserKeyMatch::kHash);
    value.SetFloat(speed);
    return true;
}

bool SLaserBolt::SetProperty(CProjectile& bolt, const std::string& name, const CValue& value)
{
    if (SecondaryHashString(name) != kVelocityMagHash)
        return SLaserDamage::SetProperty(bolt, name, value, ELaserKeyMatch::kHash);
    float number = 0.0f;
    if (!ReadBoltNumber(value, number)) return true;
    speed = number;
    CVector3 forward;
    bolt.GetForwardVector(forward);
    bolt.SetVelocity(forward * speed);
    return true;
}

void SLaserBolt::GetProperties(CProjectile& bolt, CPropertyMap& properties) const
{
    properties[kVelocityMag] = CValue(speed);
    SLaserDamage::GetProperties(bolt, properties);
}

void SLaserBolt::Launch(CProjectile& bolt, const CMatrix3& rotation) const
{
    bolt.SetRotation(rotation);
    CVector3 forward;
    bolt.GetForwardVector(forward);
    bolt.SetVelocity(forward * speed);
}

void SLaserBolt::CountDown(CProjectile& bolt, float seconds) { bolt.CountDownLifespan(seconds); }

void SLaserBolt::Fly(CProjectile& bolt, float seconds) { bolt.FlyStraight(seconds); }

// --- The stretched models ---

float LaserModelLength(CSGNode* node)
{
    std::vector<CMeshNode*> meshes;
    CollectModelMeshes(node, meshes);
    float length = 0.0f;
    for (CMeshNode* mesh : meshes) {
        if (!mesh->GetMesh()) continue;
        float hx = 0.0f, hy = 0.0f, hz = 0.0f;
        mesh->GetMesh()->GetBoundingBox().GetHalfExtents(hx, hy, hz);
        length = std::max(length, 2.0f * hy);
    }
    return length;
}

void StretchLaserModel(CProjectile& shot, float factor)
{
    CSGNode* node = shot.GetNode();
    if (!node) return;
    CVector3 scale = CVector3::FromArray(node->GetLocalScale());
    scale.y = factor;
    shot.SetScale(scale, true);
}

// --- CLaser ---

CLaser::CLaser()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    SetLifespan(kInitialLifespan);
}

CPropertyNameSet& CLaser::GetBuiltinPropertyNames() { return msBuiltinNames; }

bool CLaser::OnCollision(CCollisionEvent* event, uint32_t param)
{
    mBolt.NoteImpact(*this, event);
    return CProjectile::OnCollision(event, param);
}

void CLaser::ResetForReuse()
{
    // Owner, weapon and target go too: a pooled bolt must name nothing that
    // may be destroyed before its next launch sets them again.
    CProjectile::ResetForReuse();
    mBolt = SLaserBolt();
    SetLifespan(kInitialLifespan);
}

void CLaser::Update(float gameMs) { AdvanceStraight(gameMs); }

// --- CFlakLaser ---

CFlakLaser::CFlakLaser()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CFlakLaser::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kProximityRadius, kProximityDamage, kProximityClass, kProximitySound})
        names.insert(name);
    CLaser::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CFlakLaser::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CFlakLaser::GetBuiltinProperty(const std::string& name, CValue& value)
{
    const std::string key = NormalizedKey(name);
    if (key == kProximityRadius)
        value.SetFloat(mProximityRadius);
    else if (key == kProximityDamage)
        value.SetFloat(mProximityDamage);
    else if (key == kProximityClass)
        value.SetString(mProximityClass);
    else if (key == kProximitySound)
        value.SetString(mProximitySound);
    else
        return CLaser::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CFlakLaser::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const std::string key = NormalizedKey(name);
    if (key == kProximityRadius)
        ReadBoltNumber(value, mProximityRadius);
    else if (key == kProximityDamage)
        ReadBoltNumber(value, mProximityDamage);
    else if (key == kProximityClass)
        mProximityClass = value.AsString();
    else if (key == kProximitySound)
        mProximitySound = value.AsString();
    else
        return CLaser::SetBuiltinProperty(name, value);
    return kPropertyHandled;
}

void CFlakLaser::GetBuiltinProperties(CPropertyMap& properties)
{
    CLaser::GetBuiltinProperties(properties);
    properties[kProximityRadius] = CValue(mProximityRadius);
    properties[kProximityDamage] = CValue(mProximityDamage);
    CValue text;
    text.SetString(mProximityClass);
    properties[kProximityClass] = text;
    text.SetString(mProximitySound);
    properties[kProximitySound] = text;
}

bool CFlakLaser::IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                                  CVector3& contact)
{
    if (!CollisionSpheresOverlap(own, other)) return false;
    // The wide pass first; only a path within the proximity radius can hit
    // directly, so the direct pass runs after a wide hit alone.
    mbProximityHit = true;
    float radius = mProximityRadius;
    bool hit = false;
    for (;;) {
        CVector3 point;
        if (!SweptSegmentHits(own, other, radius, point)) {
            if (hit) mbProximityHit = true;
            break;
        }
        hit = true;
        contact = point;
        entry = 0.0f;
        exit = 0.0f;
        if (!mbProximityHit) break;
        mbProximityHit = false;
        radius = GetHitRadius();
    }
    return hit;
}

float CFlakLaser::GetDamageAgainst(CActor* target)
{
    return mbProximityHit ? mProximityDamage : CLaser::GetDamageAgainst(target);
}

bool CFlakLaser::OnCollision(CCollisionEvent* event, uint32_t param)
{
    if (event && !event->IsWorldCollision() && event->GetCollider() != GetOwnerActor() && mbProximityHit) {
        // Looked up at the impact: the manager may come and go between
        // missions while pooled bolts live on.
        if (auto* explosions = FindNamedObject<CExplosionManager>("ExplosionMgr")) {
            CSGNode* node = GetNode();
            const CVector3 position = node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
            explosions->PlayImpact(this, position, CVector3(0.0f, 0.0f, 1.0f), mProximityClass, mProximitySound,
                                   EXPLOSION_DEFAULT);
        }
    }
    return CLaser::OnCollision(event, param);
}

void CFlakLaser::ResetForReuse()
{
    CLaser::ResetForReuse();
    mbProximityHit = false;
    mProximityRadius = 40.0f;
    mProximityDamage = 5.0f;
    mProximityClass.clear();
    mProximitySound.clear();
}
