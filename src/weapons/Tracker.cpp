#include "weapons/Tracker.h"

#include <algorithm>
#include <cmath>

#include "collision/CollisionRecord.h"
#include "core/NamedObjectCache.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "weapons/ExplosionManager.h"
#include "weapons/FiniteNumber.h"

namespace {

constexpr float kTrackerDegreesToRadians = 0.017453292f;
constexpr float kTrackerRadiansToDegrees = 57.29578f;
constexpr float kTrackerPi = 3.14159265f;
constexpr float kTrackerTiny = 1e-6f;

// The tracker's keys in their list order, then the missile's and the
// flak's.
enum ETrackerKey {
    kTrackerMaxVelocity, kTrackerAcceleration, kTrackerMuzzleVelocity, kTrackerTurnRate, kTrackerLeadDistance, kTrackerDumbFireTime, kTrackerDumbFireAfterMissNum,
    kTrackerFrontConeAngle, kTrackerTracksAfterOwnerDeath, kTrackerOwnKeys,
    kTrackerDamage = kTrackerOwnKeys,
    kTrackerDamageAtEpicenter, kTrackerExpansionRate, kTrackerMaxRadius, kTrackerInitialRadius, kTrackerConeHalfAngle, kTrackerExplodeAtDistance,
    kTrackerExplodeMinDistance, kTrackerKeyEnd, kNoTrackerKey = kTrackerKeyEnd
};
const char* const kTrackerKeys[kTrackerKeyEnd] = {
    "maxvelocity", "acceleration", "muzzlevelocity", "turnrate", "leaddistance", "dumbfiretime",
    "dumbfireaftermissnum", "frontconeangle", "tracksafterownerdeath", "damage",
    "damageatepicenter", "expansionrate", "maxradius", "initialradius", "conehalfangle", "explodeatdistance",
    "explodemindistance"};

struct STrackerKeyHashes {
    uint32_t hash[kTrackerKeyEnd];
    STrackerKeyHashes()
    {
        for (int i = 0; i < kTrackerKeyEnd; ++i) hash[i] = SecondaryHashString(kTrackerKeys[i]);
    }
};

// The key among [first, last) whose hash the name has, else kNoTrackerKey.
ETrackerKey FindTrackerKey(const std::string& name, int first, int last)
{
    static const STrackerKeyHashes hashes;
    const uint32_t hash = SecondaryHashString(name);
    for (int i = first; i < last; ++i)
        if (hashes.hash[i] == hash) return static_cast<ETrackerKey>(i);
    return kNoTrackerKey;
}

CVector3 TrackerNodePosition(CSGNode* node) { return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3(); }

// The unit vector of v, or the fallback when v has (almost) no length.
CVector3 UnitOrFallback(const CVector3& v, const CVector3& fallback)
{
    const float squared = v.LengthSquared();
    if (!(squared > kTrackerTiny) || !std::isfinite(squared)) return fallback;
    return v * (1.0f / std::sqrt(squared));
}

// Where a target is and which way it faces: an actor's position, else its
// scene node's; false with neither. The forward axis is +Y for an object
// without a node.
bool TargetPosition(CGameObject* target, CVector3& out, CSGGameObject*& sceneObject)
{
    sceneObject = nullptr;
    if (target->IsKindOf(CActor::kClassID)) {
        auto* actor = static_cast<CActor*>(target);
        sceneObject = actor;
        if (actor->GetPosition(out) == 0) return true;
    } else if (target->IsKindOf(CSGGameObject::kClassID)) {
        sceneObject = static_cast<CSGGameObject*>(target);
    }
    CSGNode* node = sceneObject ? sceneObject->GetNode() : nullptr;
    if (!node) return false;
    out = TrackerNodePosition(node);
    return true;
}

CVector3 TargetForward(CSGGameObject* sceneObject)
{
    CVector3 forward(0.0f, 1.0f, 0.0f);
    if (sceneObject) sceneObject->GetForwardVector(forward);
    return forward;
}

// The rotation's rows turned by the angle about the unit axis (Rodrigues).
CMatrix3 TurnedAbout(const CMatrix3& rotation, const CVector3& axis, float angle)
{
    const float c = FastCos(angle);
    const float s = FastSin(angle);
    CMatrix3 turned;
    for (int row = 0; row < 3; ++row) {
        const CVector3 v = rotation.GetRow(row);
        turned.SetRow(row, v * c + CVector3::Cross(axis, v) * s + axis * (CVector3::Dot(axis, v) * (1.0f - c)));
    }
    return turned;
}

CExplosionManager* TrackerExplosions()
{
    static CNamedObjectCache<CExplosionManager> explosions("ExplosionMgr");
    return explosions.Get();
}

}  // namespace

