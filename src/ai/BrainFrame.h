#pragma once
// The brain's frame, inline: the AI task's walk runs the think and the mover
// pass of every brain every frame without further calls; the brain's own
// Think(seconds) and ApplyMovers(seconds) are the same code.
#include "ai/BoostMover.h"
#include "ai/Brain.h"
#include "ai/ConeBasedWeaponFirer.h"
#include "ai/StickMover.h"
#include "ai/SubBrain.h"
#include "ai/ThrottleMover.h"
#include "ai/TriggerMover.h"
#include "ai/ZUpMover.h"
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
    // The common movers' bodies run here, without a call; any other mover,
    // a class derived from a common one and a mover beyond the kinds kept
    // is called. Only such a call or a shot of the cone firer can reach the
    // mover list (a mover may add one), so the list is read again after
    // those alone.
    CMover* const* movers = mMovers.data();
    size_t count = mMovers.size();
    for (size_t i = 0; i < count; ++i) {
        const bool kept = i < kMoverKindsKept;
        CMover* mover = kept ? mKeptMovers[i] : movers[i];
        int32_t result;
        switch (kept ? mMoverKinds[i] : uint8_t(kOtherMover)) {
        case kStickMover: result = static_cast<CStickMover*>(mover)->Run(&mState); break;
        case kZUpMover: result = static_cast<CZUpMover*>(mover)->Run(&mState); break;
        case kThrottleMover: result = static_cast<CThrottleMover*>(mover)->Run(&mState); break;
        case kTriggerMover: result = static_cast<CTriggerMover*>(mover)->Run(&mState); break;
        case kBoostMover: result = static_cast<CBoostMover*>(mover)->Run(&mState); break;
        case kConeFirer:
            result = static_cast<CConeBasedWeaponFirer*>(mover)->Run(&mState);
            movers = mMovers.data();
            count = mMovers.size();
            break;
        default:
            result = mover->Apply(&mState);
            movers = mMovers.data();
            count = mMovers.size();
            break;
        }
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
