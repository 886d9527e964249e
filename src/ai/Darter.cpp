#include "ai/Darter.h"

#include <cstdlib>

#include "ai/AISupport.h"
#include "ai/BrainState.h"

int32_t CDarter::Enter(CBrainState* state)
{
    // The weighted transition's coin: tests seed it with std::srand.
    const bool odd = (std::rand() & 1) != 0;
    if (state->mpBrain) GetJoystick(state).mX = odd ? -state->mMaxStick : state->mMaxStick;
    return CBehaviorThinker::Enter(state);
}

int32_t CDarter::Exit(CBrainState* state)
{
    if (state->mpBrain) GetJoystick(state).mX = 0.0f;
    return CBehaviorThinker::Exit(state);
}