// --- CTracker ---

CTracker::CTracker()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    SetLifespan(kInitialLifespan);
}

void CTracker::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (int i = 0; i < kTrackerOwnKeys; ++i) names.insert(kTrackerKeys[i]);
    CProjectile::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CTracker::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CTracker::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (FindTrackerKey(name, 0, kTrackerOwnKeys)) {
    case kTrackerMaxVelocity: value.SetFloat(mMaxSpeed); break;
    case kTrackerAcceleration: value.SetFloat(mAcceleration); break;
    case kTrackerMuzzleVelocity: value.SetFloat(mMuzzleSpeed); break;
    case kTrackerTurnRate: value.SetFloat(mTurnRate * kTrackerRadiansToDegrees); break;
    case kTrackerLeadDistance: value.SetFloat(mLeadDistance); break;
    case kTrackerDumbFireTime: value.SetFloat(mDumbFireMs); break;
    case kTrackerDumbFireAfterMissNum: value.SetUChar(mMissLimit); break;
    case kTrackerFrontConeAngle: value.SetFloat(mFrontConeAngle); break;
    case kTrackerTracksAfterOwnerDeath: value.SetBool(mbTracksAfterOwnerDeath); break;
    default: return CProjectile::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CTracker::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const ETrackerKey key = FindTrackerKey(name, 0, kTrackerOwnKeys);
    if (key == kNoTrackerKey) return CProjectile::SetBuiltinProperty(name, value);
    if (key == kTrackerTracksAfterOwnerDeath) {
        mbTracksAfterOwnerDeath = value.AsBool();
        return kPropertyHandled;
    }
    if (key == kTrackerDumbFireAfterMissNum) {
        mMissLimit = value.AsUChar();
        return kPropertyHandled;
    }
    float number = 0.0f;
    if (!ReadFiniteNumber(value, number)) return kPropertyHandled;
    switch (key) {
    case kTrackerMaxVelocity: mMaxSpeed = number; break;
    case kTrackerAcceleration: mAcceleration = number; break;
    case kTrackerMuzzleVelocity: mMuzzleSpeed = number; break;
    case kTrackerTurnRate: mTurnRate = number * kTrackerDegreesToRadians; break;
    case kTrackerLeadDistance: mLeadDistance = std::fabs(number); break;
    case kTrackerDumbFireTime: mDumbFireMs = number * 1000.0f; break;
    default:
        mFrontConeAngle = number;
        mFrontConeCosine = FastCos(number * kTrackerDegreesToRadians);
        break;
    }
    return kPropertyHandled;
}

void CTracker::GetBuiltinProperties(CPropertyMap& properties)
{
    CProjectile::GetBuiltinProperties(properties);
    for (int i = 0; i < kTrackerOwnKeys; ++i) GetBuiltinProperty(kTrackerKeys[i], properties[kTrackerKeys[i]]);
}

void CTracker::ResetForReuse()
{
    CProjectile::ResetForReuse();
    mbStarted = false;
    mMissCount = 0;
    mbOutsideCone = false;
    mbFirstExitPending = true;
    mTurnRate = 0.785398163f;
    mMaxSpeed = 120.0f;
    mMuzzleSpeed = 10.0f;
    mAcceleration = 10.0f;
    mLeadDistance = 0.0f;
    mDumbFireMs = 0.0f;
    mMissLimit = 0;
    mFrontConeAngle = 90.0f;
    mFrontConeCosine = 0.0f;
    SetLifespan(kInitialLifespan);
}

