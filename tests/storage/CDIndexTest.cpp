#include <gtest/gtest.h>

#include <filesystem>

#include "core/PS2IOUtility.h"
#include "storage/CDIndex.h"
#include "support/CaptureStdout.h"
#include "support/TempDir.h"
#include "support/DiscFixture.h"

namespace {
struct CDIndexTest : DiscFixture {
    void SetUp() override
    {
        DiscFixture::SetUp();
        AddFile("DATA/FILE.BIN", std::vector<uint8_t>(3000, 1));
        AddFile("NOTE.TXT", std::string("note"));
    }
    bool Finds(const std::string& name)
    {
        uint32_t start = 0, length = 0;
        return FindCDFile(name, start, length) == 0;
    }
};
}  // namespace

TEST_F(CDIndexTest, ToolWritesVersionCountAndOneRecordPerFile)
{
    WriteIndex();
    EXPECT_EQ(disc.ReadFile("ZOVRNM/ZUDADUVE.CD"),
              "Voskar disc index\n"
              "Version 1.0\n"
              "Records 2\n"
              "DATA/FILE.BIN:ZOVRNM\\DATA\\FILE.BIN\n"
              "NOTE.TXT:ZOVRNM\\NOTE.TXT\n");
}

TEST_F(CDIndexTest, FindsFilesWithTheirExtentsAndLogsEachRecord)
{
    WriteIndex();
    sceCdlFILE file;
    ASSERT_EQ(sceCdSearchFile(&file, "\\ZOVRNM\\DATA\\FILE.BIN;1"), 1);
    CaptureStdout out;
    uint32_t start = 0, length = 0;
    ASSERT_EQ(FindCDFile("data/file.bin", start, length), 0);
    EXPECT_EQ(start, file.lsn);
    EXPECT_EQ(length, 3000u);
    EXPECT_TRUE(IsCDIndexLoaded());
    sceCdlFILE note;
    sceCdSearchFile(&note, "\\ZOVRNM\\NOTE.TXT;1");
    EXPECT_EQ(out.Take(),
              "INFO:  CDFileSys: New file rec (\"DATA/FILE.BIN\", File is ZOVRNM\\DATA\\FILE.BIN, Start = " +
                  std::to_string(file.lsn) +
                  ", Len = 3000)\n"
                  "INFO:  CDFileSys: New file rec (\"NOTE.TXT\", File is ZOVRNM\\NOTE.TXT, Start = " +
                  std::to_string(note.lsn) +
                  ", Len = 4)\n"
                  "INFO:  Closing index\nINFO:  Closed index\nINFO:  Freed buffer\n");
}

TEST_F(CDIndexTest, LeadingDotAndSeparatorsAreIgnoredButInnerSeparatorsCount)
{
    WriteIndex();
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"./data/file.bin", true}, {".\\DATA/FILE.BIN", true}, {"\\data/file.bin", true},
        {"/DATA/FILE.BIN", true},  {"DATA/FILE.BIN", true},    {".DATA/FILE.BIN", true},
        {"DATA\\FILE.BIN", false}, {"FILE.BIN", false},        {"../DATA/FILE.BIN", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Finds(c.name), c.found) << c.name;
}

TEST_F(CDIndexTest, RecordsWithoutColonOrWithTrailingCommaAndCrLfLines)
{
    WriteIndexText("title\r\n  Version 1.0  \r\nRecords  3\r\n"
                   "zovrnm\\note.txt\r\n"
                   "  first:ZOVRNM\\DATA\\FILE.BIN,\r\n"
                   "\"quoted:name\":ZOVRNM\\NOTE.TXT\r\n");
    uint32_t start = 0, length = 0;
    EXPECT_EQ(FindCDFile("ZOVRNM\\NOTE.TXT", start, length), 0);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(FindCDFile("FIRST", start, length), 0);
    EXPECT_EQ(length, 3000u);
    EXPECT_EQ(FindCDFile("quoted:name", start, length), 0);
    EXPECT_EQ(length, 4u);
}

TEST_F(CDIndexTest, ANameListedTwiceKeepsTheLaterRecord)
{
    WriteIndexText("t\nVersion 1.0\nRecords 2\nX:ZOVRNM\\NOTE.TXT\nX:ZOVRNM\\DATA\\FILE.BIN\n");
    uint32_t start = 0, length = 0;
    ASSERT_EQ(FindCDFile("x", start, length), 0);
    EXPECT_EQ(length, 3000u);
}

