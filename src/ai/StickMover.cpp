#include "ai/StickMover.h"

#include <cmath>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/Utilities.h"
#include "craft/Craft.h"

namespace {
// Beyond 150 degrees of roll a point a little below the nose is reached
// faster by flying inverted.
constexpr float kStickInvertedRollAngle = 2.6179938f;
constexpr float kStickHalfDegree = 0.008726646f;
constexpr float kStickSmallOffset = 0.01f;

float StickSign(float value) { return value <= 0.0f ? -1.0f : 1.0f; }
}  // namespace

int32_t CStickMover::SetRollRate(float value)
{
    if (value < 0.0f) return 101;
    mRollRate = value * 0.001f;
    return 0;
}

int32_t CStickMover::SetPullRate(float value)
{
    if (value < 0.0f) return 101;
    mPullRate = value * 0.001f;
    return 0;
}

int32_t CStickMover::Apply(CBrainState* state)
{
    CAIJoystickEvent& stick = GetJoystick(state);
    if (stick.GetX() != 0.0f) {
        stick.mY = 0.0f;
        stick.mZ = 0.0f;
        state->mOnCourse = 0;
        return 0;
    }
    CCraft* craft = state->mpCraft;
    if (!craft) return 0;
    CVector3 local = GetLocalOffset(craft, state->mDesiredPoint);
    if (local.LengthSquared() <= 0.2f) {
        stick.mX = 0.0f;
        stick.mY = 0.0f;
        stick.mZ = 0.0f;
        state->mOnCourse = 1;
        return 0;
    }
    if (std::fabs(local.x) < kStickSmallOffset) local.x = 0.0f;
    if (std::fabs(local.y) < kStickSmallOffset) local.y = 0.0f;
    if (std::fabs(local.z) < kStickSmallOffset) local.z = 0.0f;
    if (local.x == 0.0f && local.z == 0.0f && local.y >= 0.0f) {
        stick.mY = 0.0f;
        stick.mZ = 0.0f;
        state->mOnCourse = 1;
        return 0;
    }
    float a = FastAtan2(local.x, local.z);  // roll of the point about the nose, 0 straight up
    const float b = FastAtan2(local.z, local.y);  // the point above the nose
    if (std::fabs(a) > kStickInvertedRollAngle && b < 0.0f && b > -mInvertedRollPitchLimit)
        a = (aimath::kPi - std::fabs(a)) * (a < 0.0f ? -1.0f : 1.0f);

    float r = 0.0f;
    if (std::fabs(a) > mRollTolerance) {
        const float m = mRollRate * state->mFrameTime;
        r = m <= std::fabs(a) ? -StickSign(a) : a / (2.0f * m);
    } else if (std::fabs(a) > kStickHalfDegree) {
        r = a < 0.0f ? -0.05f : 0.05f;
    }
    float p = 0.0f;
    if (std::fabs(b) > mPitchTolerance)
        p = StickSign(b) * (1.0f - 0.9f * std::fabs(r));
    else if (std::fabs(b) > kStickHalfDegree)
        p = StickSign(b) * 0.4f * (1.0f - std::fabs(r));
    stick.mY = p * state->mMaxStick;
    stick.mZ = r * state->mMaxStick;
    state->mOnCourse = 0;
    return 0;
}
