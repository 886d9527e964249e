#include "weapons/DroneFighter.h"

#include <cmath>

#include "core/NamedObjectCache.h"
#include "core/Random.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "engine3d/WorldNode.h"
#include "god/AbsGameObjectDB.h"
#include "media/catalog/CatalogManager.h"
#include "media/sound/ListenerFrame.h"
#include "motion/CameraMan.h"
#include "weapons/FiniteNumber.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Weapon.h"

namespace {

constexpr float kDroneDegreesToRadians = 0.0174532924f;
// The drone's sounds are placed by the catalog as a shot's are.
constexpr float kDroneSoundNearRadius = 10.0f;
constexpr float kDroneSoundNearFactor = 0.75f;
constexpr uint32_t kLaserClassID = 16020;
// The fastest a drone flies: its square, and the squared length of a
// velocity at that speed, stay floats (the flight compares squared
// distances with it, a launch measures the velocity's length).
constexpr float kMostDroneSpeed = 1e19f;

enum EDroneKey {
    kDroneSpeed, kDroneDuration, kDroneFireInterval, kDroneFireIntervalVariance, kDroneDumbFireTime,
    kDroneSwarmRange, kDroneSwarmRotationMin, kDroneSwarmRotationMax, kDroneDirChangeInterval,
    kDroneDirChangeVariance, kDroneReturnItem, kDroneShotClass, kDroneShotModel, kDroneShotDamage,
    kDroneShotFireItem, kDroneKeyEnd, kNoDroneKey = kDroneKeyEnd
};
const char* const kDroneKeys[kDroneKeyEnd] = {
    "speed", "duration", "fireinterval", "fireintervalvariance", "dumbfiretime", "swarmrange", "swarmrotationmin",
    "swarmrotationmax", "swarmdirchangeinterval", "swarmdirchangeintervalvariance", "returnitem",
    "droneweaponprojectileclass", "droneweaponprojectilegeometry", "droneweaponprojectiledamage",
    "droneweaponprojectilefireitem"};

EDroneKey FindDroneKey(const std::string& name)
{
    static const struct SDroneKeyHashes {
        uint32_t hash[kDroneKeyEnd];
        SDroneKeyHashes()
        {
            for (int i = 0; i < kDroneKeyEnd; ++i) hash[i] = SecondaryHashString(kDroneKeys[i]);
        }
    } hashes;
    const uint32_t hash = SecondaryHashString(name);
    for (int i = 0; i < kDroneKeyEnd; ++i)
        if (hashes.hash[i] == hash) return static_cast<EDroneKey>(i);
    return kNoDroneKey;
}

// The caches below are made with the program, not at a first use in play
// (which would have the C library record their destructors then).
CNamedObjectCache<CRandom> gDroneRandomCache("Random");
CNamedObjectCache<CProjectileCtrl> gDroneProjectilesCache("ProjectileCtrl");
CNamedObjectCache<CCameraMan> gDroneCamerasCache("CameraMan");
CNamedObjectCache<CCatalogManager> gDroneCatalogCache("CatalogMgr");
CRandom* DroneRandom() { return gDroneRandomCache.Get(); }

CProjectileCtrl* DroneProjectiles() { return gDroneProjectilesCache.Get(); }

CCameraMan* DroneCameras() { return gDroneCamerasCache.Get(); }

CCatalogManager* DroneCatalog() { return gDroneCatalogCache.Get(); }

// Where an object is: its node's world position; false without a node.
bool WorldPositionOf(CGameObject* object, CVector3& out)
{
    if (!object || !object->IsKindOf(CSGGameObject::kClassID)) return false;
    CSGNode* node = static_cast<CSGGameObject*>(object)->GetNode();
    if (!node) return false;
    out = CVector3::FromArray(GetNodeWorldPosition(node));
    return true;
}

float NodeRadius(CGameObject* object)
{
    if (!object || !object->IsKindOf(CActor::kClassID)) return 0.0f;
    return static_cast<CActor*>(object)->GetBoundingRadius();
}

// The topmost actor of the object's parent chain; none when there is no
// actor in it.
CActor* TopmostActor(CGameObject* object)
{
    CActor* top = nullptr;
    for (CGameObject* at = object; at; at = at->GetParent())
        if (at->IsKindOf(CActor::kClassID)) top = static_cast<CActor*>(at);
    return top;
}

}  // namespace

CDroneFighter::CDroneFighter()
{
    SetDefaults();
    SetLifespan(1.0f);
    SetCollision(kRoleNonParticipant);
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
}

CDroneFighter::~CDroneFighter()
{
    if (!(mFlags & kFlagFinished)) Expire();
}

