#include "weapons/Destructible.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <new>
#include <vector>

#include "actorctrl/LevelOfDifficultyInfo.h"
#include "collision/CollisionEvent.h"
#include "collision/CollisionRecord.h"
#include "collision/CollisionTask.h"
#include "collision/MeshCollisionShape.h"
#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/StringHash.h"
#include "engine3d/MeshNode.h"
#include "engine3d/NodeBounds.h"
#include "engine3d/SGNode.h"
#include "geometry/AbsMesh.h"
#include "god/AbsGameObjectDB.h"
#include "weapons/Component.h"
#include "god/GameObjectClass.h"
#include "powers/XGClassDetails.h"
#include "weapons/Projectile.h"

namespace {

const char* const kHitPoints = "hitpoints";
const char* const kMaxHitPoints = "maxhitpoints";
const char* const kMinHitPoints = "minhitpoints";
const char* const kInvincible = "invincible";
const char* const kHullHitPoints = "hullhitpoints";
const char* const kHullMaxHitPoints = "hullmaxhitpoints";
const char* const kShieldHitPoints = "shieldhitpoints";
const char* const kShieldMaxHitPoints = "shieldmaxhitpoints";
const char* const kShieldRechargeRate = "shieldrechargerate";
const char* const kShieldDepletedRechargeRate = "shielddepletedrechargerate";
const char* const kAIOnlyTarget = "aionlytarget";
const char* const kAutoTarget = "autotarget";
const char* const kManualTarget = "manualtarget";
const char* const kGroundCraft = "groundcraft";
const char* const kSmallCraft = "smallcraft";
const char* const kCycleDistance = "componentcycletargetdistance";
const char* const kBoresightDistance = "componentboresighttargetdistance";

// The keys before the damage factors, in the order of the dump and the names.
const char* const kPlainKeys[] = {kHitPoints,          kMaxHitPoints,       kMinHitPoints,
                                  kInvincible,         kHullHitPoints,      kHullMaxHitPoints,
                                  kShieldHitPoints,    kShieldMaxHitPoints, kShieldRechargeRate,
                                  kShieldDepletedRechargeRate, kAIOnlyTarget, kAutoTarget,
                                  kManualTarget,       kGroundCraft,        kSmallCraft,
                                  kCycleDistance,      kBoresightDistance};

// The factor keys by kind, each easy, medium, hard.
const char* const kFactorKeys[kScaledDamageKinds][3] = {
    {"easy_projectiledamagefactor", "medium_projectiledamagefactor", "hard_projectiledamagefactor"},
    {"easy_craftdamagefactor", "medium_craftdamagefactor", "hard_craftdamagefactor"},
    {"easy_terraindamagefactor", "medium_terraindamagefactor", "hard_terraindamagefactor"},
    {"easy_zenthlightningfactor", "medium_zenthlightningfactor", "hard_zenthlightningfactor"},
    {"easy_zenthshockwavefactor", "medium_zenthshockwavefactor", "hard_zenthshockwavefactor"},
};
const char* const kDifficultyPrefixes[3] = {"easy", "medium", "hard"};

// Whether the name may be one of the keys above: most names asked of a
// destructible are not, and one hash compared with a table spares them the
// string compares of the whole list.
bool MayBeOwnKey(const std::string& name)
{
    constexpr size_t kKeyCount = std::size(kPlainKeys) + kScaledDamageKinds * 3;
    static const std::array<uint32_t, kKeyCount> hashes = [] {
        std::array<uint32_t, kKeyCount> h{};
        size_t i = 0;
        for (const char* key : kPlainKeys) h[i++] = SecondaryHashString(key);
        for (const auto& kind : kFactorKeys)
            for (const char* key : kind) h[i++] = SecondaryHashString(key);
        return h;
    }();
    const uint32_t hash = SecondaryHashString(name);
    return std::find(hashes.begin(), hashes.end(), hash) != hashes.end();
}

// Finds a factor key: its kind and difficulty; false for other keys.
bool FindFactorKey(const std::string& name, int& kind, int& level)
{
    for (kind = 0; kind < kScaledDamageKinds; ++kind)
        for (level = 0; level < 3; ++level)
            if (name == kFactorKeys[kind][level]) return true;
    return false;
}

// Looked up at each use: the game may replace it, and a kept pointer could
// outlive its object.
CLevelOfDifficultyInfo* CurrentDifficultyInfo()
{
    static const std::string name = "LevelOfDifficulty";
    return FindNamedObject<CLevelOfDifficultyInfo>(name);
}

// A hit-point value: a number, or a per-difficulty list of them (the first
// entry when there is no difficulty object). False when it is not a finite
// number, so that no hit points become NaN.
bool ReadHitPoints(const CValue& value, float& out)
{
    if (value.GetType() == kValueString) {
        CValue picked;
        if (CLevelOfDifficultyInfo* info = CurrentDifficultyInfo())
            info->PickValueForDifficulty(picked, value, ',');
        else
            CLevelOfDifficultyInfo::PickValueForDifficulty(picked, "", value, ',');
        out = picked.AsFloat();
    } else {
        out = value.AsFloat();
    }
    return std::isfinite(out);
}

bool ReadFinite(const CValue& value, float& out)
{
    out = value.AsFloat();
    return std::isfinite(out);
}

float Percent(float part, float whole) { return whole > 0.0f ? 100.0f * part / whole : 0.0f; }

float StoredSquare(float distance) { return distance < 0.0f ? 0.0f : distance * distance; }
float RootOfSquare(float square) { return square > 0.0f ? std::sqrt(square) : 0.0f; }

}  // namespace

