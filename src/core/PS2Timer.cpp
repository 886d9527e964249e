#include "core/PS2Timer.h"

#include "core/TickCounter.h"
#include "core/Utilities.h"

CPS2Timer::CPS2Timer() { InstallTickCounter(); }

CPS2Timer::~CPS2Timer() = default;  // the interrupt handler stays for the whole run

int32_t CPS2Timer::Start()
{
    if (mbRunning) return 0;
    mStartTick = GetTimerTicks();
    mbRunning = 1;
    return 0;
}

int32_t CPS2Timer::Stop()
{
    if (!mbRunning) return 1;
    mAccumulated += GetTimerTicks() - mStartTick;
    mbRunning = 0;
    return 0;
}

int32_t CPS2Timer::Restart()
{
    mStartTick = GetTimerTicks();
    mAccumulated = 0;
    return 0;
}

int32_t CPS2Timer::Reset()
{
    mStartTick = 0;
    mAccumulated = 0;
    mbRunning = 0;
    return 0;
}

uint64_t CPS2Timer::ElapsedTicks() const
{
    return mbRunning ? mAccumulated + (GetTimerTicks() - mStartTick) : mAccumulated;
}

int32_t CPS2Timer::GetElapsedMs() const
{
    const uint64_t ticks = ElapsedTicks();
    return TicksToMs(&ticks);
}

float CPS2Timer::GetElapsedMsFloat() const { return TicksToMsFloat(ElapsedTicks()); }
