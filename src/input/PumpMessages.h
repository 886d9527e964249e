#pragma once
// The platform's message-pump hook for long operations (loading pack files
// among them): it gives waiting platform messages a turn. This platform has
// no message queue, so it does nothing.
#include <cstdint>

// Always 0.
int32_t PumpMessages();
