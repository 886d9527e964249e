#include "craft/Turret.h"

#include <cmath>
#include <vector>

#include "core/NamedObjectCache.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "craft/CraftWeapons.h"
#include "craft/TargetManager.h"
#include "engine3d/NodeBounds.h"
#include "engine3d/SGNode.h"
#include "weapons/Destructible.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace {

constexpr float kTurretToRadians = 0.017453292f;
constexpr float kTurretToDegrees = 57.29578f;
// The rotation is re-orthonormalised once in this many updates.
constexpr uint32_t kStraightenPeriod = 100000;
// Steps smaller than this are not taken.
constexpr float kSmallestStep = 0.0001f;

enum class ETurretProperty : uint8_t {
    kRotationAxis,
    kRotationRate,
    kMinAngle,
    kMaxAngle,
    kFireToTargetTime,
    kFireToTargetVariation,
    kDoNothingToTargetTime,
    kDoNothingToTargetVariation,
    kFiringRadius,
    kMaxFiringDistance,
    kMinFiringDistance,
    kReturnToNeutral,
    kRandomFirePercentage,
};

struct STurretProperty {
    const char* name;
    ETurretProperty kind;
};

constexpr STurretProperty kTurretProperties[] = {
    {"rotationaxis", ETurretProperty::kRotationAxis},
    {"rotationrate", ETurretProperty::kRotationRate},
    {"minangle", ETurretProperty::kMinAngle},
    {"maxangle", ETurretProperty::kMaxAngle},
    {"firetotargettransitiontime", ETurretProperty::kFireToTargetTime},
    {"firetotargettransitionvariation", ETurretProperty::kFireToTargetVariation},
    {"donothingtotargettransitiontime", ETurretProperty::kDoNothingToTargetTime},
    {"donothingtotargettransitionvariation", ETurretProperty::kDoNothingToTargetVariation},
    {"firingradius", ETurretProperty::kFiringRadius},
    {"maxfiringdistance", ETurretProperty::kMaxFiringDistance},
    {"minfiringdistance", ETurretProperty::kMinFiringDistance},
    {"returntoneutralposition", ETurretProperty::kReturnToNeutral},
    {"randomfirepercentage", ETurretProperty::kRandomFirePercentage},
};

const STurretProperty* FindTurretProperty(const std::string& name)
{
    for (const STurretProperty& property : kTurretProperties)
        if (name == property.name) return &property;
    return nullptr;
}

CVector3 NodePosition(CSGNode* node) { return CVector3::FromArray(GetNodeWorldPosition(node)); }

CVector3 Normalised(const CVector3& v)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : v;
}

}  // namespace

uint32_t CTurret::msInstances = 0;

CTurret::CTurret()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    mUpdateCounter = msInstances++;
}

CTurret::~CTurret() { CutChainLinks(); }

// --- Database hooks ---

void CTurret::OnAddedToDatabase()
{
    CSimpleAI::OnAddedToDatabase();
    BuildWeaponGroups();
    ComputeMeshBounds();
    LinkUnderAncestorTurret();
}

void CTurret::OnRemovedFromDatabase()
{
    CSimpleAI::OnRemovedFromDatabase();
    CutChainLinks();
}

void CTurret::ResetState()
{
    DisableAI();
    CutChainLinks();
    DisableAllWeaponGroups();
}

void CTurret::LinkUnderAncestorTurret()
{
    for (CGameObject* ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        if (!ancestor->IsKindOf(kClassID)) continue;
        auto* parent = dynamic_cast<CTurret*>(ancestor);
        if (!parent) continue;
        if (mpParentTurret && mpParentTurret != parent && mpParentTurret->mpChildTurret == this)
            mpParentTurret->mpChildTurret = nullptr;
        // The child it replaces must not keep pointing at it.
        if (parent->mpChildTurret && parent->mpChildTurret != this) parent->mpChildTurret->mpParentTurret = nullptr;
        parent->mpChildTurret = this;
        mpParentTurret = parent;
        return;
    }
}

void CTurret::CutChainLinks()
{
    if (mpParentTurret && mpParentTurret->mpChildTurret == this) mpParentTurret->mpChildTurret = nullptr;
    if (mpChildTurret && mpChildTurret->mpParentTurret == this) mpChildTurret->mpParentTurret = nullptr;
    mpParentTurret = nullptr;
    mpChildTurret = nullptr;
}

