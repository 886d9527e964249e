#pragma once
// CDamageable holds the hit points of anything that can be hurt and sends
// the damage event. CDestructible is the actor that carries it: buildings,
// placed objects, crafts and their components. All damage arrives through
// TakeDamage, which scales it by the current difficulty's factor of its
// kind, takes it from shield and hull as the attacker's mode says, and
// reports it: first to the damage sinks (which may run the object's
// destruction), then as attribute changes. TakeDamage itself never destroys
// the object.
#include <cstdint>
#include <memory>
#include <string>

#include "geometry/math/AbsBox.h"
#include "god/Actor.h"
#include "weapons/DamageEvent.h"

struct XGTransformRecord;
class CXGClassDetails;

class CDamageable : public CDamageEventSource {
public:
    CDamageable() = default;
    ~CDamageable() override = default;

    float GetMaxHitPoints() const { return mfMaxHitPoints; }
    float GetHullHitPoints() const { return mfHullHitPoints; }
    float GetHullMaxHitPoints() const { return mfHullMaxHitPoints; }
    float GetShieldHitPoints() const { return mfShieldHitPoints; }
    float GetShieldMaxHitPoints() const { return mfShieldMaxHitPoints; }
    float GetHitPoints() const { return mfHullHitPoints + mfShieldHitPoints; }
    bool IsInvincible() const { return mbInvincible; }
    void SetInvincible(bool on) { mbInvincible = on; }

    // Stores the hull (or shield), raising its maximum when that is lower.
    void SetHullHitPoints(float value);
    void SetShieldHitPoints(float value);
    // Store the maximum; the total maximum becomes both maxima together.
    void SetHullMaxHitPoints(float value);
    void SetShieldMaxHitPoints(float value);
    // Puts at most the hull maximum into the hull and any rest above 0
    // into the shield; no maximum changes, so the shield may exceed its.
    void DistributeHitPoints(float total);

protected:
    float mfMaxHitPoints = 100.0f;
    float mfHullHitPoints = 100.0f;
    float mfHullMaxHitPoints = 100.0f;
    float mfShieldHitPoints = 0.0f;
    float mfShieldMaxHitPoints = 0.0f;
    bool mbInvincible = false;
};

class CDestructible : public CActor, public CDamageable {
public:
    static constexpr uint32_t kClassID = 16104;

    // Target flag bits.
    enum : uint8_t {
        kTargetAuto = 0x01,
        kTargetManual = 0x02,
        kTargetAIOnly = 0x04,
        kTargetNotSmallCraft = 0x10,
        kTargetGroundCraft = 0x20,
    };

