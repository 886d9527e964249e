#pragma once
// The game clock: game time that advances only while the clock runs, at a
// settable speed. The task manager implements it (found under the lookup
// name "GameClock"); callers read the time, the scale and the running flag.
#include <cmath>
#include <cstdint>

class CGameClock {
public:
    CGameClock() = default;
    CGameClock(const CGameClock&) = delete;
    CGameClock& operator=(const CGameClock&) = delete;
    virtual ~CGameClock() = default;

    // Immediate operations.
    virtual int32_t StartGameClock() = 0;
    // 0, or 1 when the clock was not running.
    virtual int32_t StopGameClock() = 0;
    virtual void ToggleGameClockNow() = 0;
    // Stopped, game time 0, scale 1.0.
    virtual int32_t ResetGameClock() = 0;
    virtual int32_t SetGameTime(float ms) = 0;
    virtual int32_t SetGameTimeFromParts(uint8_t hours, uint8_t minutes, uint8_t seconds) = 0;
    // Game milliseconds.
    virtual float GetGameTime() = 0;
    virtual void GetGameTimeParts(uint8_t& hours, uint8_t& minutes, uint8_t& seconds) = 0;
    // Milliseconds since the current statistics window of the loop began.
    virtual float GetRealTime() = 0;
    // A scale the clock refuses (see AcceptsTimeScale) is ignored.
    virtual void SetTimeScale(float scale) = 0;
    // Game time runs forward at a finite speed: 0, negative and non-finite
    // scales would stop it, run it back or make every duration NaN.
    static bool AcceptsTimeScale(float scale) { return scale > 0.0f && std::isfinite(scale); }

    float GetTimeScale() const { return mTimeScale; }
    bool IsGameClockRunning() const { return mbRunning != 0; }

protected:
    float mTimeScale = 1.0f;
    uint8_t mbRunning = 0;
};
