#include "weapons/AntiBombletTurret.h"

#include <cmath>

#include "core/NamedObjectCache.h"
#include "core/Utilities.h"
#include "craft/CraftWeapons.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "geometry/MatrixRotation.h"
#include "script/scene/Scene.h"
#include "weapons/Bomblet.h"
#include "weapons/BombletManager.h"
#include "weapons/Weapon.h"
#include "weapons/WeaponsGroup.h"

namespace {

constexpr float kAntiBombletToRadians = 0.017453292f;
constexpr float kAntiBombletToDegrees = 57.29578f;
// Within this angle (radians) the turret counts as aligned.
constexpr float kAlignedAngle = 0.1f;
// Steps smaller than this are not taken.
constexpr float kSmallestTurn = 0.0001f;
// A bomblet falls this way in a water scene.
constexpr CVector3 kBombletFall{0.0f, 0.0f, -40.0f};

enum EAntiBombletKey {
    kRotationAxisKey, kRotationRateKey, kMinAngleKey, kMaxAngleKey, kMaxFiringDistanceKey, kNoTargetTimeKey,
    kTimeBetweenTargetsKey, kTimeFiringKey, kAntiBombletKeyEnd
};
const char* const kAntiBombletKeys[kAntiBombletKeyEnd] = {
    "rotationaxis", "rotationrate", "minangle", "maxangle", "maxfiringdistance", "notargettime",
    "timebetweentargets", "timefiring"};

EAntiBombletKey FindAntiBombletKey(const std::string& name)
{
    for (int i = 0; i < kAntiBombletKeyEnd; ++i)
        if (name == kAntiBombletKeys[i]) return static_cast<EAntiBombletKey>(i);
    return kAntiBombletKeyEnd;
}

CBombletManager* TurretBomblets()
{
    static CNamedObjectCache<CBombletManager> bomblets("BombletMgr");
    return bomblets.Get();
}

CScene* TurretScene()
{
    static CNamedObjectCache<CScene> scene("Scene");
    return scene.Get();
}

CVector3 AntiBombletNodePosition(CSGNode* node) { return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3(); }

}  // namespace

CAntiBombletTurret::CAntiBombletTurret()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CAntiBombletTurret::~CAntiBombletTurret() { CutLinks(); }

// --- Database hooks ---

void CAntiBombletTurret::OnAddedToDatabase()
{
    CSimpleAI::OnAddedToDatabase();
    LinkUnderAncestorTurret();
    if (!mpMaster) SetUpWeapons();
}

void CAntiBombletTurret::OnRemovedFromDatabase()
{
    CSimpleAI::OnRemovedFromDatabase();
    CutLinks();
}

void CAntiBombletTurret::ResetState()
{
    CutLinks();
    DisableAllWeaponGroups();
}

void CAntiBombletTurret::LinkUnderAncestorTurret()
{
    for (CGameObject* ancestor = GetParent(); ancestor; ancestor = ancestor->GetParent()) {
        if (!ancestor->IsKindOf(kClassID)) continue;
        auto* master = dynamic_cast<CAntiBombletTurret*>(ancestor);
        if (!master) continue;
        CutLinks();
        // The slave it replaces must not keep following it.
        if (master->mpSlave && master->mpSlave != this) master->mpSlave->mpMaster = nullptr;
        master->mpSlave = this;
        mpMaster = master;
        return;
    }
}

void CAntiBombletTurret::CutLinks()
{
    if (mpMaster && mpMaster->mpSlave == this) mpMaster->mpSlave = nullptr;
    if (mpSlave && mpSlave->mpMaster == this) mpSlave->mpMaster = nullptr;
    mpMaster = nullptr;
    mpSlave = nullptr;
}

// --- Weapons ---

int32_t CAntiBombletTurret::SetUpWeapons()
{
    return BuildClassWeaponGroups(*this, *this, nullptr, [this](CWeapon& weapon) {
        CValue speed;
        weapon.GetProperty("velocitymag", speed);
        if (speed.IsEmpty() || (speed.GetType() == kValueString && speed.AsString().empty())) return;
        const float number = speed.AsFloat();
        if (std::isfinite(number)) mProjectileSpeed = number;
    });
}

CWeapon* CAntiBombletTurret::FirstWeapon() const
{
    CWeaponsGroup* group = GetWeaponGroup(0);
    return group && !group->GetWeapons().empty() ? group->GetWeapons().front() : nullptr;
}

CSGNode* CAntiBombletTurret::ReferenceNode() const
{
    if (CWeapon* weapon = FirstWeapon())
        if (auto* emitter = dynamic_cast<CSGGameObject*>(weapon->GetEmitter()))
            if (CSGNode* node = emitter->GetNode()) return node;
    return GetNode();
}

