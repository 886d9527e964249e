#pragma once
// Holds when an opponent lies within range of the craft's target (or of the
// craft itself, without use-secondary-target): the first such craft of the
// craft manager's set, other than the reference and allowed by the craft's
// target filters, becomes the brain state's secondary target. The
// targeting variant also asks that the opponent targets the reference.
// Without "CraftMgr" neither holds.
#include <cstdint>

#include "ai/Condition.h"

class CCraft;
class CGameObject;

class COnOpponentInRange : public CSimpleCondition {
public:
    bool Test(CBrainState* state) override;

    void SetRangeSquared(float value) { mRangeSquared = value; }
    void SetUseSecondaryTarget(bool on) { mUseSecondaryTarget = on ? 1 : 0; }
    float GetRangeSquared() const { return mRangeSquared; }
    bool UsesSecondaryTarget() const { return mUseSecondaryTarget != 0; }

protected:
    // Whether the candidate must be targeting the reference.
    virtual bool MustTargetReference() const { return false; }

private:
    float mRangeSquared = 0.0f;
    uint8_t mUseSecondaryTarget = 1;
};

class COnTargetingOpponentInRange : public COnOpponentInRange {
protected:
    bool MustTargetReference() const override { return true; }
};
