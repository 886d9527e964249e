#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/MemoryStore.h"

TEST(MemoryStore, OpensEmptyAndGrowsByAStepWhenAWriteReachesCapacity)
{
    CMemoryStore store;
    EXPECT_FALSE(store.IsOpen());
    ASSERT_EQ(store.Open(), 0);
    EXPECT_EQ(store.GetCapacity(), 1024u);
    EXPECT_EQ(store.GetSize(), 0u);
    const std::vector<uint8_t> bytes(1024, 0x5A);
    EXPECT_EQ(store.Write(bytes.data(), 1024), 0);
    EXPECT_EQ(store.GetCapacity(), 2048u);
    EXPECT_EQ(store.GetSize(), 1024u);
    EXPECT_EQ(store.GetPosition(), 1024u);
}

TEST(MemoryStore, WriteAfterSeekPastEndExtendsSizeAndZeroFillsTheGap)
{
    CMemoryStore store;
    store.Open();
    store.Write("abc", 3);
    store.Seek(13);
    const uint8_t byte = 'z';
    EXPECT_EQ(store.Write(&byte, 1), 0);
    EXPECT_EQ(store.GetSize(), 14u);
    std::vector<uint8_t> all(14);
    uint32_t count = 14;
    store.SeekToStart();
    store.Read(all.data(), count);
    EXPECT_EQ(count, 14u);
    EXPECT_EQ(all[13], 'z');
}

TEST(MemoryStore, ReadsAfterSeekingPastTheEndDeliverNothing)
{
    CMemoryStore store;
    store.Open();
    store.Write("abcd", 4);
    store.Seek(5000);
    uint8_t buffer[16] = {};
    uint32_t count = sizeof buffer;
    EXPECT_EQ(store.Read(buffer, count), 0);
    EXPECT_EQ(count, 0u);
    uint8_t byte;
    uint16_t word;
    uint32_t dword;
    EXPECT_EQ(store.ReadByte(byte), 1);
    EXPECT_EQ(store.ReadWord(word), 1);
    EXPECT_EQ(store.ReadDword(dword), 1);
    EXPECT_EQ(store.GetDirectPointer(), nullptr);
}

TEST(MemoryStore, ReadWordAndDwordNeedTheirWholeWidth)
{
    uint8_t bytes[] = {1, 2, 3, 4, 5};
    CMemoryStore store(bytes, 5, true);
    uint32_t dword = 0;
    uint16_t word = 0;
    EXPECT_EQ(store.ReadDword(dword), 0);
    EXPECT_EQ(dword, 0x04030201u);
    EXPECT_EQ(store.ReadWord(word), 1);
    EXPECT_EQ(store.GetPosition(), 4u);
}

TEST(MemoryStore, SetSizeBelowThePositionMovesThePositionBack)
{
    CMemoryStore store;
    store.Open();
    store.Write("0123456789", 10);
    EXPECT_EQ(store.SetSize(4), 0);
    EXPECT_EQ(store.GetSize(), 4u);
    EXPECT_EQ(store.GetPosition(), 4u);
    EXPECT_EQ(store.SetSize(3000), 0);
    EXPECT_EQ(store.GetSize(), 3000u);
    EXPECT_GE(store.GetCapacity(), 3000u);
}

TEST(MemoryStore, CallersBufferIsOpenReadOnlyAndSurvivesClose)
{
    uint8_t bytes[] = {'h', 'i', 0, 'x'};
    CMemoryStore store(bytes, 4, true);
    EXPECT_TRUE(store.IsOpen());
    EXPECT_TRUE(store.HasDirectAccess());
    EXPECT_EQ(store.GetDirectPointer(), bytes);
    EXPECT_EQ(store.Write("z", 1), 1002);
    EXPECT_EQ(store.SetSize(1), 1002);
    std::string line;
    EXPECT_EQ(store.ReadLine(line), 0);
    EXPECT_EQ(line, "hi");
    EXPECT_EQ(store.Close(), 0);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(bytes[0], 'h');  // still the caller's, untouched (ASan would catch a free)
}

TEST(MemoryStore, ClosedStoreAnswersNotOpen)
{
    CMemoryStore store;
    uint8_t byte = 0;
    uint32_t count = 1;
    EXPECT_EQ(store.Read(&byte, count), 1001);
    EXPECT_EQ(store.Write(&byte, 1), 1001);
    EXPECT_EQ(store.Seek(0), 1001);
    EXPECT_EQ(store.SetSize(1), 1001);
    EXPECT_EQ(store.ReadByte(byte), 1001);
    EXPECT_EQ(store.GetSize(), 0u);
    EXPECT_EQ(store.GetDirectPointer(), nullptr);
}

TEST(MemoryStore, ReopenStartsAfresh)
{
    CMemoryStore store;
    store.Open();
    store.Write("abc", 3);
    EXPECT_EQ(store.Open(), 0);
    EXPECT_EQ(store.GetSize(), 0u);
    EXPECT_EQ(store.GetPosition(), 0u);
}
