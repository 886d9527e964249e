#pragma once
// The task "Input": once a frame it has the input manager poll its devices
// and deliver the events they queued. The application embeds one and hands
// it the input manager during the staged start-up; the task never owns the
// manager.
#include <cstdint>

#include "core/Task.h"

class CInputManager;

class CInputTask : public CTask {
public:
    static constexpr uint32_t kClassID = 16002;

    CInputTask() = default;
    ~CInputTask() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }

    void SetInputManager(CInputManager* manager) { mpInputManager = manager; }
    CInputManager* GetInputManager() const { return mpInputManager; }

    int32_t Init(CTaskManager*) override { return 0; }
    // 1 without a manager; a failed poll is answered at once and nothing is
    // delivered; otherwise the delivery's answer.
    int32_t Execute(float realMs, float gameMs) override;
    int32_t Shutdown() override { return 0; }

private:
    CInputManager* mpInputManager = nullptr;
    uint32_t mReserved = 0;
};
