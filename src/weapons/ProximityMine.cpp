#include "weapons/ProximityMine.h"

#include <algorithm>
#include <cmath>

#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "core/NamedObjectCache.h"
#include "core/Random.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "geometry/VectorAxis.h"
#include "god/AbsGameObjectDB.h"
#include "script/scene/Scene.h"
#include "weapons/BlastSphere.h"
#include "weapons/ExplosionManager.h"
#include "weapons/FiniteNumber.h"
#include "weapons/HashedKeys.h"
#include "weapons/LaunchScatter.h"

namespace {

constexpr CVector3 kMineGravity{0.0f, 0.0f, -40.0f};

enum EMineKey {
    kMineMuzzleVelX, kMineMuzzleVelY, kMineMuzzleVelZ, kMineMuzzleVarX, kMineMuzzleVarY, kMineMuzzleVarZ, kMineFriendlyTrigger,
    kMinePreArmedDamage, kMineArmedDamage, kMineFriendlyDamageFactor, kMineRadius, kMineExpirationTime, kMineExpirationSound,
    kMineExpirationClass, kMineArmingTime, kMineTravelTime, kMineExplosionSound, kMineExplosionClass, kMineKeyEnd, kNoMineKey = kMineKeyEnd
};
const char* const kMineKeys[kMineKeyEnd] = {
    "muzzlevelx", "muzzlevely", "muzzlevelz", "muzzlevarx", "muzzlevary", "muzzlevarz", "friendlytrigger",
    "prearmeddamage", "armeddamage", "friendlydamagefactor", "radius", "expirationtime",
    "expirationexplosionsoundname", "expirationexplosionclassname", "armingtime", "traveltime",
    "explosionsoundname", "explosionclassname"};

EMineKey FindMineKey(const std::string& name)
{
    static const THashedKeys<kMineKeyEnd> keys(kMineKeys);
    return static_cast<EMineKey>(keys.Find(name));
}

CVector3 MineNodePosition(CSGNode* node) { return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3(); }

bool OnSameSide(const CGameObject* a, const CGameObject* b)
{
    const uint8_t first = a->GetAffiliation();
    return first == b->GetAffiliation() && (first == kAffiliationFriendly || first == kAffiliationHostile);
}

CRandom* MineRandom()
{
    static CNamedObjectCache<CRandom> random("Random");
    return random.Get();
}

CScene* MineScene()
{
    static CNamedObjectCache<CScene> scene("Scene");
    return scene.Get();
}

CExplosionManager* MineExplosions()
{
    static CNamedObjectCache<CExplosionManager> explosions("ExplosionMgr");
    return explosions.Get();
}

}  // namespace

CProximityMine::CProximityMine()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    SetLifespan(1.0f);
}

