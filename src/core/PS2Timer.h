#pragma once
// A stopwatch over the engine's tick counter: Start and Stop accumulate
// the ticks in between, and the elapsed time is read in whole or float
// milliseconds. The first stopwatch ever constructed programs the timer.
#include <cstdint>

class CPS2Timer {
public:
    CPS2Timer();
    virtual ~CPS2Timer();

    // 0; no effect while running.
    int32_t Start();
    // 0, or 1 when not running.
    int32_t Stop();
    // New start tick and no accumulated time; running or not as before.
    int32_t Restart();
    // Stopped with nothing accumulated.
    int32_t Reset();

    int32_t GetElapsedMs() const;
    float GetElapsedMsFloat() const;
    bool IsRunning() const { return mbRunning != 0; }

private:
    uint64_t ElapsedTicks() const;

    uint64_t mStartTick = 0;
    uint64_t mAccumulated = 0;
    uint8_t mbRunning = 0;
};
