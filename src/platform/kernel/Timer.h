#pragma once
// Stand-in for the Emotion Engine's timer 0 and the interrupt controller's
// handler chains. The count register advances with a clock source that
// tests replace (one tick = 1.7 microseconds); compare matches raise the
// timer-0 interrupt, which is delivered to the installed handlers whenever
// a timer register is read or written, so no thread and no real-time wait
// is involved. Adding a handler can be made to fail for tests.
#include <cstdint>
#include <functional>

// Interrupt cause of timer 0 on the interrupt controller.
constexpr int32_t kIntcTimer0 = 9;

// Mode register bits of timer 0.
enum : uint32_t {
    kTimerModeClockMask = 0x003,  // clock source (2: bus clock / 256)
    kTimerModeZeroReturn = 0x040, // count restarts at 0 on reaching the compare value
    kTimerModeCountEnable = 0x080,
    kTimerModeCompareIntEnable = 0x100,
    kTimerModeOverflowIntEnable = 0x200,
    kTimerModeCompareFlag = 0x400,  // cleared by writing 1
    kTimerModeOverflowFlag = 0x800, // cleared by writing 1
};

// Length of one clock tick.
constexpr uint64_t kKernelNanosecondsPerTick = 1700;

// The clock source: the current time in ticks, never decreasing. An empty
// function restores the host's monotonic clock.
void SetKernelClockSource(std::function<uint64_t()> source);
uint64_t KernelClockTicks();
// The host's monotonic clock in the same ticks, whatever source the kernel's
// clock follows: for profiling, which measures the work itself even when
// the kernel's clock moves only as frames pass.
uint64_t HostClockTicks();
// The processor time the calling thread has used, in nanoseconds: a frame's
// cost without the time the host gave to other programs.
uint64_t HostThreadCpuNanoseconds();

// Timer 0's registers. Counts are 16 bits wide, as on the console.
uint32_t ReadTimer0Count();
void WriteTimer0Count(uint32_t value);
uint32_t ReadTimer0Mode();
void WriteTimer0Mode(uint32_t value);
uint32_t ReadTimer0Compare();
void WriteTimer0Compare(uint32_t value);

// Interrupt controller. A handler answers 0 to let the chain go on.
using IntcHandler = int32_t (*)();
// Answers the handler's ID, or -1 when it cannot be added. position -1
// appends to the chain, anything else puts the handler first.
int32_t AddIntcHandler(int32_t cause, IntcHandler handler, int32_t position);
// 0, or -1 when no handler has that ID under that cause.
int32_t RemoveIntcHandler(int32_t cause, int32_t handlerId);
// Answer 1 when the state changed, 0 when it already was so.
int32_t EnableIntc(int32_t cause);
int32_t DisableIntc(int32_t cause);

// Test seams.
void SetAddIntcHandlerFailure(bool fail);
// Number of handlers in a cause's chain.
uint32_t GetIntcHandlerCount(int32_t cause);
bool IsIntcEnabled(int32_t cause);
// Number of writes to timer 0's registers since the last reset.
uint32_t GetTimer0WriteCount();
// Back to power-on: registers 0, no handlers, interrupts disabled, no
// forced failure, host clock.
void ResetKernelTimer();