// --- CDamageable ---

void CDamageable::SetHullHitPoints(float value)
{
    mfHullHitPoints = value;
    if (mfHullMaxHitPoints < value) mfHullMaxHitPoints = value;
}

void CDamageable::SetShieldHitPoints(float value)
{
    mfShieldHitPoints = value;
    if (mfShieldMaxHitPoints < value) mfShieldMaxHitPoints = value;
}

void CDamageable::SetHullMaxHitPoints(float value)
{
    mfHullMaxHitPoints = value;
    mfMaxHitPoints = mfShieldMaxHitPoints + value;
}

void CDamageable::SetShieldMaxHitPoints(float value)
{
    mfShieldMaxHitPoints = value;
    mfMaxHitPoints = value + mfHullMaxHitPoints;
}

void CDamageable::DistributeHitPoints(float total)
{
    mfHullHitPoints = std::min(total, mfHullMaxHitPoints);
    if (total - mfHullHitPoints > 0.0f) mfShieldHitPoints = total - mfHullHitPoints;
}

// --- CDestructible ---

CDestructible::CDestructible()
{
    if (msBuiltinNames.empty()) AddBuiltinPropertyNames(msBuiltinNames);
    SetCollision(kActorCollidee | kActorTerrainCollisionOff);
}

float CDestructible::GetDamageFactor(uint8_t kind, float amount) const
{
    return kind < kScaledDamageKinds ? amount * mafDamageFactors[kind] : amount;
}

