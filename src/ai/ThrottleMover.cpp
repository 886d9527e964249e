#include "ai/ThrottleMover.h"

#include <algorithm>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"

int32_t CThrottleMover::Apply(CBrainState* state)
{
    CAIJoystickEvent& stick = GetJoystick(state);
    switch (state->mThrottleMode) {
    case CBrainState::kThrottleMatchSpeed: {
        CDestructible* target = GetCurrentTarget(state->mpCraft);
        if (!target) {
            stick.mT = 1.0f;
            return 18012;
        }
        const float change = target->GetVelocity().Length() - state->mpCraft->GetVelocity().Length();
        stick.mT = std::clamp(stick.GetAxis3() + 0.1f * change * state->mFrameTime, 0.0f, 1.0f);
        break;
    }
    case CBrainState::kThrottleValue: stick.mT = state->mThrottle; break;
    default: stick.mT = 1.0f; break;
    }
    return 0;
}
