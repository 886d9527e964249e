#pragma once
// The engine's one time base: timer 0 counts bus-clock/256 ticks up to
// 65104 and its compare interrupt adds each period to a 64-bit software
// count, so GetTimerTicks runs for the whole program without wrapping. The
// first stopwatch constructed programs the timer (InstallTickCounter).
#include <cstdint>

constexpr uint32_t kTimer0CompareValue = 65104;
constexpr uint32_t kTimer0Mode = 0x1C2;  // bus/256, zero return, count, compare interrupt

// The compare interrupt: adds one period to the software count and
// acknowledges the compare flag. Answers 0.
int32_t Timer0InterruptHandler();

// Software count plus the count register.
uint64_t GetTimerTicks();

// Whole milliseconds at 586 ticks per millisecond.
int32_t TicksToMs(const uint64_t* ticks);

// Programs timer 0 and installs its interrupt handler unless that is done
// already. A failure to install is logged and left for a later call to
// retry.
void InstallTickCounter();
bool IsTickCounterInstalled();
int32_t GetTickCounterHandlerId();
// Forgets the installation and the software count, so that the next
// stopwatch programs the timer again from zero. For a timer that was itself
// reset (test fixtures reset the timer between cases).
void ResetTickCounter();
