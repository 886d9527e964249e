#pragma once
// The frames that pass, as a clock. Everything that must follow the frames
// (a fixed-step clock, sound time, a scripted pad feed) hangs a hook here,
// run once a frame in the order the hooks were added. A frame passes when
// the display swaps, and when the game loop runs a frame that showed
// nothing (loading, a stage without a renderer): a frame run is a frame of
// time, shown or not, so no state of the program stops the clocks.
//
// With ZOV_FRAME_STEP_MS=N (1 to 1000) the run no longer follows real time:
// each frame that passes moves the kernel's clock by N ms, so every stopwatch,
// the game clock and the game-flow timers see N ms a frame, and the disc's
// real-time clock starts at a fixed date and moves with it. Sound time then
// follows the frames too (see SoundPacer.h). A headless run is so the same
// every time, however fast or loaded the machine is.
#include <cstdint>
#include <functional>
#include <optional>

namespace host {

inline constexpr const char* kFrameStepSetting = "ZOV_FRAME_STEP_MS";
inline constexpr uint32_t kMaxFrameStepMs = 1000;

// The setting: 0 when unset or empty, nullopt for anything but a whole
// number from 1 to kMaxFrameStepMs.
std::optional<uint32_t> ReadFrameStepMs();

// Hooks run with the number of the frame just passed, counted from 0.
using FrameHook = std::function<void(uint64_t frame)>;
// Answers an ID for RemoveFrameHook.
uint32_t AddFrameHook(FrameHook hook);
void RemoveFrameHook(uint32_t id);
// Called by the display after each swap, and by a loop that waits for time
// to pass while the display shows the same picture again (a movie waiting
// for its sound): each call is one refresh, one frame passed.
void NotifyFrameShown();
// Called by the game loop at the end of each frame it runs, with
// CountFramesPassed() as the frame began: a frame in which no frame passed
// (nothing was shown) passes one now, so a frame that swapped is counted
// once, not twice.
void NotifyFrameRun(uint64_t passedAtStart);
// The program halts (out of memory): from now on a frame shown, the halt's
// own screen too, passes no frame and runs no hook; a hook may ask for what
// the halt could not give, and would halt again inside the halt.
void EndFrameHooks();
// Frames passed since the start (or the last reset).
uint64_t CountFramesPassed();

// The fixed step: installs the kernel's clock source and the disc's clock
// (the first at 0, the second at kFixedClockDate) and a hook that moves
// both by ms at each frame that passes. 0 turns it off again and restores the
// host clocks.
void StartFrameStepClock(uint32_t ms);
// 0 while the host clocks run.
uint32_t GetFrameStepMs();

// The date the disc's clock starts from in a fixed-step run.
struct SClockDate {
    uint32_t year, month, day, hour, minute, second;
};
inline constexpr SClockDate kFixedClockDate{2026, 1, 1, 12, 0, 0};

// Test seam: no hooks, no step, frame count 0, hooks running again.
void ResetFrameClock();

}  // namespace host
