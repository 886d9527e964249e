#pragma once
// Steers ground and surface craft by turning only (X), and eases the
// throttle off, down to half, while the desired point lies behind.
#include <cstdint>

#include "ai/Mover.h"

class CYawMover2D : public CMover {
public:
    // The bound controller's "yawrate" (degrees per second), when it has
    // one, becomes the maximum turn rate; the current throttle restarts at
    // the brain's throttle.
    int32_t Init(CBrainState* state) override;
    int32_t Apply(CBrainState* state) override;
    // Thousandths of a radian per second; a negative value is refused with
    // 101 and changes nothing.
    virtual int32_t SetMaxTurnRate(float value);

    // Radians.
    void SetTolerance(float value) { mTolerance = value; }
    float GetMaxTurnRate() const { return mMaxTurnRate; }
    float GetCurrentThrottle() const { return mCurrentThrottle; }

private:
    float mMaxTurnRate = 0.5235988f;
    float mTolerance = 0.017453292f;
    float mCurrentThrottle = 1.0f;
};