// --- Positions ---

int32_t CTurret::GetPosition(CVector3& position)
{
    CSGNode* node = GetNode();
    if (GetParent() || !node) return CActor::GetPosition(position);
    position = BoundsCentreInWorld(node, mBounds);
    return 0;
}

int32_t CTurret::GetPositionAndRadius(CVector3& position, float& radius)
{
    if (GetParent() || !GetNode()) return CActor::GetPositionAndRadius(position, radius);
    GetPosition(position);
    radius = BoundsRadius(mBounds);
    return 0;
}

void CTurret::ComputeMeshBounds() { ExtendBoundsOverMeshes(GetNode(), mBounds); }

// --- Weapons ---

int32_t CTurret::BuildWeaponGroups() { return BuildClassWeaponGroups(*this, *this, this); }

CSGNode* CTurret::MuzzleNode(uint32_t groupIndex) const
{
    CWeaponsGroup* group = GetWeaponGroup(groupIndex);
    if (!group || group->GetWeapons().empty()) return nullptr;
    auto* emitter = dynamic_cast<CSGGameObject*>(group->GetWeapons().front()->GetEmitter());
    return emitter ? emitter->GetNode() : nullptr;
}

// --- The frame ---

int32_t CTurret::Update(float seconds)
{
    if (++mUpdateCounter % kStraightenPeriod == 0) {
        StraightenRotation();
        mUpdateCounter = 0;
    }
    const bool root = mpParentTurret == nullptr;
    bool engage = false;
    if (mState == kSearching && root) {
        if (mfWaitElapsed < mfWaitDuration) {
            mfWaitElapsed += seconds;
            if (mbReturnToNeutral) ReturnToNeutral(seconds);
        } else {
            const uint8_t own = CGameObject::GetAffiliation();
            const uint8_t opponent = own == kAffiliationHostile    ? kAffiliationFriendly
                                     : own == kAffiliationFriendly ? kAffiliationHostile
                                                                   : 0;
            CTargetManager* manager = opponent ? GetTargetManager() : nullptr;
            STargetEntry* entry = manager ? manager->FindNearestInList(opponent, this, GetMaxTargetDistance()) : nullptr;
            mpTargetObject = entry ? entry->pObject : nullptr;
            if (entry) {
                mState = kEngaging;
                if (mpChildTurret) mpChildTurret->SetChainTarget(entry);
            } else {
                mfWaitElapsed = 0.0f;
                mfWaitDuration = RandomWaitDuration(mfDoNothingToTargetTime, mfDoNothingToTargetVariation);
                if (mbReturnToNeutral) ReturnToNeutral(seconds);
            }
        }
    } else if (mState == kEngaging && root) {
        STargetEntry* entry = GetCurrentEntry();
        if (!entry || entry->pObject != mpTargetObject) {
            mState = kSearching;
            mfWaitElapsed = 0.0f;
            mfWaitDuration = RandomWaitDuration(mfFireToTargetTime, mfFireToTargetVariation);
            if (mpChildTurret) mpChildTurret->SetChainTarget(entry);
        } else {
            // Lead the target: half a thousandth of the distance along its
            // velocity, plus one unit in its direction.
            auto* target = dynamic_cast<CActor*>(entry->pObject);
            CSGNode* targetNode = target ? target->GetNode() : nullptr;
            if (targetNode && GetNode()) {
                const CVector3 p = NodePosition(targetNode);
                const float distance = (p - NodePosition(GetNode())).Length();
                const CVector3& velocity = target->GetVelocity();
                const CVector3 direction = velocity.LengthSquared() <= 0.000001f ? velocity : Normalised(velocity);
                mAimPoint = p + velocity * (0.0005f * distance) + direction;
            }
            engage = true;
        }
    } else if (mState == kEngaging) {
        engage = true;
    }
    if (engage) {
        if (mpChildTurret) mpChildTurret->SetChainAimPoint(mAimPoint);
        AimStep(seconds);
        if (IsAimPointInFiringCone() && RollFireChance()) FireGroupsInTurn(1, CWeaponsGroup::kFireAll);
    }
    if (mpChildTurret) mpChildTurret->SetChainState(mState);
    return 0;
}

