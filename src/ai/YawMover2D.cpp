#include "ai/YawMover2D.h"

#include <algorithm>
#include <cmath>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "god/BindableController.h"

namespace {
constexpr float kYawSmallOffset = 0.0001f;
}

int32_t CYawMover2D::Init(CBrainState* state)
{
    float degrees = 0.0f;
    if (ReadFloatProperty(state->mpController, "yawrate", degrees)) mMaxTurnRate = degrees * aimath::kRadiansPerDegree;
    mCurrentThrottle = state->mThrottle;
    return 0;
}

int32_t CYawMover2D::SetMaxTurnRate(float value)
{
    if (value < 0.0f) return 101;
    mMaxTurnRate = value * 0.001f;
    return 0;
}

int32_t CYawMover2D::Apply(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    if (!craft) return 0;
    CAIJoystickEvent& stick = GetJoystick(state);
    const float k = 0.5f * state->mFrameTime;
    const float throttle = state->mThrottle;
    CVector3 local = GetLocalOffset(craft, state->mDesiredPoint);
    if (local.LengthSquared() <= 0.2f) {
        stick.mX = 0.0f;
        stick.mAxis3 = throttle;
        return 0;
    }
    if (std::fabs(local.x) < kYawSmallOffset) local.x = 0.0f;
    if (std::fabs(local.y) < kYawSmallOffset) local.y = 0.0f;
    const float error = FastAtan2(-local.x, local.y);  // positive to the left

    float c = 0.0f;
    if (std::fabs(error) > mTolerance) {
        const float m = mMaxTurnRate * state->mFrameTime;
        c = m <= std::fabs(error) ? (error <= 0.0f ? -1.0f : 1.0f) : error / m;
    }
    stick.mX = c * state->mMaxStick;

    if (mCurrentThrottle < throttle && throttle != 0.0f) {
        if (std::fabs(error) > aimath::kHalfPi) {
            mCurrentThrottle = std::max(mCurrentThrottle - k, 0.5f);
            stick.mAxis3 = std::max(mCurrentThrottle, 0.0f);
        } else {
            mCurrentThrottle = std::min(mCurrentThrottle + k, throttle);
            stick.mAxis3 = throttle;
        }
    } else {
        stick.mAxis3 = throttle;
    }
    return 0;
}
