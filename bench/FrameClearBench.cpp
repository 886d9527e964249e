// The frame clear: glClear of colour and depth over the whole 640 x 448
// display, as every frame begins, with the depth fill made as the frame's
// first depth-tested draw makes it, against memset of the same bytes in the
// same buffers (the baseline: the fastest fill the C library has).
#include <benchmark/benchmark.h>

#include <cstring>

#include "BenchStatistics.h"
#include "gl/GL.h"
#include "platform/graphics/FrameBuffer.h"

namespace {

size_t PixelCount()
{
    const CFrameBuffer& frame = GetFrameBuffer();
    return size_t(frame.GetWidth()) * frame.GetHeight();
}

void BM_ClearColourAndDepth(benchmark::State& state)
{
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.5f, 0.7f, 0.9f, 1.0f);
    glDepthMask(GL_TRUE);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        benchmark::DoNotOptimize(GetFrameBuffer().GetDepthBuffer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PixelCount() * 8));
}
// A fifth of a second a repetition (thousands of frames), the least of five.
BENCHMARK(BM_ClearColourAndDepth)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);

void BM_MemsetSameBytes(benchmark::State& state)
{
    CFrameBuffer& frame = GetFrameBuffer();
    const size_t bytes = PixelCount() * 4;
    for (auto _ : state) {
        std::memset(frame.GetBackBuffer(), 0x5A, bytes);
        std::memset(frame.GetDepthBuffer(), 0x3F, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes * 2));
}
BENCHMARK(BM_MemsetSameBytes)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);

}  // namespace
