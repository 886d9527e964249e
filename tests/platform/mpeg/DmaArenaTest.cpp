#include <gtest/gtest.h>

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
