#include "weapons/BombletPowerwave.h"

#include <cmath>

#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "core/NamedObjectCache.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "script/scene/Scene.h"
#include "weapons/ExplosionEvents.h"
#include "weapons/ExplosionManager.h"
#include "weapons/FiniteNumber.h"
#include "weapons/PropertyText.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;
constexpr float kFlatDirection = 1e-6f;
const char kDefaultPowerwaveClass[] = "CCraftExplosion";

enum EPowerwaveKey {
    kLifeAfterCollision, kTerrainVelocity, kCreationFrequency, kCreationLifetime, kConeHalfAngle, kNumberOfLines,
    kFriendlyDamageMultiplier, kPowerwaveKeyEnd
};
const char* const kPowerwaveKeys[kPowerwaveKeyEnd] = {
    "lifeaftercollision", "terrainvelocity", "creationfrequency", "creationlifetime",
    "conehalfangle", "numberoflines", "friendlydamagemultiplier"};

int FindPowerwaveKey(const std::string& name)
{
    for (int i = 0; i < kPowerwaveKeyEnd; ++i)
        if (name == kPowerwaveKeys[i]) return i;
    return kPowerwaveKeyEnd;
}

CVector3 PowerwavePosition(CSGNode* node) { return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3(); }

CScene* PowerwaveScene()
{
    static CNamedObjectCache<CScene> scene("Scene");
    return scene.Get();
}

CExplosionManager* PowerwaveExplosions()
{
    static CNamedObjectCache<CExplosionManager> explosions("ExplosionMgr");
    return explosions.Get();
}

CCollisionTask* PowerwaveCollisionTask()
{
    static CNamedObjectCache<CCollisionTask> task("CollisionTask");
    return task.Get();
}

}  // namespace

CBombletPowerwave::CBombletPowerwave()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    mRings.reserve(16);
}

void CBombletPowerwave::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const char* key : kPowerwaveKeys) names.insert(key);
    CBombletSuperClass::AddBuiltinPropertyNames(names);
}

CPropertyNameSet& CBombletPowerwave::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CBombletPowerwave::GetBuiltinProperty(const std::string& name, CValue& value)
{
    switch (FindPowerwaveKey(name)) {
    case kLifeAfterCollision: value.SetFloat(mLifeAfterCollisionMs * 0.001f); break;
    case kTerrainVelocity: value.SetFloat(mTerrainVelocity); break;
    case kCreationFrequency: value.SetFloat(mCreationPeriodMs * 0.001f); break;
    case kCreationLifetime: value.SetFloat(mCreationLifetimeMs * 0.001f); break;
    case kConeHalfAngle: value.SetFloat(mConeHalfAngle * kRadiansToDegrees); break;
    case kNumberOfLines: value.SetULong(mLines); break;
    case kFriendlyDamageMultiplier: value.SetFloat(mFriendlyMultiplier); break;
    default: return CBombletSuperClass::GetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

uint8_t CBombletPowerwave::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const int key = FindPowerwaveKey(name);
    if (key == kPowerwaveKeyEnd) return CBombletSuperClass::SetBuiltinProperty(name, value);
    if (key == kNumberOfLines) {
        const uint32_t lines = value.AsULong();
        if (lines > kMaxLines) return kPropertyRefused;
        mLines = lines;
        return kPropertyHandled;
    }
    float number = 0.0f;
    if (!ReadFiniteNumber(value, number)) return kPropertyHandled;
    switch (key) {
    case kLifeAfterCollision: mLifeAfterCollisionMs = number * 1000.0f; break;
    case kTerrainVelocity: mTerrainVelocity = number; break;
    case kCreationFrequency: mCreationPeriodMs = number * 1000.0f; break;
    case kCreationLifetime: mCreationLifetimeMs = number * 1000.0f; break;
    case kConeHalfAngle: mConeHalfAngle = number * kDegreesToRadians; break;
    default: mFriendlyMultiplier = number; break;
    }
    return kPropertyHandled;
}

void CBombletPowerwave::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* key : kPowerwaveKeys) GetBuiltinProperty(key, properties[key]);
    CBombletSuperClass::GetBuiltinProperties(properties);
}

void CBombletPowerwave::Launch()
{
    CBombletSuperClass::Launch();
    mDirection = CVector3(0.0f, 1.0f, 0.0f);
    CActor* owner = GetOwnerActor();
    if (!owner) return;
    CSGNode* ownerNode = owner->GetNode();
    const CMatrix3 turn = ownerNode ? *GetNodeWorldOrientation(ownerNode) : CMatrix3();
    CVector3 direction = owner->GetVelocity() + turn.Transform(GetMuzzleVelocity());
    direction.z = 0.0f;
    const float squared = direction.LengthSquared();
    if (squared > kFlatDirection && std::isfinite(squared)) mDirection = direction * (1.0f / std::sqrt(squared));
}

bool CBombletPowerwave::PlaceOnTerrain(CVector3& point, CVector3& normal)
{
    CCollisionTask* task = PowerwaveCollisionTask();
    return task && task->GetTerrainHeight(point, normal) != 0;
}