void CProximityMine::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* key : kMineKeys) names.insert(key);
    CProjectile::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CProximityMine::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CProximityMine::GetBuiltinProperty(const std::string& name, CValue& value)
{
    const EMineKey key = FindMineKey(name);
    switch (key) {
    case kMineMuzzleVelX:
    case kMineMuzzleVelY:
    case kMineMuzzleVelZ: value.SetFloat(VectorAxis(mMuzzleVelocity, key - kMineMuzzleVelX)); break;
    case kMineMuzzleVarX:
    case kMineMuzzleVarY:
    case kMineMuzzleVarZ: value.SetFloat(VectorAxis(mMuzzleVariance, key - kMineMuzzleVarX)); break;
    case kMineFriendlyTrigger: value.SetBool(mbFriendlyTrigger); break;
    case kMinePreArmedDamage: value.SetFloat(mPreArmedDamage); break;
    case kMineArmedDamage: value.SetFloat(mArmedDamage); break;
    case kMineFriendlyDamageFactor: value.SetFloat(mFriendlyDamageFactor); break;
    case kMineRadius: value.SetFloat(mRadius); break;
    case kMineExpirationTime: value.SetFloat(mExpirationTime); break;
    case kMineExpirationSound: value.SetString(mExpirationSound); break;
    case kMineExpirationClass: value.SetString(mExpirationClass); break;
    case kMineArmingTime: value.SetFloat(mArmingTime); break;
    case kMineTravelTime: value.SetFloat(mTravelTime); break;
    case kMineExplosionSound: value.SetString(mExplosionSound); break;
    case kMineExplosionClass: value.SetString(mExplosionClass); break;
    default: return CProjectile::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CProximityMine::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const EMineKey key = FindMineKey(name);
    switch (key) {
    case kNoMineKey: return CProjectile::SetBuiltinProperty(name, value);
    case kMineFriendlyTrigger: mbFriendlyTrigger = value.AsBool(); return kPropertyHandled;
    case kMineExpirationSound: mExpirationSound = value.AsString(); return kPropertyHandled;
    case kMineExpirationClass: mExpirationClass = value.AsString(); return kPropertyHandled;
    case kMineExplosionSound: mExplosionSound = value.AsString(); return kPropertyHandled;
    case kMineExplosionClass: mExplosionClass = value.AsString(); return kPropertyHandled;
    default: break;
    }
    float number = 0.0f;
    if (!ReadFiniteNumber(value, number)) return kPropertyHandled;
    switch (key) {
    case kMineMuzzleVelX:
    case kMineMuzzleVelY:
    case kMineMuzzleVelZ: VectorAxis(mMuzzleVelocity, key - kMineMuzzleVelX) = number; break;
    case kMineMuzzleVarX:
    case kMineMuzzleVarY:
    case kMineMuzzleVarZ: VectorAxis(mMuzzleVariance, key - kMineMuzzleVarX) = number; break;
    case kMinePreArmedDamage: mPreArmedDamage = number; break;
    case kMineArmedDamage: mArmedDamage = number; break;
    case kMineFriendlyDamageFactor: mFriendlyDamageFactor = number; break;
    case kMineRadius: mRadius = number; break;
    case kMineExpirationTime: mExpirationTime = number; break;
    case kMineArmingTime: mArmingTime = number; break;
    default: mTravelTime = number; break;
    }
    return kPropertyHandled;
}

void CProximityMine::GetBuiltinProperties(CPropertyMap& properties)
{
    CProjectile::GetBuiltinProperties(properties);
    for (const char* key : kMineKeys) GetBuiltinProperty(key, properties[key]);
}

void CProximityMine::Update(float gameMs)
{
    if (!(gameMs > 0.0f)) return;
    mElapsed += 0.001f * gameMs;
    if (mbTravelling) TravelUpdate(gameMs);
    if (!mbArmed) {
        if (!mbLaunched) {
            LaunchMine();
            mbLaunched = true;
        }
        PreArmUpdate(gameMs);
    }
    // A mine armed just now is due its armed update at once: one whose
    // expiration time has passed expires in the update that arms it.
    if (mbArmed) ArmedUpdate(gameMs);
}

void CProximityMine::LaunchMine()
{
    CRandom* random = MineRandom();
    if (CActor* owner = GetOwnerActor()) {
        SetAffiliation(owner->GetAffiliation());
        const CVector3 velocity = ScatteredLaunchVelocity(*owner, GetNode(), mMuzzleVelocity, mMuzzleVariance, random);
        if (velocity.IsFinite()) SetVelocity(velocity);
    }
    // Without a generator the mine keeps its spin.
    if (random) DrawRandomSpin(random, mSpinAxis, mSpinRate);
    HideArmedModel(true);
    mElapsed = 0.0f;
}

void CProximityMine::TravelUpdate(float gameMs)
{
    if (mElapsed < mTravelTime) {
        const float s = 0.001f * gameMs;
        CSGNode* node = GetNode();
        if (node) {
            CMatrix3 spin;
            CMatrix3::SetAxisAngle(spin, mSpinAxis, mSpinRate * s);
            CMatrix3 turned;
            CMatrix3::Multiply(turned, *GetNodeWorldOrientation(node), spin);
            CVector3 position = MineNodePosition(node) + GetVelocity() * s;
            CVector3 velocity = GetVelocity();
            CScene* scene = MineScene();
            if (scene && scene->GetTerrainFlag()) {
                velocity += kMineGravity * s;
                position += kMineGravity * (s * 0.5f * s);
            }
            // Data can make a sum overflow; the mine keeps its last finite
            // state.
            if (position.IsFinite()) SetLocalPosition(position);
            if (velocity.IsFinite()) SetVelocity(velocity);
            if (IsFiniteRotation(turned)) SetRotation(turned);
        }
    }
    if (mElapsed >= mTravelTime) mbTravelling = false;
}

void CProximityMine::PreArmUpdate(float)
{
    // A disarmed mine stays disarmed until it is retired.
    if (mElapsed >= mArmingTime && !mbSpent) Arm();
}

void CProximityMine::Arm()
{
    HideArmedModel(false);
    mbArmed = true;
}

void CProximityMine::ArmedUpdate(float)
{
    if (mExpirationTime > 0.0f && mElapsed >= mExpirationTime) {
        PlayImpact(mExpirationClass, mExpirationSound);
        SetLifespan(0.0f);
    }
}

void CProximityMine::Disarm()
{
    mbArmed = false;
    mbSpent = true;
}

void CProximityMine::HideArmedModel(bool hide)
{
    const CValue& model = GetProperty("armedmodel");
    if (model.IsEmpty()) return;
    std::string path = model.AsString();
    if (path.empty()) return;
    if (path[0] != '\\') path.insert(path.begin(), '\\');
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    CGameObject* part = db ? db->FindObjectByName(GetFullName() + path) : nullptr;
    if (part) part->SetProperty("hidden", CValue(hide));
}

void CProximityMine::PlayImpact(const std::string& className, const std::string& sound)
{
    if (CExplosionManager* explosions = MineExplosions())
        explosions->PlayImpact(this, MineNodePosition(GetNode()), CVector3(0.0f, 0.0f, 1.0f), className, sound,
                               EXPLOSION_DEFAULT);
}

bool CProximityMine::IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                                      CVector3& contact)
{
    if (mbSpent) return false;
    if (!mbArmed) return CProjectile::IntersectSegment(own, other, entry, exit, contact);
    CActor* object = other ? other->GetObject() : nullptr;
    if (!object) return false;
    if (!mbFriendlyTrigger && OnSameSide(this, object)) return false;
    if (!BlastSphereReaches(MineNodePosition(GetNode()), mRadius, object, mHitNetIDs, contact)) return false;
    entry = 0.0f;
    exit = 0.0f;
    return true;
}

float CProximityMine::GetDamageAgainst(CActor* target)
{
    const float damage = mbArmed ? mArmedDamage : mPreArmedDamage;
    return target && OnSameSide(this, target) ? damage * mFriendlyDamageFactor : damage;
}

bool CProximityMine::OnCollision(CCollisionEvent* event, uint32_t)
{
    // A craft's hull comes as a shape of the world, but it is that craft:
    // the mine explodes on it (once) instead of sticking there and hurting
    // it every frame.
    if (event && event->IsWorldCollision() && !event->GetStruckOwner()) {
        SetTerrainCollide(false);
        CVector3 point;
        if (event->pRecord) {
            event->GetCollisionPoint(point);
            if (point.IsFinite()) SetLocalPosition(point);
        }
        mbTravelling = false;
        return true;
    }
    PlayImpact(mExplosionClass, mExplosionSound);
    SetLifespan(0.0f);
    return true;
}
