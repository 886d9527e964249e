#include "ai/ZUpMover.h"

#include <algorithm>
#include <cmath>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "geometry/math/Matrix3.h"

namespace {
constexpr float kLevelRollPerSecond = 1.0471976f;  // 60 degrees
constexpr float kLevelDeadBand = 0.034906585f;     // 2 degrees
}  // namespace

int32_t CZUpMover::Apply(CBrainState* state)
{
    if (!state->mOnCourse) return 0;
    CCraft* craft = state->mpCraft;
    if (!craft) return 0;
    const float m = state->mFrameTime * kLevelRollPerSecond;
    CVector3 forward;
    craft->GetForwardVector(forward);
    if (forward.LengthSquared() <= 0.01f) return 0;
    const CVector3 level(forward.y, -forward.x, 0.0f);  // horizontal, to the right of the nose
    const CVector3 right = GetWorldAxes(craft).GetRow(0);
    const float lengths = right.Length() * level.Length();
    // A nose straight up or down has no horizontal right to level against.
    if (!(lengths > 0.0f)) return 0;
    const float cosine = std::clamp(CVector3::Dot(right, level) / lengths, -1.0f, 1.0f);
    float bank = FastAcos(cosine);
    if (right.z < 0.0f) bank = -bank;
    CAIJoystickEvent& stick = GetJoystick(state);
    if (std::fabs(bank) > kLevelDeadBand) {
        const float s = bank <= 0.0f ? 1.0f : -1.0f;
        stick.mZ = std::fabs(bank) <= m ? s * bank / (2.0f * m) * state->mMaxStick : s * state->mMaxStick;
    } else {
        stick.mZ = 0.0f;
    }
    return 0;
}
