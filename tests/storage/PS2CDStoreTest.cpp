#include <gtest/gtest.h>

#include <vector>

#include "core/PS2IOUtility.h"
#include "storage/PS2CDStore.h"
#include "support/DiscFixture.h"

namespace {
struct PS2CDStoreTest : DiscFixture {
    std::vector<uint8_t> big = PatternBytes(20000);
    uint32_t bigSector = 0;

    void SetUp() override
    {
        DiscFixture::SetUp();
        AddFile("BIG.BIN", big);
        AddFile("TEXT.TXT", std::string("abc\0def\rghi\r", 12));
        AddFile("TAIL.TXT", std::string("xyz"));
        AddFile("EMPTY.BIN", std::string());
        WriteIndex();
        sceCdlFILE file;
        ASSERT_EQ(sceCdSearchFile(&file, "\\ZOVRNM\\BIG.BIN;1"), 1);
        bigSector = file.lsn;
    }
};
}  // namespace

TEST_F(PS2CDStoreTest, ReadsAcrossWindowsWithWholeSectors)
{
    CPS2CDStore store("BIG.BIN", 6);
    ASSERT_EQ(store.Open(), 0);
    EXPECT_EQ(store.GetStartSector(), bigSector);
    EXPECT_EQ(store.GetSize(), 20000u);
    CdClearReadLog();

    std::vector<uint8_t> out(5000, 0xEE);
    store.Seek(16000);
    uint32_t count = 5000;
    EXPECT_EQ(store.Read(out.data(), count), 0);
    EXPECT_EQ(count, 4000u);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + 4000, big.begin() + 16000));
    EXPECT_EQ(store.GetPosition(), 20000u);
    // 384 bytes came from the first window; the second one is 3616 bytes:
    // two sectors from sector 8 of the file.
    const auto log = CdGetReadLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].lsn, bigSector + 8);
    EXPECT_EQ(log[0].sectors, 2u);
}

TEST_F(PS2CDStoreTest, FirstWindowIsEightSectorsAndSequentialReadIsIdentical)
{
    CPS2CDStore store("big.bin", 6);  // reads the index
    CdClearReadLog();
    ASSERT_EQ(store.Open(), 0);
    auto log = CdGetReadLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].sectors, 8u);
    std::vector<uint8_t> all;
    for (;;) {
        uint8_t chunk[777];
        uint32_t count = sizeof chunk;
        ASSERT_EQ(store.Read(chunk, count), 0);
        if (count == 0) break;
        all.insert(all.end(), chunk, chunk + count);
    }
    EXPECT_EQ(all, big);
    EXPECT_TRUE(store.IsEndOfData());
    EXPECT_EQ(CdGetReadLog().size(), 2u);  // one disc read per 16 KB
}

