#include <gtest/gtest.h>

#include <vector>

#include "platform/cdvd/CdFileSystem.h"
#include "support/CountingMemoryHooks.h"
#include "support/TempDir.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {
struct CdFileSystemTest : testing::Test {
    TempDir disc{"zov-cd"};
    std::vector<uint8_t> a = PatternBytes(5000, 1);
    std::vector<uint8_t> b = PatternBytes(2048, 2);

    void SetUp() override
    {
        disc.WriteFile("ZovRnm/Sub/A.bin", a);
        disc.WriteFile("ZOVRNM/B.BIN", b);
        disc.WriteFile("ZOVRNM/EMPTY", std::string());
        SetDiscRoot(disc.Path());
        CdClearReadLog();
    }

    sceCdlFILE Search(const char* path)
    {
        sceCdlFILE file;
        EXPECT_EQ(sceCdSearchFile(&file, path), 1) << path;
        return file;
    }
};
}  // namespace

TEST_F(CdFileSystemTest, SearchDropsVersionTurnsSeparatorsAndIgnoresCase)
{
    const sceCdlFILE file = Search("\\ZOVRNM\\SUB\\A.BIN;1");
    EXPECT_EQ(file.size, 5000u);
    EXPECT_STREQ(file.name, "A.BIN;1");
    for (const char* path : {"\\zovrnm\\sub\\a.bin", "/ZOVRNM/SUB/A.BIN;1", "cdrom0:\\ZOVRNM\\SUB\\A.BIN;1"}) {
        sceCdlFILE same;
        ASSERT_EQ(sceCdSearchFile(&same, path), 1) << path;
        EXPECT_EQ(same.lsn, file.lsn) << path;
    }
    sceCdlFILE none;
    EXPECT_EQ(sceCdSearchFile(&none, "\\ZOVRNM\\NONE.BIN;1"), 0);
    EXPECT_EQ(sceCdSearchFile(&none, "\\ZOVRNM\\SUB;1"), 0);  // a directory is no file
}

TEST_F(CdFileSystemTest, FilesGetStableDisjointExtents)
{
    const sceCdlFILE fa = Search("\\ZOVRNM\\SUB\\A.BIN;1");
    const sceCdlFILE fb = Search("\\ZOVRNM\\B.BIN;1");
    const sceCdlFILE fe = Search("\\ZOVRNM\\EMPTY;1");
    // In path order: B.BIN (1 sector), EMPTY (1 sector kept for it), SUB/A.BIN (3 sectors).
    EXPECT_EQ(fe.lsn, fb.lsn + 1);
    EXPECT_EQ(fa.lsn, fe.lsn + 1);
    SetDiscRoot(disc.Path());  // laid out again: the same extents
    EXPECT_EQ(Search("\\ZOVRNM\\SUB\\A.BIN;1").lsn, fa.lsn);
}

// A file that appears while the disc is in use goes after the others: the
// extents already answered stay true, so an open disc store still reads its
// own bytes.
TEST_F(CdFileSystemTest, FileAddedLaterKeepsEarlierExtents)
{
    const sceCdlFILE fa = Search("\\ZOVRNM\\SUB\\A.BIN;1");
    const sceCdlFILE fb = Search("\\ZOVRNM\\B.BIN;1");
    disc.WriteFile("ZOVRNM/AAA.BIN", PatternBytes(100, 3));   // sorts before every other file
    const sceCdlFILE added = Search("\\ZOVRNM\\AAA.BIN;1");
    EXPECT_EQ(Search("\\ZOVRNM\\SUB\\A.BIN;1").lsn, fa.lsn);
    EXPECT_EQ(Search("\\ZOVRNM\\B.BIN;1").lsn, fb.lsn);
    EXPECT_EQ(added.lsn, fa.lsn + 3);
    std::vector<uint8_t> sector(kCdSectorSize);
    sceCdRMode mode;
    ASSERT_EQ(sceCdRead(fb.lsn, 1, sector.data(), &mode), 1);
    EXPECT_EQ(sceCdGetError(), kCdErrorNone);
    EXPECT_EQ(sector, b);
}