TEST_F(CDIndexTest, WrongVersionOrZeroCountLoadsNothing)
{
    const char* indexes[] = {
        "t\nVersion 1.1\nRecords 1\nNOTE.TXT:ZOVRNM\\NOTE.TXT\n",
        "t\nVersion 1.0 \nRecords 0\nNOTE.TXT:ZOVRNM\\NOTE.TXT\n",
        "t\nVersion 1.0\nRecords none\nNOTE.TXT:ZOVRNM\\NOTE.TXT\n",
        "t\nVer 1.0\nRecords 1\nNOTE.TXT:ZOVRNM\\NOTE.TXT\n",
    };
    for (const char* text : indexes) {
        WriteIndexText(text);
        EXPECT_FALSE(Finds("NOTE.TXT")) << text;
        EXPECT_FALSE(IsCDIndexLoaded()) << text;
    }
}

TEST_F(CDIndexTest, FailedLoadIsRememberedAndLookupsAnswerNotListed)
{
    // A short index, a wrong version and no index at all: read once, then
    // every lookup of the run answers 1 without reading or scanning again.
    const char* indexes[] = {"t\nVersion 1.0\nRecords 3\nNOTE.TXT:ZOVRNM\\NOTE.TXT\n",
                             "t\nVersion 2.0\nRecords 1\nNOTE.TXT:ZOVRNM\\NOTE.TXT\n", nullptr};
    for (const char* text : indexes) {
        if (text) {
            WriteIndexText(text);
        } else {
            disc.WriteFile("ZOVRNM/OTHER.BIN", std::string("x"));
            std::filesystem::remove(disc / "ZOVRNM/ZUDADUVE.CD");
            Relayout();
        }
        EXPECT_FALSE(Finds("NOTE.TXT"));
        EXPECT_FALSE(IsCDIndexLoaded());
        const size_t reads = CdGetReadLog().size();
        const uint32_t scans = CdScanCount();
        for (int i = 0; i < 5; ++i) EXPECT_FALSE(Finds("NOTE.TXT"));
        EXPECT_EQ(CdGetReadLog().size(), reads) << (text ? text : "no index");
        EXPECT_EQ(CdScanCount(), scans) << (text ? text : "no index");
    }

    // A disc laid out afresh carries a whole index: the next lookup loads it.
    WriteIndexText("t\nVersion 1.0\nRecords 1\nNOTE.TXT:ZOVRNM\\NOTE.TXT\n");
    EXPECT_TRUE(Finds("NOTE.TXT"));
    EXPECT_TRUE(IsCDIndexLoaded());
}

TEST_F(CDIndexTest, RecordsOfFilesNotOnTheDiscCostOneScanOfTheDiscPerLoad)
{
    std::string text = "t\nVersion 1.0\nRecords 401\n";
    for (int i = 0; i < 400; ++i) text += "GONE" + std::to_string(i) + ":ZOVRNM\\GONE" + std::to_string(i) + ".BIN\n";
    text += "NOTE.TXT:ZOVRNM\\NOTE.TXT\n";
    WriteIndexText(text);
    sceCdlFILE file;
    ASSERT_EQ(sceCdSearchFile(&file, kCDIndexPath), 1);  // laid out
    const uint32_t scans = CdScanCount();
    CaptureStdout quiet;
    EXPECT_TRUE(Finds("NOTE.TXT"));
    EXPECT_FALSE(Finds("GONE7"));
    EXPECT_LE(CdScanCount(), scans + 1);
}

TEST_F(CDIndexTest, ListedFilesMissingFromTheDiscAreLeftOut)
{
    WriteIndexText("t\nVersion 1.0\nRecords 2\nGONE:ZOVRNM\\GONE.BIN\nNOTE.TXT:ZOVRNM\\NOTE.TXT\n");
    CaptureStdout out;
    EXPECT_FALSE(Finds("GONE"));
    EXPECT_TRUE(Finds("NOTE.TXT"));
    EXPECT_NE(out.Take().find("WARN:  CDFileSys: File ZOVRNM\\GONE.BIN is not on the disc\n"), std::string::npos);
}

TEST_F(CDIndexTest, NoIndexOnTheDiscOrAFailedReadLeavesItUnloaded)
{
    EXPECT_FALSE(Finds("NOTE.TXT"));
    WriteIndex();
    CdFailNextReads(1);
    EXPECT_FALSE(Finds("NOTE.TXT"));
    EXPECT_TRUE(Finds("NOTE.TXT"));
}

TEST_F(CDIndexTest, ReadsOneSectorMoreThanTheIndexFillsAndBracketsIt)
{
    WriteIndex();
    static int calls = 0;
    static uint8_t flags[4];
    calls = 0;
    SetIOAccessCallback([](uint8_t flag) { flags[calls++ % 4] = flag; });
    sceCdlFILE index;
    ASSERT_EQ(sceCdSearchFile(&index, kCDIndexPath), 1);
    EXPECT_TRUE(Finds("NOTE.TXT"));
    const auto log = CdGetReadLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].lsn, index.lsn);
    EXPECT_EQ(log[0].sectors, index.size / 2048 + 1);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    SetIOAccessCallback(nullptr);
}
