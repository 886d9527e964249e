#pragma once
// A unit of regular work that the task manager calls once per frame (or
// once every few frames) with the real and game milliseconds since its last
// call. The task manager never owns a task: whoever creates one removes it
// from the manager and then destroys it.
#include <cstdint>
#include <string>

#include "core/ZOVObject.h"

class CTaskManager;

class CTask : public CZOVObject {
public:
    static constexpr uint32_t kClassID = 0x0F000003;

    enum : uint8_t {
        kTaskNotStarted = 0,
        kTaskRemovalPending = 1,
        kTaskRunning = 2,
        kTaskSuspended = 3,
    };

    CTask();
    ~CTask() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;

    // Called when the task starts; a non-zero result keeps it from starting.
    virtual int32_t Init(CTaskManager* taskManager);
    // The task's work; a non-zero result ends the main loop after the frame.
    virtual int32_t Execute(float realMs, float gameMs) = 0;
    // Called when a started task leaves the manager; the manager does not
    // look at the result (0 from the default).
    virtual int32_t Shutdown();
    // Reserved query; answers true unless a task says otherwise.
    virtual bool QueryTask();
    virtual void OnTimeScaleChanged(float oldScale, float newScale);
    virtual void OnSuspend(bool suspended);
    virtual void OnPause(bool paused);

    // The name is kept normalised (trimmed and lower-cased).
    void SetName(const std::string& name);
    const std::string& GetName() const { return mName; }
    uint8_t GetState() const { return mState; }

private:
    friend class CTaskManager;

    std::string mName;
    uint8_t mState = kTaskNotStarted;
};
