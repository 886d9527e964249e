#include <gtest/gtest.h>

#include <cstring>

#include "platform/iop/IopMemory.h"

struct IopMemory : testing::Test {
    void TearDown() override { iop::ResetIopMemory(); }
};

TEST_F(IopMemory, AccessOutsideTheArenaIsRefused)
{
    uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(iop::IopMemoryWrite(iop::kIopMemorySize - 8, bytes, 8));
    EXPECT_FALSE(iop::IopMemoryWrite(iop::kIopMemorySize - 7, bytes, 8));
    EXPECT_FALSE(iop::IopMemoryRead(0xFFFFFFFC, bytes, 8));   // wraps past 4 GB
    EXPECT_EQ(iop::IopMemoryPointer(iop::kIopMemorySize + 1, 0), nullptr);
    uint8_t back[8] = {};
    EXPECT_TRUE(iop::IopMemoryRead(iop::kIopMemorySize - 8, back, 8));
    EXPECT_EQ(std::memcmp(back, bytes, 8), 0);
}

TEST_F(IopMemory, AllocatesInBlocksAndFreesThem)
{
    const uint32_t total = iop::QueryTotalFreeMemSize();
    const uint32_t a = iop::AllocSysMemory(iop::ALLOC_FIRST, 100, 0);
    const uint32_t b = iop::AllocSysMemory(iop::ALLOC_LAST, 300, 0);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(a, iop::kIopHeapBase);
    EXPECT_EQ(b, iop::kIopMemorySize - 512);
    EXPECT_EQ(iop::QueryBlockRoom(a + 10), 246u);
    EXPECT_EQ(iop::QueryBlockRoom(a + 256), 0u);
    EXPECT_EQ(iop::QueryTotalFreeMemSize(), total - 256 - 512);
    EXPECT_EQ(iop::FreeSysMemory(a), 0);
    EXPECT_EQ(iop::FreeSysMemory(a), -1);
    EXPECT_EQ(iop::AllocSysMemory(iop::ALLOC_FIRST, iop::kIopMemorySize, 0), 0u);
    EXPECT_EQ(iop::AllocSysMemory(iop::ALLOC_ADDRESS, 256, b), 0u);   // taken
}
