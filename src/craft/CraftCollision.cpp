// The craft's collision response and its built-in properties.
#include <array>
#include <cmath>

#include "actorctrl/LevelOfDifficultyInfo.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionStrategy.h"
#include "collision/CollisionTask.h"
#include "collision/MeshCollisionShape.h"
#include "core/ClassManager.h"
#include "core/Factory.h"
#include "core/Log.h"
#include "core/StringHash.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"
#include "god/AbsGameObjectDB.h"
#include "platform/host/ShownText.h"
#include "weapons/Component.h"
#include "motion/FlightModel.h"
#include "motion/MotionUnits.h"
#include "powers/ZenthHost.h"
#include "weapons/Projectile.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
const CVector3 kUp(0.0f, 0.0f, 1.0f);

// Whether a path whose angle to a surface has the sine `sine` meets it at
// `limit` radians or more. Compared through the sine, not through the fast
// arc sine, which jumps where its two series meet (at 45 degrees); the
// sine measured from unit vectors may fall a few units of the last place
// short of the limit's own.
bool ReachesAngle(float sine, float limit)
{
    if (limit <= 0.0f) return true;
    if (limit > kHalfPi) return false;
    return sine >= std::sin(limit) - 4e-7f;
}

// --- Contacts ---

// 0.5 below the half-damage speed, rising linearly to 2.0 at the
// double-damage speed, 2.0 above it. Equal speeds make a step: 0.5 below,
// 2.0 at and above.
float SpeedFactor(float speed, float half, float twice)
{
    if (speed < half) return 0.5f;
    if (speed > twice || twice <= half) return 2.0f;
    return 0.5f + 1.5f * (speed - half) / (twice - half);
}

bool IsPlayer(CGameObject* object)
{
    CAbsGameObjectDB* db = CAbsGameObjectDB::GetGOD();
    return object && db && db->IsPlayer(object);
}

bool AreOpponents(uint8_t a, uint8_t b)
{
    return (a == kAffiliationFriendly && b == kAffiliationHostile) ||
           (a == kAffiliationHostile && b == kAffiliationFriendly);
}

bool IsLargeCraft(const CDestructible& object) { return (object.GetTargetFlags() & CDestructible::kTargetNotSmallCraft) != 0; }

// --- Properties ---

enum class EProperty : uint8_t {
    kExplosion,
    kFloat,            // a collision value
    kDifficultyFloat,  // a collision value, or a per-difficulty list
    kAngle,            // a collision value kept in radians, read in degrees
    kUnitFloat,        // a collision value clamped to 0 .. 1
    kVelocityMag,      // the actor's
    kFlightModel,
    kPowerData,
    kCollisionStrategy,
    kPowerHostSetting,
    kAvoidBit,
    kLookAheadTime,
    kLightningExplosion,
};

struct SCraftProperty {
    const char* name;
    EProperty kind;
    uint8_t index;  // the collision value, or the avoidance bit
};

