#include "ai/BoostMover.h"

int32_t CBoostMover::Apply(CBrainState* state)
{
    const uint8_t before = mBoosting;
    const int32_t result = Run(state);
    if (mBoosting != before) NoteCopiedEdit();
    return result;
}