void CDroneFighter::SetDefaults()
{
    mSpeed = 300.0f;
    mDuration = 20.0f;
    mFireInterval = 0.5f;
    mFireIntervalVariance = 0.25f;
    mState = kLaunch;
    mAge = 0.0f;
    mDumbFireTime = 1.0f;
    mFireTimer = 0.0f;
    mNextFire = 0.0f;
    mSwarmRange = 30.0f;
    mSwarmRotationMin = 30.0f;
    mSwarmRotationMax = 90.0f;
    mDirectionTimer = 0.0f;
    mNextDirectionChange = 0.0f;
    mDirectionChangeInterval = 1.0f;
    mDirectionChangeVariance = 0.5f;
    mTurnRateX = 0.0f;
    mTurnRateY = 0.0f;
    mReturnItem.clear();
    mLastTargetPosition = CVector3();
    mShotClassID = kLaserClassID;
    mShotModel.clear();
    mShotDamage = 5.0f;
    mShotFireItem.clear();
    mFlags = 0;
}

void CDroneFighter::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* key : kDroneKeys) names.insert(key);
    CProjectile::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CDroneFighter::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CDroneFighter::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (FindDroneKey(name)) {
    case kDroneSpeed: value.SetFloat(mSpeed); break;
    case kDroneDuration: value.SetFloat(mDuration); break;
    case kDroneFireInterval: value.SetFloat(mFireInterval); break;
    case kDroneFireIntervalVariance: value.SetFloat(mFireIntervalVariance); break;
    case kDroneDumbFireTime: value.SetFloat(mDumbFireTime); break;
    case kDroneSwarmRange: value.SetFloat(mSwarmRange); break;
    case kDroneSwarmRotationMin: value.SetFloat(mSwarmRotationMin); break;
    case kDroneSwarmRotationMax: value.SetFloat(mSwarmRotationMax); break;
    case kDroneDirChangeInterval: value.SetFloat(mDirectionChangeInterval); break;
    case kDroneDirChangeVariance: value.SetFloat(mDirectionChangeVariance); break;
    case kDroneReturnItem: value.SetString(mReturnItem); break;
    case kDroneShotClass: {
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        value.SetString(db ? db->GetClassName(mShotClassID) : std::string());
        break;
    }
    case kDroneShotModel: value.SetString(mShotModel); break;
    case kDroneShotDamage: value.SetFloat(mShotDamage); break;
    case kDroneShotFireItem: value.SetString(mShotFireItem); break;
    default: return CProjectile::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CDroneFighter::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const EDroneKey key = FindDroneKey(name);
    switch (key) {
    case kNoDroneKey: return CProjectile::SetBuiltinProperty(name, value);
    case kDroneReturnItem: mReturnItem = value.AsString(); return kPropertyHandled;
    case kDroneShotModel: mShotModel = value.AsString(); return kPropertyHandled;
    case kDroneShotFireItem: mShotFireItem = value.AsString(); return kPropertyHandled;
    case kDroneShotClass: {
        // An unknown name gives class 0: the drone then fires nothing.
        CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
        mShotClassID = db ? db->GetClassIDByName(value.AsString()) : 0;
        return kPropertyHandled;
    }
    default: break;
    }
    float number = 0.0f;
    if (!ReadFiniteNumber(value, number)) return kPropertyHandled;
    switch (key) {
    case kDroneSpeed: {
        if (!(std::fabs(number) <= kMostDroneSpeed)) return kPropertyRefused;
        mSpeed = number;
        CVector3 forward;
        GetForwardVector(forward);
        SetVelocity(forward * mSpeed);
        break;
    }
    case kDroneDuration: mDuration = number; break;
    case kDroneFireInterval: mFireInterval = number; break;
    case kDroneFireIntervalVariance: mFireIntervalVariance = number; break;
    case kDroneDumbFireTime: mDumbFireTime = number; break;
    case kDroneSwarmRange: mSwarmRange = number; break;
    case kDroneSwarmRotationMin: mSwarmRotationMin = number; break;
    case kDroneSwarmRotationMax: mSwarmRotationMax = number; break;
    case kDroneDirChangeInterval: mDirectionChangeInterval = number; break;
    case kDroneDirChangeVariance: mDirectionChangeVariance = number; break;
    default: mShotDamage = number; break;
    }
    return kPropertyHandled;
}

void CDroneFighter::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* key : kDroneKeys) GetBuiltinProperty(key, properties[key]);
    CProjectile::GetBuiltinProperties(properties);
}

void CDroneFighter::MakeRoomForOverrides(const std::map<std::string, CValue>& overrides)
{
    CProjectile::MakeRoomForOverrides(overrides);
    for (const auto& [key, value] : overrides) {
        std::string* text = nullptr;
        switch (FindDroneKey(key)) {
        case kDroneReturnItem: text = &mReturnItem; break;
        case kDroneShotModel: text = &mShotModel; break;
        case kDroneShotFireItem: text = &mShotFireItem; break;
        default: break;
        }
        // Cleared on reuse, a text keeps its room.
        if (text) text->reserve(value.AsString().size());
    }
}

