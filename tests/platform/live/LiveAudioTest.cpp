// The sound device on SDL's file-writing driver: what the device receives
// is read back from its file.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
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
    // What the device has written to its file so far. The driver writes
    // through a buffered stream, so the file holds what the device played
    // but for one block (FileBlock bytes) and the buffer it is writing.
    uint64_t DeviceBytes() const
    {
        struct stat file {};
        return ::stat(Output().c_str(), &file) == 0 ? uint64_t(file.st_size) : 0;
    }
    uint64_t FileBlock() const
    {
        struct stat file {};
        return ::stat(Output().c_str(), &file) == 0 && file.st_blksize > 0 ? uint64_t(file.st_blksize)
                                                                           : uint64_t(BUFSIZ);
    }
    // Waits until the device has played at least frames more than it had
    // when its file held fromBytes; false after a time no loaded machine
    // takes. SDL's device thread runs when the host lets it: a test waits
    // for what it needs the device to have done, not for a time.
    bool WaitUntilPlayed(uint64_t fromBytes, uint32_t frames) const
    {
        const uint64_t wanted = fromBytes + FileBlock() + uint64_t(frames) * 4;
        return WaitFor([&] { return DeviceBytes() >= wanted; });
    }
    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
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
// the silence the device played until the queue filled its cushion (and,
// on a machine so loaded that the sending thread was held back past the
// queue's length, after the silence of an underrun, which is counted).
TEST_F(LiveAudio, TheDeviceReceivesEveryStepInOrder)
{
    constexpr uint32_t kSteps = 1000, kFrames = 48;
    std::vector<int16_t> sent;
    uint64_t playedAtCushion = 0;
    for (uint32_t step = 0; step < kSteps; ++step) {
        int16_t stereo[kFrames * 2];
        for (uint32_t i = 0; i < kFrames; ++i) {
            const uint32_t n = step * kFrames + i;
            stereo[2 * i] = int16_t(1 + n % 30000);  // never silent
            stereo[2 * i + 1] = int16_t(-1 - int32_t(n % 20000));
        }
        audio.Push(stereo, kFrames);
        sent.insert(sent.end(), stereo, stereo + kFrames * 2);
        if (step * kFrames < live::CLiveAudio::kCushionFrames && (step + 1) * kFrames >= live::CLiveAudio::kCushionFrames)
            playedAtCushion = DeviceBytes();
    }
    // What is queued played out.
    ASSERT_TRUE(WaitUntilPlayed(DeviceBytes(), live::CLiveAudio::kQueueFrames + 2 * live::CLiveAudio::kDeviceFrames));
    audio.Finish();
    audio.Close();
    EXPECT_EQ(audio.CountDroppedFrames(), 0u);
    const std::vector<int16_t> played = Played();
    EXPECT_EQ(FramesPlayedInOrder(sent, played), sent.size() / 2) << audio.CountUnderruns() << " underruns";
    size_t first = 0;
    while (first < played.size() && played[first] == 0) ++first;
    // The device plays from the cushion on: no more silence before the
    // first frame than it had played when the cushion was filled (however
    // late a loaded machine let the test fill it), and the buffer it was
    // filling then.
    EXPECT_LE(first / 2, size_t((playedAtCushion + FileBlock()) / 4 + 2 * live::CLiveAudio::kDeviceFrames));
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
    // The cushion played out and the device's next buffer, which finds the
    // queue dry, with the buffer it may have been filling as the frames came.
    constexpr uint32_t kPlayedOut = live::CLiveAudio::kCushionFrames + 2 * live::CLiveAudio::kDeviceFrames;
    std::vector<int16_t> silence(size_t(live::CLiveAudio::kCushionFrames) * 2, 0);
    uint64_t from = DeviceBytes();
    audio.Push(silence.data(), live::CLiveAudio::kCushionFrames);
    ASSERT_TRUE(WaitUntilPlayed(from, kPlayedOut)) << "the device played nothing";
    EXPECT_EQ(audio.CountUnderruns(), 0u);
    std::vector<int16_t> cushion(size_t(live::CLiveAudio::kCushionFrames) * 2, 100);
    audio.Push(cushion.data(), live::CLiveAudio::kCushionFrames);
    ASSERT_TRUE(WaitFor([&] { return audio.CountUnderruns() > 0; })) << "no underrun counted";
    from = DeviceBytes();
    ASSERT_TRUE(WaitUntilPlayed(from, kPlayedOut));
    EXPECT_EQ(audio.CountUnderruns(), 1u);  // once: it then waits for the cushion again
    audio.Finish();
    from = DeviceBytes();
    audio.Push(cushion.data(), live::CLiveAudio::kCushionFrames);
    ASSERT_TRUE(WaitUntilPlayed(from, kPlayedOut));
    EXPECT_EQ(audio.CountUnderruns(), 1u);
}

}  // namespace live_audio_test
