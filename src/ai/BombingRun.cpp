#include "ai/BombingRun.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/Random.h"

CBombingRun::CBombingRun() { AddBehavior(&mPoint); }

CBombingRun::~CBombingRun() { ForgetBehavior(&mPoint); }

int32_t CBombingRun::Enter(CBrainState* state)
{
    state->mAttackRun = 1;
    if (CRandom* random = FindRandom()) {
        const float r1 = DrawUniform(*random);
        const float r2 = DrawUniform(*random);
        const float spread = mOffsetHeightVariance * r2;
        mOffsetHeight = mMeanOffsetHeight + (r1 < 0.5f ? -spread : spread);
    } else {
        mOffsetHeight = mMeanOffsetHeight;
    }
    return CBehaviorThinker::Enter(state);
}

int32_t CBombingRun::Exit(CBrainState* state)
{
    state->mAttackRun = 0;
    return CBehaviorThinker::Exit(state);
}

int32_t CBombingRun::Think(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    CDestructible* target = GetCurrentTarget(craft);
    if (!target) return 0;
    const CVector3 targetPosition = GetWorldPosition(target);
    const float h = GetWorldPosition(craft).z - targetPosition.z;
    // A craft below the target aims at where the target is now.
    const float fall = BombFallTime(craft->GetVelocity().z, h);
    state->mAimPoint = targetPosition + target->GetVelocity() * fall;
    state->mFiringRadius = 20.0f + target->GetBoundingRadius();
    mPoint.SetPoint(CVector3(state->mAimPoint.x, state->mAimPoint.y, targetPosition.z + mOffsetHeight));
    return CBehaviorThinker::Think(state);
}
