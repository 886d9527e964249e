#include "ai/BoostMover.h"

int32_t CBoostMover::Apply(CBrainState* state) { return Run(state); }
