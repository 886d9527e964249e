// Showing a frame in the live window, beside the headless frame: a swap of
// the 640 x 448 frame buffer alone, and the same swap with the window (SDL's
// dummy video driver, its software renderer) showing the frame scaled to
// 1280 x 896. The difference is what the window adds to the game thread's
// CPU time a frame; both report the heap allocations a frame (the
// program's and SDL's own), which must be none.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "AllocationCounter.h"
#include "BenchStatistics.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/live/LiveWindow.h"
#include "support/SdlAllocationCount.h"

namespace {

// The program's allocations, and SDL's while sdl counts them.
void Swaps(benchmark::State& state, const CSdlAllocationCount* sdl = nullptr)
{
    CFrameBuffer& frame = GetFrameBuffer();
    frame.SetPacing(false);
    uint32_t colour = 0;
    frame.FillBack(colour);
    frame.Swap();
    auto count = [&] { return gAllocations + (sdl ? sdl->Count() : 0); };
    const uint64_t allocations = count();
    for (auto _ : state) {
        // A frame's worth of change, so the window has a new picture.
        ++colour;
        frame.GetBackBuffer()[(colour * 4099u) % (frame.GetWidth() * frame.GetHeight())] = colour;
        frame.Swap();
    }
    state.counters["allocations/frame"] = double(count() - allocations) / double(state.iterations());
}

void BM_SwapHeadless(benchmark::State& state) { Swaps(state); }
BENCHMARK(BM_SwapHeadless)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);

void BM_SwapShownInWindow1280x896(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        live::CLiveWindow window;
        std::string error;
        if (!window.Open("bench", 640, 448, error)) {
            state.SkipWithError(error.c_str());
            SDL_Quit();
            return;
        }
        SDL_SetWindowSize(window.GetWindow(), 1280, 896);
        GetFrameBuffer().SetPresentHook(
            [](const CFrameBuffer& frame, void* shown) {
                static_cast<live::CLiveWindow*>(shown)->Present(frame.GetFrontBuffer(), frame.GetWidth(), frame.GetHeight());
            },
            &window);
        {
            const CSdlAllocationCount sdl;
            Swaps(state, &sdl);
        }
        GetFrameBuffer().SetPresentHook(nullptr, nullptr);
    }
    SDL_Quit();
}
BENCHMARK(BM_SwapShownInWindow1280x896)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);

}  // namespace