constexpr SCraftProperty kProperties[] = {
    {"explosion", EProperty::kExplosion, 0},
    {"minterraindamage", EProperty::kDifficultyFloat, CCraft::kMinTerrainDamage},
    {"maxterraindamage", EProperty::kDifficultyFloat, CCraft::kMaxTerrainDamage},
    {"terraindeathangle", EProperty::kAngle, CCraft::kTerrainDeathAngle},
    {"velocitymag", EProperty::kVelocityMag, 0},
    {"terraindoubledamagevelocity", EProperty::kFloat, CCraft::kTerrainDoubleDamageVelocity},
    {"terrainhalfdamagevelocity", EProperty::kFloat, CCraft::kTerrainHalfDamageVelocity},
    {"terrainreflectionfactor", EProperty::kFloat, CCraft::kTerrainReflectionFactor},
    {"craftcollisionkillangle", EProperty::kAngle, CCraft::kCraftCollisionKillAngle},
    {"craftcollisionkilldamage", EProperty::kFloat, CCraft::kCraftCollisionKillDamage},
    {"smallcraftcollisionkilldamage", EProperty::kFloat, CCraft::kSmallCraftCollisionKillDamage},
    {"minlargecraftdamage", EProperty::kFloat, CCraft::kMinLargeCraftDamage},
    {"maxlargecraftdamage", EProperty::kFloat, CCraft::kMaxLargeCraftDamage},
    {"minsmallcraftdamage", EProperty::kFloat, CCraft::kMinSmallCraftDamage},
    {"maxsmallcraftdamage", EProperty::kFloat, CCraft::kMaxSmallCraftDamage},
    {"crafthalfdamagevelocity", EProperty::kFloat, CCraft::kCraftHalfDamageVelocity},
    {"craftdoubledamagevelocity", EProperty::kFloat, CCraft::kCraftDoubleDamageVelocity},
    {"craftreflectionfactor", EProperty::kFloat, CCraft::kCraftReflectionFactor},
    {"flightmodel", EProperty::kFlightModel, 0},
    {"craftcollisionvelmult", EProperty::kUnitFloat, CCraft::kCraftCollisionVelMult},
    {"terraincollisionvelmult", EProperty::kUnitFloat, CCraft::kTerrainCollisionVelMult},
    {"defaultzenthdata", EProperty::kPowerData, 0},
    {"collisionstrategy", EProperty::kCollisionStrategy, 0},
    {"coalesceclass", EProperty::kPowerHostSetting, 0},
    {"coalesceerrorclass", EProperty::kPowerHostSetting, 0},
    {"coalesceerrorduration", EProperty::kPowerHostSetting, 0},
    {"coalescesounds", EProperty::kPowerHostSetting, 0},
    {"meditationcompletesound", EProperty::kPowerHostSetting, 0},
    {"wateravoider", EProperty::kAvoidBit, CCraft::kAvoidWater},
    {"airavoider", EProperty::kAvoidBit, CCraft::kAvoidAir},
    {"avoidlookaheadtime", EProperty::kLookAheadTime, 0},
    {"lightningexplosion", EProperty::kLightningExplosion, 0},
    {"useworldpositionforcenter", EProperty::kAvoidBit, CCraft::kUseWorldPositionForCenter},
};
constexpr size_t kPropertyCount = sizeof(kProperties) / sizeof(kProperties[0]);
static_assert(kPropertyCount == 33);

// The craft's property of that name: found by its hash, then compared, so
// that no other name is taken for it.
const SCraftProperty* FindProperty(const std::string& name)
{
    static const std::array<uint32_t, kPropertyCount> hashes = [] {
        std::array<uint32_t, kPropertyCount> h{};
        for (size_t i = 0; i < kPropertyCount; ++i) h[i] = SecondaryHashString(kProperties[i].name);
        return h;
    }();
    const uint32_t hash = SecondaryHashString(name);
    for (size_t i = 0; i < kPropertyCount; ++i)
        if (hashes[i] == hash && name == kProperties[i].name) return &kProperties[i];
    return nullptr;
}

CLevelOfDifficultyInfo* CurrentDifficultyInfo()
{
    static const std::string name = "LevelOfDifficulty";
    return FindNamedObject<CLevelOfDifficultyInfo>(name);
}

// The number of the value; a text is a per-difficulty list when asked.
float ReadNumber(const CValue& value, bool perDifficulty)
{
    if (!perDifficulty || value.GetType() != kValueString) return value.AsFloat();
    CValue picked;
    if (CLevelOfDifficultyInfo* info = CurrentDifficultyInfo())
        info->PickValueForDifficulty(picked, value, ',');
    else
        CLevelOfDifficultyInfo::PickValueForDifficulty(picked, "", value, ',');
    return picked.AsFloat();
}

}  // namespace

// --- Collision response ---