CVector3 CAntiBombletTurret::WorldPosition() const { return AntiBombletNodePosition(GetNode()); }

// --- The frame ---

int32_t CAntiBombletTurret::Update(float seconds)
{
    if (mpMaster) {
        mState = mpMaster->mState;
        mpTarget = mpMaster->mpTarget;
        mAimPoint = mpMaster->mAimPoint;
    }
    mTimer -= seconds;
    if (mState == kFiring) {
        if (mTimer > 0.0f) {
            if (!mpMaster) FireCurrentGroup();
        } else {
            mState = kIdle;
            mTimer = mTimeBetweenTargets;
            mpTarget = nullptr;
        }
    } else if (mState == kTracking) {
        CBombletManager* bomblets = TurretBomblets();
        if (!bomblets || !bomblets->Contains(mpTarget)) {
            mState = kIdle;
            mTimer = mTimeBetweenTargets;
        } else {
            const bool aligned = RotateTowardAim(seconds);
            if (!mpMaster && !ComputeAimPoint()) {
                mState = kIdle;
                mTimer = mTimeBetweenTargets;
            }
            // Also in the frame the aim was lost, at the previous aim point.
            if (!mpMaster && aligned && (!mpSlave || std::fabs(mpSlave->mAngleError) <= kAlignedAngle)) StartFiring();
        }
    } else if (!mpMaster && mTimer <= 0.0f) {
        AcquireTarget();
    }
    return 0;
}

void CAntiBombletTurret::FireCurrentGroup() { FireGroupsInTurn(1, CWeaponsGroup::kFireAll); }

void CAntiBombletTurret::StartFiring()
{
    mTimer = mTimeFiring;
    mState = kFiring;
    SetProjectileLifespan();
    FireCurrentGroup();
}

void CAntiBombletTurret::AcquireTarget()
{
    CBombletManager* bomblets = TurretBomblets();
    const CVector3 at = WorldPosition();
    const uint8_t own = GetAffiliation();
    CBombletSuperClass* found = nullptr;
    if (bomblets) {
        if (own == kAffiliationUnknown)
            found = bomblets->FindNearestBomblet(at, 0.0f);
        else
            found = bomblets->FindNearestBombletOfOwnerAffiliation(
                at, own == kAffiliationFriendly ? kAffiliationHostile : kAffiliationFriendly, 0.0f);
    }
    if (found) {
        mpTarget = found;
        mState = kTracking;
        // The first tracking frame turns toward the new target rather than
        // the last aim point (or the origin), and a master does not take a
        // slave that has not measured it yet for aligned.
        mAimPoint = AntiBombletNodePosition(found->GetNode());
        mAngleError = GetAimAngle(mAimPoint);
        if (mpSlave) {
            mpSlave->mAimPoint = mAimPoint;
            mpSlave->mAngleError = mpSlave->GetAimAngle(mAimPoint);
        }
    } else {
        mTimer = mNoTargetTime;
    }
}

float CAntiBombletTurret::GetAimAngle(const CVector3& point)
{
    CSGNode* reference = ReferenceNode();
    if (!reference) return 0.0f;
    const CVector3 d = point - AntiBombletNodePosition(reference);
    const CMatrix3& frame = *GetNodeWorldOrientation(reference);
    const float x = CVector3::Dot(d, frame.GetRow(0));
    const float y = CVector3::Dot(d, frame.GetRow(1));
    const float z = CVector3::Dot(d, frame.GetRow(2));
    if (x * x + y * y + z * z <= 0.1f) return 0.0f;
    switch (mRotationAxis) {
    case kAxisZ: return -FastAtan2(x, y);
    case kAxisY: return FastAtan2(x, z);
    default: return FastAtan2(z, y);
    }
}

bool CAntiBombletTurret::RotateTowardAim(float seconds)
{
    if (!(seconds > 0.0f) || !IsEnabled()) return false;
    mAngleError = GetAimAngle(mAimPoint);
    if (std::fabs(mAngleError) <= kAlignedAngle) return true;
    const float most = std::fabs(seconds * mRotationRate);
    float step = std::fabs(mAngleError) < most ? mAngleError : std::copysign(most, mAngleError);
    if (!(std::fabs(step) >= kSmallestTurn)) return false;
    if (mMinAngle <= mMaxAngle) {
        if (mCurrentAngle + step <= mMinAngle)
            step = mMinAngle - mCurrentAngle;
        else if (mCurrentAngle + step >= mMaxAngle)
            step = mMaxAngle - mCurrentAngle;
        if (std::fabs(step) < kSmallestTurn) return false;
    }
    CSGNode* node = GetNode();
    if (!node) return false;
    mCurrentAngle += step;
    CMatrix3 rotation = node->GetLocalRotation();
    if (mRotationAxis == kAxisX)
        RotateMatrixAboutXAxis(rotation, step);
    else if (mRotationAxis == kAxisY)
        RotateMatrixAboutYAxis(rotation, step);
    else
        RotateMatrixAboutZAxis(rotation, step);
    SetRotation(rotation);
    return false;
}

