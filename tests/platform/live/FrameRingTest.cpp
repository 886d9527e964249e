// The sound device's ring between the mixing thread and the device's
// callback: frames come out in the order they went in, whatever the sizes
// of the writes and reads, and the reader never waits for the writer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/live/FrameRing.h"

namespace frame_ring_test {

uint32_t Write(live::CFrameRing& ring, uint32_t first, uint32_t count)
{
    return ring.WriteWith(count, [&](uint32_t* target, uint32_t from, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) target[i] = first + from + i;
    });
}

// A writer and a reader on their own threads, each with sizes of its own
// that do not divide the ring's (which is not a power of two): every frame
// read is the next one written, none lost, none twice, and the ring never
// holds more than its capacity.
TEST(FrameRing, FramesComeOutInTheOrderTheyWentInAcrossThreads)
{
    live::CFrameRing ring(1000);
    constexpr uint32_t kFrames = 2'000'000;
    std::atomic<bool> overfull{false};
    std::thread writer([&] {
        uint32_t next = 0, size = 1;
        while (next < kFrames) {
            size = size % 97 + 1;
            next += Write(ring, next, std::min(size, kFrames - next));
            if (ring.GetRoom() > ring.GetCapacity()) overfull = true;
        }
    });
    uint32_t expected = 0, size = 3, mismatches = 0;
    std::vector<uint32_t> out(300);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (expected < kFrames && std::chrono::steady_clock::now() < deadline) {
        size = size % 293 + 1;
        const uint32_t got = ring.Read(out.data(), size);
        if (ring.GetSize() > ring.GetCapacity()) overfull = true;
        for (uint32_t i = 0; i < got; ++i) mismatches += out[i] != expected + i;
        expected += got;
    }
    writer.join();
    EXPECT_EQ(expected, kFrames);
    EXPECT_EQ(mismatches, 0u);
    EXPECT_FALSE(overfull.load());
    EXPECT_EQ(ring.CountRead(), uint64_t(kFrames));
}

// The writer stopped half-way through a write (as a mixing thread taken off
// its processor would be): the reader still takes what was written before
// at once, sees none of the write under way, and gets it whole once the
// write ends. A ring with a lock would keep the reader waiting here.
TEST(FrameRing, TheReaderNeverWaitsForAWriteUnderWay)
{
    live::CFrameRing ring(64);
    ASSERT_EQ(Write(ring, 0, 10), 10u);
    std::atomic<bool> inside{false}, release{false};
    std::thread writer([&] {
        ring.WriteWith(20, [&](uint32_t* target, uint32_t from, uint32_t n) {
            for (uint32_t i = 0; i < n; ++i) target[i] = 10 + from + i;
            inside = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    });
    while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    uint32_t out[64] = {};
    EXPECT_EQ(ring.Read(out, 64), 10u);
    for (uint32_t i = 0; i < 10; ++i) EXPECT_EQ(out[i], i);
    EXPECT_EQ(ring.Read(out, 64), 0u);
    release = true;
    writer.join();
    ASSERT_EQ(ring.Read(out, 64), 20u);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(out[i], 10 + i);
}

// Full is full: a write takes what room there is, and room comes back as
// frames are read, across the storage's end.
TEST(FrameRing, AWriteTakesOnlyTheRoomThereIs)
{
    live::CFrameRing ring(48);
    EXPECT_EQ(Write(ring, 0, 100), 48u);
    EXPECT_EQ(ring.GetRoom(), 0u);
    EXPECT_EQ(Write(ring, 48, 1), 0u);
    uint32_t out[64] = {};
    EXPECT_EQ(ring.Read(out, 40), 40u);
    EXPECT_EQ(Write(ring, 48, 40), 40u);
    EXPECT_EQ(ring.Read(out, 64), 48u);
    for (uint32_t i = 0; i < 48; ++i) EXPECT_EQ(out[i], 40 + i);
}

}  // namespace frame_ring_test
