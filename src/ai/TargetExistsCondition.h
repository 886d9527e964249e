#pragma once
// Holds while the craft has a target: as a precondition, the thinker is
// left once the target is gone.
#include "ai/Condition.h"

class CTargetExistsCondition : public CSimpleCondition {
public:
    bool Test(CBrainState* state) override;
};
