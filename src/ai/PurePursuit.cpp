#include "ai/PurePursuit.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/Random.h"

CPurePursuit::CPurePursuit() { AddBehavior(&mPoint); }

CPurePursuit::~CPurePursuit() { ForgetBehavior(&mPoint); }

void CPurePursuit::SetFollowDistance(const CVector3& variance)
{
    CRandom* random = FindRandom();
    if (!random) return;
    float* offset[3] = {&mOffset.x, &mOffset.y, &mOffset.z};
    const float spread[3] = {variance.x, variance.y, variance.z};
    for (int i = 0; i < 3; ++i) {
        const float a = 2.0f * spread[i] * DrawUniform(*random);
        *offset[i] += a <= spread[i] ? a : a - spread[i];
    }
}

int32_t CPurePursuit::Think(CBrainState* state)
{
    CDestructible* target = GetCurrentTarget(state->mpCraft);
    if (!target) return 1;
    mPoint.SetPoint(GetWorldPosition(target) + mOffset);
    return CBehaviorThinker::Think(state);
}
