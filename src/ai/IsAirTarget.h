#pragma once
// The kind of the craft's target: in the air (not a ground craft), or on
// the ground (a ground craft, or a large craft when those are included).
// Both are false without a target.
#include <cstdint>

#include "ai/Condition.h"

class CIsAirTarget : public CSimpleCondition {
public:
    bool Test(CBrainState* state) override;
};

class CIsGroundTarget : public CSimpleCondition {
public:
    bool Test(CBrainState* state) override;

    void SetIncludeLargeCraft(bool on) { mIncludeLargeCraft = on ? 1 : 0; }
    bool IncludesLargeCraft() const { return mIncludeLargeCraft != 0; }

private:
    uint8_t mIncludeLargeCraft = 0;
};
