#include "ai/VorboThrottleMover.h"

#include <cmath>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/Utilities.h"
#include "craft/Craft.h"

namespace {
constexpr float kLowestRobotThrottle = 0.6f;
}

int32_t CVorboThrottleMover::Apply(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    if (!craft) return 0;
    const float k = 0.5f * state->mFrameTime;
    const CVector3 local = GetLocalOffset(craft, state->mDesiredPoint);
    if (local.LengthSquared() <= 0.2f) return 0;
    CAIJoystickEvent& stick = GetJoystick(state);
    const float error = std::fabs(FastAtan2(-local.x, local.y));
    if (error > aimath::kHalfPi) {
        stick.mAxis3 = stick.GetAxis3() - k * stick.GetAxis3();
        if (stick.GetAxis3() < kLowestRobotThrottle) stick.mAxis3 = kLowestRobotThrottle;
    } else {
        stick.mAxis3 = stick.GetAxis3() + 0.5f * k * stick.GetAxis3();
        if (stick.GetAxis3() > 1.0f) stick.mAxis3 = 1.0f;
        if (stick.GetAxis3() < kLowestRobotThrottle) stick.mAxis3 = kLowestRobotThrottle;
    }
    return 0;
}
