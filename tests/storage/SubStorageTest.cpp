#include <gtest/gtest.h>

#include <vector>

#include "storage/MemoryStore.h"
#include "storage/SubStorage.h"

namespace {
struct SubStorageFixture : testing::Test {
    std::vector<uint8_t> bytes;
    CMemoryStore parent;
    SubStorageFixture() : bytes(Make()), parent(bytes.data(), 300, true) {}
    static std::vector<uint8_t> Make()
    {
        std::vector<uint8_t> b(300);
        for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i);
        return b;
    }
};
}  // namespace

TEST_F(SubStorageFixture, WindowHasItsOwnSizeAndSeekLimits)
{
    CSubStorage window(&parent, 100, 199);
    ASSERT_EQ(window.Open(), 0);
    EXPECT_EQ(window.GetSize(), 100u);
    EXPECT_EQ(window.Seek(99), 0);
    EXPECT_EQ(window.Seek(100), 1505);
    EXPECT_EQ(window.Seek(0xFFFFFFFFu), 1505);
    EXPECT_EQ(window.SeekToEnd(), 0);
    EXPECT_EQ(window.GetPosition(), 99u);
}

TEST_F(SubStorageFixture, ReadStopsAtTheWindowEnd)
{
    CSubStorage window(&parent, 100, 199);
    window.Open();
    std::vector<uint8_t> out(200);
    uint32_t count = 200;
    EXPECT_EQ(window.Read(out.data(), count), 0);
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[99], 199);
    EXPECT_TRUE(window.IsEndOfData());
    count = 10;
    EXPECT_EQ(window.Read(out.data(), count), 0);
    EXPECT_EQ(count, 0u);
}

TEST_F(SubStorageFixture, WordReadsNeedTheirWidthInsideTheWindow)
{
    CSubStorage window(&parent, 100, 199);
    window.Open();
    window.Seek(98);
    uint32_t dword = 0;
    uint16_t word = 0;
    EXPECT_EQ(window.ReadDword(dword), 1);
    EXPECT_EQ(window.GetPosition(), 98u);
    EXPECT_EQ(window.ReadWord(word), 0);
    EXPECT_EQ(word, 198 | 199 << 8);
    EXPECT_TRUE(window.IsEndOfData());
}

TEST_F(SubStorageFixture, EndOfDataOnlyAfterTheLastByte)
{
    CSubStorage window(&parent, 100, 199);
    window.Open();
    window.Seek(98);
    uint8_t byte = 0;
    window.ReadByte(byte);
    EXPECT_FALSE(window.IsEndOfData());
    window.ReadByte(byte);
    EXPECT_EQ(byte, 199);
    EXPECT_TRUE(window.IsEndOfData());
    EXPECT_EQ(window.ReadByte(byte), 1);
}

TEST_F(SubStorageFixture, TwoWindowsOnOneParentReadInAlternation)
{
    CSubStorage a(&parent, 10, 19);
    CSubStorage b(&parent, 200, 209);
    a.Open();
    b.Open();
    for (int i = 0; i < 5; ++i) {
        uint8_t x = 0, y = 0;
        ASSERT_EQ(a.ReadByte(x), 0);
        ASSERT_EQ(b.ReadByte(y), 0);
        EXPECT_EQ(x, 10 + i);
        EXPECT_EQ(y, 200 + i);
    }
}

TEST_F(SubStorageFixture, TextReadsEndAtTheWindowAndKeepNulsForUntil)
{
    std::vector<uint8_t> text = {'a', 'b', 0, 'c', '\r', 'd', 'e', 'f'};
    CMemoryStore store(text.data(), 8, true);
    CSubStorage window(&store, 0, 6);  // ends before 'f'
    window.Open();
    std::string out;
    EXPECT_EQ(window.ReadLine(out), 0);
    EXPECT_EQ(out, "ab");
    window.SeekToStart();
    EXPECT_EQ(window.ReadUntil(out, '\r', true), 0);
    EXPECT_EQ(out, std::string("ab\0c", 4));
    EXPECT_EQ(window.ReadUntil(out, '\r', false), 0);
    EXPECT_EQ(out, std::string("ab\0cde", 6));
}

TEST_F(SubStorageFixture, WriteIsCutAtTheWindowEnd)
{
    CMemoryStore store;
    store.Open();
    store.SetSize(300);
    CSubStorage window(&store, 100, 199);
    window.Open();
    window.Seek(95);
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(window.Write(data, 10), 1501);
    EXPECT_EQ(window.GetPosition(), 100u);
    EXPECT_EQ(store.GetSize(), 300u);
    store.Seek(199);
    uint8_t last = 0;
    store.ReadByte(last);
    EXPECT_EQ(last, 5);
}

TEST_F(SubStorageFixture, FixedAnswersOfAWindow)
{
    CSubStorage window(&parent, 100, 199);
    window.Open();
    CMemoryStore other;
    EXPECT_EQ(window.SetSize(5), 1502);
    EXPECT_EQ(window.Checksum(0), 1503u);
    EXPECT_EQ(window.CopyFrom(other, 1), 1504);
    EXPECT_EQ(window.CopyContents(other), 1504);
    EXPECT_EQ(window.GetDirectPointer(), nullptr);
    EXPECT_TRUE(window.HasDirectAccess());
}

TEST_F(SubStorageFixture, WindowsTooSmallOrOnAClosedParentAreRefused)
{
    // Built without throwing; refused when opened.
    CSubStorage oneByte(&parent, 50, 50);
    EXPECT_EQ(oneByte.Open(), 1);
    CSubStorage backwards(&parent, 50, 49);
    EXPECT_EQ(backwards.Open(), 1);
    EXPECT_EQ(backwards.GetSize(), 0u);
    CSubStorage noParent(nullptr, 0, 10);
    EXPECT_EQ(noParent.Open(), 1);
    CMemoryStore closed;
    CSubStorage onClosed(&closed, 0, 10);
    EXPECT_EQ(onClosed.Open(), 1);
    uint8_t byte;
    EXPECT_EQ(onClosed.ReadByte(byte), 1001);
}
