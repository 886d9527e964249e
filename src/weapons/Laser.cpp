#include "weapons/Laser.h"

#include <algorithm>
#include <cmath>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "core/ClassManager.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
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

// --- The bolt's fields as properties ---

void SLaserBolt::AddPropertyNames(CPropertyNameSet& names)
{
    for (const char* name : {kVelocityMag, kDamage, kMinDamage, kMaxDamage, kLifespanMinDamage, kLifespanMaxDamage,
                             kShieldDamageOnly, kHullDamageOnly})
        names.insert(name);
}

bool SLaserBolt::GetProperty(CProjectile& bolt, const std::string& name, CValue& value) const
{
    const uint32_t hash = SecondaryHashString(name);
    if (hash == kVelocityMagHash)
        value.SetFloat(speed);
    else if (hash == kDamageHash)
        value.SetFloat(LifespanDamage(1000.0f * bolt.GetLifespan()));
    else if (hash == kMinDamageHash)
        value.SetFloat(minDamage);
    else if (hash == kMaxDamageHash)
        value.SetFloat(maxDamage);
    else if (hash == kLifespanMinDamageHash)
        value.SetFloat(minDamageMs * 0.001f);
    else if (hash == kLifespanMaxDamageHash)
        value.SetFloat(maxDamageMs * 0.001f);
    else if (hash == kShieldDamageOnlyHash)
        value.SetBool(damageMode == kDamageShieldOnly);
    else if (hash == kHullDamageOnlyHash)
        value.SetBool(damageMode == kDamageHullOnly);
    else
        return false;
    return true;
}

bool SLaserBolt::SetProperty(CProjectile& bolt, const std::string& name, const CValue& value)
{
    const uint32_t hash = SecondaryHashString(name);
    float number = 0.0f;
    if (hash == kShieldDamageOnlyHash) {
        if (value.AsBool()) damageMode = kDamageShieldOnly;
        return true;
    }
    if (hash == kHullDamageOnlyHash) {
        if (value.AsBool()) damageMode = kDamageHullOnly;
        return true;
    }
    int axis = -1;
    for (int i = 0; i < 3; ++i)
        if (hash == kScaleHash[i]) axis = i;
    const bool known = axis >= 0 || hash == kVelocityMagHash || hash == kDamageHash || hash == kMinDamageHash ||
                       hash == kMaxDamageHash || hash == kLifespanMinDamageHash || hash == kLifespanMaxDamageHash;
    if (!known) return false;
    if (!ReadBoltNumber(value, number)) return true;
    if (axis >= 0) {
        CSGNode* node = bolt.GetNode();
        if (number <= 0.0f || !node) return true;
        CVector3 scale = CVector3::FromArray(node->GetLocalScale());
        (axis == 0 ? scale.x : axis == 1 ? scale.y : scale.z) = number;
        bolt.SetScale(scale, true);
    } else if (hash == kVelocityMagHash) {
        speed = number;
        CVector3 forward;
        bolt.GetForwardVector(forward);
        bolt.SetVelocity(forward * speed);
    } else if (hash == kDamageHash) {
        minDamage = maxDamage = number;
    } else if (hash == kMinDamageHash) {
        minDamage = number;
    } else if (hash == kMaxDamageHash) {
        maxDamage = number;
    } else if (hash == kLifespanMinDamageHash) {
        minDamageMs = number * 1000.0f;
    } else {
        maxDamageMs = number * 1000.0f;
    }
    return true;
}

void SLaserBolt::GetProperties(CProjectile& bolt, CPropertyMap& properties) const
{
    for (const char* name : {kVelocityMag, kDamage, kMinDamage, kMaxDamage, kLifespanMinDamage, kLifespanMaxDamage,
                             kShieldDamageOnly, kHullDamageOnly}) {
        CValue value;
        GetProperty(bolt, name, value);
        properties[name] = value;
    }
}

// --- CLaser ---

CLaser::CLaser()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    SetLifespan(kInitialLifespan);
}

void CLaser::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    SLaserBolt::AddPropertyNames(names);
    CProjectile::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CLaser::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CLaser::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (mBolt.GetProperty(*this, name, value)) return kPropertyHandled;
    return CProjectile::GetBuiltinProperty(name, value);
}

uint8_t CLaser::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (mBolt.SetProperty(*this, name, value)) return kPropertyHandled;
    return CProjectile::SetBuiltinProperty(name, value);
}

void CLaser::GetBuiltinProperties(CPropertyMap& properties)
{
    CProjectile::GetBuiltinProperties(properties);
    mBolt.GetProperties(*this, properties);
}

float CLaser::GetDamageAgainst(CActor* target)
{
    CActor* owner = GetOwnerActor();
    if (target == owner) return 0.0f;
    if (owner && target && target->GetAffiliation() == owner->GetAffiliation()) return GetDamageToAlly();
    return mBolt.LifespanDamage(mBolt.timeLeftAtImpactMs);
}

bool CLaser::OnCollision(CCollisionEvent* event, uint32_t param)
{
    if (event && !event->IsWorldCollision()) mBolt.timeLeftAtImpactMs = 1000.0f * GetLifespan();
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

void CLaser::Update(float gameMs)
{
    if (!(gameMs > 0.0f)) return;
    const float s = 0.001f * gameMs;
    SetLifespan(std::max(0.0f, GetLifespan() - s));
    CSGNode* node = GetNode();
    if (!node) return;
    // A bolt has no parent: its local position is its world position, and
    // the locked coordinates keep theirs.
    SetLocalPosition(CVector3::FromArray(node->GetLocalPosition()) + GetVelocity() * s);
}

void CLaser::SetLaunchTransform(const CMatrix3& rotation)
{
    SetRotation(rotation);
    CVector3 forward;
    GetForwardVector(forward);
    SetVelocity(forward * mBolt.speed);
}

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
