#pragma once
// The block of AI state that every brain embeds and hands to each thinker
// operation, transition test and mover: thinkers write their wishes into it
// (a point to fly towards, an aim point, a firing radius, flags), movers
// read them. It also chooses targets for the craft's targeter by the
// brain's targeting method and fires the brain's weapon group. It owns
// nothing it points at: the active behaviours belong to agents and
// behaviour thinkers, the crafts and the controller to the database.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/BrainReach.h"
#include "geometry/math/Vector3.h"

class CBehavior;
class CBindableController;
class CBrain;
class CCraft;
class CDestructible;
class CGameObject;
class CWeaponsHost;

class CBrainState {
public:
    // Targeting methods: the value each keyword of SetTargetingMethod
    // stores (no keyword has the value 18).
    enum : uint8_t {
        kTargetNextFriendly = 0,
        kTargetNextHostile = 1,
        kTargetNextNeutral = 2,
        kTargetNextUnknown = 3,
        kTargetNextOpponent = 4,
        kTargetNextAlly = 5,
        kTargetPrevFriendly = 6,
        kTargetPrevHostile = 7,
        kTargetPrevNeutral = 8,
        kTargetPrevUnknown = 9,
        kTargetPrevOpponent = 10,
        kTargetPrevAlly = 11,
        kTargetNearestFriendly = 12,
        kTargetNearestHostile = 13,
        kTargetNearestNeutral = 14,
        kTargetNearestUnknown = 15,
        kTargetNearestOpponent = 16,
        kTargetNearestAlly = 17,
        kTargetRandomFriendly = 19,
        kTargetRandomHostile = 20,
        kTargetRandomNeutral = 21,
        kTargetRandomUnknown = 22,
        kTargetRandomOpponent = 23,
        kTargetRandomAlly = 24,
        kTargetRandomPlayer = 25,
    };
    // Throttle modes (any other value is full throttle).
    enum : uint8_t { kThrottleMatchSpeed = 1, kThrottleValue = 2 };

    CBrainState() = default;

    // --- Targets ---
    // The craft's current target (its targeter's), or null.
    CGameObject* GetTarget() const;
    // The keyword trimmed and lower-cased; one outside the table leaves the
    // method unchanged. True when it was known.
    bool SetTargetingMethod(const std::string& keyword);
    // Chooses a new target for the craft's targeter by the method, unless
    // one is being chosen already or persist target is set without a
    // reacquire request; then shares it with the sub-brains. Needs the
    // craft (nothing happens without one).
    void AcquireTarget();
    // The craft's targeter takes the object (releases its target for null),
    // then the brain shares it with its sub-brains. Nothing without a craft.
    void SetTarget(CGameObject* object);

    // --- Weapons ---
    // The emitter of the first weapon of the selected group of the weapon
    // craft; null without weapon craft, group or weapon.
    CGameObject* GetWeaponEmitter() const;
    // True when the aim point lies ahead of the firing point and within the
    // firing radius (times scale when scale is not 0.0) of its forward line.
    // A null host means the weapon craft's host and the selected group;
    // without any host the craft itself is the firing point.
    bool IsAimPointInLineOfFire(CWeaponsHost* host, uint8_t group, float scale);
    // Fires the group in mode 2 (every weapon); a null host means the
    // weapon craft's host and the selected group. Nothing without a host.
    void FireWeaponGroup(CWeaponsHost* host, uint8_t group);
    // The same defaulting; false without a host.
    bool IsWeaponGroupReady(CWeaponsHost* host, uint8_t group);

    // --- What the frame reads of the craft and its target ---
    // The copies, made again first when a link edit was counted since or
    // the state names another craft. Inline: every mover asks.
    [[gnu::always_inline]] const SBrainReach& Reach()
    {
        if (!mReach.IsCurrentFor(mpCraft)) mReach.Refresh(mpCraft);
        return mReach;
    }
    // As they stand, for a hint that may be stale (a prefetch).
    const SBrainReach& PeekReach() const { return mReach; }

    // First: the frame reads it before the rest.
    SBrainReach mReach;

    // --- The rest of the state ---
    // Laid out for the frame, not in the order of the state's table (no
    // reader depends on the order: every one names the members). What the
    // think, the movers and the searches read each frame comes first and
    // packed (pointers, the points and floats, then the bytes); the brain
    // keeps its other frame fields right before the state, so that a
    // brain's frame reads a few neighbouring cache lines.
    CCraft* mpCraft = nullptr;
    CBrain* mpBrain = nullptr;
    CBindableController* mpController = nullptr;
    CCraft* mpWeaponCraft = nullptr;
    CVector3 mDesiredPoint{0.0f, 0.0f, 0.0f};
    float mFrameTime = 0.0f;  // seconds
    float mThrottle = 1.0f;
    float mMaxStick = 1.0f;
    float mFiringRangeSquared = 1.0e6f;
    float mFiringRange = 1000.0f;
    CVector3 mAimPoint{0.0f, 0.0f, 0.0f};
    float mFiringRadius = 10.0f;
    uint8_t mThrottleMode = 0;
    uint8_t mAttackRun = 0;
    uint8_t mSignalFlag = 0;
    uint8_t mFireRequest = 0;
    uint8_t mWeaponGroup = 0;
    uint8_t mSubBrainsActive = 1;
    uint8_t mOnCourse = 0;
    uint8_t mBoostRequest = 0;
    // Read only by the conditions and thinkers that use them, by the
    // choice of a target and when behaviours come and go.
    CDestructible* mpSecondaryTarget = nullptr;
    std::vector<CBehavior*> mActiveBehaviors;
    uint8_t mTargetingMethod = kTargetNearestOpponent;
    uint8_t mAcquiring = 0;
    uint8_t mPersistTarget = 0;
    uint8_t mReacquireRequest = 0;
};