void CTracker::OnOwnerChanged()
{
    if (!mbTracksAfterOwnerDeath && !GetOwnerActor()) SetTarget(nullptr);
}

void CTracker::LaunchVelocity()
{
    CActor* owner = GetOwnerActor();
    if (!owner) {
        SetVelocity(CVector3(0.0f, mMuzzleSpeed, 0.0f));
        return;
    }
    CVector3 forward;
    owner->GetForwardVector(forward);
    SetVelocity(forward * mMuzzleSpeed + owner->GetVelocity());
}

void CTracker::Update(float gameMs)
{
    if (!(gameMs > 0.0f)) return;
    HomingFlight(gameMs);
}

void CTracker::HomingFlight(float gameMs)
{
    const float s = 0.001f * gameMs;
    SetLifespan(GetLifespan() - s);
    mDumbFireMs -= gameMs;
    if (!mbStarted) {
        LaunchVelocity();
        mbStarted = true;
    }
    CSGNode* node = GetNode();
    CVector3 forward;
    GetForwardVector(forward);
    const CVector3 f = UnitOrFallback(forward, CVector3(0.0f, 1.0f, 0.0f));
    const CVector3 position = TrackerNodePosition(node);

    CGameObject* target = GetTarget();
    const bool steers = !(mDumbFireMs > 0.0f) && target && !(mMissLimit > 0 && mMissCount >= mMissLimit);
    CVector3 aim;
    CSGGameObject* sceneTarget = nullptr;
    if (steers && TargetPosition(target, aim, sceneTarget)) {
        if (mMissLimit > 0) {
            const CVector3 toTarget = UnitOrFallback(aim - position, CVector3());
            if (CVector3::Dot(toTarget, f) < mFrontConeCosine) {
                if (!mbOutsideCone) {
                    if (mbFirstExitPending)
                        mbFirstExitPending = false;
                    else
                        ++mMissCount;
                }
                mbOutsideCone = true;
            } else {
                mbOutsideCone = false;
            }
        }
        if (mLeadDistance != 0.0f) {
            CVector3 g = TargetForward(sceneTarget);
            const float squared = g.LengthSquared();
            if (std::fabs(squared - 1.0f) > 0.01f) g = UnitOrFallback(g, CVector3(0.0f, 1.0f, 0.0f));
            aim += g * mLeadDistance;
        }
        const CVector3 d = UnitOrFallback(aim - position, f);
        const float angle = FastAcos(std::clamp(CVector3::Dot(f, d), -1.0f, 1.0f));
        const float turn = std::min(angle, mTurnRate * s);
        const CVector3 axis = CVector3::Cross(f, d);
        if (axis.LengthSquared() > kTrackerTiny && turn > 0.001f && node) {
            const CMatrix3 turned = TurnedAbout(*GetNodeWorldOrientation(node), UnitOrFallback(axis, CVector3()), turn);
            if (IsFiniteRotation(turned)) SetRotation(turned);
        }
    }

    float speed = GetVelocity().Length();
    if (speed < mMaxSpeed) speed += mAcceleration * s;
    speed = std::min(speed, mMaxSpeed);
    const CVector3 next = position + f * (speed * s);
    const CVector3 velocity = f * speed;
    // Data can make a sum overflow; a projectile keeps its last finite state.
    if (node && next.IsFinite()) SetLocalPosition(next);
    if (velocity.IsFinite()) SetVelocity(velocity);
}

// --- CTrackerMissile ---

CTrackerMissile::CTrackerMissile()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CTrackerMissile::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    names.insert(kTrackerKeys[kTrackerDamage]);
    CTracker::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CTrackerMissile::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CTrackerMissile::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (FindTrackerKey(name, kTrackerDamage, kTrackerDamage + 1) == kNoTrackerKey) return CTracker::GetBuiltinProperty(name, value);
    value.SetFloat(mDamage);
    return kPropertyHandled;
}

