#include "ai/TriggerMover.h"

int32_t CTriggerMover::Apply(CBrainState* state) { return Run(state); }
