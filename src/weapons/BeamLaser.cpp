#include "weapons/BeamLaser.h"

#include <algorithm>
#include <cmath>

#include "collision/CollisionCounters.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/MeshCollisionShape.h"
#include "core/Utilities.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "weapons/Weapon.h"

namespace {

const char* const kMaxLength = "maxlength";
const char* const kDamageInterval = "damageinterval";
const char* const kTerrainInterval = "terraincollisioninterval";

// The node of the weapon's emitter when the weapon may still fire a beam:
// set, not disabled, with an emitter that has a node.
CSGNode* LiveEmitterNode(const CWeapon* weapon)
{
    if (!weapon || weapon->IsDisabled()) return nullptr;
    CGameObject* emitter = weapon->GetEmitter();
    if (!emitter || !emitter->IsKindOf(CSGGameObject::kClassID)) return nullptr;
    return static_cast<CSGGameObject*>(emitter)->GetNode();
}

}  // namespace

// --- SBeamPulse ---

void SBeamPulse::Advance(float seconds)
{
    if (ready) return;
    elapsed += seconds;
    if (elapsed < interval) return;
    elapsed = 0.0f;
    ready = true;
}

bool SBeamPulse::Consume()
{
    const bool was = ready;
    ready = false;
    return was;
}

// --- CBeamLaser ---

CBeamLaser::CBeamLaser()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    SetLifespan(kInitialLifespan);
}

void CBeamLaser::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    SLaserDamage::AddPropertyNames(names);
    for (const char* name : {kMaxLength, kDamageInterval, kTerrainInterval}) names.insert(name);
    CProjectile::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CBeamLaser::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CBeamLaser::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (mDamage.GetProperty(*this, name, value, ELaserKeyMatch::kText)) return kPropertyHandled;
    const std::string key = NormalizedKey(name);
    if (key == kMaxLength)
        value.SetFloat(mMaxLength);
    else if (key == kDamageInterval)
        value.SetFloat(mDamagePulse.interval);
    else if (key == kTerrainInterval)
        value.SetFloat(mTerrainPulse.interval);
    else
        return CProjectile::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CBeamLaser::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    if (mDamage.SetProperty(*this, name, value, ELaserKeyMatch::kText)) return kPropertyHandled;
    const std::string key = NormalizedKey(name);
    float* field = key == kMaxLength        ? &mMaxLength
                   : key == kDamageInterval ? &mDamagePulse.interval
                   : key == kTerrainInterval ? &mTerrainPulse.interval
                                             : nullptr;
    if (!field) return CProjectile::SetBuiltinProperty(name, value);
    // The length and the damage interval must be positive; the terrain may
    // be reported every frame (interval 0). Anything else, and numbers that
    // are not finite, are ignored.
    const float number = value.AsFloat();
    const bool zeroAllowed = field == &mTerrainPulse.interval;
    if (std::isfinite(number) && (number > 0.0f || (zeroAllowed && number == 0.0f))) *field = number;
    return kPropertyHandled;
}

void CBeamLaser::GetBuiltinProperties(CPropertyMap& properties)
{
    CProjectile::GetBuiltinProperties(properties);
    mDamage.GetProperties(*this, properties);
    properties[kMaxLength] = CValue(mMaxLength);
    properties[kDamageInterval] = CValue(mDamagePulse.interval);
    properties[kTerrainInterval] = CValue(mTerrainPulse.interval);
}

CVector3 CBeamLaser::Start()
{
    CSGNode* node = GetNode();
    return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
}

CVector3 CBeamLaser::BeamVector() const
{
    CVector3 forward;
    GetForwardVector(forward);
    return forward * mCurrentLength;
}

void CBeamLaser::Stretch()
{
    // A model with no length to measure keeps its own length.
    StretchLaserModel(*this, mModelLength > 0.0f ? mCurrentLength / mModelLength : 1.0f);
}

bool CBeamLaser::TakeNearerHit(float squaredDistance)
{
    if (mNearestHitSquared >= 0.0f && !(squaredDistance < mNearestHitSquared)) return false;
    mNearestHitSquared = squaredDistance;
    mCurrentLength = std::sqrt(squaredDistance);
    Stretch();
    return true;
}

bool CBeamLaser::IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                                  CVector3& contact)
{
    if (other->GetObject() == GetOwnerActor() || !CollisionSpheresOverlap(own, other)) return false;
    if (CCollisionCounters* counters = GetCollisionCounters()) ++counters->laserVsActorChecks;
    const CVector3 start = Start();
    CVector3 point;
    if (!CollisionRecordHitBySegment(other, start, start + BeamVector(), point, GetHitRadius())) return false;
    entry = 0.0f;
    exit = 0.0f;
    contact = point;
    TakeNearerHit((point - start).LengthSquared());
    return true;
}

bool CBeamLaser::IntersectMesh(CCollisionRecord*, CMeshCollisionShape* shape, float& distance, CVector3& normal)
{
    if (shape->GetOwner() && shape->GetOwner() == GetOwnerActor()) return false;
    const CVector3 start = Start();
    if (!shape->ClipSegment(start, start + BeamVector(), distance, normal)) return false;
    if (TakeNearerHit(distance * distance)) {
        // The collision task places the contact along the velocity.
        SetVelocity(BeamVector());
    }
    // Always cut short at the terrain, but reported once per interval.
    return mTerrainPulse.Consume();
}

float CBeamLaser::GetDamageAgainst(CActor* target)
{
    if (target == GetOwnerActor() || !mDamagePulse.Consume()) return 0.0f;
    return mDamage.DamageAgainst(*this, target);
}

bool CBeamLaser::OnCollision(CCollisionEvent* event, uint32_t)
{
    mDamage.NoteImpact(*this, event);
    return true;
}

void CBeamLaser::ResetForReuse()
{
    // Owner, weapon and target go too: a pooled beam must name nothing that
    // may be destroyed before its next launch sets them again.
    CProjectile::ResetForReuse();
    mDamage = SLaserDamage();
    mMaxLength = kInitialMaxLength;
    mNearestHitSquared = -1.0f;
    mCurrentLength = kInitialMaxLength;
    mDamagePulse = SBeamPulse();
    mTerrainPulse = SBeamPulse();
    SetLifespan(kInitialLifespan);
}

void CBeamLaser::OnEnterPlay()
{
    CProjectile::OnEnterPlay();
    mModelLength = LaserModelLength(GetNode());
    mCurrentLength = mMaxLength;
    Stretch();
    if (!IsHidden()) {
        SetHidden(true);
        mbHiddenUntilUpdate = true;
    }
}

void CBeamLaser::Update(float gameMs)
{
    if (mbHiddenUntilUpdate) {
        mbHiddenUntilUpdate = false;
        SetHidden(false);
    }
    if (!(gameMs > 0.0f)) return;
    const float s = 0.001f * gameMs;
    SLaserBolt::CountDown(*this, s);
    CSGNode* emitterNode = LiveEmitterNode(GetWeapon());
    if (!emitterNode) {
        // The beam dies with its weapon.
        SetLifespan(0.0f);
        return;
    }
    mDamagePulse.Advance(s);
    mTerrainPulse.Advance(s);
    // The emitter hangs under its craft: its world place is where the beam
    // starts (the beam has no parent).
    SetLocalPosition(CVector3::FromArray(GetNodeWorldPosition(emitterNode)));
    SetRotation(*GetNodeWorldOrientation(emitterNode));
    mCurrentLength = mMaxLength;
    Stretch();
    mNearestHitSquared = -1.0f;
}

void CBeamLaser::SetLaunchTransform(const CMatrix3& rotation) { SetRotation(rotation); }