bool CTurret::IsAimPointInFiringCone()
{
    CSGNode* muzzle = MuzzleNode(mAimingGroup);
    if (!muzzle) return false;
    const CVector3 toAim = mAimPoint - NodePosition(muzzle);
    const float squared = toAim.LengthSquared();
    if (squared > mfMaxFiringDistance * mfMaxFiringDistance) return false;
    if (squared < mfMinFiringDistance * mfMinFiringDistance) return false;
    const CVector3 forward = GetNodeWorldOrientation(muzzle)->GetRow(1);
    const float along = CVector3::Dot(forward, toAim);
    if (along < 0.0f) return false;
    return squared - along * along < mfFiringRadius * mfFiringRadius;
}

int32_t CTurret::AimStep(float seconds)
{
    if (seconds <= 0.0f || !IsEnabled() || mRotationAxis == kAxisNone) return 0;
    CSGNode* muzzle = MuzzleNode(0);
    if (!muzzle) muzzle = GetNode();
    if (!muzzle) return 0;
    const CVector3 toAim = mAimPoint - NodePosition(muzzle);
    const CMatrix3& frame = *GetNodeWorldOrientation(muzzle);
    const CVector3 local(CVector3::Dot(frame.GetRow(0), toAim), CVector3::Dot(frame.GetRow(1), toAim), CVector3::Dot(frame.GetRow(2), toAim));
    const float squared = local.LengthSquared();
    const float radius = GetBoundingRadius();
    if (squared <= 0.001f || squared <= radius * radius) return 0;
    float error = 0.0f;
    switch (mRotationAxis) {
    case kAxisX:
        error = FastAtan2(local.z, local.y);
        break;
    case kAxisY:
        error = FastAtan2(local.x, local.z);
        break;
    default:
        error = -FastAtan2(local.x, local.y);
        break;
    }
    TurnBy(error, seconds);
    return 0;
}

int32_t CTurret::ReturnToNeutral(float seconds)
{
    if (seconds <= 0.0f || !IsEnabled() || mRotationAxis == kAxisNone) return 0;
    const bool limited = mfMinAngle <= mfMaxAngle;
    const float neutral = limited && mfMinAngle > 0.0f ? mfMinAngle : 0.0f;
    TurnBy(neutral - mfCurrentAngle, seconds);
    return 0;
}

void CTurret::TurnBy(float error, float seconds)
{
    const float most = mfRotationRate * seconds;
    float step = error > most ? most : error < -most ? -most : error;
    if (!(std::fabs(step) >= kSmallestStep)) return;
    if (mfMinAngle <= mfMaxAngle) {
        if (mfCurrentAngle + step <= mfMinAngle)
            step = mfMinAngle - mfCurrentAngle;
        else if (!(mfCurrentAngle + step < mfMaxAngle))
            step = mfMaxAngle - mfCurrentAngle;
        if (std::fabs(step) < kSmallestStep) return;
    }
    CSGNode* node = GetNode();
    if (!node) return;
    mfCurrentAngle += step;
    const float s = FastSin(step);
    const float c = FastCos(step);
    CMatrix3 rotation = node->GetLocalRotation();
    const CVector3 r0 = rotation.GetRow(0);
    const CVector3 r1 = rotation.GetRow(1);
    const CVector3 r2 = rotation.GetRow(2);
    switch (mRotationAxis) {
    case kAxisX:
        rotation.SetRow(1, r1 * c + r2 * s);
        rotation.SetRow(2, r2 * c - r1 * s);
        break;
    case kAxisY:
        rotation.SetRow(0, r0 * c - r2 * s);
        rotation.SetRow(2, r2 * c + r0 * s);
        break;
    default:
        rotation.SetRow(0, r0 * c + r1 * s);
        rotation.SetRow(1, r1 * c - r0 * s);
        break;
    }
    SetRotation(rotation);
}