bool CCraft::OnCollision(CCollisionEvent* event, uint32_t)
{
    if (!event) return true;
    bool answer = false;
    bool goOn = true;
    if (mpCollisionStrategy)
        mpCollisionStrategy->HandleCollision(this, *event, goOn, answer);
    else
        answer = true;
    if (!goOn) return answer;

    CVector3 point;
    event->GetCollisionPoint(point);
    if (!event->IsWorldCollision()) {
        CActor* collider = event->GetCollider();
        CActor* collidee = event->GetCollidee();
        CActor* other = collider == this ? collidee : collider;
        if (!other) return answer;
        const float damage = other->GetDamageAgainst(this);
        CProjectile* projectile = dynamic_cast<CProjectile*>(other);
        // A shot that deals nothing (one of the craft's own side) passes.
        if (projectile && damage == 0.0f) return answer;
        if (damage == 0.0f) {
            // Between two colliders the collider's side does the work.
            if (collider && collidee && collider->IsCollider() && collidee->IsCollider() && collidee == this)
                return answer;
            if (!dynamic_cast<CDamageable*>(other)) return answer;
            const float contact = ComputeCraftCollisionDamage(other, *event);
            if (contact > 0.0f) TakeDamage(point, kDamageCraft, other, nullptr, kUp, contact);
            return answer;
        }
        CGameObject* damager = other;
        if (projectile) {
            CActor* owner = projectile->GetOwner();
            damager = owner;
            auto* ownerCraft = dynamic_cast<CCraft*>(owner);
            if (ownerCraft && IsPlayer(this) &&
                AreOpponents(CGameObject::GetAffiliation(), ownerCraft->CGameObject::GetAffiliation()) &&
                (ownerCraft->GetTargetFlags() & kTargetAuto))
                SetRevengeTarget(ownerCraft);
        }
        TakeDamage(point, projectile ? kDamageProjectile : kDamageCraft, damager, projectile, kUp, damage);
        return answer;
    }

    CMeshCollisionShape* shape = event->GetWorldObject();
    CActor* owner = shape ? shape->GetOwner() : nullptr;
    CProjectile* projectile = dynamic_cast<CProjectile*>(event->GetCollider());
    if (owner && projectile) {
        CVector3 normal;
        event->GetCollisionNormal(normal);
        const CVector3& velocity = projectile->GetVelocity();
        if (velocity.LengthSquared() > 0.001f && CVector3::Dot(velocity, normal) > 0.0f) normal = -normal;
        const float damage = projectile->GetDamageAgainst(this);
        if (CGameObject* part = shape->GetWorldObject()) {
            CComponentList* components = owner->GetComponents();
            if (!components) return answer;
            for (CComponent* component : *components)
                if (static_cast<CGameObject*>(component) == part)
                    if (auto* destructible = dynamic_cast<CDestructible*>(part))
                        destructible->TakeDamage(point, kDamageProjectile, projectile->GetOwner(), projectile, kUp,
                                                 damage);
            return answer;
        }
        TakeDamage(point, kDamageProjectile, projectile->GetOwner(), projectile, normal, damage);
        return answer;
    }
    // The craft's own hull, met by its own moving mesh shapes, is no ground.
    if (owner == this) return answer;

    CVector3 normal;
    event->GetCollisionNormal(normal);
    const CVector3 position = event->GetColliderPosition();
    CSGNode* node = GetNode();
    if (node) GetNodeWorldPosition(node);
    float speed = 0.0f;
    float angle = 0.0f;
    float sine = 0.0f;
    if (!ReflectOffSurface(position, normal, speed, angle, sine)) return false;
    const CVector3 here = node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
    // Another actor's hull met as a world shape deals the same blow as the
    // ground, but the blow is that actor's: it names it as its source, so
    // that nothing takes it for the ground's.
    if (ReachesAngle(sine, mafCollision[kTerrainDeathAngle])) {
        TakeDamage(here, kDamageDirect, owner, nullptr, kUp, GetHullHitPoints() + GetShieldHitPoints());
        return answer;
    }
    const float minimum = mafCollision[kMinTerrainDamage];
    const float base = minimum + angle * (mafCollision[kMaxTerrainDamage] - minimum) / mafCollision[kTerrainDeathAngle];
    const float factor =
        SpeedFactor(speed, mafCollision[kTerrainHalfDamageVelocity], mafCollision[kTerrainDoubleDamageVelocity]);
    TakeDamage(here, kDamageTerrain, owner, nullptr, kUp, factor * base);
    return answer;
}

