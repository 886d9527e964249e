// Showing a frame in the live window, beside the headless frame: a swap of
// the 640 x 448 frame buffer alone, and the same swap with the window's own
// thread showing each frame scaled to 1280 x 896, on SDL's dummy video
// driver and on an X display of the benchmark's own (Xvfb, no graphics
// hardware: the window's own shared-memory image). Each swap waits
// until its frame is shown before the next, so every frame counted was
// shown. Reported a frame: the game thread's CPU time in the swap (the
// window's share is the difference from the headless swap), the window
// thread's CPU time, and the heap allocations of the whole process (the
// program's, SDL's and the X library's, on every thread), which must be
// none: any is an error.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "BenchStatistics.h"
#include "MallocCounter.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/live/WindowThread.h"
#include "support/XvfbServer.h"

namespace {

double CpuMicros(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

void Swaps(benchmark::State& state, live::CWindowThread* window)
{
    CFrameBuffer& frame = GetFrameBuffer();
    frame.SetPacing(false);
    uint32_t colour = 0;
    auto swap = [&] {
        // A frame's worth of change, so the window has a new picture.
        ++colour;
        frame.GetBackBuffer()[(colour * 4099u) % (frame.GetWidth() * frame.GetHeight())] = colour;
        frame.Swap();
    };
    // Until the frame swapped is shown (the wait is not the game's time).
    auto shown = [&](uint64_t count) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (window && window->CountShown() < count && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    };
    for (int i = 0; i < 5; ++i) {
        swap();
        if (window) shown(window->CountShown() + 1);
    }
    clockid_t windowClock{};
    const bool windowTimed = window && pthread_getcpuclockid(window->GetNativeHandle(), &windowClock) == 0;
    const double windowStart = windowTimed ? CpuMicros(windowClock) : 0.0;
    const uint64_t allocations = gMallocs.load();
    double game = 0.0;
    for (auto _ : state) {
        const uint64_t next = window ? window->CountShown() + 1 : 0;
        const double start = CpuMicros(CLOCK_THREAD_CPUTIME_ID);
        swap();
        game += CpuMicros(CLOCK_THREAD_CPUTIME_ID) - start;
        shown(next);
    }
    const double frames = double(state.iterations());
    const uint64_t allocated = gMallocs.load() - allocations;
    state.counters["allocations/frame"] = double(allocated) / frames;
    state.counters["game_thread_us/frame"] = game / frames;
    if (windowTimed) state.counters["window_thread_us/frame"] = (CpuMicros(windowClock) - windowStart) / frames;
    if (allocated != 0)
        state.SkipWithError((std::to_string(allocated) + " allocations in " + std::to_string(state.iterations()) +
                             " frames shown; there must be none")
                                .c_str());
}

void BM_SwapHeadless(benchmark::State& state) { Swaps(state, nullptr); }
BENCHMARK(BM_SwapHeadless)->Unit(benchmark::kMicrosecond)->MinTime(0.2)->Repetitions(5)->ComputeStatistics("min", MinOf);

// The window shown at 1280 x 896 on the video driver given.
void SwapsShown(benchmark::State& state, const char* driver)
{
    setenv("SDL_VIDEODRIVER", driver, 1);
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        live::CWindowThread window;
        live::CWindowThread::SHandlers handlers;
        handlers.started = [](live::CLiveWindow& opened, std::string&) {
            SDL_SetWindowSize(opened.GetWindow(), 1280, 896);
            return true;
        };
        std::string error;
        CFrameBuffer& frame = GetFrameBuffer();
        if (!window.Start("bench", frame.GetWidth(), frame.GetHeight(), handlers, error)) {
            state.SkipWithError(error.c_str());
        } else {
            frame.SetPresentHook(
                [](const CFrameBuffer& shown, void* context) {
                    static_cast<live::CWindowThread*>(context)->Hand(shown.GetFrontBuffer(), shown.GetWidth(),
                                                                     shown.GetHeight());
                },
                &window);
            Swaps(state, &window);
            frame.SetPresentHook(nullptr, nullptr);
            const live::CLiveWindow::SRect rect = window.GetFrameRect();
            if (rect.width != 1280 || rect.height != 896)
                state.SkipWithError(("the frame was shown at " + std::to_string(rect.width) + "x" +
                                     std::to_string(rect.height) + ", not 1280x896")
                                        .c_str());
            window.Stop();
        }
    }
    SDL_Quit();
    unsetenv("SDL_VIDEODRIVER");
}

void BM_SwapShownInWindow1280x896Dummy(benchmark::State& state) { SwapsShown(state, "dummy"); }
BENCHMARK(BM_SwapShownInWindow1280x896Dummy)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(5)
    ->ComputeStatistics("min", MinOf);

void BM_SwapShownInWindow1280x896Xvfb(benchmark::State& state)
{
    static CXvfb* server = nullptr;  // one for every repetition, ended with the program
    if (!server) {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) {
            state.SkipWithError("Xvfb is not installed");
            return;
        }
        server = new CXvfb;
        if (!server->Start(xvfb, "1600x1200x24")) {
            state.SkipWithError("Xvfb did not start");
            return;
        }
        std::atexit([] { delete server; });
    }
    setenv("DISPLAY", server->Display().c_str(), 1);
    SwapsShown(state, "x11");
}
BENCHMARK(BM_SwapShownInWindow1280x896Xvfb)
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(0.2)
    ->Repetitions(5)
    ->ComputeStatistics("min", MinOf);

}  // namespace
