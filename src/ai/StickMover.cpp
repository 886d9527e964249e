#include "ai/StickMover.h"


int32_t CStickMover::SetRollRate(float value)
{
    if (value < 0.0f) return 101;
    mSteering.rollRate = value * 0.001f;
    NoteCopiedEdit();
    return 0;
}

int32_t CStickMover::SetPullRate(float value)
{
    if (value < 0.0f) return 101;
    mPullRate = value * 0.001f;
    return 0;
}

int32_t CStickMover::Apply(CBrainState* state) { return Run(state); }
