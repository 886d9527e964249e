#pragma once
// A drone fighter is a projectile that behaves like a small attack craft: it
// flies straight ahead for its dumb-fire time, closes on its target, swarms
// round it on a randomly turning orbit while firing shots of its own at it,
// and after its duration (or when the target is gone) flies back to the
// craft that launched it and disappears there (one whose craft has no node
// to fly to ends where it is). The weapon that launched it counts its
// drones in flight and gets its ammunition back when the last one has
// returned or expired. Drones never collide with anything.
//
// It attacks the topmost actor of its target's parent chain, so the
// projectile controller clears it when that actor is destroyed. A drone
// reset for reuse forgets owner, target and weapon.
#include <cstdint>
#include <string>

#include "weapons/Projectile.h"

class CDroneFighter : public CProjectile {
public:
    static constexpr uint32_t kClassID = 16197;
    enum : uint8_t { kLaunch = 0, kApproach = 1, kSwarm = 2, kReturn = 3 };
    enum : uint8_t { kFlagStarted = 0x1, kFlagFinished = 0x2 };

    CDroneFighter();
    // A drone still out is expired first.
    ~CDroneFighter() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CProjectile::IsKindOf(classID); }

    // --- Properties: "speed" (re-aims the velocity), "duration",
    // "fireinterval", "fireintervalvariance", "dumbfiretime", "swarmrange",
    // "swarmrotationmin", "swarmrotationmax", "swarmdirchangeinterval",
    // "swarmdirchangeintervalvariance", "returnitem",
    // "droneweaponprojectileclass" (a class name), "droneweaponprojectile-
    // geometry", "droneweaponprojectiledamage",
    // "droneweaponprojectilefireitem". A number that is not finite is
    // ignored; a speed beyond 1e19 either way is refused. ---
    uint8_t GetBuiltinProperty(const std::string& name, CValue& value) override;
    uint8_t SetBuiltinProperty(const std::string& name, const CValue& value) override;
    void GetBuiltinProperties(CPropertyMap& properties) override;
    CPropertyNameSet& GetBuiltinPropertyNames() override;
    static void AddBuiltinPropertyNames(CPropertyNameSet& names);

    float GetDamageAgainst(CActor*) override { return 0.0f; }
    bool OnCollision(CCollisionEvent*, uint32_t = 0) override { return true; }
    int32_t LoadDefaultModel() override { return LoadModel("bomblet.pmdl"); }
    bool IsRecyclable() override { return true; }
    void ResetForReuse() override;
    // The store's room, and the texts' the overrides will set.
    void MakeRoomForOverrides(const std::map<std::string, CValue>& overrides) override;
    void Update(float gameMs) override;

    // --- The flight ---
    // The first update: counted in flight by its weapon, aimed at its
    // target's topmost actor.
    void Start();
    // Out of flight: the weapon's count goes down (refilled at 0) when
    // owner and weapon are known; finished.
    void Expire();
    // Faces the point and flies toward it at the speed for dt seconds; with
    // `snap`, a point within reach is taken at once.
    void FlyToward(const CVector3& point, bool snap, float range, float dt);
    bool IsWithinRange(const CVector3& point, float range);
    // Follows the target and turns about it; false when the target moved
    // further than the drone can in dt.
    bool SwarmStep(float dt);
    // One shot of the drone's class at its target.
    void Fire(bool playSound, float timeOffset);

    uint8_t GetState() const { return mState; }
    uint8_t GetDroneFlags() const { return mFlags; }
    float GetAge() const { return mAge; }
    float GetNextFire() const { return mNextFire; }
    float GetNextDirectionChange() const { return mNextDirectionChange; }
    float GetTurnRateX() const { return mTurnRateX; }
    float GetTurnRateY() const { return mTurnRateY; }
    uint32_t GetShotClassID() const { return mShotClassID; }

private:
    void SetDefaults();
    // In (-v, v].
    float Spread(float v);
    // A rate between the least and greatest swarm rotation, either sign.
    float SignedRate();
    CVector3 Position();
    void PlayItem(const std::string& item, const CVector3& at);

    float mSpeed;
    float mDuration;
    float mFireInterval;
    float mFireIntervalVariance;
    uint8_t mState;
    float mAge;
    float mDumbFireTime;
    float mFireTimer;
    float mNextFire;
    float mSwarmRange;
    float mSwarmRotationMin;
    float mSwarmRotationMax;
    float mDirectionTimer;
    float mNextDirectionChange;
    float mDirectionChangeInterval;
    float mDirectionChangeVariance;
    float mTurnRateX;
    float mTurnRateY;
    std::string mReturnItem;
    CVector3 mLastTargetPosition;
    uint32_t mShotClassID;
    std::string mShotModel;
    float mShotDamage;
    std::string mShotFireItem;
    uint8_t mFlags;

    static CStaticNameSet msBuiltinNames;
};
