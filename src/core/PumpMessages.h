#pragma once
// The platform's message-pump hook for long operations (loading pack files
// among them): it gives waiting platform messages a turn. This platform has
// no message queue, so it does nothing.
// A step of the platform's message pump, in core so that storage and the
// script engine, below the input subsystem, can give it a turn.
#include <cstdint>

// Always 0.
int32_t PumpMessages();
