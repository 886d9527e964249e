#pragma once
// Holds while the craft is behind the target: its position along the
// target's forward axis is below a distance (by default behind the target
// or less than 1 unit ahead of it) and, for a cone angle below 90 degrees,
// within that angle of the target's forward axis.
#include "ai/Condition.h"

class CBehindTargetTransition : public CSimpleCondition {
public:
    bool Test(CBrainState* state) override;

    void SetDistance(float value) { mDistance = value; }
    // Radians.
    void SetConeAngle(float value) { mConeAngle = value; }
    float GetDistance() const { return mDistance; }
    float GetConeAngle() const { return mConeAngle; }

private:
    float mDistance = 1.0f;
    float mConeAngle = 1.5707964f;
};
