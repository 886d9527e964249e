#pragma once
// Distance bands to the craft's target, with both bounds kept squared:
// within holds when the distance lies in near..far (optionally measured in
// the horizontal plane), without when it lies outside the open band, and
// the target-2 variant when the distance between the secondary target and
// the target lies outside it. All are false without what they measure.
#include <cstdint>

#include "ai/Condition.h"
#include "geometry/math/Vector3.h"

class CWithinRangeCondition : public CSimpleCondition {
public:
    bool Test(CBrainState* state) override;

    void SetTwoDimensional(bool on) { mTwoDimensional = on ? 1 : 0; }
    void SetNearRangeSquared(float value) { mNearRangeSquared = value; }
    void SetFarRangeSquared(float value) { mFarRangeSquared = value; }
    bool IsTwoDimensional() const { return mTwoDimensional != 0; }
    float GetNearRangeSquared() const { return mNearRangeSquared; }
    float GetFarRangeSquared() const { return mFarRangeSquared; }

    // The squared length of the offset from the craft to its target, in
    // space and in the horizontal plane.
    struct SSquaredDistances {
        SSquaredDistances() = default;
        explicit SSquaredDistances(const CVector3& offset)
        {
            CVector3 flat = offset;
            flat.z = 0.0f;
            inSpace = offset.LengthSquared();
            inPlane = flat.LengthSquared();
        }
        float inSpace = 0.0f;
        float inPlane = 0.0f;
    };
    // The band test of a within (kWithinBand) or without (kOutsideBand)
    // condition over those distances: Test's answer.
    bool TestBand(uint8_t band, const SSquaredDistances& distances) const
    {
        const float squared = mTwoDimensional ? distances.inPlane : distances.inSpace;
        return band == kWithinBand ? squared >= mNearRangeSquared && squared <= mFarRangeSquared
                                   : IsOutsideBand(squared);
    }
    // kWithinBand for a condition of exactly this class, kOutsideBand for
    // one of exactly the without class (neither has a Start, Stop or target
    // of its own), kOwnTest for any other.
    static uint8_t SearchTestOf(const CCondition& condition);

protected:
    bool IsOutsideBand(float squared) const { return squared <= mNearRangeSquared || squared >= mFarRangeSquared; }
    // The band's fields are the base's (mTwoDimensional, mNearRangeSquared,
    // mFarRangeSquared), on the object's first cache line.
};

class CWithoutRangeCondition : public CWithinRangeCondition {
public:
    bool Test(CBrainState* state) override;
};

class CWithoutRangeTarget2Condition : public CWithinRangeCondition {
public:
    bool Test(CBrainState* state) override;
};
