#pragma once
// Climbs or sinks a hovering craft towards the desired point's height with
// Y: half stick inside the tolerance band, nothing close to the height,
// and a command proportional to the height error beyond it, limited by the
// controller's raise rate.
#include <cstdint>

#include "ai/Mover.h"

class CHeightMover : public CMover {
public:
    // The bound controller's "raiserate" (units per second), when it has one.
    int32_t Init(CBrainState* state) override;
    // 1 without a craft.
    int32_t Apply(CBrainState* state) override;

    void SetTolerance(float value) { mTolerance = value; }
    // Units per second.
    void SetMaxRaiseRate(float value) { mMaxRaiseRate = value; }
    float GetTolerance() const { return mTolerance; }
    float GetMaxRaiseRate() const { return mMaxRaiseRate; }

private:
    float mMaxRaiseRate = 100.0f;
    float mTolerance = 2.0f;
};
