#pragma once
// The timing of a benchmark whose iteration is one frame too short to time
// alone: reading the thread's clock costs 1.7 to 1.9 µs a pair on a loaded
// machine, a good part of a small frame, which pulls a program's ratio to
// its baseline toward 1. Every hand-timed benchmark, program side and
// baseline alike, runs kFramesPerBatch frames between two clock reads and
// reports the time per frame. Where a frame is followed by work that moves
// the world on outside the timing, the same number of those moves, timed
// alone right after, is taken off, so the clock reads cancel as well. The
// allocations of the frames are reported per frame (counted by the
// program's counter, the moves' left out).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <type_traits>

#include "BenchStatistics.h"

// Frames between two reads of the clock: a pair of reads is then under 1%
// of a batch of frames of 20 µs and more.
constexpr int kFramesPerBatch = 100;
// The benchmark's least running time, counted in frames' time (each
// iteration reports one frame of its batch): a fifth of a second of batches,
// thousands of frames of all but the longest. The run takes far longer than
// that: every frame's move is made twice (after the frame, then timed alone)
// outside the timing, and a move often costs several frames (a collision
// pass after a few microseconds of frame), so half a second made some runs
// take minutes for the figure they give in seconds.
constexpr double kBatchMinSeconds = 0.2 / kFramesPerBatch;

// Says in the benchmark's output which clock its figure is.
inline void LabelThreadCpuTime(benchmark::State& state, int batch = kFramesPerBatch)
{
    state.SetLabel("CPU time, " + std::to_string(batch) + " frames per clock read");
}

// The batches, with the allocations read through count() (nullptr-safe
// wrappers below); report says whether they are reported.
// Without a move (kNoMove) nothing is taken off: a batch of frames whose
// time is near that of an empty loop could otherwise come out at zero.
struct SNoMove {
    void operator()() const {}
};
inline constexpr SNoMove kNoMove{};

// The moves timed alone are moveAlone's (move's unless given apart).
template <class TCount, class TFrame, class TMove, class TMoveAlone>
void TimeFrameBatchesCounting(benchmark::State& state, int batch, TCount count, bool report, TFrame frame, TMove move,
                              TMoveAlone moveAlone)
{
    constexpr bool kMoves = !std::is_same_v<TMove, SNoMove>;
    uint64_t allocations = 0;
    for (auto _ : state) {
        uint64_t moveAllocations = 0;
        const uint64_t before = count();
        const double start = ThreadSeconds();
        for (int i = 0; i < batch; ++i) {
            frame();
            const uint64_t beforeMove = count();
            move();
            moveAllocations += count() - beforeMove;
        }
        const double framesEnd = ThreadSeconds();
        allocations += count() - before - moveAllocations;
        double moves = 0.0;
        if constexpr (kMoves) {
            for (int i = 0; i < batch; ++i) moveAlone();
            moves = ThreadSeconds() - framesEnd;
        }
        state.SetIterationTime(((framesEnd - start) - moves) / batch);
    }
    if (report)
        state.counters["allocations"] =
            benchmark::Counter(double(allocations) / batch, benchmark::Counter::kAvgIterations);
    LabelThreadCpuTime(state, batch);
}

template <class TFrame, class TMove>
void TimeFrameBatches(benchmark::State& state, int batch, const std::atomic<uint64_t>& counter, TFrame frame,
                      TMove move)
{
    TimeFrameBatchesCounting(state, batch, [&counter] { return counter.load(); }, true, frame, move, move);
}

// The same for a frame whose work grows with how far the world moved since
// the frame before (a sweep over moving things): the moves timed alone are
// made on a twin of the world (moveAlone), so that every frame follows one
// move rather than the first of a batch following a batch of them.
template <class TFrame, class TMove, class TMoveAlone>
void TimeFrameBatchesOnTwin(benchmark::State& state, int batch, const std::atomic<uint64_t>& counter, TFrame frame,
                            TMove move, TMoveAlone moveAlone)
{
    TimeFrameBatchesCounting(state, batch, [&counter] { return counter.load(); }, true, frame, move, moveAlone);
}

// The same for a thread whose allocations are counted by a plain counter of
// its own (gThreadAllocations), or not counted at all (nullptr).
template <class TFrame, class TMove>
void TimeFrameBatches(benchmark::State& state, int batch, const uint64_t* counter, TFrame frame, TMove move)
{
    TimeFrameBatchesCounting(state, batch, [counter] { return counter ? *counter : uint64_t(0); }, counter != nullptr,
                             frame, move, move);
}

// The settings of a benchmark timed by TimeFrameBatches:
// BENCHMARK(BM_Frame)->Apply(BatchedFrames) reports the batches' thread CPU
// time per frame, the minimum of three repetitions beside their mean.
inline void BatchedFrames(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(kBatchMinSeconds)->Repetitions(3)->ComputeStatistics(
        "min", MinOf);
}
