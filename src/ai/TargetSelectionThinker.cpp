#include "ai/TargetSelectionThinker.h"

void CTargetSelectionThinker::SetMethod(const std::string& keyword)
{
    CBrainState probe;
    if (probe.SetTargetingMethod(keyword) && probe.mTargetingMethod <= CBrainState::kTargetNearestAlly)
        mMethod = probe.mTargetingMethod;
}

int32_t CTargetSelectionThinker::Enter(CBrainState* state)
{
    if (!state->mpCraft) return 1;
    state->mTargetingMethod = mMethod;
    state->AcquireTarget();
    return CThinker::Enter(state);
}
