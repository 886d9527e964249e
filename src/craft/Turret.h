#pragma once
// CTurret is a gun emplacement: a simple AI actor that turns about one of
// its axes toward its target, leads a moving target and fires its weapon
// groups when the target lies before its muzzle, within its firing cone and
// range. It is a targeter and a weapons host, its groups built from its
// class details as a craft's are.
//
// Turrets stack: a turret whose game-object ancestors hold another turret is
// that turret's child. Only the top turret of a stack (the root) searches
// and computes the aim point; it hands its target, aim point and state down
// the chain, and every turret of the chain turns and fires by itself toward
// the shared point. The chain links are kept on both sides and cut on both
// sides, so no turret points at one that is gone.
//
// Angles are kept in radians and exchanged in degrees through properties.
#include <cstdint>
#include <string>

#include "core/EventSource.h"
#include "craft/SimpleAI.h"
#include "craft/Targeter.h"
#include "geometry/math/AbsBox.h"
#include "geometry/math/Vector3.h"
#include "media/catalog/CatalogEvents.h"
#include "weapons/WeaponEvents.h"
#include "weapons/WeaponsHost.h"

class CSGNode;

class CTurret : public CSimpleAI,
                public CTargeter,
                public CWeaponsHost,
                public CWeaponLockChangeSource,
                public CWeaponAmmoChangeSource,
                public CDialogEventSource,
                public CDialogEventSink {
public:
    static constexpr uint32_t kClassID = 16152;

    enum : uint8_t { kSearching = 0, kEngaging = 1 };
    enum : uint8_t { kAxisNone = 0, kAxisX = 1, kAxisY = 2, kAxisZ = 3 };

    CTurret();
    // Cuts its chain links; the groups go back to the group pool.
    ~CTurret() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CSimpleAI::IsKindOf(classID); }

    using CActor::AddSink;
    using CWeaponLockChangeSource::AddSink;
    using CWeaponAmmoChangeSource::AddSink;
    using CDialogEventSource::AddSink;
    using CActor::RemoveSink;
    using CWeaponLockChangeSource::RemoveSink;
    using CWeaponAmmoChangeSource::RemoveSink;
    using CDialogEventSource::RemoveSink;
    using CActor::SendEvent;
    using CWeaponLockChangeSource::SendEvent;
    using CWeaponAmmoChangeSource::SendEvent;
    using CDialogEventSource::SendEvent;
    CWeaponLockChangeSource& GetLockChangeSource() { return *this; }
    CWeaponAmmoChangeSource& GetAmmoChangeSource() { return *this; }
    CDialogEventSource& GetDialogSource() { return *this; }

    // --- Database hooks ---
    // Listed with the simple-AI manager, weapons built, bounds computed,
    // linked below the nearest turret among its ancestors.
    void OnAddedToDatabase() override;
    // Leaves the list; the chain links are cut on both sides.
    void OnRemovedFromDatabase() override;
    // Simple AI disabled, chain links cut, every weapon group disabled.
    void ResetState() override;
    // The game object's methods, then the turret's 51 (TurretMethods.cpp).
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;

    // --- Positions ---
    // A child object answers as any actor; otherwise the centre of the
    // turret's bounds in the world (its node's position when that centre is
    // the origin). 0.
    int32_t GetPosition(CVector3& position) override;
    // The same position; the radius is the length of the bounds' half
    // extents. 0.
    int32_t GetPositionAndRadius(CVector3& position, float& radius) override;
    // Grows the bounds over the meshes of the turret's model.
    void ComputeMeshBounds();
    const CAbsBox& GetBounds() const { return mBounds; }

    // --- The frame ---
    // One frame: search (root only), lead and aim, fire, and the chain. 0.
    int32_t Update(float seconds) override;
    // One turn toward the aim point, or back to the neutral angle, within
    // the rate and the limits. 0.
    int32_t AimStep(float seconds);
    int32_t ReturnToNeutral(float seconds);
    // time + variation × (2u − 1) for a random u in [0, 1).
    float RandomWaitDuration(float time, float variation);
    // True when a random u in [0, 1) is at most the random fire fraction.
    bool RollFireChance();
    // Whether the muzzle of the aiming group has the aim point in range,
    // before it and within the firing radius of its forward axis.
    bool IsAimPointInFiringCone();

    // --- The chain ---
    CTurret* GetParentTurret() const { return mpParentTurret; }
    CTurret* GetChildTurret() const { return mpChildTurret; }
    // This turret and every one below it take the entry's object as target
    // (none: release theirs) and become engaging.
    void SetChainTarget(STargetEntry* entry);
    void SetChainAimPoint(const CVector3& point);
    void SetChainState(uint8_t state);
    // After a script changed the target: a new current target is recorded
    // and handed down the chain; a lost one is cleared down the chain.
    void SyncChainTarget();

    uint8_t GetState() const { return mState; }
    CGameObject* GetTargetObject() const { return mpTargetObject; }
    const CVector3& GetAimPoint() const { return mAimPoint; }
    void SetAimPoint(const CVector3& point) { mAimPoint = point; }
    float GetCurrentAngle() const { return mfCurrentAngle; }
    uint32_t GetUpdateCounter() const { return mUpdateCounter; }
    // The number of turrets constructed so far.
    static uint32_t GetInstanceCount() { return msInstances; }

    // --- Weapons ---
    // The groups of the class details. 0, or 100 when the group pool is
    // exhausted.
    int32_t BuildWeaponGroups();

    // --- The targeter's questions, answered from this game object ---
    std::string GetName() override { return CGameObject::GetName(); }
    uint8_t GetAffiliation() override { return CGameObject::GetAffiliation(); }
    CVector3 GetPosition() override;
    float GetDistanceTo(CGameObject* other) override;
    CVector3 GetForwardDirection() override;
    bool HasTargetFlag() override { return IsHidden(); }
    uint8_t GetTargetType() override { return IsEnabled() ? 1 : 0; }
    bool IsOpponentOf(CGameObject* other) override;
    CActor* GetDestructible() override { return this; }

    // --- Relays: the three events go on unchanged ---
    bool HandleEvent(CWeaponLockChangeEvent& event, CEventSink<CWeaponLockChangeEvent>::SourceType*) override;
    bool HandleWeaponAmmoChangeEvent(CWeaponAmmoChangeEvent& event) override;
    bool HandleDialogEvent(CDialogEvent& event, CDialogEventSink::SourceType* source);
    bool HandleEvent(CDialogEvent& event, CDialogEventSink::SourceType* source) override
    {
        return HandleDialogEvent(event, source);
    }
    using CTargeter::HandleEvent;

    // --- Properties ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    // The turret's thirteen names, then the actor's, then the targeter's.
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