void CDestructible::TakeDamage(const CVector3& point, uint8_t kind, CGameObject* source, CProjectile* projectile,
                               const CVector3& direction, float amount)
{
    float damage = GetDamageFactor(kind, amount);
    if (!std::isfinite(damage) || damage <= 0.0f || mbInvincible || GetHitPoints() <= 0.0f) return;

    uint8_t mode = kDamageModeShieldThenHull;
    if (projectile)
        mode = projectile->GetDamageKind();
    else if (CActor* attacker = dynamic_cast<CActor*>(source))
        mode = attacker->GetDamageKind();

    float hullDamage = 0.0f;
    float shieldDamage = 0.0f;
    bool floorRule = false;
    switch (mode) {
    case kDamageModeShieldThenHull:
        if (mfShieldHitPoints > 0.0f) {
            if (damage < mfShieldHitPoints) {
                shieldDamage = damage;
            } else {
                shieldDamage = mfShieldHitPoints;
                hullDamage = damage - mfShieldHitPoints;
            }
        } else {
            hullDamage = damage;
        }
        if (damage < mfShieldHitPoints) {
            mfShieldHitPoints -= damage;
        } else {
            const float overflow = damage - mfShieldHitPoints;
            mfShieldHitPoints = 0.0f;
            if (overflow > 0.0f) mfHullHitPoints = std::max(0.0f, mfHullHitPoints - overflow);
        }
        floorRule = true;
        break;
    case kDamageModeShieldOnly:
        if (mfShieldHitPoints > 0.0f) shieldDamage = std::min(damage, mfShieldHitPoints);
        mfShieldHitPoints = damage < mfShieldHitPoints ? mfShieldHitPoints - damage : 0.0f;
        floorRule = true;
        break;
    case kDamageModeHullOnly:
        if (mfHullHitPoints > 0.0f) hullDamage = std::min(damage, mfHullHitPoints);
        mfHullHitPoints = damage < mfHullHitPoints ? mfHullHitPoints - damage : 0.0f;
        if (mfHullHitPoints < mfMinHitPoints) mfHullHitPoints = mfMinHitPoints;
        if (mfHullHitPoints <= 0.0f) {
            shieldDamage = mfShieldHitPoints;
            damage += mfShieldHitPoints;
            mfShieldHitPoints = 0.0f;
        }
        break;
    default:
        break;
    }
    if (floorRule && GetHitPoints() < mfMinHitPoints) {
        mfHullHitPoints = std::min(mfMinHitPoints, mfHullMaxHitPoints);
        if (mfMinHitPoints - mfHullHitPoints > 0.0f) mfShieldHitPoints = mfMinHitPoints - mfHullHitPoints;
    }

    CDamageEvent event;
    event.fDamage = damage;
    event.fHitPoints = GetHitPoints();
    event.fDamagePercent = Percent(damage, mfMaxHitPoints);
    event.fHealthPercent = Percent(event.fHitPoints, mfMaxHitPoints);
    event.fShieldHitPoints = mfShieldHitPoints;
    event.fShieldPercent = Percent(mfShieldHitPoints, mfShieldMaxHitPoints);
    event.fHullHitPoints = mfHullHitPoints;
    event.fHullPercent = Percent(mfHullHitPoints, mfHullMaxHitPoints);
    event.fHullDamage = hullDamage;
    event.fShieldDamage = shieldDamage;
    event.pSource = source;
    event.pTarget = this;
    event.vImpactPoint = point;
    event.vHitPosition = point;
    event.vImpactDirection = direction;
    event.pProjectile = projectile;
    CDamageable::SendEvent(event);

    if (!CAttributeChangeSource::HasSinks()) return;
    SendAttributeChange(kHitPoints);
    if (shieldDamage > 0.0f) SendAttributeChange(kShieldHitPoints);
    if (hullDamage > 0.0f) SendAttributeChange(kHullHitPoints);
}

void CDestructible::SendAttributeChange(const char* name)
{
    CAttributeChangeEvent event;
    event.pObject = this;
    event.name = name;
    CAttributeChangeSource::SendEvent(event);
}

