#pragma once
// Decides each frame whether the brain fires its selected weapon group:
// the fire request is raised only during an attack run, with a target in
// firing range, the group ready and the craft not turning hard, and (with
// the firing-window test on) the aim point in the group's line of fire.
#include <cmath>
#include <cstdint>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "ai/Mover.h"
#include "craft/Craft.h"

class CTriggerMover : public CMover {
public:
    int32_t Apply(CBrainState* state) override;
    // Apply's body, inline: the brain's mover pass runs it without a call.
    int32_t Run(CBrainState* state) { return Pull(state, mTestFiringWindow); }
    // The same body with a copy of the firing-window setting.
    static int32_t Pull(CBrainState* state, uint8_t testFiringWindow);

    void SetTestFiringWindow(bool on)
    {
        mTestFiringWindow = on ? 1 : 0;
        NoteCopiedEdit();
    }
    bool TestsFiringWindow() const { return mTestFiringWindow != 0; }

private:
    uint8_t mTestFiringWindow = 1;
};

inline int32_t CTriggerMover::Pull(CBrainState* state, uint8_t testFiringWindow)
{
    CAIJoystickEvent& stick = GetJoystick(state);
    // Asking the weapon group leaves the copies as they are.
    const SBrainReach& reach = state->Reach();
    bool fire = std::fabs(stick.GetX()) <= 0.1f && state->mAttackRun && reach.target &&
                state->IsWeaponGroupReady(nullptr, 0);
    if (fire && state->mFiringRange > 0.0f)
        fire = ReachTargetOffset(reach).LengthSquared() <= state->mFiringRangeSquared;
    if (fire && testFiringWindow) fire = state->IsAimPointInLineOfFire(nullptr, 0, 0.0f);
    state->mFireRequest = fire ? 1 : 0;
    return 0;
}
