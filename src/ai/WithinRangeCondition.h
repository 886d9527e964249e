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

    // Each setter moves the band edits (CCondition::GetBandEdits), so that
    // the thinkers' band tables copy the band again.
    void SetTwoDimensional(bool on)
    {
        mTwoDimensional = on ? 1 : 0;
        NoteBandEdit();
    }
    void SetNearRangeSquared(float value)
    {
        mNearRangeSquared = value;
        NoteBandEdit();
    }
    void SetFarRangeSquared(float value)
    {
        mFarRangeSquared = value;
        NoteBandEdit();
    }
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
        return BandHolds({band, mTwoDimensional, mNearRangeSquared, mFarRangeSquared}, distances);
    }
    // The same test over a band's copy.
    static bool BandHolds(const SSearchBand& band, const SSquaredDistances& distances)
    {
        const float squared = band.twoDimensional ? distances.inPlane : distances.inSpace;
        return band.test == kWithinBand ? squared >= band.nearRangeSquared && squared <= band.farRangeSquared
                                        : IsOutside(squared, band.nearRangeSquared, band.farRangeSquared);
    }
    // kWithinBand for a condition of exactly this class, kOutsideBand for
    // one of exactly the without class (neither has a Start, Stop or target
    // of its own), kOwnTest for any other.
    static uint8_t SearchTestOf(const CCondition& condition);

protected:
    bool IsOutsideBand(float squared) const { return IsOutside(squared, mNearRangeSquared, mFarRangeSquared); }
    static bool IsOutside(float squared, float nearSquared, float farSquared)
    {
        return squared <= nearSquared || squared >= farSquared;
    }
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
