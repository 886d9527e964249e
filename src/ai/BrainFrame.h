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
#include "motion/FlightModelPYCtrl.h"
#include "motion/TurretCtrl.h"

inline const void* CBrain::GetBoundControllerJoystickLine() const
{
    if (!mpBoundController || mBoundControllerKind == kOtherController) return nullptr;
    return static_cast<const CFlightModel*>(mpBoundController)->GetJoystickLine();
}

inline int32_t CBrain::RunThink(float seconds)
{
    const SBrainReach& reach = mState.Reach();
    if (!reach.craft || !reach.craftEnabled) return 0;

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
    // The common movers' bodies run here, without a call, over the brain's
    // copies of their settings; any other mover and a class derived from a
    // common one is called. The kept movers'
    // kinds end on kNoMover, so the pass over them counts nothing; a mover
    // added during the pass (only a call or the cone firer's shot can add
    // one) gets its kind there too and runs in this pass. Movers past the
    // kept ones are called from the list, read again after each.
    size_t i = 0;
    for (;; ++i) {
        // A setter may have run since the copies were made, in this pass
        // too (a called mover, a shot).
        if (mKeptMoverEdits != CMover::GetCopiedEdits()) CopyKeptMovers();
        int32_t result;
        switch (mMoverKinds[i]) {
        case kNoMover: goto pastKept;
        case kStickMover: result = CStickMover::Steer(&mState, mKeptMovers[i].stick); break;
        case kZUpMover: result = static_cast<CZUpMover*>(mKeptMovers[i].object)->Run(&mState); break;
        case kThrottleMover: result = static_cast<CThrottleMover*>(mKeptMovers[i].object)->Run(&mState); break;
        case kTriggerMover: result = CTriggerMover::Pull(&mState, mKeptMovers[i].testFiringWindow); break;
        case kBoostMover: {
            auto& boost = mKeptMovers[i].boost;
            const uint8_t before = boost.boosting;
            result = CBoostMover::Step(&mState, boost.settings, boost.boosting);
            // The mover answers IsBoosting and steps alone from the same state.
            if (boost.boosting != before) static_cast<CBoostMover*>(mMovers[i])->KeepBoostingState(boost.boosting);
            break;
        }
        case kConeFirer: {
            const auto& cone = mKeptMovers[i].cone;
            result = static_cast<CConeBasedWeaponFirer*>(cone.object)->RunWithGroup(&mState, cone.weaponGroup);
            break;
        }
        default: result = mKeptMovers[i].object->Apply(&mState); break;
        }
        if (result != 0) return ReportMoverFailure(result);
    }
pastKept:
    for (; i < mMovers.size(); ++i) {
        const int32_t result = mMovers[i]->Apply(&mState);
        if (result != 0) return ReportMoverFailure(result);
    }
    if (mpBoundController) {
        switch (mBoundControllerKind) {
        case kStickFlightModel:
            static_cast<CFlightModelPYCtrl*>(mpBoundController)->CFlightModelPYCtrl::OnJoystickEvent(mJoystickEvent, this);
            break;
        case kTurretModel:
            static_cast<CTurretCtrl*>(mpBoundController)->CTurretCtrl::OnJoystickEvent(mJoystickEvent, this);
            break;
        default: mpBoundController->OnJoystickEvent(mJoystickEvent, this); break;
        }
        if (mbPrintJoystick) PrintJoystick();
    }
    if (mState.mSubBrainsActive && mbHasSubBrains) {
        for (size_t j = 0; j < mSubBrains.size(); ++j) mSubBrains[j]->ApplyMovers(seconds);
    }
    return 0;
}
