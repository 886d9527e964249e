#pragma once
// The wings-level mover: while the stick mover reports the craft on course,
// rolls the wings level with Z, proportionally within one frame's roll and
// at full stick beyond it, with a dead band of 2 degrees.
//
// Kept as data expects it: the proportional command is -|bank| / (2m) for
// both signs of the bank angle.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "ai/Mover.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "geometry/math/Matrix3.h"

class CZUpMover : public CMover {
public:
    int32_t Apply(CBrainState* state) override;
    // Apply's body, inline: the brain's mover pass runs it without a call.
    int32_t Run(CBrainState* state);

private:
    static constexpr float kLevelRollPerSecond = 1.0471976f;  // 60 degrees
    static constexpr float kLevelDeadBand = 0.034906585f;     // 2 degrees
};

inline int32_t CZUpMover::Run(CBrainState* state)
{
    if (!state->mOnCourse) return 0;
    const SBrainReach& reach = state->Reach();
    if (!reach.craft) return 0;
    CSGNode* const node = reach.craftNode;
    const float m = state->mFrameTime * kLevelRollPerSecond;
    const CVector3 forward = GetNodeForward(node);
    if (forward.LengthSquared() <= 0.01f) return 0;
    const CVector3 level(forward.y, -forward.x, 0.0f);  // horizontal, to the right of the nose
    const CVector3 right = GetNodeWorldAxes(node).GetRow(0);
    const float lengths = right.Length() * level.Length();
    // A nose straight up or down has no horizontal right to level against.
    if (!(lengths > 0.0f)) return 0;
    const float cosine = std::clamp(CVector3::Dot(right, level) / lengths, -1.0f, 1.0f);
    float bank = FastAcos(cosine);
    if (right.z < 0.0f) bank = -bank;
    CAIJoystickEvent& stick = GetJoystick(state);
    if (std::fabs(bank) > kLevelDeadBand) {
        const float s = bank <= 0.0f ? 1.0f : -1.0f;
        stick.mAxis6 = std::fabs(bank) <= m ? s * bank / (2.0f * m) * state->mMaxStick : s * state->mMaxStick;
    } else {
        stick.mAxis6 = 0.0f;
    }
    return 0;
}
