#include "core/TickCounter.h"

#include <atomic>

#include "core/Log.h"
#include "platform/kernel/Timer.h"

namespace {
// Written only by the interrupt handler; readers combine it with the count
// register without masking the interrupt (a reading across the interrupt
// may be off by one period, which callers tolerate). The stand-in runs the
// handler on whichever thread touches the timer, so the word is atomic.
std::atomic<uint64_t> gSoftwareTicks{0};
uint8_t gHandlerInstalled = 0;
int32_t gHandlerId = 0;
}  // namespace

int32_t Timer0InterruptHandler()
{
    gSoftwareTicks.fetch_add(kTimer0CompareValue, std::memory_order_relaxed);
    WriteTimer0Mode(ReadTimer0Mode() | kTimerModeCompareFlag);
    return 0;
}

uint64_t GetTimerTicks()
{
    // The register first: reading it brings any interrupt that fell due
    // into the software count before that is read.
    const uint32_t count = ReadTimer0Count();
    return gSoftwareTicks.load(std::memory_order_relaxed) + count;
}

int32_t TicksToMs(const uint64_t* ticks)
{
    return static_cast<int32_t>(static_cast<int64_t>(*ticks) / 586);
}

void InstallTickCounter()
{
    if (gHandlerInstalled == 1) return;
    WriteTimer0Compare(kTimer0CompareValue);
    WriteTimer0Mode(kTimer0Mode);
    WriteTimer0Count(0);
    gHandlerId = AddIntcHandler(kIntcTimer0, Timer0InterruptHandler, -1);
    if (gHandlerId == -1) {
        LogString("Error installing interrupt handler.", kLogError);
        return;
    }
    EnableIntc(kIntcTimer0);
    WriteTimer0Count(0);
    gHandlerInstalled = 1;
}

bool IsTickCounterInstalled() { return gHandlerInstalled == 1; }

int32_t GetTickCounterHandlerId() { return gHandlerId; }

void ResetTickCounter()
{
    gSoftwareTicks.store(0, std::memory_order_relaxed);
    gHandlerInstalled = 0;
    gHandlerId = 0;
}
