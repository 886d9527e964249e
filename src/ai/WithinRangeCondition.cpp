#include "ai/WithinRangeCondition.h"

#include <typeinfo>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"

uint8_t CWithinRangeCondition::SearchTestOf(const CCondition& condition)
{
    const std::type_info& type = typeid(condition);
    if (type == typeid(CWithinRangeCondition)) return kWithinBand;
    if (type == typeid(CWithoutRangeCondition)) return kOutsideBand;
    return kOwnTest;
}

bool CWithinRangeCondition::Test(CBrainState* state)
{
    CVector3 offset;
    return GetReachTargetOffset(state, offset) && TestBand(kWithinBand, SSquaredDistances(offset));
}

bool CWithoutRangeCondition::Test(CBrainState* state)
{
    CVector3 offset;
    return GetReachTargetOffset(state, offset) && TestBand(kOutsideBand, SSquaredDistances(offset));
}

bool CWithoutRangeTarget2Condition::Test(CBrainState* state)
{
    CDestructible* target = GetCurrentTarget(state->mpCraft);
    if (!target || !state->mpSecondaryTarget) return false;
    return IsOutsideBand(SquaredDistance(state->mpSecondaryTarget, target));
}
