#include "ai/WithinRangeCondition.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"

bool CWithinRangeCondition::GetTargetDistanceSquared(CBrainState* state, float& squared) const
{
    CCraft* craft = state->mpCraft;
    CDestructible* target = GetCurrentTarget(craft);
    if (!craft || !target) return false;
    CVector3 d = GetWorldPosition(target) - GetWorldPosition(craft);
    if (mTwoDimensional) d.z = 0.0f;
    squared = d.LengthSquared();
    return true;
}

bool CWithinRangeCondition::Test(CBrainState* state)
{
    float squared = 0.0f;
    return GetTargetDistanceSquared(state, squared) && squared >= mNearRangeSquared && squared <= mFarRangeSquared;
}

bool CWithoutRangeCondition::Test(CBrainState* state)
{
    float squared = 0.0f;
    return GetTargetDistanceSquared(state, squared) && IsOutsideBand(squared);
}

bool CWithoutRangeTarget2Condition::Test(CBrainState* state)
{
    CDestructible* target = GetCurrentTarget(state->mpCraft);
    if (!target || !state->mpSecondaryTarget) return false;
    return IsOutsideBand(SquaredDistance(state->mpSecondaryTarget, target));
}
