#pragma once
// The game's message loop, run as the task "MessageLoop". A message pump
// gives waiting platform messages a turn; the pump task is one that runs as
// a task as well. This platform has no message queue: its loop is the null
// message loop, whose task operations do nothing.
#include <cstdint>

#include "core/Task.h"

class CMessagePump {
public:
    virtual ~CMessagePump() = default;
    // Gives waiting messages a turn; 0.
    virtual int32_t PumpMessages() = 0;
};

// The task operations stay pure: the platform's loop supplies them.
class CMessagePumpTask : public CMessagePump, public CTask {
public:
    ~CMessagePumpTask() override = default;
};

class CNullMessageLoopTask : public CMessagePumpTask {
public:
    static constexpr uint32_t kClassID = 0x0F007546;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }
    int32_t PumpMessages() override;
    int32_t Init(CTaskManager*) override { return 0; }
    int32_t Execute(float, float) override { return 0; }
    int32_t Shutdown() override { return 0; }
};

// The platform's message-loop task, or null when it cannot be allocated.
CMessagePumpTask* CreateMessagePumpTask();
