#pragma once
// Distance bands to the craft's target, with both bounds kept squared:
// within holds when the distance lies in near..far (optionally measured in
// the horizontal plane), without when it lies outside the open band, and
// the target-2 variant when the distance between the secondary target and
// the target lies outside it. All are false without what they measure.
#include <cstdint>

#include "ai/Condition.h"

class CWithinRangeCondition : public CSimpleCondition {
public:
    bool Test(CBrainState* state) override;

    void SetTwoDimensional(bool on) { mTwoDimensional = on ? 1 : 0; }
    void SetNearRangeSquared(float value) { mNearRangeSquared = value; }
    void SetFarRangeSquared(float value) { mFarRangeSquared = value; }
    bool IsTwoDimensional() const { return mTwoDimensional != 0; }
    float GetNearRangeSquared() const { return mNearRangeSquared; }
    float GetFarRangeSquared() const { return mFarRangeSquared; }

protected:
    // The squared distance between the craft and its target; false when
    // either is missing.
    bool GetTargetDistanceSquared(CBrainState* state, float& squared) const;
    bool IsOutsideBand(float squared) const { return squared <= mNearRangeSquared || squared >= mFarRangeSquared; }

    uint8_t mTwoDimensional = 0;
    float mNearRangeSquared = 0.0f;
    float mFarRangeSquared = 1.0e6f;
};

class CWithoutRangeCondition : public CWithinRangeCondition {
public:
    bool Test(CBrainState* state) override;
};

class CWithoutRangeTarget2Condition : public CWithinRangeCondition {
public:
    bool Test(CBrainState* state) override;
};
