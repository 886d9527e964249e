#include "core/PumpMessages.h"

int32_t PumpMessages() { return 0; }