TEST_F(PS2CDStoreTest, ShortReadsAtTheEndAndSeekToEnd)
{
    CPS2CDStore store("BIG.BIN", 6);
    ASSERT_EQ(store.Open(), 0);
    std::vector<uint8_t> out(100);
    store.Seek(20000 - 10);
    uint32_t count = 100;
    EXPECT_EQ(store.Read(out.data(), count), 0);
    EXPECT_EQ(count, 10u);
    count = 100;
    EXPECT_EQ(store.Read(out.data(), count), 0);
    EXPECT_EQ(count, 0u);
    store.Seek(50000);  // unchecked; reads nothing rather than running wild
    count = 100;
    EXPECT_EQ(store.Read(out.data(), count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(store.SeekToEnd(), 0);
    EXPECT_EQ(store.GetPosition(), 19999u);
    EXPECT_FALSE(store.IsEndOfData());
}

TEST_F(PS2CDStoreTest, OpenModesAndNames)
{
    const struct {
        const char* name;
        uint32_t mode;
        int32_t result;
    } cases[] = {
        {"BIG.BIN", 6, 0},   {"BIG.BIN", 4, 0},    {"BIG.BIN", 20, 0}, {"BIG.BIN", 1, 1},
        {"BIG.BIN", 2, 1},   {"BIG.BIN", 5, 1},    {"NONE.BIN", 6, 102}, {"EMPTY.BIN", 6, 0},
    };
    for (const auto& c : cases) {
        CPS2CDStore store(c.name, c.mode);
        EXPECT_EQ(store.Open(), c.result) << c.name << " " << c.mode;
    }
    CPS2CDStore store("BIG.BIN", 6);
    ASSERT_EQ(store.Open(), 0);
    EXPECT_EQ(store.Open(), 1);
}

TEST_F(PS2CDStoreTest, ClosedStoreAnswersNotOpenEvenForItsSize)
{
    CPS2CDStore store("BIG.BIN", 6);
    EXPECT_EQ(store.GetSize(), 1001u);
    EXPECT_EQ(store.GetPosition(), 1001u);
    uint8_t byte = 0;
    uint32_t count = 1;
    EXPECT_EQ(store.Read(&byte, count), 1001);
    EXPECT_EQ(store.Seek(3), 1001);
    std::string line = "x";
    EXPECT_EQ(store.ReadLine(line), 1001);
    EXPECT_EQ(line, "");
    ASSERT_EQ(store.Open(), 0);
    EXPECT_EQ(store.Close(), 0);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.GetSize(), 1001u);
}

TEST_F(PS2CDStoreTest, DoesNotWrite)
{
    CPS2CDStore store("BIG.BIN", 6);
    ASSERT_EQ(store.Open(), 0);
    EXPECT_EQ(store.Write("x", 1), 1002);
    EXPECT_EQ(store.SetSize(3), 1002);
}

TEST_F(PS2CDStoreTest, WindowedTextReadsKeepNulsAndEndWithTheFile)
{
    CPS2CDStore store("TEXT.TXT", 6);
    ASSERT_EQ(store.Open(), 0);
    std::string out;
    EXPECT_EQ(store.ReadUntil(out, '\r', true), 0);
    EXPECT_EQ(out, std::string("abc\0def", 7));
    EXPECT_EQ(store.ReadUntil(out, '\r', false), 0);
    EXPECT_EQ(out, std::string("abc\0defghi", 10));
    store.SeekToStart();
    EXPECT_EQ(store.ReadLine(out), 0);
    EXPECT_EQ(out, "abc");

    CPS2CDStore tail("TAIL.TXT", 6);
    ASSERT_EQ(tail.Open(), 0);
    EXPECT_EQ(tail.ReadLine(out), 0);  // the end of the file ends the text
    EXPECT_EQ(out, "xyz");
}

TEST_F(PS2CDStoreTest, TextWalkCrossesWindows)
{
    std::string text(16380, 'a');
    text += "bcdefgh\n";
    AddFile("LONG.TXT", text);
    WriteIndex();
    CPS2CDStore store("LONG.TXT", 6);
    ASSERT_EQ(store.Open(), 0);
    std::string out;
    EXPECT_EQ(store.ReadUntil(out, '\n', true), 0);
    EXPECT_EQ(out, text.substr(0, text.size() - 1));
}

TEST_F(PS2CDStoreTest, AFailedDiscReadIsReportedAndRetriedLater)
{
    CPS2CDStore store("BIG.BIN", 6);
    ASSERT_EQ(store.Open(), 0);
    store.Seek(17000);
    CdFailNextReads(1);
    uint8_t out[100];
    uint32_t count = 100;
    EXPECT_NE(store.Read(out, count), 0);
    EXPECT_EQ(count, 0u);
    count = 100;
    EXPECT_EQ(store.Read(out, count), 0);
    EXPECT_EQ(count, 100u);
    EXPECT_TRUE(std::equal(out, out + 100, big.begin() + 17000));

    CPS2CDStore failing("BIG.BIN", 6);
    CdFailNextReads(1);
    EXPECT_EQ(failing.Open(), 102);
    EXPECT_FALSE(failing.IsOpen());
}

TEST_F(PS2CDStoreTest, EveryDiscReadIsBracketed)
{
    static int begins = 0, ends = 0;
    begins = ends = 0;
    CPS2CDStore store("BIG.BIN", 6);  // reads the index
    SetIOAccessCallback([](uint8_t flag) { (flag ? begins : ends)++; });
    ASSERT_EQ(store.Open(), 0);
    store.Seek(16384);
    uint8_t byte;
    store.ReadByte(byte);
    EXPECT_EQ(begins, 2);
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(GetIOAccessCount(), 0u);
    SetIOAccessCallback(nullptr);
}
