// The sound device on SDL's file-writing driver: what the device receives
// is read back from its file.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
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

}  // namespace live_audio_test
