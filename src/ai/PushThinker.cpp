#include "ai/PushThinker.h"

#include "ai/Brain.h"
#include "ai/BrainState.h"

int32_t CPushThinker::JumpOrDropRecord(CBrain& brain, CBrainState* state)
{
    const int32_t result = brain.GoToThinker(mNodeName, state, false);
    if (result != 0) brain.DropNewestState();
    return result;
}

int32_t CPushThinker::Think(CBrainState* state)
{
    CBrain* brain = state->mpBrain;
    if (!brain) return 1;
    const int32_t pushed = brain->PushState();
    if (pushed != 0) return pushed;
    return JumpOrDropRecord(*brain, state);
}

int32_t CPopThinker::Think(CBrainState* state) { return state->mpBrain ? state->mpBrain->PopState() : 1; }
