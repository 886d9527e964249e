#include "ai/HeightMover.h"

#include <cmath>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"
#include "god/BindableController.h"

int32_t CHeightMover::Init(CBrainState* state)
{
    ReadFloatProperty(state->mpController, "raiserate", mMaxRaiseRate);
    return 0;
}

int32_t CHeightMover::Apply(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    if (!craft) return 1;
    CAIJoystickEvent& stick = GetJoystick(state);
    const float h = GetWorldPosition(craft).z - state->mDesiredPoint.z;
    const float a = std::fabs(h);
    const float quarter = 0.25f * mTolerance;
    const float m = mMaxRaiseRate * state->mFrameTime;
    if (a < mTolerance && a > quarter) {
        stick.mY = (h >= 0.0f ? 0.5f : -0.5f) * state->mMaxStick;
    } else if (a < quarter) {
        stick.mY = 0.0f;
    } else {
        float r = m < a ? 1.0f : (m == 0.0f ? 0.0f : a / m);
        if (h < 0.0f) r = -r;
        stick.mY = r * state->mMaxStick;
    }
    return 0;
}
