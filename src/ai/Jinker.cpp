#include "ai/Jinker.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/Random.h"
#include "core/Utilities.h"

CJinker::CJinker() { AddBehavior(&mPoint); }

CJinker::~CJinker() { ForgetBehavior(&mPoint); }

int32_t CJinker::Enter(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    if (!craft) return 1;
    float r1 = 0.5f;
    float r2 = 0.5f;
    if (CRandom* random = FindRandom()) {
        r1 = DrawUniform(*random);
        r2 = DrawUniform(*random);
    }
    float degrees = 20.0f + 70.0f * r1;
    if (r2 < 0.5f) degrees = -degrees;
    const float angle = degrees * aimath::kRadiansPerDegree;
    const CVector3 offset(500.0f * FastSin(angle), 0.0f, 500.0f * FastCos(angle));
    mPoint.SetPoint(GetWorldPosition(craft) + FromFrame(GetLocalAxes(craft), offset));
    return CBehaviorThinker::Enter(state);
}
