// The sound device under load: 60 s of sound played in real time to SDL's
// file-writing driver, mixed a millisecond at a time as the program's
// sound pacer mixes it (a step when each is due, and one beside them
// whenever the device's ring wants it), while busy loops of the benchmark's own
// keep every processor of the machine occupied. Reported: how often the
// device ran dry (underruns; the goal is none) and the sound it was too late
// for (ms), beside the same without the busy loops; and, to tell why, how
// long the mixing thread was held back from running when it was due, how
// often longer than the ring holds, and how full it kept the ring.
#include <SDL2/SDL.h>
#include <unistd.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/LiveAudio.h"
#include "platform/sound/SoundPacer.h"

namespace {

constexpr auto kPlayed = std::chrono::seconds(60);
// What the ring holds at most: a mixing thread held back longer leaves the
// device nothing to play however full it kept the ring.
constexpr auto kQueueTime = std::chrono::microseconds(uint64_t(live::CLiveAudio::kQueueFrames) * 1'000'000 /
                                                      live::CLiveAudio::kRate);

void Play(benchmark::State& state, bool loaded)
{
    const std::string file = "/tmp/zov-live-audio-bench-" + std::to_string(getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    for (auto _ : state) {
        live::CLiveAudio audio;
        std::string error;
        if (!audio.Open(error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> busy;
        for (unsigned i = 0; loaded && i < std::thread::hardware_concurrency(); ++i)
            busy.emplace_back([&stop] {
                volatile uint64_t spin = 0;
                while (!stop.load(std::memory_order_relaxed)) spin = spin + 1;
            });
        using Clock = std::chrono::steady_clock;
        constexpr uint32_t kStep = live::CLiveAudio::kRate / 1000;
        int16_t step[kStep * 2];
        uint64_t mixed = 0, extra = 0;
        const auto start = Clock::now();
        auto next = start;
        // How long the mixing thread was held back from running when it
        // was due: past the end of its sleep, or after its last step.
        Clock::duration longestHold{};
        uint32_t holdsBeyondQueue = 0;
        // The frames the ring held as each step was handed over.
        uint64_t queuedSum = 0, pushes = 0;
        auto due = start;
        while (Clock::now() - start < kPlayed) {
            // A tone, never silent, so that every gap counts.
            for (uint32_t i = 0; i < kStep; ++i)
                step[2 * i] = step[2 * i + 1] = int16_t(1000 + (mixed + i) % 480 * 10);
            // A step beside the clock's while the device wants it (within
            // the pacer's bound), else the step the clock makes due.
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            const bool early =
                extra < kMaxSoundLeadMs + uint64_t(elapsed.count()) / 10 && audio.WantsFrames(kStep);
            if (!early) {
                std::this_thread::sleep_until(next);
                due = std::max(due, next);
            }
            const Clock::duration hold = Clock::now() - due;
            longestHold = std::max(longestHold, hold);
            holdsBeyondQueue += hold > kQueueTime;
            queuedSum += audio.CountQueuedFrames();
            ++pushes;
            audio.Push(step, kStep);
            due = Clock::now();
            mixed += kStep;
            if (early) {
                ++extra;
            } else {
                next += std::chrono::milliseconds(1);
                if (Clock::now() - next > std::chrono::milliseconds(50)) next = Clock::now();
            }
        }
        audio.Finish();
        stop = true;
        for (std::thread& thread : busy) thread.join();
        audio.Close();
        state.counters["underruns"] = double(audio.CountUnderruns());
        state.counters["longest_hold_ms"] = std::chrono::duration<double, std::milli>(longestHold).count();
        state.counters["holds_beyond_queue"] = double(holdsBeyondQueue);
        state.counters["queued_ms"] =
            pushes == 0 ? 0.0 : double(queuedSum) / double(pushes) * 1000.0 / live::CLiveAudio::kRate;
        state.counters["late_ms"] = double(audio.CountLateFrames()) * 1000.0 / live::CLiveAudio::kRate;
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    std::remove(file.c_str());
}

void BM_SoundDevice60sIdle(benchmark::State& state) { Play(state, false); }
BENCHMARK(BM_SoundDevice60sIdle)->Unit(benchmark::kSecond)->Iterations(1);
void BM_SoundDevice60sEveryProcessorBusy(benchmark::State& state) { Play(state, true); }
BENCHMARK(BM_SoundDevice60sEveryProcessorBusy)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
