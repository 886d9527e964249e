#include "input/MessagePump.h"

#include <new>

#include "core/PumpMessages.h"

int32_t CNullMessageLoopTask::PumpMessages() { return ::PumpMessages(); }

CMessagePumpTask* CreateMessagePumpTask() { return new (std::nothrow) CNullMessageLoopTask(); }
