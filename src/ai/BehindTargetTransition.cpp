#include "ai/BehindTargetTransition.h"

#include <cmath>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/Utilities.h"
#include "craft/Craft.h"

bool CBehindTargetTransition::Test(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    CDestructible* target = GetCurrentTarget(craft);
    if (!craft || !target) return false;
    const CVector3 local = GetLocalOffset(target, GetWorldPosition(craft));
    if (local.y >= mDistance) return false;
    if (!(mConeAngle < aimath::kHalfPi)) return true;
    // The angle between the target's nose and the direction to the craft.
    const float angle = FastAtan2(std::sqrt(local.x * local.x + local.z * local.z), local.y);
    return std::fabs(angle) <= mConeAngle;
}