bool CCraft::ReflectOffSurface(const CVector3& position, const CVector3& surfaceNormal, float& speed, float& angle,
                               float& sine)
{
    const CVector3 velocity = GetVelocity();
    const float squared = velocity.LengthSquared();
    // A normal of another length than 1 would change the reflected speed;
    // one without a length, or a velocity or normal that is no number,
    // bounces nothing.
    const CVector3 normal = CVector3::Normalize(surfaceNormal);
    if (!(squared >= 0.001f) || !std::isfinite(squared) || !std::isfinite(normal.LengthSquared()) ||
        !(CVector3::Dot(velocity, normal) < 0.0f))
        return false;
    speed = std::sqrt(squared);
    const CVector3 u = velocity * (1.0f / speed);
    float c = -CVector3::Dot(u, normal);
    if (c < 0.04f) c = 0.04f;
    if (c > 1.0f) c = 1.0f;
    const CVector3 reflected = u + normal * (2.0f * c);
    SetVelocity(reflected * (mafCollision[kCraftCollisionVelMult] * speed));
    angle = kHalfPi - FastAcos(c);
    sine = c;

    // Turn the craft's axes about the axis the reflection turned its path.
    CVector3 axis = CVector3::Cross(u, reflected + CVector3(0.001f, 0.001f, 0.001f));
    const float axisLength = axis.Normalize();
    CSGNode* node = GetNode();
    if (node && axisLength > 0.0f && std::isfinite(axisLength)) {
        CMatrix3 turn;
        CMatrix3::SetAxisAngle(turn, axis, angle * (1.0f + mafCollision[kCraftReflectionFactor]));
        const CMatrix3 current = *GetNodeWorldOrientation(node);
        CMatrix3 rotation;
        for (int row = 0; row < 3; ++row) rotation.SetRow(row, turn.Transform(current.GetRow(row)));
        SetWorldRotation(rotation);
    }

    // One unit off the contact along the new path.
    SetPosition(position + CVector3::Normalize(reflected));
    if (CCollisionTask* task = mCollisionTask.Get()) task->RelocateObject(this);
    return true;
}

float CCraft::ComputeCraftCollisionDamage(CActor* other, const CCollisionEvent& event)
{
    if (IsLargeCraft(*this) || !other) return 0.0f;
    const bool striking = event.GetCollider() == this;
    const CVector3& normal = striking ? event.otherContactNormal : event.ownContactNormal;
    const CVector3 position = striking ? event.GetColliderPosition() : event.GetCollideePosition();
    float speed = 0.0f;
    float angle = 0.0f;
    float sine = 0.0f;
    if (!ReflectOffSurface(position, normal, speed, angle, sine)) return 0.0f;

    const bool otherIsPlayer = IsPlayer(other);
    const bool selfIsPlayer = IsPlayer(this);
    auto* otherCraft = dynamic_cast<CCraft*>(other);
    const bool otherIsLarge = !otherCraft || IsLargeCraft(*otherCraft);
    float minimum = 0.0f;
    float maximum = 0.0f;
    float kill = 0.0f;
    if (otherIsPlayer || selfIsPlayer) {
        minimum = mafCollision[otherIsLarge ? kMinLargeCraftDamage : kMinSmallCraftDamage];
        maximum = mafCollision[otherIsLarge ? kMaxLargeCraftDamage : kMaxSmallCraftDamage];
        kill = mafCollision[otherIsLarge ? kCraftCollisionKillDamage : kSmallCraftCollisionKillDamage];
    }
    const float killAngle = mafCollision[kCraftCollisionKillAngle];
    if (!ReachesAngle(sine, killAngle)) {
        const float base = minimum + angle * (maximum - minimum) / killAngle;
        return SpeedFactor(speed, mafCollision[kCraftHalfDamageVelocity], mafCollision[kCraftDoubleDamageVelocity]) *
               base;
    }
    return otherIsPlayer || selfIsPlayer || otherIsLarge ? kill : 0.0f;
}

