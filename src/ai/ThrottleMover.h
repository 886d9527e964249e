#pragma once
// Sets the throttle T by the brain state's throttle mode: match the
// target's speed (mode 1), the state's throttle value (mode 2), else full.
// Matching speed without a target fails with 18012 after setting T to 1.0,
// which stops the rest of the brain's mover pass for the frame.
//
// The two distances are kept for the data that sets them and take no part
// in the throttle.
#include <cstdint>

#include "ai/Mover.h"

class CThrottleMover : public CMover {
public:
    int32_t Apply(CBrainState* state) override;

    void SetDistanceSquared(float value) { mDistanceSquared = value; }
    void SetHalfDistanceSquared(float value) { mHalfDistanceSquared = value; }
    float GetDistanceSquared() const { return mDistanceSquared; }
    float GetHalfDistanceSquared() const { return mHalfDistanceSquared; }

private:
    float mDistanceSquared = 0.0001f;
    float mHalfDistanceSquared = 0.0f;
};
