#pragma once
// Fires once each time the brain state's signal flag is raised, lowering it.
// Nothing in the AI raises the flag.
#include "ai/Condition.h"

class COnSignalFlag : public CSimpleCondition {
public:
    bool Test(CBrainState* state) override;
};
