#include "ai/ThrottleMover.h"

int32_t CThrottleMover::Apply(CBrainState* state) { return Run(state); }
