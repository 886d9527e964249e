#include "ai/BoostMover.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"

int32_t CBoostMover::Apply(CBrainState* state)
{
    if (!state->mpController) return 0;
    CCraft* craft = state->mpCraft;
    CDestructible* target = GetCurrentTarget(craft);
    if (!state->mBoostRequest || !craft || !target) {
        // T is left alone: the throttle movers set it again.
        mBoosting = 0;
        return 0;
    }
    CAIJoystickEvent& stick = GetJoystick(state);
    const float squared = SquaredDistance(target, craft);
    if (!mBoosting) {
        if (squared >= mBoostOnThreshold) {
            mBoosting = 1;
            stick.mT = mBoostMultiplier;
        }
    } else if (squared <= mBoostOffDistanceSquared) {
        mBoosting = 0;
    } else {
        stick.mT = mBoostMultiplier;
    }
    return 0;
}