private:
    // The node of the first weapon's emitter of the group; null without one.
    CSGNode* MuzzleNode(uint32_t groupIndex) const;
    // Turns the local rotation and the current angle by the error, within
    // the rate and the limits.
    void TurnBy(float error, float seconds);
    // Re-orthonormalises the local rotation.
    void StraightenRotation();
    // The uniform number in [0, 1) of the random generator; 0 without one.
    float NextUnit();
    void LinkUnderAncestorTurret();
    void CutChainLinks();

    CAbsBox mBounds;
    uint8_t mState = kSearching;
    CTurret* mpParentTurret = nullptr;
    CTurret* mpChildTurret = nullptr;
    CGameObject* mpTargetObject = nullptr;
    float mfFireToTargetTime = 3.0f;
    float mfFireToTargetVariation = 1.0f;
    float mfDoNothingToTargetTime = 3.0f;
    float mfDoNothingToTargetVariation = 1.0f;
    float mfWaitDuration = 0.0f;
    float mfWaitElapsed = 0.0f;
    uint8_t mRotationAxis = kAxisNone;
    float mfRotationRate = 30.0f;
    // Limits apply only while the minimum is not above the maximum.
    float mfMinAngle = 1.0f;
    float mfMaxAngle = 0.0f;
    float mfCurrentAngle = 0.0f;
    float mfFiringRadius = 0.0f;
    float mfMaxFiringDistance = 500.0f;
    float mfMinFiringDistance = 0.0f;
    CVector3 mAimPoint;
    uint32_t mAimingGroup = 0;
    bool mbReturnToNeutral = false;
    float mfRandomFireFraction = 1.0f;
    uint32_t mUpdateCounter = 0;

    static uint32_t msInstances;
    static CStaticNameSet msBuiltinNames;
};