void CDroneFighter::ResetForReuse()
{
    CProjectile::ResetForReuse();
    SetDefaults();
    SetLifespan(1.0f);
}

CVector3 CDroneFighter::Position()
{
    CSGNode* node = GetNode();
    return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
}

void CDroneFighter::Start()
{
    mFlags |= kFlagStarted;
    if (CWeapon* weapon = GetWeapon()) weapon->SetDronesInFlight(weapon->GetDronesInFlight() + 1);
    if (GetTarget()) {
        SetTarget(TopmostActor(GetTarget()));
        SetLifespan(1.0f);
    }
}

void CDroneFighter::Expire()
{
    // Only a drone that was counted in flight is counted out.
    CWeapon* weapon = GetWeapon();
    if (GetOwnerActor() && weapon && (mFlags & kFlagStarted)) {
        weapon->SetDronesInFlight(weapon->GetDronesInFlight() - 1);
        if (weapon->GetDronesInFlight() <= 0) weapon->RefillAmmo();
    }
    mFlags |= kFlagFinished;
    SetLifespan(0.0f);
}

void CDroneFighter::Update(float gameMs)
{
    if (!(mFlags & kFlagStarted)) Start();
    if (mFlags & kFlagFinished) return;
    const float dt = 0.001f * gameMs;
    if (!(dt > 0.0f)) return;
    mAge += dt;
    if (mAge > 3.0f * mDuration) {
        Expire();
        return;
    }
    CGameObject* target = GetTarget();
    if ((mState != kLaunch && !target) || mAge > mDuration) mState = kReturn;
    CVector3 at;
    switch (mState) {
    case kLaunch: {
        const CVector3 next = Position() + GetVelocity() * dt;
        if (next.IsFinite()) SetLocalPosition(next);
        if (mAge > mDumbFireTime) mState = kApproach;
        break;
    }
    case kApproach: {
        if (!WorldPositionOf(target, at)) {
            mState = kReturn;
            break;
        }
        const float range = mSwarmRange + NodeRadius(target);
        FlyToward(at, false, range, dt);
        if (IsWithinRange(at, range)) {
            mState = kSwarm;
            mFireTimer = 0.0f;
            mNextFire = 0.0f;
            mLastTargetPosition = at;
            mDirectionTimer = 0.0f;
            mNextDirectionChange = 0.0f;
        }
        break;
    }
    case kSwarm:
        if (!target) {
            mState = kReturn;
            break;
        }
        if (!SwarmStep(dt)) {
            mState = kApproach;
            break;
        }
        mFireTimer += dt;
        if (mFireTimer >= mNextFire) {
            Fire(true, 0.0f);
            mNextFire = mFireInterval + Spread(mFireIntervalVariance);
            mFireTimer = 0.0f;
        }
        break;
    case kReturn: {
        CActor* owner = GetOwnerActor();
        if (!owner) {
            // Nobody to report to: the weapon's count is left alone.
            mFlags |= kFlagFinished;
            SetLifespan(0.0f);
            break;
        }
        if (!WorldPositionOf(owner, at)) {
            // An owner without a node is nowhere to fly back to: the drone
            // ends its flight where it is, counted out as an expiry is.
            Expire();
            break;
        }
        FlyToward(at, true, 0.0f, dt);
        if (IsWithinRange(at, NodeRadius(owner))) {
            if (!mReturnItem.empty()) PlayItem(mReturnItem, Position());
            Expire();
        }
        break;
    }
    default: break;
    }
}

void CDroneFighter::FlyToward(const CVector3& point, bool snap, float range, float dt)
{
    CWorldNode* node = GetWorldNode();
    if (!node) return;
    node->LookAt(point, nullptr);
    const CVector3 position = Position();
    const CVector3 d = position - point;
    if (snap && mSpeed * mSpeed * dt > d.LengthSquared() - range * range) {
        SetPosition(point);
        return;
    }
    CVector3 direction = point - position;
    const float length = direction.Length();
    if (!(length > 0.0f) || !std::isfinite(length)) return;
    const CVector3 velocity = direction * (mSpeed / length);
    const CVector3 next = position + velocity * dt;
    if (!velocity.IsFinite() || !next.IsFinite()) return;
    SetVelocity(velocity);
    SetPosition(next);
}

bool CDroneFighter::IsWithinRange(const CVector3& point, float range)
{
    return (Position() - point).LengthSquared() <= range * range;
}

