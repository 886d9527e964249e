#pragma once
// Fires a secondary weapon group of the craft during an attack run when
// all its rules hold: the target's size and kind, its hit points, the
// craft's own health, the firing range and the line of fire. With the
// continuous rule the group is begun once and fired every frame until the
// first frame a rule fails. The brain makes one for each "secondaryweapon"
// property of its craft, its rules from "secondaryweaponrules".
//
// Kept as data expects it: Shutdown does not end continuous fire.
#include <cstdint>

#include "ai/Mover.h"

class CWeaponsHost;

class CSecondaryTriggerMover : public CMover {
public:
    // Rule flags, by their rule words.
    enum : uint8_t {
        kRuleLarge = 1,
        kRuleSmall = 2,
        kRuleGround = 4,
        kRuleAir = 8,
        kRuleHitPoints = 16,
        kRuleContinuous = 32,
        kRuleTest = 64,
        kRuleLowHealth = 128,
    };

    int32_t Apply(CBrainState* state) override;

    // 1 (the group stays) when the host has no group of that index; else 0.
    int32_t SetWeaponGroup(uint8_t group, CWeaponsHost* host);
    // Sets the flag; the value is the hit-point minimum for "hitpoints" and
    // the health maximum for "lowhealth", and unused for the others.
    void AddRule(uint8_t flag, float value);

    uint8_t GetWeaponGroup() const { return mWeaponGroup; }
    uint8_t GetRuleFlags() const { return mRuleFlags; }
    float GetHitPointMinimum() const { return mHitPointMinimum; }
    float GetLowHealthMaximum() const { return mLowHealthMaximum; }
    bool IsFiring() const { return mFiring != 0; }

private:
    bool RulesHold(CBrainState* state);

    uint8_t mWeaponGroup = 1;
    uint8_t mRuleFlags = 0;
    float mHitPointMinimum = 0.0f;
    float mLowHealthMaximum = 1000.0f;
    uint8_t mFiring = 0;
};