TEST_F(CdFileSystemTest, SectorReadsGiveFileBytesPaddedWithZeros)
{
    const sceCdlFILE fa = Search("\\ZOVRNM\\SUB\\A.BIN;1");
    const sceCdlFILE fb = Search("\\ZOVRNM\\B.BIN;1");
    std::vector<uint8_t> sectors(3 * kCdSectorSize, 0xEE);
    sceCdRMode mode;
    ASSERT_EQ(sceCdRead(fa.lsn, 3, sectors.data(), &mode), 1);
    EXPECT_EQ(sceCdSync(1), 0);
    EXPECT_EQ(sceCdGetError(), kCdErrorNone);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), sectors.begin()));
    EXPECT_TRUE(std::all_of(sectors.begin() + 5000, sectors.end(), [](uint8_t x) { return x == 0; }));

    // A read across two files.
    std::vector<uint8_t> two(2 * kCdSectorSize);
    ASSERT_EQ(sceCdRead(fb.lsn, 2, two.data(), &mode), 1);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), two.begin()));
    const auto log = CdGetReadLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].lsn, fb.lsn);
    EXPECT_EQ(log[1].sectors, 2u);
}

// The sound threads read the disc all through play: a read, each of which
// opens the file it reads, takes nothing from the heap.
TEST_F(CdFileSystemTest, ReadsAllocateNothing)
{
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    const sceCdlFILE fa = Search("\\ZOVRNM\\SUB\\A.BIN;1");
    const sceCdlFILE fb = Search("\\ZOVRNM\\B.BIN;1");
    std::vector<uint8_t> first(2 * kCdSectorSize), second(kCdSectorSize);
    ASSERT_EQ(sceCdRead(fa.lsn, 1, first.data(), nullptr), 1);
    ASSERT_EQ(sceCdRead(fa.lsn, 1, first.data(), nullptr), 1);
    CdClearReadLog();  // its room stays
    uint64_t allocations = 0;
    {
        CCountingMemoryHooks count;
        ASSERT_EQ(sceCdRead(fa.lsn + 1, 2, first.data(), nullptr), 1);
        ASSERT_EQ(sceCdRead(fb.lsn, 1, second.data(), nullptr), 1);
        allocations = count.Allocations();
    }
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_TRUE(std::equal(a.begin() + kCdSectorSize, a.end(), first.begin()));
    EXPECT_TRUE(std::equal(b.begin(), b.end(), second.begin()));
}

TEST_F(CdFileSystemTest, ReadsCanBeMadeToFailAndPastTheDiscEndFail)
{
    const sceCdlFILE fb = Search("\\ZOVRNM\\B.BIN;1");
    std::vector<uint8_t> sector(kCdSectorSize);
    CdFailNextReads(1);
    sceCdRead(fb.lsn, 1, sector.data(), nullptr);
    EXPECT_EQ(sceCdGetError(), kCdErrorRead);
    sceCdRead(fb.lsn, 1, sector.data(), nullptr);
    EXPECT_EQ(sceCdGetError(), kCdErrorNone);
    sceCdRead(1000000, 1, sector.data(), nullptr);
    EXPECT_EQ(sceCdGetError(), kCdErrorRead);
    EXPECT_EQ(sceCdDiskReady(0), kCdReady);
}

TEST_F(CdFileSystemTest, BusyDriveAnswersPollsUntilItsCountIsUsedUp)
{
    CdBusyForPolls(3);
    EXPECT_EQ(sceCdDiskReady(0), kCdNotReady);
    EXPECT_EQ(sceCdSync(1), 1);
    EXPECT_EQ(sceCdSync(1), 1);
    EXPECT_EQ(sceCdSync(1), 0);
    EXPECT_EQ(sceCdDiskReady(0), kCdReady);
    CdBusyForPolls(5);
    EXPECT_EQ(sceCdSync(0), 0);  // a blocking sync waits the rest out
    EXPECT_EQ(sceCdDiskReady(0), kCdReady);
}

TEST_F(CdFileSystemTest, RootComesFromTheSetterAndDiscPathsResolve)
{
    EXPECT_EQ(GetDiscRoot(), disc.Path());
    std::filesystem::path file;
    ASSERT_TRUE(CdResolveDiscPath("cdrom0:\\zovrnm\\b.bin;1", file));
    EXPECT_EQ(file, disc.Path() / "ZOVRNM" / "B.BIN");
    EXPECT_FALSE(CdResolveDiscPath("cdrom0:\\ZOVRNM\\C.BIN;1", file));
}
