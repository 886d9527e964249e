#include "ai/RandomTimeTransition.h"

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/Random.h"

int32_t CRandomTimeTransition::Start(CBrainState*)
{
    CRandom* random = FindRandom();
    mbDrawn = random != nullptr;
    if (random) {
        const float r1 = DrawUniform(*random);
        const float r2 = DrawUniform(*random);
        mTimeLimit = r2 >= 0.5f ? mCentreTime + mTimeSpread * r1 : mCentreTime - mTimeSpread * r1;
    }
    mElapsed = 0.0f;
    return 0;
}

bool CRandomTimeTransition::Test(CBrainState* state)
{
    if (!mbDrawn) return false;
    mElapsed += state->mFrameTime;
    return mElapsed > mTimeLimit;
}
