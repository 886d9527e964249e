#include "ai/FiringThinker.h"

#include "ai/BrainState.h"

int32_t CFiringThinker::Enter(CBrainState* state)
{
    state->mAttackRun = 1;
    return CBehaviorThinker::Enter(state);
}

int32_t CFiringThinker::Exit(CBrainState* state)
{
    state->mAttackRun = 0;
    return CBehaviorThinker::Exit(state);
}
