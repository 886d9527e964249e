#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/mpeg/DmaArena.h"

struct DmaArenaFixture : testing::Test {
    void SetUp() override { ResetDmaArena(); }
    void TearDown() override { ResetDmaArena(); }
};

TEST_F(DmaArenaFixture, BlocksAreAlignedNeverAtZeroAndFoundAgainByPointer)
{
    const uint32_t a = DmaArenaAlloc(100);
    const uint32_t b = DmaArenaAlloc(1);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(a % kDmaArenaAlignment, 0u);
    EXPECT_EQ(b, a + 128);  // 100 bytes take two 64-byte steps
    uint8_t* p = DmaArenaPointer(a, 100);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(DmaArenaOffset(p + 17), a + 17);
    int local = 0;
    EXPECT_EQ(DmaArenaOffset(&local), 0u);
    // A freed block's room is taken again first.
    EXPECT_EQ(DmaArenaFree(a), 0);
    EXPECT_EQ(DmaArenaFree(a), -1);
    EXPECT_EQ(DmaArenaAlloc(64), a);
}

TEST_F(DmaArenaFixture, RefusesWhatDoesNotFitAndRangesOutsideIt)
{
    EXPECT_EQ(DmaArenaAlloc(0), 0u);
    EXPECT_EQ(DmaArenaAlloc(kDmaArenaSize), 0u);
    const uint32_t most = DmaArenaAlloc(kDmaArenaSize - kDmaArenaAlignment);
    EXPECT_EQ(most, kDmaArenaAlignment);
    EXPECT_EQ(DmaArenaAlloc(1), 0u);
    EXPECT_NE(DmaArenaPointer(kDmaArenaSize - 16, 16), nullptr);
    EXPECT_EQ(DmaArenaPointer(kDmaArenaSize - 15, 16), nullptr);
    EXPECT_EQ(DmaArenaPointer(0xFFFFFFF0u, 32), nullptr);
}

// The arena is made on first use; a fresh process (the death test's child)
// makes it after the C library has heap memory to hand out again, as it has
// in the game once the memory manager probed its largest block and the
// start-up freed its scratch. The arena's pages must still be untouched:
// the movie uses a few of its megabytes, and zero-filling the rest at its
// making held all sixteen in memory for the rest of the run.
TEST(DmaArenaMemory, LeavesItsPagesUntouchedWhenMade)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // What the manager's probe does: a block larger than the arena,
            // freed. Then memory written and freed, for the library to reuse.
            std::free(std::malloc(size_t(27) << 20));
            const size_t scratchBytes = kDmaArenaSize + (size_t(1) << 20);
            auto* scratch = static_cast<uint8_t*>(std::malloc(scratchBytes));
            std::memset(scratch, 1, scratchBytes);
            std::free(scratch);

            uint8_t* arena = DmaArenaPointer(kDmaArenaAlignment, kDmaArenaSize - kDmaArenaAlignment);
            const long page = sysconf(_SC_PAGESIZE);
            const uintptr_t first = (reinterpret_cast<uintptr_t>(arena) + page - 1) & ~uintptr_t(page - 1);
            const size_t pages = (kDmaArenaSize - 2 * size_t(page)) / size_t(page);
            std::vector<unsigned char> resident(pages);
            if (mincore(reinterpret_cast<void*>(first), pages * size_t(page), resident.data()) != 0) std::exit(2);
            size_t held = 0;
            for (unsigned char r : resident) held += r & 1;
            // A few pages may be the library's own; the arena is 4096 of them.
            std::exit(held * size_t(page) < (size_t(1) << 20) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
