#include "ai/OnSignalFlag.h"

#include "ai/BrainState.h"

bool COnSignalFlag::Test(CBrainState* state)
{
    if (!state->mSignalFlag) return false;
    state->mSignalFlag = 0;
    return true;
}