void CBombletPowerwave::AdvanceFront()
{
    mFront += mDirection * (mCreationPeriodMs / 1000.0f * mTerrainVelocity);
    CVector3 normal;
    PlaceOnTerrain(mFront, normal);
}

void CBombletPowerwave::Explode(const CVector3* point, const CVector3* normal, bool onPlane)
{
    const CVector3 at = point && point->IsFinite() ? *point : PowerwavePosition(GetNode());
    const CVector3 up(0.0f, 0.0f, 1.0f);
    // A wave whose rings cannot grow ends at once.
    SetLifespan(GetExpansionRate() > 0.0f ? mLifeAfterCollisionMs / 1000.0f : 0.0f);
    SetHidden(true);
    SpawnExplosion(at, normal && normal->IsFinite() ? *normal : up, onPlane);
    mNextCreationMark = 1000.0f * GetLifespan() - mCreationPeriodMs;
    mImpact = at;
    mRings.clear();
    mRings.push_back({GetShockwaveRadius(), at});
    mFront = at;
    AdvanceFront();
}

void CBombletPowerwave::SpawnExplosion(const CVector3& point, const CVector3& normal, bool withHitItem)
{
    CExplosionManager* explosions = PowerwaveExplosions();
    if (!explosions) return;
    CScene* scene = PowerwaveScene();
    std::string explosionClass = scene ? PropertyText(*scene, "powerwaveexplosionclass") : std::string();
    if (explosionClass.empty()) explosionClass = kDefaultPowerwaveClass;
    const std::string item = withHitItem ? PropertyText(*this, "powerwavehititem") : std::string();
    explosions->PlayImpact(this, point, normal, explosionClass, item, EXPLOSION_DEFAULT);
}

void CBombletPowerwave::UpdateExplosion(float gameMs)
{
    const float t = gameMs / 1000.0f;
    size_t expired = 0;
    while (expired < mRings.size() && mRings[expired].radius > GetMaxRadius()) ++expired;
    mRings.erase(mRings.begin(), mRings.begin() + static_cast<std::ptrdiff_t>(expired));
    const float growth = GetExpansionRate() * t;
    for (SRing& ring : mRings) ring.radius += growth;

    if (!(1000.0f * GetLifespan() < mNextCreationMark && mCreationLifetimeMs < mNextCreationMark)) return;
    const float r0 = GetShockwaveRadius() + GetExpansionRate() * (mNextCreationMark / 1000.0f - GetLifespan());
    const CVector3 up(0.0f, 0.0f, 1.0f);
    if (mConeHalfAngle == 0.0f || mLines < 2) {
        mRings.push_back({r0, mFront});
        SpawnExplosion(mFront, up, false);
    } else {
        const float step = 2.0f * mConeHalfAngle / static_cast<float>(mLines - 1);
        const CVector3 d = mFront - mImpact;
        float a = -mConeHalfAngle;
        for (uint32_t line = 0; line < mLines; ++line, a += step) {
            const float c = FastCos(a), s = FastSin(a);
            CVector3 q = mImpact + CVector3(d.x * c - d.y * s, d.x * s + d.y * c, d.z);
            CVector3 normal;
            if (!PlaceOnTerrain(q, normal)) normal = up;
            mRings.push_back({r0, q});
            SpawnExplosion(q, normal, false);
        }
    }
    mNextCreationMark -= mCreationPeriodMs;
    AdvanceFront();
}

bool CBombletPowerwave::IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                                         CVector3& contact)
{
    if (IsDisarmed()) return false;
    if (!IsExploded()) return CProjectile::IntersectSegment(own, other, entry, exit, contact);
    CActor* object = other ? other->GetObject() : nullptr;
    if (!object || HasHit(object)) return false;
    const CVector3 at = PowerwavePosition(object->GetNode());
    for (const SRing& ring : mRings) {
        if (!(CVector3::LengthSquared(ring.centre - at) < ring.radius * ring.radius)) continue;
        contact = at;
        entry = 0.0f;
        exit = 0.0f;
        AddHit(object);
        return true;
    }
    return false;
}

float CBombletPowerwave::GetDamageAgainst(CActor* target)
{
    float damage = GetDamageOnDirectHit();
    if (IsExploded()) {
        damage = 0.0f;
        const CVector3 at = target ? PowerwavePosition(target->GetNode()) : CVector3();
        const float maxRadius = GetMaxRadius();
        for (const SRing& ring : mRings) {
            const float squared = CVector3::LengthSquared(ring.centre - at);
            if (!(squared < ring.radius * ring.radius)) continue;
            damage += GetDamageAtEpicenter() * (maxRadius - std::sqrt(squared)) / maxRadius;
        }
    }
    CActor* owner = GetOwnerActor();
    if (owner && target && owner->GetAffiliation() == target->GetAffiliation()) damage *= mFriendlyMultiplier;
    return damage;
}