bool CAntiBombletTurret::ComputeAimPoint()
{
    if (!mpTarget || !(mProjectileSpeed > 0.0f)) return false;
    if (mMinAngle <= mMaxAngle) {
        const float aim = mCurrentAngle + mAngleError;
        if (aim < mMinAngle || aim > mMaxAngle) return false;
    }
    const CVector3 target = AntiBombletNodePosition(mpTarget->GetNode());
    mFlightTime = (target - WorldPosition()).Length() / mProjectileSpeed;
    // A turret that cannot turn counts no turning time.
    const float turning = mRotationRate > 0.0f ? std::fabs(mAngleError) / mRotationRate : 0.0f;
    const float lead = turning + mFlightTime;
    CVector3 aim = target + mpTarget->GetVelocity() * lead;
    CScene* scene = TurretScene();
    if (scene && scene->GetTerrainFlag()) aim += kBombletFall * (lead * lead * 0.5f);
    if (aim.IsFinite()) mAimPoint = aim;
    return true;
}

void CAntiBombletTurret::SetProjectileLifespan()
{
    // Without a speed there is no flight time to give.
    if (!(mProjectileSpeed > 0.0f)) return;
    mFlightTime = (mAimPoint - WorldPosition()).Length() / mProjectileSpeed;
    if (CWeapon* weapon = FirstWeapon()) weapon->SetProperty("lifespan", CValue(mFlightTime));
}

// --- Properties ---

void CAntiBombletTurret::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* key : kAntiBombletKeys) names.insert(key);
    CActor::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CAntiBombletTurret::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CAntiBombletTurret::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (FindAntiBombletKey(name)) {
    case kRotationAxisKey: value.SetString(mRotationAxis == kAxisX ? "X" : mRotationAxis == kAxisY ? "Y" : "Z"); break;
    case kRotationRateKey: value.SetFloat(mRotationRate * kAntiBombletToDegrees); break;
    case kMinAngleKey: value.SetFloat(mMinAngle * kAntiBombletToDegrees); break;
    case kMaxAngleKey: value.SetFloat(mMaxAngle * kAntiBombletToDegrees); break;
    case kMaxFiringDistanceKey: value.SetFloat(std::sqrt(mMaxFiringDistanceSquared)); break;
    case kNoTargetTimeKey: value.SetFloat(mNoTargetTime); break;
    case kTimeBetweenTargetsKey: value.SetFloat(mTimeBetweenTargets); break;
    case kTimeFiringKey: value.SetFloat(mTimeFiring); break;
    default: return CActor::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CAntiBombletTurret::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const EAntiBombletKey key = FindAntiBombletKey(name);
    if (key == kAntiBombletKeyEnd) return CActor::SetBuiltinProperty(name, value);
    if (key == kRotationAxisKey) {
        std::string axis = value.ToString();
        NormalizeKey(axis);
        mRotationAxis = axis == "x" ? kAxisX : axis == "y" ? kAxisY : kAxisZ;
        return kPropertyHandled;
    }
    // A number that is not finite would reach the turn or the timers of
    // every later frame: it is ignored.
    const float number = value.AsFloat();
    if (!std::isfinite(number)) return kPropertyHandled;
    switch (key) {
    case kRotationRateKey: mRotationRate = number * kAntiBombletToRadians; break;
    case kMinAngleKey: mMinAngle = number * kAntiBombletToRadians; break;
    case kMaxAngleKey: mMaxAngle = number * kAntiBombletToRadians; break;
    case kMaxFiringDistanceKey: mMaxFiringDistanceSquared = number * number; break;
    case kNoTargetTimeKey: mNoTargetTime = number; break;
    case kTimeBetweenTargetsKey: mTimeBetweenTargets = number; break;
    default: mTimeFiring = number; break;
    }
    return kPropertyHandled;
}

void CAntiBombletTurret::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* key : kAntiBombletKeys) GetBuiltinProperty(key, properties[key]);
    CActor::GetBuiltinProperties(properties);
}
