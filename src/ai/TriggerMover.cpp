#include "ai/TriggerMover.h"

#include <cmath>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"

int32_t CTriggerMover::Apply(CBrainState* state)
{
    CAIJoystickEvent& stick = GetJoystick(state);
    CCraft* craft = state->mpCraft;
    CDestructible* target = GetCurrentTarget(craft);
    bool fire = std::fabs(stick.GetX()) <= 0.1f && state->mAttackRun && target &&
                state->IsWeaponGroupReady(nullptr, 0);
    if (fire && state->mFiringRange > 0.0f) fire = SquaredDistance(target, craft) <= state->mFiringRangeSquared;
    if (fire && mTestFiringWindow) fire = state->IsAimPointInLineOfFire(nullptr, 0, 0.0f);
    state->mFireRequest = fire ? 1 : 0;
    return 0;
}
