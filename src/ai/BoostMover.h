#pragma once
// Boosts towards a distant target while the current agent asks for it:
// boosting starts once the squared distance to the target reaches the
// boost-on threshold and stops at the boost-off distance. The threshold is
// compared as given with the squared distance (data relies on that); the
// boost-off distance is kept squared.
#include <cstdint>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "ai/Mover.h"
#include "craft/Craft.h"

class CBoostMover : public CMover {
public:
    int32_t Apply(CBrainState* state) override;
    // Apply's body, inline: the brain's mover pass runs it without a call.
    int32_t Run(CBrainState* state);

    void SetBoostOffDistanceSquared(float value) { mBoostOffDistanceSquared = value; }
    void SetBoostOnThreshold(float value) { mBoostOnThreshold = value; }
    void SetBoostMultiplier(float value) { mBoostMultiplier = value; }
    float GetBoostOffDistanceSquared() const { return mBoostOffDistanceSquared; }
    float GetBoostOnThreshold() const { return mBoostOnThreshold; }
    float GetBoostMultiplier() const { return mBoostMultiplier; }
    bool IsBoosting() const { return mBoosting != 0; }

private:
    float mBoostOffDistanceSquared = 0.0f;
    float mBoostOnThreshold = 0.0f;
    float mBoostMultiplier = 2.0f;
    uint8_t mBoosting = 0;
};

inline int32_t CBoostMover::Run(CBrainState* state)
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
            stick.mAxis3 = mBoostMultiplier;
        }
    } else if (squared <= mBoostOffDistanceSquared) {
        mBoosting = 0;
    } else {
        stick.mAxis3 = mBoostMultiplier;
    }
    return 0;
}
