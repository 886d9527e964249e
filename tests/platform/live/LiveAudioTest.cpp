// The sound device on SDL's file-writing driver: what the device receives
// is read back from its file.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/LiveAudio.h"
#include "support/TempDir.h"

namespace live_audio_test {

// How many of the frames sent (interleaved stereo) the device played, in
// order, with nothing between them but silence: the cushion before the
// first, and what an underrun put in.
size_t FramesPlayedInOrder(const std::vector<int16_t>& sent, const std::vector<int16_t>& played)
{
    size_t next = 0;
    for (size_t at = 0; at + 1 < played.size() && next + 1 < sent.size(); at += 2) {
        if (played[at] == sent[next] && played[at + 1] == sent[next + 1])
            next += 2;
        else if (played[at] != 0 || played[at + 1] != 0)
            break;
    }
    return next / 2;
}

class LiveAudio : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", Output().c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        std::string error;
        ASSERT_TRUE(audio.Open(error)) << error;
    }
    void TearDown() override
    {
        audio.Close();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
    }
    std::string Output() const { return (dir / "device.raw").string(); }
    // Until the device has taken every frame pushed (a loaded machine runs
    // its thread late), and a device buffer more, so the last is written.
    void WaitUntilPlayed()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (audio.CountQueuedFrames() != 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The device's file as interleaved samples.
    std::vector<int16_t> Played() const
    {
        std::ifstream in(Output(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<int16_t> samples(bytes.size() / 2);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(uint8_t(bytes[2 * i]) | uint16_t(uint8_t(bytes[2 * i + 1])) << 8);
        return samples;
    }

    TempDir dir{"zov-live-audio"};
    live::CLiveAudio audio;
};

// A second of steps as the mixer hands them over, 48 frames a millisecond,
// as fast as the device takes them: every frame arrives, in order, after
// the silence the device played while the queue filled its cushion (and,
// on a machine so loaded that the sending thread was held back past the
// queue's length, after the silence of an underrun, which is counted).
TEST_F(LiveAudio, TheDeviceReceivesEveryStepInOrder)
{
    constexpr uint32_t kSteps = 1000, kFrames = 48;
    std::vector<int16_t> sent;
    for (uint32_t step = 0; step < kSteps; ++step) {
        int16_t stereo[kFrames * 2];
        for (uint32_t i = 0; i < kFrames; ++i) {
            const uint32_t n = step * kFrames + i;
            stereo[2 * i] = int16_t(1 + n % 30000);  // never silent
            stereo[2 * i + 1] = int16_t(-1 - int32_t(n % 20000));
        }
        audio.Push(stereo, kFrames);
        sent.insert(sent.end(), stereo, stereo + kFrames * 2);
    }
    WaitUntilPlayed();
    audio.Finish();
    audio.Close();
    EXPECT_EQ(audio.CountLateFrames(), 0u);
    const std::vector<int16_t> played = Played();
    EXPECT_EQ(FramesPlayedInOrder(sent, played), sent.size() / 2) << audio.CountUnderruns() << " underruns";
    size_t first = 0;
    while (first < played.size() && played[first] == 0) ++first;
    // No more than the cushion and a device buffer of silence before it.
    EXPECT_LE(first / 2, size_t(live::CLiveAudio::kCushionFrames + 2 * live::CLiveAudio::kDeviceFrames));
    // Without an underrun they follow each other with no gap.
    if (audio.CountUnderruns() == 0) {
        ASSERT_LE(first + sent.size(), played.size());
        EXPECT_TRUE(std::equal(sent.begin(), sent.end(), played.begin() + std::ptrdiff_t(first)));
    }
}

// The queue ran dry: counted once a sound has played, until the mixer's
// end is announced.
TEST_F(LiveAudio, AnUnderrunIsCountedFromTheFirstSoundUntilTheEnd)
{
    std::vector<int16_t> silence(size_t(live::CLiveAudio::kCushionFrames) * 2, 0);
    audio.Push(silence.data(), live::CLiveAudio::kCushionFrames);
    WaitUntilPlayed();
    EXPECT_EQ(audio.CountUnderruns(), 0u);
    std::vector<int16_t> cushion(size_t(live::CLiveAudio::kCushionFrames) * 2, 100);
    audio.Push(cushion.data(), live::CLiveAudio::kCushionFrames);
    WaitUntilPlayed();
    EXPECT_EQ(audio.CountUnderruns(), 1u);  // once: it then waits for the cushion again
    audio.Finish();
    audio.Push(cushion.data(), live::CLiveAudio::kCushionFrames);
    WaitUntilPlayed();
    EXPECT_EQ(audio.CountUnderruns(), 1u);
}

// A device that stops taking samples holds the mixer's thread back at most
// kMaxPushWaitMs; what it was too late for is counted, the steps after it
// are counted at once without a wait, and said in the line at the end. Once
// the device takes samples again, the steps reach it again.
TEST_F(LiveAudio, WhatAStalledDeviceWasTooLateForIsCountedAndSaid)
{
    using Clock = std::chrono::steady_clock;
    SDL_PauseAudioDevice(audio.GetDevice(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a callback under way ends
    const uint32_t overflow = 480;
    std::vector<int16_t> steps(size_t(live::CLiveAudio::kQueueFrames + overflow) * 2, 7);
    auto start = Clock::now();
    audio.Push(steps.data(), live::CLiveAudio::kQueueFrames + overflow);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(live::CLiveAudio::kMaxPushWaitMs));
    EXPECT_EQ(audio.CountLateFrames(), overflow);
    EXPECT_FALSE(audio.WantsFrames(48));
    start = Clock::now();
    audio.Push(steps.data(), 48);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(live::CLiveAudio::kMaxPushWaitMs / 2));
    EXPECT_EQ(audio.CountLateFrames(), overflow + 48);
    EXPECT_EQ(audio.DescribeShortfalls(), "the sound device was too late for 11 ms of sound, which it did not play");

    SDL_PauseAudioDevice(audio.GetDevice(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    audio.Push(steps.data(), 48);
    EXPECT_EQ(audio.CountLateFrames(), overflow + 48);
    EXPECT_TRUE(audio.WantsFrames(48));
}

// The device's callback with the mixer's thread held inside Push, waiting
// for room in a full ring for more frames than a callback takes: each call
// returns with the oldest frames, in order, while the mixer still waits;
// the room they make lets the waiting frames in behind. A callback sharing
// a lock with the mixer would wait until the mixer gave up.
TEST_F(LiveAudio, TheCallbackNeverWaitsForAMixerWaitingForRoom)
{
    SDL_PauseAudioDevice(audio.GetDevice(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a callback under way ends
    constexpr uint32_t kQueue = live::CLiveAudio::kQueueFrames, kDevice = live::CLiveAudio::kDeviceFrames;
    constexpr uint32_t kWaiting = 3 * kDevice;
    std::vector<int16_t> frames;
    for (uint32_t n = 0; n < kQueue + kWaiting; ++n)
        frames.insert(frames.end(), {int16_t(1 + n % 30000), int16_t(n / 30000)});
    audio.Push(frames.data(), kQueue);
    std::atomic<bool> pushed{false};
    std::thread mixer([&] {
        audio.Push(frames.data() + size_t(kQueue) * 2, kWaiting);
        pushed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the mixer is waiting
    std::vector<int16_t> out(size_t(kDevice) * 2);
    size_t taken = 0;
    bool inOrder = true, mixerWaited = true;
    for (uint32_t call = 0; taken < frames.size(); ++call) {
        const uint32_t count = std::min(kDevice, uint32_t(frames.size() - taken) / 2);
        audio.Fill(reinterpret_cast<uint8_t*>(out.data()), int(count * 4));
        inOrder = inOrder && std::equal(out.begin(), out.begin() + count * 2, frames.begin() + std::ptrdiff_t(taken));
        taken += size_t(count) * 2;
        // Two callbacks make room for less than the mixer waits with.
        if (call < 2) mixerWaited = mixerWaited && !pushed;
        // The mixer fills the room before the next callback, as the
        // device's period gives it time to.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pushed && audio.CountQueuedFrames() < kQueue && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    mixer.join();
    EXPECT_TRUE(mixerWaited);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(audio.CountQueuedFrames(), 0u);
    EXPECT_EQ(audio.CountLateFrames(), 0u);
}

// The thread that hands frames over asks, once, to be preferred to the
// game's busy threads as far as an unprivileged process may: a nice value
// no higher than before and, on kernels that take a slice from ordinary
// threads (6.12 on), one shorter than the 3 ms it had.
TEST_F(LiveAudio, TheMixingThreadAsksToRunBeforeBusyThreads)
{
    using live::SSchedAttr;
    const auto read = [] {
        SSchedAttr attr{};
        attr.size = sizeof attr;
        EXPECT_EQ(syscall(SYS_sched_getattr, 0, &attr, unsigned(sizeof attr), 0u), 0) << std::strerror(errno);
        return attr;
    };
    constexpr uint64_t kLongSlice = 3'000'000;
    SSchedAttr before{}, after{};
    std::thread mixer([&] {
        // A slice of its own, not the one this thread handed down.
        before = read();
        before.runtime = kLongSlice;
        (void)syscall(SYS_sched_setattr, 0, &before, 0u);
        before = read();
        const int16_t step[96] = {};
        audio.Push(step, 48);
        after = read();
    });
    mixer.join();
    EXPECT_EQ(after.policy, uint32_t(SCHED_OTHER));
    EXPECT_LE(after.nice, before.nice);
    if (before.runtime == kLongSlice) {
        EXPECT_LT(after.runtime, kLongSlice);
    }
}

}  // namespace live_audio_test