void CTurret::StraightenRotation()
{
    CSGNode* node = GetNode();
    if (!node) return;
    CMatrix3 rotation = node->GetLocalRotation();
    const CVector3 r0 = Normalised(rotation.GetRow(0));
    CVector3 r1 = rotation.GetRow(1);
    r1 = Normalised(r1 - r0 * CVector3::Dot(r0, r1));
    CVector3 r2 = rotation.GetRow(2);
    r2 = Normalised(r2 - r0 * CVector3::Dot(r0, r2) - r1 * CVector3::Dot(r1, r2));
    rotation.SetRow(0, r0);
    rotation.SetRow(1, r1);
    rotation.SetRow(2, r2);
    SetRotation(rotation);
}

float CTurret::NextUnit()
{
    static CNamedObjectCache<CRandom> random("Random");
    CRandom* generator = random.Get();
    return generator ? generator->NextUnit() : 0.0f;
}

float CTurret::RandomWaitDuration(float time, float variation)
{
    return time + variation * (2.0f * NextUnit() - 1.0f);
}

bool CTurret::RollFireChance() { return NextUnit() <= mfRandomFireFraction; }

// --- The chain ---

void CTurret::SetChainTarget(STargetEntry* entry)
{
    CTargetManager* manager = GetTargetManager();
    for (CTurret* turret = this; turret; turret = turret->mpChildTurret) {
        if (entry) {
            turret->mpTargetObject = entry->pObject;
            if (manager) manager->SelectObject(entry->pObject, turret);
        } else {
            turret->ReleaseTarget();
            turret->mpTargetObject = nullptr;
        }
        turret->mState = kEngaging;
    }
}

void CTurret::SetChainAimPoint(const CVector3& point)
{
    for (CTurret* turret = this; turret; turret = turret->mpChildTurret) turret->mAimPoint = point;
}

void CTurret::SetChainState(uint8_t state)
{
    for (CTurret* turret = this; turret; turret = turret->mpChildTurret) turret->mState = state;
}

void CTurret::SyncChainTarget()
{
    STargetEntry* entry = GetCurrentEntry();
    if (entry && entry->pObject != mpTargetObject) {
        mpTargetObject = entry->pObject;
        if (mpChildTurret) mpChildTurret->SetChainTarget(entry);
    } else if (!entry && mpTargetObject) {
        mpTargetObject = nullptr;
        if (mpChildTurret) mpChildTurret->SetChainTarget(nullptr);
    }
}

// --- The targeter's questions ---

CVector3 CTurret::GetPosition()
{
    CSGNode* node = GetNode();
    return node ? NodePosition(node) : CVector3();
}

float CTurret::GetDistanceTo(CGameObject* other)
{
    auto* object = dynamic_cast<CSGGameObject*>(other);
    return object ? DistanceTo(object) : 0.0f;
}

CVector3 CTurret::GetForwardDirection()
{
    CVector3 forward;
    GetForwardVector(forward);
    return forward;
}

bool CTurret::IsOpponentOf(CGameObject* other)
{
    return other && AreOpponentAffiliations(CGameObject::GetAffiliation(), other->GetAffiliation());
}

// --- Relays ---

bool CTurret::HandleEvent(CWeaponLockChangeEvent& event, CEventSink<CWeaponLockChangeEvent>::SourceType*)
{
    CWeaponLockChangeSource::SendEvent(event);
    return true;
}

bool CTurret::HandleWeaponAmmoChangeEvent(CWeaponAmmoChangeEvent& event)
{
    CWeaponAmmoChangeSource::SendEvent(event);
    return true;
}

bool CTurret::HandleDialogEvent(CDialogEvent& event, CDialogEventSink::SourceType*)
{
    CDialogEventSource::SendEvent(event);
    return true;
}

// --- Properties ---

void CTurret::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const STurretProperty& property : kTurretProperties) names.insert(property.name);
    CActor::AddBuiltinPropertyNames(names);
    std::vector<std::string> targeterNames;
    CTargeter::GetTargeterPropertyNames(targeterNames);
    for (const std::string& name : targeterNames) names.insert(name);
}