void CCraft::InstallCollisionStrategy(const std::string& className)
{
    DropCollisionStrategy();
    CClassManager* manager = GetClassManager();
    CZOVObject* object = manager->CreateObjectByName(className, nullptr);
    auto* strategy = dynamic_cast<CCollisionStrategy*>(object);
    if (!strategy) {
        if (object) manager->DestroyObject(object);
        return;
    }
    mpCollisionStrategy = strategy;
    mbOwnsCollisionStrategy = true;
}

// --- Properties ---

void CCraft::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    for (const SCraftProperty& property : kProperties) names.insert(property.name);
    CDestructible::AddBuiltinPropertyNames(names);
    std::vector<std::string> targeterNames;
    CTargeter::GetTargeterPropertyNames(targeterNames);
    for (const std::string& name : targeterNames) names.insert(name);
}

CPropertyNameSet& CCraft::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CCraft::GetBuiltinProperty(const std::string& name, CValue& value)
{
    const SCraftProperty* property = FindProperty(name);
    switch (property ? property->kind : EProperty::kVelocityMag) {
    case EProperty::kExplosion:
        value.SetString(GetExplosionClassName());
        return kPropertyHandled;
    case EProperty::kFloat:
    case EProperty::kDifficultyFloat:
    case EProperty::kUnitFloat:
        value.SetFloat(mafCollision[property->index]);
        return kPropertyHandled;
    case EProperty::kAngle:
        value.SetFloat(mafCollision[property->index] * kRadiansToDegrees);
        return kPropertyHandled;
    case EProperty::kFlightModel:
        value.SetString(mpFlightModel ? mpFlightModel->GetFullName() : std::string("NONE"));
        return kPropertyHandled;
    case EProperty::kPowerData:
        value.SetString(mpZenthHost ? mpZenthHost->GetPowerDataName() : std::string("NULL"));
        return kPropertyHandled;
    case EProperty::kPowerHostSetting:
        // Written only.
        value.SetString("NULL");
        return kPropertyHandled;
    case EProperty::kAvoidBit:
        value.SetBool((mAvoidFlags & property->index) != 0);
        return kPropertyHandled;
    case EProperty::kLookAheadTime:
        value.SetFloat(mfAvoidLookAheadTime);
        return kPropertyHandled;
    case EProperty::kLightningExplosion:
        value.SetString(mLightningExplosion);
        return kPropertyHandled;
    case EProperty::kVelocityMag:
    case EProperty::kCollisionStrategy:
        break;
    }
    if (CDestructible::GetBuiltinProperty(name, value) == kPropertyHandled) return kPropertyHandled;
    return GetTargeterProperty(name, value);
}