bool CDroneFighter::SwarmStep(float dt)
{
    CGameObject* target = GetTarget();
    CVector3 t;
    if (!WorldPositionOf(target, t)) return false;
    const CVector3 moved = t - mLastTargetPosition;
    if (moved.Length() > mSpeed * dt) return false;
    const CVector3 followed = Position() + moved;
    if (followed.IsFinite()) SetPosition(followed);
    mLastTargetPosition = t;

    mDirectionTimer += dt;
    if (mDirectionTimer > mNextDirectionChange) {
        mTurnRateX = SignedRate();
        mTurnRateY = SignedRate();
        mNextDirectionChange = mDirectionChangeInterval + Spread(mDirectionChangeVariance);
        mDirectionTimer = 0.0f;
    }
    const CVector3 position = Position();
    CVector3 v = position - t;
    const float radius = NodeRadius(target);
    const float length = v.Length();
    if (length < radius && length > 0.0f) v = v * (radius / length);

    const float a = mTurnRateX * dt * kDroneDegreesToRadians;
    const float b = mTurnRateY * dt * kDroneDegreesToRadians;
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    if (a != 0.0f) {
        const float c = FastCos(a), s = FastSin(a);
        const float rx[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = rx[i][j];
    }
    if (b != 0.0f) {
        const float c = FastCos(b), s = FastSin(b);
        const float ry[3][3] = {{c, 0, s}, {0, 1, 0}, {-s, 0, c}};
        float product[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) product[i][j] = m[i][0] * ry[0][j] + m[i][1] * ry[1][j] + m[i][2] * ry[2][j];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m[i][j] = product[i][j];
    }
    const CVector3 turned(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    CVector3 step = turned - v;
    const float most = mSpeed * dt;
    const float stepLength = step.Length();
    if (stepLength > most && stepLength > 0.0f) step = step * (most / stepLength);
    const CVector3 next = position + step;
    if (!next.IsFinite()) return true;
    if (CWorldNode* node = GetWorldNode()) node->LookAt(next, nullptr);
    SetPosition(next);
    return true;
}

void CDroneFighter::Fire(bool playSound, float timeOffset)
{
    if (mShotClassID == 0) return;
    CProjectileCtrl* projectiles = DroneProjectiles();
    if (!projectiles) return;
    const uint32_t most = GetMaxProjectiles();
    if (most != 0 && projectiles->GetProjectileCount() >= most) return;
    CProjectile* shot = AcquireProjectile(mShotClassID, mShotModel);
    if (!shot) return;
    shot->SetLocalPosition(Position());
    CGameObject* target = GetTarget();
    CVector3 at;
    if (WorldPositionOf(target, at)) shot->LookAt(at);
    if (CSGNode* node = shot->GetNode()) shot->SetLaunchTransform(*GetNodeWorldOrientation(node));
    shot->SetOwner(GetOwnerActor());
    shot->OnOwnerChanged();
    shot->SetWeapon(nullptr);
    shot->SetTarget(target);
    if (target && target->IsKindOf(CActor::kClassID)) {
        auto* aimed = static_cast<CActor*>(target);
        shot->SetColliderGroups(aimed->GetCollideeGroups());
        shot->SetCollideeGroups(aimed->GetColliderGroups());
    }
    shot->SetProperty("damage", CValue(mShotDamage));
    projectiles->AddProjectile(shot);
    if (timeOffset != 0.0f) shot->Update(timeOffset);
    if (playSound && !mShotFireItem.empty()) {
        CVector3 position;
        shot->GetPosition(position);
        PlayItem(mShotFireItem, position);
    }
}

void CDroneFighter::PlayItem(const std::string& item, const CVector3& at)
{
    CCatalogManager* catalog = DroneCatalog();
    CCameraMan* cameras = DroneCameras();
    SListenerFrame listener;
    if (!catalog || !cameras || !GetListenerFrame(cameras->GetNearestPlayerCamera(at.x, at.y, at.z), listener))
        return;
    const float source[3] = {at.x, at.y, at.z};
    int32_t handle = 0;
    catalog->PlaySoundItemEx(item, handle, source, listener.position, listener.axes, nullptr, kDroneSoundNearRadius,
                             kDroneSoundNearFactor);
}

float CDroneFighter::Spread(float v)
{
    CRandom* random = DroneRandom();
    const float r = random ? random->NextUnit() : 0.0f;
    float x = 2.0f * v * r;
    if (x > v) x = v - x;
    return x;
}

float CDroneFighter::SignedRate()
{
    CRandom* random = DroneRandom();
    const float r = random ? random->NextUnit() : 0.0f;
    const float w = mSwarmRotationMax - mSwarmRotationMin;
    const float x = 2.0f * w * r;
    return x <= w ? mSwarmRotationMin + x : (w - x) - mSwarmRotationMin;
}
