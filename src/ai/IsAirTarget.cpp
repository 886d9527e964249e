#include "ai/IsAirTarget.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"

bool CIsAirTarget::Test(CBrainState* state)
{
    CDestructible* target = GetCurrentTarget(state->mpCraft);
    return target && !IsGroundCraft(target);
}

bool CIsGroundTarget::Test(CBrainState* state)
{
    CDestructible* target = GetCurrentTarget(state->mpCraft);
    if (!target) return false;
    return IsGroundCraft(target) || (mIncludeLargeCraft && IsLargeCraft(target));
}
