#pragma once
// The homing projectiles. A tracker accelerates to its top speed and turns
// toward its target at a limited rate, optionally aiming ahead of it, after
// flying straight for its dumb-fire time; it gives up steering once it has
// missed the target (left its front cone) as often as its miss limit allows.
// A tracker without a target flies straight. A tracker missile adds a fixed
// damage and raises the "lockcount" of its target at launch. A tracker flak
// bursts near its target (in a distance band in front of it), on a hit or
// when its time runs out, into a growing sphere that damages everything it
// reaches once, more near its centre.
//
// Trackers never hold an object across frames beyond the projectile's owner
// and target (which the projectile controller clears); the flak keeps the
// Net IDs of the objects it has hit.
#include <cstdint>
#include <string>
#include <vector>

#include "weapons/Projectile.h"

class CTracker : public CProjectile {
public:
    static constexpr uint32_t kClassID = 16084;
    static constexpr float kInitialLifespan = 60.0f;

    CTracker();
    ~CTracker() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CProjectile::IsKindOf(classID); }

    // --- Properties: "maxvelocity", "acceleration", "muzzlevelocity",
    // "turnrate" (degrees per second), "leaddistance" (its absolute value),
    // "dumbfiretime" (written in seconds, read in milliseconds),
    // "dumbfireaftermissnum", "frontconeangle" (degrees),
    // "tracksafterownerdeath". A number that is not finite is ignored. ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // The base's fields, the steering defaults, the miss state and a fresh
    // lifespan; "tracksafterownerdeath" stays.
    void ResetForReuse() override;
    // An owner gone takes the target with it, unless it tracks on.
    void OnOwnerChanged() override;
    // The homing flight.
    void Update(float gameMs) override;
    // The first update's velocity: the owner's forward axis at the muzzle
    // speed plus the owner's velocity; without an owner, +Y at the muzzle
    // speed.
    virtual void LaunchVelocity();

    bool IsStarted() const { return mbStarted; }
    // Set, the first update keeps the velocity it finds instead of running
    // LaunchVelocity (a missile made from another shot mid-flight).
    void SetStarted(bool started) { mbStarted = started; }
    float GetTurnRate() const { return mTurnRate; }
    float GetMaxSpeed() const { return mMaxSpeed; }
    float GetDumbFireMs() const { return mDumbFireMs; }
    uint8_t GetMissCount() const { return mMissCount; }
    uint8_t GetMissLimit() const { return mMissLimit; }
    float GetFrontConeCosine() const { return mFrontConeCosine; }

protected:
    // The homing flight of one update (dt above 0).
    void HomingFlight(float gameMs);

private:
    bool mbStarted = false;
    bool mbTracksAfterOwnerDeath = false;
    float mTurnRate = 0.785398163f;  // radians per second
    float mMaxSpeed = 120.0f;
    float mMuzzleSpeed = 10.0f;
    float mAcceleration = 10.0f;
    float mLeadDistance = 0.0f;
    float mDumbFireMs = 0.0f;
    uint8_t mMissLimit = 0;
    uint8_t mMissCount = 0;
    bool mbOutsideCone = false;
    bool mbFirstExitPending = true;
    float mFrontConeAngle = 90.0f;  // degrees
    float mFrontConeCosine = 0.0f;

    static CStaticNameSet msBuiltinNames;
};

class CTrackerMissile : public CTracker {
public:
    static constexpr uint32_t kClassID = 16085;

    CTrackerMissile();
    ~CTrackerMissile() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTracker::IsKindOf(classID); }

    // --- Properties: "damage" ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // The damage to ally against the owner's side, else the damage.
    float GetDamageAgainst(CActor* target) override;
    bool IsRecyclable() override { return true; }
    void ResetForReuse() override;
    // The tracker's velocity, then the target's "lockcount" goes up by one,
    // up to its "maxlockcount" (1 when it has none).
    void LaunchVelocity() override;

    float GetDamage() const { return mDamage; }

private:
    float mDamage = 30.0f;

    static CStaticNameSet msBuiltinNames;
};

class CTrackerFlak : public CTrackerMissile {
public:
    static constexpr uint32_t kClassID = 16133;

    CTrackerFlak();
    ~CTrackerFlak() override = default;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CTrackerMissile::IsKindOf(classID);
    }

    // --- Properties: "damageatepicenter", "expansionrate", "maxradius"
    // (refused when not above 0), "initialradius" (the current burst
    // radius), "conehalfangle" (degrees, its absolute value),
    // "explodeatdistance", "explodemindistance" ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    // While bursting: every object whose node lies within the burst radius,
    // once. Otherwise the projectile's swept test.
    bool IntersectSegment(CCollisionRecord* own, CCollisionRecord* other, float& entry, float& exit,
                          CVector3& contact) override;
    // The burst is no segment: a hull is reached by the burst test alone.
    bool TestsAgainstMeshes() override { return !mbBursting; }
    // While bursting: the epicentre damage falling linearly to 0 at the
    // maximum radius. Otherwise the missile's.
    float GetDamageAgainst(CActor* target) override;
    void ResetForReuse() override;
    // The burst grows; or the homing flight, then the burst starts near the
    // target (in front of it) or when the time ran out.
    void Update(float gameMs) override;

    bool IsBursting() const { return mbBursting; }
    float GetBurstRadius() const { return mBurstRadius; }
    // Whether the flak, where it is, would burst near the target.
    bool IsNearTarget(CGameObject* target);

private:
    void StartBurst();
    float SquaredDistanceTo(CActor* object);

    bool mbBursting = false;
    float mEpicentreDamage = 150.0f;
    float mExpansionRate = 30.0f;
    float mMaxRadius = 200.0f;
    float mInverseMaxRadius = 0.005f;
    float mBurstRadius = 100.0f;
    float mConeHalfAngle = 0.392699082f;  // radians
    float mBurstDistance = 300.0f;
    float mMinBurstDistance = 100.0f;
    std::vector<uint32_t> mHitNetIDs;

    static CStaticNameSet msBuiltinNames;
};
