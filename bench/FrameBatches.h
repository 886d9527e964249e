#pragma once
// The timing of a benchmark whose iteration is one frame too short to time
// alone (reading the thread's clock costs a good part of it): a batch of
// frames runs between two clock reads, each frame followed by the work
// that moves the world on outside the timing; the same number of those
// moves, timed alone right after, is taken off, so the clock reads cancel
// as well. The time is reported per frame, and so are the allocations of
// the frames (counted by the program's counter, the moves' left out).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "BenchStatistics.h"

template <class TFrame, class TMove>
void TimeFrameBatches(benchmark::State& state, int batch, const std::atomic<uint64_t>& counter, TFrame frame,
                      TMove move)
{
    uint64_t allocations = 0;
    for (auto _ : state) {
        uint64_t moveAllocations = 0;
        const uint64_t before = counter;
        const double start = ThreadSeconds();
        for (int i = 0; i < batch; ++i) {
            frame();
            const uint64_t beforeMove = counter;
            move();
            moveAllocations += counter - beforeMove;
        }
        const double framesEnd = ThreadSeconds();
        allocations += counter - before - moveAllocations;
        for (int i = 0; i < batch; ++i) move();
        const double movesEnd = ThreadSeconds();
        state.SetIterationTime(((framesEnd - start) - (movesEnd - framesEnd)) / batch);
    }
    state.counters["allocations"] =
        benchmark::Counter(double(allocations) / batch, benchmark::Counter::kAvgIterations);
}
