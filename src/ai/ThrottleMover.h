#pragma once
// Sets the throttle T by the brain state's throttle mode: match the
// target's speed (mode 1), the state's throttle value (mode 2), else full.
// Matching speed without a target fails with 18012 after setting T to 1.0,
// which stops the rest of the brain's mover pass for the frame.
//
// The two distances are kept for the data that sets them and take no part
// in the throttle.
#include <algorithm>
#include <cstdint>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "ai/Mover.h"
#include "craft/Craft.h"

class CThrottleMover : public CMover {
public:
    int32_t Apply(CBrainState* state) override;
    // Apply's body, inline: the brain's mover pass runs it without a call.
    int32_t Run(CBrainState* state);

    void SetDistanceSquared(float value) { mDistanceSquared = value; }
    void SetHalfDistanceSquared(float value) { mHalfDistanceSquared = value; }
    float GetDistanceSquared() const { return mDistanceSquared; }
    float GetHalfDistanceSquared() const { return mHalfDistanceSquared; }

private:
    float mDistanceSquared = 0.0001f;
    float mHalfDistanceSquared = 0.0f;
};

inline int32_t CThrottleMover::Run(CBrainState* state)
{
    CAIJoystickEvent& stick = GetJoystick(state);
    switch (state->mThrottleMode) {
    case CBrainState::kThrottleMatchSpeed: {
        CDestructible* target = GetCurrentTarget(state->mpCraft);
        if (!target) {
            stick.mAxis3 = 1.0f;
            return 18012;
        }
        const float change = target->GetVelocity().Length() - state->mpCraft->GetVelocity().Length();
        stick.mAxis3 = std::clamp(stick.GetAxis3() + 0.1f * change * state->mFrameTime, 0.0f, 1.0f);
        break;
    }
    case CBrainState::kThrottleValue: stick.mAxis3 = state->mThrottle; break;
    default: stick.mAxis3 = 1.0f; break;
    }
    return 0;
}
