#pragma once
// CAntiBombletTurret shoots bomblets out of the air: it turns about one of
// its own axes toward the nearest bomblet fired by the other side, leads it
// by its turning and flight time (and the fall of a water scene), fires its
// current weapon group once it is aligned, and gives the first weapon's
// projectiles a lifespan equal to their flight time so they burst at the
// aim point.
//
// Two turrets stack: one below another anti-bomblet turret becomes that
// turret's slave. The slave copies its master's state, target and aim point
// every frame and only turns; the master acquires, aims and fires, and
// waits for the slave to be aligned too (a yaw base with a pitching
// barrel). Both links are kept on both sides and cut on both sides, so no
// turret reads one that is gone.
//
// Angles are kept in radians and exchanged in degrees through properties.
#include <cstdint>
#include <string>

#include "craft/SimpleAI.h"
#include "geometry/math/Vector3.h"
#include "weapons/WeaponsHost.h"

class CBombletSuperClass;
class CSGNode;

class CAntiBombletTurret : public CSimpleAI, public CWeaponsHost {
public:
    static constexpr uint32_t kClassID = 16193;

    enum : uint8_t { kIdle = 0, kTracking = 1, kFiring = 2 };
    enum : uint8_t { kAxisX = 0, kAxisY = 1, kAxisZ = 2 };

    CAntiBombletTurret();
    // Cuts both links; the groups go back to the group pool.
    ~CAntiBombletTurret() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSimpleAI::IsKindOf(classID); }

    // --- Database hooks ---
    // Listed with the simple-AI manager; becomes the slave of the nearest
    // anti-bomblet turret among its ancestors, else builds its weapons.
    void OnAddedToDatabase() override;
    // Leaves the list; both links cut on both sides.
    void OnRemovedFromDatabase() override;
    // Both links cut, every weapon group disabled.
    void ResetState() override;

    // --- The frame ---
    // Idle, tracking and firing as the state says. 0.
    int32_t Update(float seconds) override;
    // The nearest bomblet of the other side becomes the target (tracking);
    // none: the no-target wait.
    void AcquireTarget();
    // The signed angle (radians) about the turret's axis from the muzzle's
    // direction to the point; 0 within 0.1 squared units.
    float GetAimAngle(const CVector3& point);
    // One turn toward the aim point within the rate and the limits; true
    // when already within 0.1 radian (then nothing turns).
    bool RotateTowardAim(float seconds);
    // The lead of the target by turning and flight time; false without a
    // target or speed, or when the aim lies outside the limits.
    bool ComputeAimPoint();
    // The first weapon's projectiles live as long as their flight to the
    // aim point.
    void SetProjectileLifespan();

    // --- Weapons ---
    // The groups of the class details, no targeter, none filed with the
    // weapons manager; a weapon's "velocitymag" sets the projectile speed.
    // 0, or 100 when the group pool is exhausted.
    int32_t SetUpWeapons();

    CAntiBombletTurret* GetMaster() const { return mpMaster; }
    CAntiBombletTurret* GetSlave() const { return mpSlave; }
    uint8_t GetState() const { return mState; }
    CBombletSuperClass* GetTarget() const { return mpTarget; }
    const CVector3& GetAimPoint() const { return mAimPoint; }
    float GetAngleError() const { return mAngleError; }
    float GetCurrentAngle() const { return mCurrentAngle; }
    float GetTimer() const { return mTimer; }
    float GetFlightTime() const { return mFlightTime; }
    float GetProjectileSpeed() const { return mProjectileSpeed; }
    uint8_t GetRotationAxis() const { return mRotationAxis; }

    // --- The weapons' events: taken and dropped ---
    bool HandleEvent(CWeaponLockChangeEvent&, CEventSink<CWeaponLockChangeEvent>::SourceType*) override { return true; }
    bool HandleWeaponAmmoChangeEvent(CWeaponAmmoChangeEvent&) override { return true; }
    using CWeaponsHost::HandleEvent;

    // --- Properties: "rotationaxis" ("X", "Y" or "Z"; any text other than
    // x or y selects z), "rotationrate", "minangle", "maxangle" (degrees),
    // "maxfiringdistance" (kept squared), "notargettime",
    // "timebetweentargets", "timefiring" (seconds). A number that is not
    // finite is ignored. ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // The turret's eight names, then the actor's.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

private:
    // The node the aim is measured from: the first weapon's emitter, else
    // the turret's own.
    CSGNode* ReferenceNode() const;
    // The first weapon of the first group, or null.
    CWeapon* FirstWeapon() const;
    CVector3 WorldPosition() const;
    void FireCurrentGroup();
    void StartFiring();
    void LinkUnderAncestorTurret();
    void CutLinks();

    uint8_t mRotationAxis = kAxisX;
    float mRotationRate = 1.57079633f;
    // Limits apply only while the minimum is not above the maximum.
    float mMinAngle = -1.57079633f;
    float mMaxAngle = 1.57079633f;
    float mCurrentAngle = 0.0f;
    float mMaxFiringDistanceSquared = 1500.0f * 1500.0f;
    float mTimer = 1.0f;
    float mTimeBetweenTargets = 1.0f;
    float mNoTargetTime = 0.5f;
    float mTimeFiring = 0.5f;
    float mProjectileSpeed = 500.0f;
    float mFlightTime = 0.0f;
    CVector3 mAimPoint;
    CBombletSuperClass* mpTarget = nullptr;  // not owned; checked with the manager before use
    uint8_t mState = kIdle;
    CAntiBombletTurret* mpMaster = nullptr;
    CAntiBombletTurret* mpSlave = nullptr;
    float mAngleError = 0.0f;

    static CStaticNameSet msBuiltinNames;
};
