#include "actorctrl/InputTask.h"

#include "input/InputManager.h"

int32_t CInputTask::Execute(float, float)
{
    if (!mpInputManager) return 1;
    const int32_t polled = mpInputManager->PollDevices();
    if (polled != 0) return polled;
    return mpInputManager->DispatchEvents();
}
