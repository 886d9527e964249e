#include "ai/BehaviorThinker.h"

#include <algorithm>
#include <cmath>

#include "ai/AISupport.h"
#include "ai/Behavior.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"

namespace {

// Adds the answer's weighted direction from the craft; a point within
// 0.001 of the craft adds its raw offset.
inline void Accumulate(CVector3& sum, const CVector3& answer, const CVector3& position, float weight)
{
    CVector3 d = answer - position;
    const float lengthSquared = d.LengthSquared();
    if (!(lengthSquared < 1e-6f)) d = d * (1.0f / std::sqrt(lengthSquared));
    sum = sum + d * weight;
}

}  // namespace

CBehaviorThinker::~CBehaviorThinker()
{
    for (CBehavior* behavior : mBehaviors) delete behavior;
}

bool CBehaviorThinker::IsKindOf(uint32_t classID) const { return classID == kClassID || CThinker::IsKindOf(classID); }

int32_t CBehaviorThinker::AddBehavior(CBehavior* behavior)
{
    if (behavior && std::find(mBehaviors.begin(), mBehaviors.end(), behavior) == mBehaviors.end())
        mBehaviors.push_back(behavior);
    return 0;
}

void CBehaviorThinker::ForgetBehavior(CBehavior* behavior)
{
    mBehaviors.erase(std::remove(mBehaviors.begin(), mBehaviors.end(), behavior), mBehaviors.end());
}

int32_t CBehaviorThinker::Think(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    const CVector3 position = GetWorldPosition(craft);
    CVector3 sum(0.0f, 0.0f, 0.0f);
    CVector3 answer(0.0f, 0.0f, 0.0f);
    // No behaviour changes the craft's target.
    CDestructible* target = GetCurrentTarget(craft);
    for (CBehavior* behavior : mBehaviors) {
        if (behavior->GetSteeringPoint(answer, craft, target)) Accumulate(sum, answer, position, behavior->GetWeight());
    }
    for (CBehavior* behavior : state->mActiveBehaviors) {
        if (behavior->GetSteeringPoint(answer, craft, target) && behavior->GetWeight() != 0.0f)
            Accumulate(sum, answer, position, behavior->GetWeight());
    }
    state->mDesiredPoint = position + sum;
    return 0;
}
