#pragma once
// The wait for the display's next vertical blank, on the kernel timer's
// clock (60 fields a second). Tests replace the wait so that nothing sleeps
// on real time; an empty function restores the clock's wait.
#include <cstdint>
#include <functional>

void WaitVSync();
void SetVSyncWait(std::function<void()> wait);
// Number of WaitVSync calls since the process started.
uint64_t GetVSyncWaitCount();
