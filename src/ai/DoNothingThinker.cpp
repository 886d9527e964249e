#include "ai/DoNothingThinker.h"

#include "ai/BrainState.h"

bool CDoNothingThinker::IsKindOf(uint32_t classID) const { return classID == kClassID || CThinker::IsKindOf(classID); }

int32_t CDoNothingThinker::Enter(CBrainState* state)
{
    if (state) state->mSubBrainsActive = 0;
    return 0;
}

int32_t CDoNothingThinker::Think(CBrainState*) { return 0; }

int32_t CDoNothingThinker::Exit(CBrainState* state)
{
    if (state) state->mSubBrainsActive = 1;
    return 0;
}
