#include "weapons/ChaffMissile.h"

#include <algorithm>
#include <cmath>

#include "collision/CollisionRecord.h"
#include "core/NamedObjectCache.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "weapons/Bomblet.h"
#include "weapons/BombletManager.h"
#include "weapons/ExplosionEvents.h"
#include "weapons/ExplosionManager.h"
#include "weapons/FiniteNumber.h"
#include "weapons/HashedKeys.h"
#include "weapons/PropertyText.h"

namespace {

enum EChaffKey {
    kChaffVelocityMag, kChaffTimeToDetonate, kChaffLifetime, kChaffDamageDealt, kChaffDamageRadius,
    kChaffBombletKillRadius, kChaffKeyEnd
};
const char* const kChaffKeys[kChaffKeyEnd] = {"velocitymag",  "timetodetonate", "chafflifetime",
                                              "damagedealt",  "damageradius",   "bombletkillradius"};

int FindChaffKey(const std::string& name)
{
    static const THashedKeys<kChaffKeyEnd> keys(kChaffKeys);
    return keys.Find(name);
}

CVector3 ChaffPosition(CSGNode* node) { return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3(); }

CBombletManager* ChaffBomblets()
{
    static CNamedObjectCache<CBombletManager> bomblets("BombletMgr");
    return bomblets.Get();
}

CExplosionManager* ChaffExplosions()
{
    static CNamedObjectCache<CExplosionManager> explosions("ExplosionMgr");
    return explosions.Get();
}

// The object's own text, or the fallback's when it has none.
std::string OwnOrFallback(CGameObject& object, CGameObject& fallback, const char* key)
{
    std::string text = PropertyText(object, key);
    return text.empty() ? PropertyText(fallback, key) : text;
}

}  // namespace

CChaffMissile::CChaffMissile()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    SetLifespan(mTimeToDetonate);
}

void CChaffMissile::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* key : kChaffKeys) names.insert(key);
    CProjectile::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CChaffMissile::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CChaffMissile::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (FindChaffKey(name)) {
    case kChaffVelocityMag: value.SetFloat(mSpeed); break;
    case kChaffTimeToDetonate: value.SetFloat(mTimeToDetonate); break;
    case kChaffLifetime: value.SetFloat(mChaffLifetime); break;
    case kChaffDamageDealt: value.SetFloat(mDamageDealt); break;
    case kChaffDamageRadius: value.SetFloat(std::sqrt(mDamageRadiusSquared)); break;
    case kChaffBombletKillRadius: value.SetFloat(std::sqrt(mKillRadiusSquared)); break;
    default: return CProjectile::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CChaffMissile::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const int key = FindChaffKey(name);
    if (key == kChaffKeyEnd) return CProjectile::SetBuiltinProperty(name, value);
    float number = 0.0f;
    if (!ReadFiniteNumber(value, number)) return kPropertyHandled;
    switch (key) {
    case kChaffVelocityMag: {
        mSpeed = number;
        CVector3 forward;
        GetForwardVector(forward);
        const CVector3 velocity = forward * mSpeed;
        if (velocity.IsFinite()) SetVelocity(velocity);
        break;
    }
    case kChaffTimeToDetonate: mTimeToDetonate = number; break;
    case kChaffLifetime: mChaffLifetime = number; break;
    case kChaffDamageDealt: mDamageDealt = number; break;
    case kChaffDamageRadius: mDamageRadiusSquared = number * number; break;
    default: mKillRadiusSquared = number * number; break;
    }
    return kPropertyHandled;
}

void CChaffMissile::GetBuiltinProperties(CPropertyMap& properties)
{
    CProjectile::GetBuiltinProperties(properties);
    for (const char* key : kChaffKeys) GetBuiltinProperty(key, properties[key]);
}

void CChaffMissile::SetLaunchTransform(const CMatrix3& rotation)
{
    SetRotation(rotation);
    CVector3 forward;
    GetForwardVector(forward);
    const CVector3 velocity = forward * mSpeed;
    if (velocity.IsFinite()) SetVelocity(velocity);
}

void CChaffMissile::Update(float gameMs)
{
    if (!(gameMs >= 0.0f) || !std::isfinite(gameMs)) return;
    const float t = gameMs / 1000.0f;
    SetLifespan(GetLifespan() - t);
    if (!mbDetonated) {
        // Only the part of the frame before the burst is flown.
        const float step = GetLifespan() < 0.0f ? t + GetLifespan() : t;
        const CVector3 position = ChaffPosition(GetNode()) + GetVelocity() * step;
        if (position.IsFinite()) SetLocalPosition(position);
        if (GetLifespan() < 0.0f) Burst();
        return;
    }
    if (GetLifespan() < 0.0f) SetLifespan(0.0f);
    KillNearestBomblet();
}

void CChaffMissile::Burst()
{
    mbDetonated = true;
    SetHidden(true);
    SetLifespan(mChaffLifetime);
    const std::string explosion = PropertyText(*this, "explosion");
    if (explosion.empty()) return;
    if (CExplosionManager* explosions = ChaffExplosions())
        explosions->PlayImpact(this, ChaffPosition(GetNode()), CVector3(0.0f, 0.0f, 1.0f), explosion,
                               PropertyText(*this, "explosionitem"), EXPLOSION_DEFAULT);
}

void CChaffMissile::KillNearestBomblet()
{
    CBombletManager* bomblets = ChaffBomblets();
    if (!bomblets) return;
    const CVector3 at = ChaffPosition(GetNode());
    CBombletSuperClass* bomblet = bomblets->FindNearestBomblet(at, 0.0f);
    if (!bomblet) return;
    const CVector3 where = ChaffPosition(bomblet->GetNode());
    if (!(CVector3::LengthSquared(where - at) < mKillRadiusSquared)) return;
    // Disarmed and spent: the projectile controller retires it after its
    // pass.
    bomblet->Disarm();
    bomblet->SetLifespan(0.0f);
    const std::string explosion = OwnOrFallback(*bomblet, *this, "chaffexplosion");
    if (explosion.empty()) return;
    if (CExplosionManager* explosions = ChaffExplosions())
        explosions->PlayImpact(bomblet, where, CVector3(0.0f, 0.0f, 1.0f), explosion,
                               OwnOrFallback(*bomblet, *this, "chaffitem"), EXPLOSION_DEFAULT);
}

bool CChaffMissile::IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                                     CVector3& contact)
{
    if (!mbDetonated) return CProjectile::IntersectSegment(own, other, entry, exit, contact);
    CActor* object = other ? other->GetObject() : nullptr;
    if (!object) return false;
    const uint32_t id = NetIDSerial(object->GetNetID());
    if (std::find(mHitNetIDs.begin(), mHitNetIDs.end(), id) != mHitNetIDs.end()) return false;
    const CVector3 d = ChaffPosition(object->GetNode()) - ChaffPosition(GetNode());
    if (!(d.LengthSquared() < mDamageRadiusSquared)) return false;
    mHitNetIDs.push_back(id);
    // The hit is placed on the object reached (its damage and its hit
    // explosion go there), as the flak's burst places its hits.
    contact = other->GetStoredPosition();
    return true;
}