CPropertyNameSet& CTurret::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CTurret::GetBuiltinProperty(const std::string& name, CValue& value)
{
    const STurretProperty* property = FindTurretProperty(name);
    if (!property) {
        if (CActor::GetBuiltinProperty(name, value) == kPropertyHandled) return kPropertyHandled;
        return GetTargeterProperty(name, value);
    }
    switch (property->kind) {
    case ETurretProperty::kRotationAxis:
        value.SetString(mRotationAxis == kAxisX ? "X" : mRotationAxis == kAxisY ? "Y" : "Z");
        break;
    case ETurretProperty::kRotationRate:
        value.SetFloat(mfRotationRate * kTurretToDegrees);
        break;
    case ETurretProperty::kMinAngle:
        value.SetFloat(mfMinAngle * kTurretToDegrees);
        break;
    case ETurretProperty::kMaxAngle:
        value.SetFloat(mfMaxAngle * kTurretToDegrees);
        break;
    case ETurretProperty::kFireToTargetTime:
        value.SetFloat(mfFireToTargetTime);
        break;
    case ETurretProperty::kFireToTargetVariation:
        value.SetFloat(mfFireToTargetVariation);
        break;
    case ETurretProperty::kDoNothingToTargetTime:
        value.SetFloat(mfDoNothingToTargetTime);
        break;
    case ETurretProperty::kDoNothingToTargetVariation:
        value.SetFloat(mfDoNothingToTargetVariation);
        break;
    case ETurretProperty::kFiringRadius:
        value.SetFloat(mfFiringRadius);
        break;
    case ETurretProperty::kMaxFiringDistance:
        value.SetFloat(mfMaxFiringDistance);
        break;
    case ETurretProperty::kMinFiringDistance:
        value.SetFloat(mfMinFiringDistance);
        break;
    case ETurretProperty::kReturnToNeutral:
        value.SetBool(mbReturnToNeutral);
        break;
    case ETurretProperty::kRandomFirePercentage:
        value.SetFloat(mfRandomFireFraction * 100.0f);
        break;
    }
    return kPropertyHandled;
}

uint8_t CTurret::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const STurretProperty* property = FindTurretProperty(name);
    if (!property) {
        if (CActor::SetBuiltinProperty(name, value) == kPropertyHandled) return kPropertyHandled;
        return SetTargeterProperty(name, value);
    }
    if (property->kind == ETurretProperty::kRotationAxis) {
        std::string axis = value.ToString();
        NormalizeKey(axis);
        mRotationAxis = axis == "x" ? kAxisX : axis == "y" ? kAxisY : kAxisZ;
        return kPropertyHandled;
    }
    if (property->kind == ETurretProperty::kReturnToNeutral) {
        mbReturnToNeutral = value.AsBool();
        return kPropertyHandled;
    }
    // A number that is not finite would reach the rotation or the tests of
    // every later frame: it is ignored.
    const float number = value.AsFloat();
    if (!std::isfinite(number)) return kPropertyHandled;
    switch (property->kind) {
    case ETurretProperty::kRotationRate:
        mfRotationRate = number * kTurretToRadians;
        break;
    case ETurretProperty::kMinAngle:
        mfMinAngle = number * kTurretToRadians;
        break;
    case ETurretProperty::kMaxAngle:
        mfMaxAngle = number * kTurretToRadians;
        break;
    case ETurretProperty::kFireToTargetTime:
        mfFireToTargetTime = number;
        break;
    case ETurretProperty::kFireToTargetVariation:
        mfFireToTargetVariation = number;
        break;
    case ETurretProperty::kDoNothingToTargetTime:
        mfDoNothingToTargetTime = number;
        break;
    case ETurretProperty::kDoNothingToTargetVariation:
        mfDoNothingToTargetVariation = number;
        break;
    case ETurretProperty::kFiringRadius:
        mfFiringRadius = number;
        break;
    case ETurretProperty::kMaxFiringDistance:
        mfMaxFiringDistance = number;
        break;
    case ETurretProperty::kMinFiringDistance:
        mfMinFiringDistance = number;
        break;
    case ETurretProperty::kRandomFirePercentage:
        mfRandomFireFraction = number / 100.0f;
        break;
    default:
        break;
    }
    return kPropertyHandled;
}

void CTurret::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const STurretProperty& property : kTurretProperties)
        GetBuiltinProperty(property.name, properties[property.name]);
    CActor::GetBuiltinProperties(properties);
    GetTargeterProperties(properties);
}