uint8_t CTrackerMissile::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (FindTrackerKey(name, kTrackerDamage, kTrackerDamage + 1) == kNoTrackerKey) return CTracker::SetBuiltinProperty(name, value);
    ReadFiniteNumber(value, mDamage);
    return kPropertyHandled;
}

void CTrackerMissile::GetBuiltinProperties(CPropertyMap& properties)
{
    CTracker::GetBuiltinProperties(properties);
    properties[kTrackerKeys[kTrackerDamage]] = CValue(mDamage);
}

float CTrackerMissile::GetDamageAgainst(CActor* target)
{
    CActor* owner = GetOwnerActor();
    if (owner && target && target->GetAffiliation() == owner->GetAffiliation()) return GetDamageToAlly();
    return mDamage;
}

void CTrackerMissile::ResetForReuse()
{
    CTracker::ResetForReuse();
    mDamage = 30.0f;
}

void CTrackerMissile::LaunchVelocity()
{
    CTracker::LaunchVelocity();
    CGameObject* target = GetTarget();
    if (!target) return;
    const CValue& count = target->GetProperty("lockcount");
    const uint32_t locks = count.IsEmpty() ? 0 : count.AsULong();
    const CValue& most = target->GetProperty("maxlockcount");
    const uint32_t limit = most.IsEmpty() ? 1 : most.AsULong();
    target->SetProperty("lockcount", CValue(limit > locks ? locks + 1 : limit));
}

// --- CTrackerFlak ---

CTrackerFlak::CTrackerFlak()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

void CTrackerFlak::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (int i = kTrackerDamageAtEpicenter; i < kTrackerKeyEnd; ++i) names.insert(kTrackerKeys[i]);
    CTrackerMissile::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CTrackerFlak::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CTrackerFlak::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (FindTrackerKey(name, kTrackerDamageAtEpicenter, kTrackerKeyEnd)) {
    case kTrackerDamageAtEpicenter: value.SetFloat(mEpicentreDamage); break;
    case kTrackerExpansionRate: value.SetFloat(mExpansionRate); break;
    case kTrackerMaxRadius: value.SetFloat(mMaxRadius); break;
    case kTrackerInitialRadius: value.SetFloat(mBurstRadius); break;
    case kTrackerConeHalfAngle: value.SetFloat(mConeHalfAngle * kTrackerRadiansToDegrees); break;
    case kTrackerExplodeAtDistance: value.SetFloat(mBurstDistance); break;
    case kTrackerExplodeMinDistance: value.SetFloat(mMinBurstDistance); break;
    default: return CTrackerMissile::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CTrackerFlak::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const ETrackerKey key = FindTrackerKey(name, kTrackerDamageAtEpicenter, kTrackerKeyEnd);
    if (key == kNoTrackerKey) return CTrackerMissile::SetBuiltinProperty(name, value);
    float number = 0.0f;
    if (!ReadFiniteNumber(value, number)) return kPropertyHandled;
    switch (key) {
    case kTrackerDamageAtEpicenter: mEpicentreDamage = number; break;
    case kTrackerExpansionRate: mExpansionRate = number; break;
    case kTrackerMaxRadius:
        // The burst damage divides by it.
        if (!(number > 0.0f)) return kPropertyRefused;
        mMaxRadius = number;
        mInverseMaxRadius = 1.0f / number;
        break;
    case kTrackerInitialRadius: mBurstRadius = number; break;
    case kTrackerConeHalfAngle: mConeHalfAngle = std::fabs(number) * kTrackerDegreesToRadians; break;
    case kTrackerExplodeAtDistance: mBurstDistance = number; break;
    default: mMinBurstDistance = number; break;
    }
    return kPropertyHandled;
}

void CTrackerFlak::GetBuiltinProperties(CPropertyMap& properties)
{
    CTrackerMissile::GetBuiltinProperties(properties);
    for (int i = kTrackerDamageAtEpicenter; i < kTrackerKeyEnd; ++i) GetBuiltinProperty(kTrackerKeys[i], properties[kTrackerKeys[i]]);
}

