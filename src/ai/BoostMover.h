#pragma once
// Boosts towards a distant target while the current agent asks for it:
// boosting starts once the squared distance to the target reaches the
// boost-on threshold and stops at the boost-off distance. The threshold is
// compared as given with the squared distance (data relies on that); the
// boost-off distance is kept squared.
#include <cstdint>

#include "ai/Mover.h"

class CBoostMover : public CMover {
public:
    int32_t Apply(CBrainState* state) override;

    void SetBoostOffDistanceSquared(float value) { mBoostOffDistanceSquared = value; }
    void SetBoostOnThreshold(float value) { mBoostOnThreshold = value; }
    void SetBoostMultiplier(float value) { mBoostMultiplier = value; }
    float GetBoostOffDistanceSquared() const { return mBoostOffDistanceSquared; }
    float GetBoostOnThreshold() const { return mBoostOnThreshold; }
    float GetBoostMultiplier() const { return mBoostMultiplier; }
    bool IsBoosting() const { return mBoosting != 0; }

private:
    float mBoostOffDistanceSquared = 0.0f;
    float mBoostOnThreshold = 0.0f;
    float mBoostMultiplier = 2.0f;
    uint8_t mBoosting = 0;
};
