// The settled-work path of the I/O-processor kernel: a stepper outside the
// processor steps the clock a millisecond at a time and waits for it to
// settle after each step (RunWhenIopSettles, as the sound clock does), while
// one thread of the processor loops, giving the CPU up at each pass. A piece
// runs on the stepper's thread or on the host thread of the thread whose wait
// left the processor settled, which is about to sleep anyway: that saves the
// stepper's wake-up. Which of the two takes a piece is the host's scheduling,
// so it is measured here and not asserted by the tests.
//
// BM_SettledSteps: one iteration is 40 steps. Counters: loop_share, the
// share of pieces run on the looping thread's host thread (the first piece
// of each call runs on the stepper at once, so at most 40 of 41; a machine
// crowded with other work leaves the stepper awake for more of them),
// us_per_step, and the load average beside them.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>

#include "BenchStatistics.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/IopBoot.h"

namespace {

constexpr int32_t kSteps = 40;

std::atomic<int32_t> g_passes{0};
std::atomic<bool> g_stop{false};
std::atomic<bool> g_looping{false};
std::thread::id g_loopHost;

void Loop(void*)
{
    g_loopHost = std::this_thread::get_id();
    g_looping = true;
    while (!g_stop) {
        ++g_passes;
        iop::RotateThreadReadyQueue(0);
    }
}

void BM_SettledSteps(benchmark::State& state)
{
    iop::UseVirtualIopClock(false);
    iop::AdvanceIopClock(1000 - iop::GetIopTimeMicros() % 1000);
    g_passes = 0;
    g_stop = false;
    g_looping = false;
    iop::iop_thread_t param;
    param.thread = Loop;
    param.priority = 40;
    const int32_t id = iop::CreateThread(&param);
    if (id <= 0 || iop::StartThread(id, nullptr) != 0 || !iop::WaitIopIdle() || !g_looping) {
        state.SkipWithError("the looping thread did not start");
        ResetIopForTests();
        return;
    }
    int64_t pieces = 0, onLoopHost = 0, unsettled = 0;
    for (auto _ : state) {
        int32_t steps = 0;
        const std::function<bool()> piece = [&] {
            if (steps > 0 && !iop::IsIopIdle()) ++unsettled;
            ++pieces;
            if (std::this_thread::get_id() == g_loopHost) ++onLoopHost;
            if (steps == kSteps) return false;
            ++steps;
            iop::AdvanceIopClock(1000);
            return true;
        };
        benchmark::DoNotOptimize(iop::RunWhenIopSettles(piece, 5000));
    }
    g_stop = true;
    iop::AdvanceIopClock(1000);
    iop::WaitIopIdle();
    ResetIopForTests();
    if (unsettled != 0) state.SkipWithError("a piece ran before the processor had settled");
    state.counters["loop_share"] = pieces > 0 ? double(onLoopHost) / double(pieces) : 0.0;
    state.counters["us_per_step"] = benchmark::Counter(
        double(kSteps) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["load"] = LoadAverage();
}
BENCHMARK(BM_SettledSteps)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3)
    ->ComputeStatistics("min", MinOf);

}  // namespace