    // Collidee without terrain collision; the class's names on first
    // construction.
    CDestructible();
    ~CDestructible() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CActor::IsKindOf(classID); }

    // Both bases send events; these pick the source by the sink's type.
    using CActor::AddSink;
    using CDamageable::AddSink;
    using CActor::RemoveSink;
    using CDamageable::RemoveSink;
    using CActor::SetFilter;
    using CDamageable::SetFilter;
    using CActor::SendEvent;
    using CDamageable::SendEvent;
    CDamageEventSource& GetDamageEventSource() { return *this; }

    // --- Damage ---
    // Scales the amount, shares it between shield and hull by the attacker's
    // mode (the projectile's, else the source's, else shield then hull) and
    // reports it. Nothing for an amount that is not a finite number above 0
    // after scaling, for an invincible object, or one without hit points.
    void TakeDamage(const CVector3& point, uint8_t kind, CGameObject* source, CProjectile* projectile,
                    const CVector3& direction, float amount);
    // The amount times the factor of the kind; kinds above the scaled ones
    // return the amount.
    float GetDamageFactor(uint8_t kind, float amount) const;
    // Another actor's hit (kind craft), a projectile's hit (kind projectile,
    // crediting its owner), or a projectile's hit on one of this object's
    // world meshes. Always true.
    bool OnCollision(CCollisionEvent* event, uint32_t param = 0) override;

    float GetMinHitPoints() const { return mfMinHitPoints; }
    float GetShieldRechargeRate() const { return mfShieldRechargeRate; }
    float GetShieldDepletedRechargeRate() const { return mfShieldDepletedRechargeRate; }
    float GetComponentCycleTargetDistanceSq() const { return mfComponentCycleTargetDistanceSq; }
    float GetComponentBoresightTargetDistanceSq() const { return mfComponentBoresightTargetDistanceSq; }

    // --- Components and bounds ---
    // The game object's work, the components of the class details, their
    // properties, then the bounds of the meshes.
    void OnAddedToDatabase() override;
    // Each component described by the class details of this object's class
    // and its bases, most derived first, in list order.
    void CreateClassComponents();
    // Creates the described component below this object (or below its
    // parent component) and adds it to the database. An object that is no
    // destructible, or whose name is taken, is destroyed after its message.
    void CreateComponent(const XGTransformRecord& description);
    // The property sets of the same class details, each set on the
    // component it names when that exists.
    void ApplyClassComponentProperties();
    // Lists the component (once) and, unless this object's name begins
    // with "ucl_", registers it with the collision task. 0, or 100 when the
    // list cannot be made.
    int32_t AddComponent(CComponent* component);
    // Unlists the component and releases its collision registration. 0.
    int32_t RemoveComponent(CComponent* component);
    CComponentList* GetComponents() override { return mpComponents.get(); }
    // Extends the local bounds by each mesh node's box, moved by the node's
    // offset from this object turned into this object's frame (the box
    // itself is not turned). The box always holds the origin.
    void ComputeLocalBounds();
    const CAbsBox& GetLocalBounds() const { return mLocalBounds; }

    // --- Targeting flags ---
    uint8_t GetTargetFlags() const { return mTargetFlags; }
    void SetAutoTarget(bool on) { SetTargetFlag(kTargetAuto, on); }
    void SetManualTarget(bool on) { SetTargetFlag(kTargetManual, on); }
    void SetAIOnlyTarget(bool on) { SetTargetFlag(kTargetAIOnly, on); }
    void SetGroundCraft(bool on) { SetTargetFlag(kTargetGroundCraft, on); }
    void SetSmallCraft(bool on) { SetTargetFlag(kTargetNotSmallCraft, !on); }

    // --- Keys and kinds the explosion code reads ---
    virtual const char* GetShieldHitItemKey() { return "shieldhititem"; }
    virtual const char* GetShieldScrapeItemKey() { return "shieldscrapeitem"; }
    virtual const char* GetShieldExplosionClassKey() { return "shieldexplosionclass"; }
    virtual const char* GetHitItemKey() { return "buildinghititem"; }
    virtual const char* GetScrapeItemKey() { return "buildingscrapeitem"; }
    virtual const char* GetExplosionClassKey() { return "buildingexplosionclass"; }
    // The explosion kind of hull hits: the building kind here.
    virtual uint8_t GetDestructibleKind() { return 3; }

    // --- Properties ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

private:
    void SetTargetFlag(uint8_t bit, bool on) { mTargetFlags = on ? (mTargetFlags | bit) : (mTargetFlags & ~bit); }
    // The "hitpoints" setter: damage down to the value, then distribute it.
    void SetTotalHitPoints(float value);
    void SendAttributeChange(const char* name);
    // Calls the function with each class-details record of this object's
    // class and its bases, most derived first.
    template <class F>
    void ForEachClassDetails(F&& function) const;
    // Components of objects named "ucl_..." stay out of the collision task.
    bool KeepsComponentsOutOfCollision() const;

    float mfMinHitPoints = 0.0f;
    float mfShieldRechargeRate = 0.0f;
    float mfShieldDepletedRechargeRate = 0.0f;
    float mfComponentCycleTargetDistanceSq = 0.0f;
    float mfComponentBoresightTargetDistanceSq = 0.0f;
    std::unique_ptr<CComponentList> mpComponents;  // the components themselves are not owned
    CAbsBox mLocalBounds;
    uint8_t mTargetFlags = 0;
    float mafDamageFactors[kScaledDamageKinds] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

    static CStaticNameSet msBuiltinNames;
};
