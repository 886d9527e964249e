#pragma once
// Steers a flier towards the desired point the way a pilot does: roll the
// point into the plane of the nose and the up axis, then pull. It reports
// through the on-course flag whether the point is reached or straight
// ahead (the wings-level mover then takes over the roll). It stands aside
// while another writer turns the craft with X.
//
// Kept as data expects it: the full-deflection roll command has the
// opposite sign to the proportional and fine ones.
#include <cstdint>

#include "ai/Mover.h"

class CStickMover : public CMover {
public:
    int32_t Apply(CBrainState* state) override;
    // Thousandths of a radian per second; a negative value is refused with
    // 101 and changes nothing.
    virtual int32_t SetRollRate(float value);
    virtual int32_t SetPullRate(float value);

    // Radians.
    void SetRollTolerance(float value) { mRollTolerance = value; }
    void SetPitchTolerance(float value) { mPitchTolerance = value; }
    void SetInvertedRollPitchLimit(float value) { mInvertedRollPitchLimit = value; }
    float GetRollRate() const { return mRollRate; }
    float GetPullRate() const { return mPullRate; }
    float GetRollTolerance() const { return mRollTolerance; }
    float GetPitchTolerance() const { return mPitchTolerance; }

private:
    float mRollRate = 1.0471976f;
    // Takes no part in the steering.
    float mPullRate = 1.2217305f;
    float mRollTolerance = 0.08726646f;
    float mPitchTolerance = 0.0f;
    float mInvertedRollPitchLimit = 0.43633232f;
};