uint8_t CCraft::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    const SCraftProperty* property = FindProperty(name);
    float number = 0.0f;
    switch (property ? property->kind : EProperty::kVelocityMag) {
    case EProperty::kExplosion:
        SetExplosionClass(value.ToString());
        return kPropertyHandled;
    case EProperty::kFloat:
    case EProperty::kDifficultyFloat:
        number = ReadNumber(value, property->kind == EProperty::kDifficultyFloat);
        if (std::isfinite(number)) mafCollision[property->index] = number;
        return kPropertyHandled;
    case EProperty::kAngle:
        number = value.AsFloat();
        if (std::isfinite(number)) mafCollision[property->index] = number * kDegreesToRadians;
        return kPropertyHandled;
    case EProperty::kUnitFloat:
        number = value.AsFloat();
        if (std::isfinite(number)) mafCollision[property->index] = number < 0.0f ? 0.0f : number > 1.0f ? 1.0f : number;
        return kPropertyHandled;
    case EProperty::kFlightModel:
        LogInfo("The flight model can't be set from a property.");
        return kPropertyHandled;
    case EProperty::kPowerData:
    case EProperty::kPowerHostSetting:
        // The host refuses by its result; the craft says so and goes on.
        SetPowerHostProperty(name, value);
        return kPropertyHandled;
    case EProperty::kCollisionStrategy:
        InstallCollisionStrategy(value.ToString());
        return kPropertyHandled;
    case EProperty::kAvoidBit:
        mAvoidFlags = value.AsBool() ? (mAvoidFlags | property->index) : (mAvoidFlags & ~property->index);
        return kPropertyHandled;
    case EProperty::kLookAheadTime:
        number = value.AsFloat();
        if (number > 0.0f && std::isfinite(number)) mfAvoidLookAheadTime = number;
        return kPropertyHandled;
    case EProperty::kLightningExplosion:
        mLightningExplosion = value.ToString();
        return kPropertyHandled;
    case EProperty::kVelocityMag:
        // The actor sets it; a magnitude that is no finite number would
        // leave the craft without a velocity it can fly or bounce with.
        if (!std::isfinite(value.AsFloat())) return kPropertyHandled;
        break;
    }
    if (CDestructible::SetBuiltinProperty(name, value) == kPropertyHandled) return kPropertyHandled;
    return SetTargeterProperty(name, value);
}

void CCraft::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const SCraftProperty& property : kProperties) {
        switch (property.kind) {
        case EProperty::kCollisionStrategy:
            if (mpCollisionStrategy)
                if (CFactory* factory = GetClassManager()->FindFactory(mpCollisionStrategy->GetClassID()))
                    properties[property.name].SetString(factory->GetClassName());
            continue;
        case EProperty::kPowerData:
            if (mpZenthHost) GetBuiltinProperty(property.name, properties[property.name]);
            continue;
        case EProperty::kVelocityMag:
        case EProperty::kPowerHostSetting:
            continue;
        default:
            GetBuiltinProperty(property.name, properties[property.name]);
        }
    }
    CDestructible::GetBuiltinProperties(properties);
    GetTargeterProperties(properties);
}

void CCraft::SetPowerHostProperty(const std::string& name, const CValue& value)
{
    CreateZenthPowerHost();
    if (!mpZenthHost) return;
    const std::string text = value.ToString();
    if (name == "defaultzenthdata") {
        if (mpZenthHost->SetZenthData(text) != 0)
            Log(kLogWarning, "Error setting zenth data %s for craft %s.", host::CShownText(text).c_str(),
                host::CShownText(GetName()).c_str());
    } else if (name == "coalesceclass") {
        if (mpZenthHost->SetCoalesceClass(text) != 0) Log(kLogWarning, "Unable to set coalesce class %s.",
            host::CShownText(text).c_str());
    } else if (name == "coalesceerrorclass") {
        if (mpZenthHost->SetCoalesceErrorClass(text) != 0)
            Log(kLogWarning, "Unable to set coalesce error class %s.", host::CShownText(text).c_str());
    } else if (name == "coalesceerrorduration") {
        const float seconds = value.AsFloat();
        if (mpZenthHost->SetCoalesceErrorDuration(seconds) != 0)
            Log(kLogWarning, "Unable to set coalesce error duration %f.", static_cast<double>(seconds));
    } else if (name == "coalescesounds") {
        if (mpZenthHost->SetCoalesceSounds(text) != 0)
            Log(kLogWarning, "Unable to set coalesce sounds (%s).", host::CShownText(text).c_str());
    } else if (name == "meditationcompletesound") {
        if (mpZenthHost->SetMeditationCompleteSound(text) != 0)
            Log(kLogWarning, "Unable to set meditation complete sound (%s).", host::CShownText(text).c_str());
    }
}
