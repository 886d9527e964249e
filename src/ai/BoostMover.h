#pragma once
// Boosts towards a distant target while the current agent asks for it:
// boosting starts once the squared distance to the target reaches the
// boost-on threshold and stops at the boost-off distance. The threshold is
// compared as given with the squared distance (data relies on that); the
// boost-off distance is kept squared.
#include <cstdint>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "ai/KeptMover.h"
#include "ai/Mover.h"
#include "craft/Craft.h"

class CBoostMover : public CMover {
public:
    // Run, and a changed boosting state noted for the brains' copies.
    int32_t Apply(CBrainState* state) override;
    // Apply's body, inline: the brain's mover pass runs it without a call.
    int32_t Run(CBrainState* state) { return Step(state, mSettings, mBoosting); }
    // The same body over a copy of the settings and of the boosting state.
    static int32_t Step(CBrainState* state, const SBoostSettings& settings, uint8_t& boosting);

    void SetBoostOffDistanceSquared(float value) { Set(mSettings.offDistanceSquared, value); }
    void SetBoostOnThreshold(float value) { Set(mSettings.onThreshold, value); }
    void SetBoostMultiplier(float value) { Set(mSettings.multiplier, value); }
    float GetBoostOffDistanceSquared() const { return mSettings.offDistanceSquared; }
    float GetBoostOnThreshold() const { return mSettings.onThreshold; }
    float GetBoostMultiplier() const { return mSettings.multiplier; }
    const SBoostSettings& GetSettings() const { return mSettings; }
    bool IsBoosting() const { return mBoosting != 0; }
    uint8_t GetBoostingState() const { return mBoosting; }
    // The brain's pass hands back the state it stepped on its copy; it is
    // that copy's source, so no edit is noted.
    void KeepBoostingState(uint8_t boosting) { mBoosting = boosting; }

private:
    static void Set(float& setting, float value)
    {
        setting = value;
        NoteCopiedEdit();
    }

    SBoostSettings mSettings;
    uint8_t mBoosting = 0;
};

inline int32_t CBoostMover::Step(CBrainState* state, const SBoostSettings& settings, uint8_t& boosting)
{
    if (!state->mpController) return 0;
    const SBrainReach& reach = state->Reach();
    if (!state->mBoostRequest || !reach.craft || !reach.target) {
        // T is left alone: the throttle movers set it again.
        boosting = 0;
        return 0;
    }
    CAIJoystickEvent& stick = GetJoystick(state);
    const float squared = ReachTargetOffset(reach).LengthSquared();
    if (!boosting) {
        if (squared >= settings.onThreshold) {
            boosting = 1;
            stick.mAxis3 = settings.multiplier;
        }
    } else if (squared <= settings.offDistanceSquared) {
        boosting = 0;
    } else {
        stick.mAxis3 = settings.multiplier;
    }
    return 0;
}
