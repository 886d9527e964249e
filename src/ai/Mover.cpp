#include "ai/Mover.h"

int32_t CMover::Init(CBrainState*) { return 0; }
int32_t CMover::Shutdown(CBrainState*) { return 0; }
