#include "ai/TransitionSearch.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"

// Inline in the two searches: a band costs a few instructions, a call more.
[[gnu::always_inline]] inline bool CTransitionSearch::Test(CCondition* condition)
{
    const uint8_t band = condition->GetSearchTest();
    if (band == CCondition::kOwnTest) {
        const bool answer = condition->Test(mpState);
        mbRead = false;
        return answer;
    }
    if (!mbRead) {
        CVector3 offset;
        mbHasOffset = GetTargetOffset(mpState->mpCraft, offset);
        if (mbHasOffset) mDistances = CWithinRangeCondition::SSquaredDistances(offset);
        mbRead = true;
    }
    return mbHasOffset && static_cast<CWithinRangeCondition*>(condition)->TestBand(band, mDistances);
}

CThinker* CTransitionSearch::TargetOf(CCondition* condition)
{
    if (condition->GetSearchTest() != CCondition::kOwnTest)
        return static_cast<CSimpleCondition*>(condition)->CSimpleCondition::GetTargetThinker();
    CThinker* target = condition->GetTargetThinker();
    mbRead = false;
    return target;
}

CCondition* CTransitionSearch::FindFirst(const std::vector<CCondition*>& list, bool answer)
{
    for (CCondition* condition : list) {
        if (Test(condition) == answer) return condition;
    }
    return nullptr;
}

CThinker* CTransitionSearch::FindFirstTarget(const std::vector<CCondition*>& list)
{
    for (CCondition* condition : list) {
        if (!Test(condition)) continue;
        if (CThinker* target = TargetOf(condition)) return target;
    }
    return nullptr;
}