void CTrackerFlak::ResetForReuse()
{
    CTrackerMissile::ResetForReuse();
    mbBursting = false;
    mHitNetIDs.clear();
    mBurstRadius = 100.0f;
}

void CTrackerFlak::Update(float gameMs)
{
    if (!(gameMs > 0.0f)) return;
    if (mbBursting) {
        SetLifespan(GetLifespan() - 0.001f * gameMs);
        const float radius = mBurstRadius + 0.001f * mExpansionRate * gameMs;
        if (std::isfinite(radius)) mBurstRadius = radius;
        return;
    }
    HomingFlight(gameMs);
    if (GetLifespan() > 0.0f) {
        if (GetTarget() && IsNearTarget(GetTarget())) StartBurst();
    } else {
        StartBurst();
    }
}

bool CTrackerFlak::IsNearTarget(CGameObject* target)
{
    CVector3 at;
    CSGGameObject* sceneTarget = nullptr;
    if (!target || !TargetPosition(target, at, sceneTarget)) return false;
    const CVector3 d = TrackerNodePosition(GetNode()) - at;
    const float squared = d.LengthSquared();
    const float distance = std::sqrt(squared);
    if (distance > mBurstDistance) return false;
    if (distance < mMinBurstDistance) return false;
    if (mConeHalfAngle >= kTrackerPi) return true;
    const CVector3 g = UnitOrFallback(TargetForward(sceneTarget), CVector3(0.0f, 1.0f, 0.0f));
    if (squared <= kTrackerTiny) return true;
    const float cosine = std::clamp(CVector3::Dot(d, g) / distance, -1.0f, 1.0f);
    return FastAcos(cosine) <= mConeHalfAngle;
}

void CTrackerFlak::StartBurst()
{
    // A burst that does not grow (or shrinks) ends at once.
    SetLifespan(mExpansionRate > 0.0f ? (mMaxRadius - mBurstRadius) / mExpansionRate : 0.0f);
    SetHidden(true);
    mbBursting = true;
    const CValue& explosion = GetProperty("explosionclass");
    if (explosion.IsEmpty() || explosion.AsString().empty()) return;
    CExplosionManager* explosions = TrackerExplosions();
    if (!explosions) return;
    const std::string className = explosion.AsString();
    const CValue& item = GetProperty("explodeitem");
    explosions->PlayImpact(this, TrackerNodePosition(GetNode()), CVector3(0.0f, 0.0f, 1.0f), className,
                           item.IsEmpty() ? std::string() : item.AsString(), EXPLOSION_DEFAULT);
}

float CTrackerFlak::SquaredDistanceTo(CActor* object)
{
    CSGNode* node = object ? object->GetNode() : nullptr;
    return (TrackerNodePosition(node) - TrackerNodePosition(GetNode())).LengthSquared();
}

bool CTrackerFlak::IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                                    CVector3& contact)
{
    if (!mbBursting) return CTrackerMissile::IntersectSegment(own, other, entry, exit, contact);
    CActor* object = other ? other->GetObject() : nullptr;
    // Compared squared: the collision pass asks this of every object near.
    if (!object || !(mBurstRadius > 0.0f)) return false;
    if (!(SquaredDistanceTo(object) < mBurstRadius * mBurstRadius)) return false;
    const uint32_t id = NetIDSerial(object->GetNetID());
    if (std::find(mHitNetIDs.begin(), mHitNetIDs.end(), id) != mHitNetIDs.end()) return false;
    mHitNetIDs.push_back(id);
    contact = other->GetStoredPosition();
    entry = 0.0f;
    exit = 0.0f;
    return true;
}

float CTrackerFlak::GetDamageAgainst(CActor* target)
{
    if (!mbBursting) return CTrackerMissile::GetDamageAgainst(target);
    return mEpicentreDamage * (mMaxRadius - std::sqrt(SquaredDistanceTo(target))) * mInverseMaxRadius;
}
