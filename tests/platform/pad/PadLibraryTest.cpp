#include "platform/pad/Pad.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include "support/VirtualInput.h"

// The game reads the pads without the library's lock while the pad script
// (on the thread that shows frames) changes them: every read must return a
// block one change made whole, never bytes of two. Each change sets the
// twelve pressures (which span three words of the block) to one value, so
// a torn block shows them apart.
TEST(PadLibrary, ReadsAWholeBlockWhileAnotherThreadChangesThePad)
{
    CVirtualInput input;
    ASSERT_EQ(scePadInit(0), 1);
    alignas(64) uint8_t dma[256] = {};
    ASSERT_EQ(scePadPortOpen(0, 0, dma), 1);
    const auto pressureMode = [] { return scePadSetMainMode(0, 0, 1, 3) == 1 && scePadEnterPressMode(0, 0) == 1; };
    ASSERT_TRUE(pressureMode());

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uint32_t i = 0; !done.load(std::memory_order_relaxed); ++i) {
            std::array<uint8_t, 12> pressures;
            pressures.fill(uint8_t(i));
            pad::SetPadPressures(0, pressures);
            if (i % 64 == 0) {
                pad::FailPadReads(0, 1);
                pad::UnplugPad(0);
                pad::PlugPad(0);
                pressureMode();
            }
        }
    });
    uint32_t blocks = 0;
    uint32_t mismatches = 0;
    for (int read = 0; read < 200000; ++read) {
        uint8_t block[kPadDataSize] = {};
        const int32_t got = scePadRead(0, 0, block);
        if (got == 0) continue;  // unplugged, or a failed read used up
        ++blocks;
        bool whole = got == int32_t(kPadDataSize);
        for (int b = 9; b < 20; ++b) whole = whole && block[b] == block[8];
        if (!whole) ++mismatches;
    }
    done = true;
    writer.join();
    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(blocks, 0u);
    scePadPortClose(0, 0);
    scePadEnd();
}