bool CDestructible::OnCollision(CCollisionEvent* event, uint32_t)
{
    if (!event) return true;
    CVector3 point;
    event->GetCollisionPoint(point);
    if (!event->IsWorldCollision()) {
        CActor* other = event->GetCollider();
        if (other == this) other = event->GetCollidee();
        if (!other) return true;
        const float damage = other->GetDamageAgainst(this);
        const CVector3 none;
        if (CProjectile* projectile = dynamic_cast<CProjectile*>(other))
            TakeDamage(point, kDamageProjectile, projectile->GetOwner(), projectile, none, damage);
        else
            TakeDamage(point, kDamageCraft, other, nullptr, none, damage);
        return true;
    }
    CMeshCollisionShape* shape = event->GetWorldObject();
    CProjectile* projectile = dynamic_cast<CProjectile*>(event->GetCollider());
    if (!shape || !shape->GetOwner() || !projectile) return true;
    CVector3 direction;
    event->GetCollisionNormal(direction);
    const CVector3& velocity = projectile->GetVelocity();
    if (CVector3::LengthSquared(velocity) > 0.001f) {
        const float length = std::sqrt(CVector3::LengthSquared(velocity));
        const float along = (velocity.x * direction.x + velocity.y * direction.y + velocity.z * direction.z) / length;
        if (along > 0.0f) direction = CVector3(-direction.x, -direction.y, -direction.z);
    }
    TakeDamage(point, kDamageProjectile, projectile->GetOwner(), projectile, direction,
               projectile->GetDamageAgainst(this));
    return true;
}

void CDestructible::SetTotalHitPoints(float value)
{
    const float total = GetHitPoints();
    if (value < total) {
        CVector3 position;
        GetPosition(position);
        const CVector3 none;
        TakeDamage(position, kDamageDirect, nullptr, nullptr, none, total - value);
    }
    DistributeHitPoints(value);
}

// --- Components and bounds ---

void CDestructible::OnAddedToDatabase()
{
    CActor::OnAddedToDatabase();
    CreateClassComponents();
    ApplyClassComponentProperties();
    ComputeLocalBounds();
}

template <class F>
void CDestructible::ForEachClassDetails(F&& function) const
{
    CGameObjectClass* gameObjectClass = GetClass();
    if (!gameObjectClass) return;
    // A chain longer than this can only be a loop.
    int depth = 0;
    for (CClassInfo* info = gameObjectClass->GetClassInfo(); info && depth < 64; info = info->GetBaseClass(), ++depth)
        if (auto* details = dynamic_cast<CXGClassDetails*>(info->GetDetails())) function(*details);
}

void CDestructible::CreateClassComponents()
{
    ForEachClassDetails([this](const CXGClassDetails& details) {
        if (const XGTransformList* list = details.GetTransforms())
            for (const XGTransformRecord& description : *list) CreateComponent(description);
    });
}

void CDestructible::CreateComponent(const XGTransformRecord& description)
{
    if (description.name.empty() || description.className.empty()) return;
    CClassManager* manager = GetClassManager();
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!manager || !database) return;
    CZOVObject* made = manager->CreateObjectByName(description.className, nullptr);
    if (!made) {
        Log(kLogError, "Could not find factory for class %s as a component.", description.className.c_str());
        return;
    }
    auto* component = dynamic_cast<CDestructible*>(made);
    if (!component) {
        Log(kLogError, "Attempted to create a %s as a component (and that's no component!).",
            description.className.c_str());
        manager->DestroyObject(made);
        return;
    }
    component->SetName(description.name);
    bool added = false;
    if (!description.parentName.empty()) {
        CGameObject* parentObject = database->FindObjectByName(GetFullName() + description.parentName);
        auto* parent = dynamic_cast<CActor*>(parentObject);
        if (parent && !database->FindObjectByName(parent->GetFullName() + "\\" + component->GetFullName()) &&
            database->AddObject(component, parent) == 0) {
            added = true;
            component->OnSetParent(parent);
            CVector3 position;
            parent->GetPosition(position);
            component->SetPosition(position);
        }
    } else if (!database->FindObjectByName(GetFullName() + "\\" + component->GetFullName()) &&
               database->AddObject(component, this) == 0) {
        added = true;
        component->SetLocalPosition(CVector3::FromArray(description.position));
        CMatrix3 rotation;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) rotation.m[row][column] = description.rotation[row][column];
        component->SetRotation(rotation);
        component->OnSetParent(this);
    }
    if (!added) {
        Log(kLogError, "Could not add component %s to GOD -- already present!", description.name.c_str());
        manager->DestroyObject(made);
        return;
    }
    ApplyBoxTreeLevel(component);
}

