#include "ai/TargetExistsCondition.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"

bool CTargetExistsCondition::Test(CBrainState* state) { return GetCurrentTarget(state->mpCraft) != nullptr; }
