#pragma once
// The brain's frame, inline: the AI task's walk runs the think and the mover
// pass of every brain every frame without further calls; the brain's own
// Think(seconds) and ApplyMovers(seconds) are the same code.
#include "ai/Brain.h"
#include "ai/SubBrain.h"
#include "craft/Craft.h"
#include "god/BindableController.h"

inline int32_t CBrain::RunThink(float seconds)
{
    CCraft* craft = mState.mpCraft;
    if (!craft || !craft->IsEnabled()) return 0;

    if (mState.mThrottle != 0.0f || mState.mMaxStick != 0.0f) {
        mState.mFrameTime = seconds;
        const int32_t result = ThinkStep(&mState);
        if (result != 0) return result;
        // An attack run hands over only to sub-brains or with a request to fire.
        if (mbHasMetaBehaviors || mbVisualize ||
            (mState.mAttackRun && (mbHasSubBrains || mState.mFireRequest)))
            FollowThink();
    }
    if (mState.mSubBrainsActive && mbHasSubBrains) ThinkSubBrains(seconds);
    return 0;
}

inline int32_t CBrain::RunMovers(float seconds)
{
    for (size_t i = 0; i < mMovers.size(); ++i) {
        const int32_t result = mMovers[i]->Apply(&mState);
        if (result != 0) return ReportMoverFailure(result);
    }
    if (mpBoundController) {
        mpBoundController->OnJoystickEvent(mJoystickEvent, this);
        if (mbPrintJoystick) PrintJoystick();
    }
    if (mState.mSubBrainsActive && mbHasSubBrains) {
        for (size_t i = 0; i < mSubBrains.size(); ++i) mSubBrains[i]->ApplyMovers(seconds);
    }
    return 0;
}