void CDestructible::ApplyClassComponentProperties()
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    ForEachClassDetails([this, database](const CXGClassDetails& details) {
        const XGPropertySetList* sets = details.GetPropertySets();
        if (!sets) return;
        for (const XGPropertySet& set : *sets) {
            CGameObject* component = database->FindObjectByName(GetFullName() + "\\" + set.name);
            if (!component) continue;
            for (const auto& [key, value] : set.properties) component->SetProperty(key, value);
        }
    });
}

bool CDestructible::KeepsComponentsOutOfCollision() const { return GetName().rfind("ucl_", 0) == 0; }

int32_t CDestructible::AddComponent(CComponent* component)
{
    if (!mpComponents) {
        mpComponents.reset(new (std::nothrow) CComponentList());
        if (!mpComponents) return 100;
    }
    for (CComponent* listed : *mpComponents)
        if (listed == component) return 0;
    mpComponents->push_back(component);
    if (!KeepsComponentsOutOfCollision()) {
        static const std::string taskName = "CollisionTask";
        if (CCollisionTask* task = FindNamedObject<CCollisionTask>(taskName)) task->AddObjectIfColliding(component);
    }
    return 0;
}

int32_t CDestructible::RemoveComponent(CComponent* component)
{
    if (!mpComponents) return 0;
    auto found = std::find(mpComponents->begin(), mpComponents->end(), component);
    if (found == mpComponents->end()) return 0;
    if (!KeepsComponentsOutOfCollision()) {
        static const std::string taskName = "CollisionTask";
        if (CCollisionTask* task = FindNamedObject<CCollisionTask>(taskName)) task->UnregisterObject(component);
    }
    mpComponents->erase(found);
    return 0;
}

void CDestructible::ComputeLocalBounds() { ExtendBoundsOverMeshes(GetNode(), mLocalBounds); }

// --- Properties ---

void CDestructible::AddBuiltinPropertyNames(CPropertyNameSet& names)
{
    CActor::AddBuiltinPropertyNames(names);
    for (const char* key : kPlainKeys)
        names.insert(key);
    for (const auto& kind : kFactorKeys)
        for (const char* key : kind) names.insert(key);
}

CPropertyNameSet& CDestructible::GetBuiltinPropertyNames() { return msBuiltinNames; }

uint8_t CDestructible::GetBuiltinProperty(const std::string& name, CValue& value)
{
    if (!MayBeOwnKey(name)) return CActor::GetBuiltinProperty(name, value);
    int kind = 0;
    int level = 0;
    if (name == kHitPoints)
        value.SetFloat(GetHitPoints());
    else if (name == kMaxHitPoints)
        value.SetFloat(mfHullMaxHitPoints + mfShieldMaxHitPoints);
    else if (name == kMinHitPoints)
        value.SetFloat(mfMinHitPoints);
    else if (name == kInvincible)
        value.SetBool(mbInvincible);
    else if (name == kHullHitPoints)
        value.SetFloat(mfHullHitPoints);
    else if (name == kHullMaxHitPoints)
        value.SetFloat(mfHullMaxHitPoints);
    else if (name == kShieldHitPoints)
        value.SetFloat(mfShieldHitPoints);
    else if (name == kShieldMaxHitPoints)
        value.SetFloat(mfShieldMaxHitPoints);
    else if (name == kShieldRechargeRate)
        value.SetFloat(mfShieldRechargeRate);
    else if (name == kShieldDepletedRechargeRate)
        value.SetFloat(mfShieldDepletedRechargeRate);
    else if (name == kAIOnlyTarget)
        value.SetBool((mTargetFlags & kTargetAIOnly) != 0);
    else if (name == kAutoTarget)
        value.SetBool((mTargetFlags & kTargetAuto) != 0);
    else if (name == kManualTarget)
        value.SetBool((mTargetFlags & kTargetManual) != 0);
    else if (name == kGroundCraft)
        value.SetBool((mTargetFlags & kTargetGroundCraft) != 0);
    else if (name == kSmallCraft)
        value.SetBool((mTargetFlags & kTargetNotSmallCraft) == 0);
    else if (name == kCycleDistance)
        value.SetFloat(RootOfSquare(mfComponentCycleTargetDistanceSq));
    else if (name == kBoresightDistance)
        value.SetFloat(RootOfSquare(mfComponentBoresightTargetDistanceSq));
    else if (FindFactorKey(name, kind, level))
        value.SetFloat(mafDamageFactors[kind]);
    else
        return CActor::GetBuiltinProperty(name, value);
    return kPropertyHandled;
}

