#include "ai/ZUpMover.h"

int32_t CZUpMover::Apply(CBrainState* state) { return Run(state); }