uint8_t CDestructible::SetBuiltinProperty(const std::string& name, const CValue& value)
{
    float number = 0.0f;
    int kind = 0;
    int level = 0;
    if (name == kHitPoints) {
        if (ReadHitPoints(value, number)) SetTotalHitPoints(number);
    } else if (name == kMaxHitPoints) {
        LogInfo("Unable to set maximum hitpoints; set shield and hull max hitpoints instead.");
    } else if (name == kMinHitPoints) {
        if (ReadHitPoints(value, number)) mfMinHitPoints = number < 0.001f ? -1.0f : number;
    } else if (name == kInvincible) {
        mbInvincible = value.AsBool();
    } else if (name == kHullHitPoints) {
        if (ReadHitPoints(value, number)) SetHullHitPoints(number);
    } else if (name == kHullMaxHitPoints) {
        if (ReadHitPoints(value, number)) SetHullMaxHitPoints(number);
    } else if (name == kShieldHitPoints) {
        if (ReadHitPoints(value, number)) SetShieldHitPoints(number);
    } else if (name == kShieldMaxHitPoints) {
        if (ReadHitPoints(value, number)) SetShieldMaxHitPoints(number);
    } else if (name == kShieldRechargeRate) {
        if (ReadFinite(value, number)) mfShieldRechargeRate = number;
    } else if (name == kShieldDepletedRechargeRate) {
        if (ReadFinite(value, number)) mfShieldDepletedRechargeRate = number;
    } else if (name == kAIOnlyTarget) {
        SetAIOnlyTarget(value.AsBool());
    } else if (name == kAutoTarget) {
        SetAutoTarget(value.AsBool());
    } else if (name == kManualTarget) {
        SetManualTarget(value.AsBool());
    } else if (name == kGroundCraft) {
        SetGroundCraft(value.AsBool());
    } else if (name == kSmallCraft) {
        SetSmallCraft(value.AsBool());
    } else if (name == kCycleDistance) {
        mfComponentCycleTargetDistanceSq = StoredSquare(value.AsFloat());
    } else if (name == kBoresightDistance) {
        mfComponentBoresightTargetDistanceSq = StoredSquare(value.AsFloat());
    } else if (FindFactorKey(name, kind, level)) {
        // Without a difficulty object there is no current difficulty to
        // store the factor for.
        CLevelOfDifficultyInfo* info = CurrentDifficultyInfo();
        if (info && info->GetLevelOfDifficulty() == kDifficultyPrefixes[level] && ReadFinite(value, number))
            mafDamageFactors[kind] = number;
    } else {
        return CActor::SetBuiltinProperty(name, value);
    }
    return kPropertyHandled;
}

void CDestructible::GetBuiltinProperties(CPropertyMap& properties)
{
    for (const char* key : kPlainKeys)
        GetBuiltinProperty(key, properties[key]);
    for (const auto& kind : kFactorKeys)
        for (const char* key : kind) GetBuiltinProperty(key, properties[key]);
    CActor::GetBuiltinProperties(properties);
}
