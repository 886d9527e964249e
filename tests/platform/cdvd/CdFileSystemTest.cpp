#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <thread>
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

// The sound threads read the disc all through play: a read takes nothing
// from the heap, nor does one that moves to another file.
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

// The file a read ends in stays open for the next read of it; a read of
// another file opens that one instead, so reads of two files taking turns
// each give their own file's bytes, from any thread.
TEST_F(CdFileSystemTest, ReadsKeepTheirFileOpenAndInterleavedFilesReadTheirOwnBytes)
{
    const sceCdlFILE fa = Search("\\ZOVRNM\\SUB\\A.BIN;1");
    const sceCdlFILE fb = Search("\\ZOVRNM\\B.BIN;1");
    std::vector<uint8_t> sector(kCdSectorSize);
    const uint32_t opens = CdOpenCount();
    for (uint32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(sceCdRead(fa.lsn + i, 1, sector.data(), nullptr), 1);
        const size_t n = std::min<size_t>(kCdSectorSize, a.size() - i * kCdSectorSize);
        EXPECT_TRUE(std::equal(a.begin() + i * kCdSectorSize, a.begin() + i * kCdSectorSize + n, sector.begin())) << i;
    }
    EXPECT_EQ(CdOpenCount(), opens + 1);

    // Two threads, one a file, each checking every read; the reads take turns
    // as the threads' time slices fall.
    const auto reader = [](uint32_t lsn, const std::vector<uint8_t>* expected, int* wrong) {
        std::vector<uint8_t> bytes(kCdSectorSize);
        for (int i = 0; i < 300; ++i) {
            const uint32_t at = i % 2;
            if (sceCdRead(lsn + at, 1, bytes.data(), nullptr) != 1) ++*wrong;
            const size_t n = std::min<size_t>(kCdSectorSize, expected->size() - at * kCdSectorSize);
            if (!std::equal(expected->begin() + at * kCdSectorSize, expected->begin() + at * kCdSectorSize + n,
                            bytes.begin()))
                ++*wrong;
            std::this_thread::yield();
        }
    };
    std::vector<uint8_t> bTwice = b;
    bTwice.resize(2 * kCdSectorSize, 0);   // B's one sector, then the next file's (EMPTY: zeros)
    int wrongA = 0, wrongB = 0;
    std::thread first(reader, fa.lsn, &a, &wrongA);
    std::thread second(reader, fb.lsn, &bTwice, &wrongB);
    // And this thread alternating the two, read by read.
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(sceCdRead(i % 2 ? fb.lsn : fa.lsn + 1, 1, sector.data(), nullptr), 1);
        EXPECT_TRUE(i % 2 ? sector == b : std::equal(a.begin() + kCdSectorSize, a.begin() + 2 * kCdSectorSize,
                                                    sector.begin()))
            << i;
    }
    first.join();
    second.join();
    EXPECT_EQ(wrongA, 0);
    EXPECT_EQ(wrongB, 0);
}

// A kept file is closed when the disc is laid out again, so a disc root that
// was left is never read; a kept file written over reads its new bytes.
TEST_F(CdFileSystemTest, KeptFileFollowsTheRootAndRewrites)
{
    const sceCdlFILE fb = Search("\\ZOVRNM\\B.BIN;1");
    std::vector<uint8_t> sector(kCdSectorSize);
    ASSERT_EQ(sceCdRead(fb.lsn, 1, sector.data(), nullptr), 1);
    EXPECT_EQ(sector, b);

    // The same layout under another root, B's bytes other.
    TempDir other{"zov-cd"};
    const std::vector<uint8_t> otherB = PatternBytes(2048, 7);
    other.WriteFile("ZovRnm/Sub/A.bin", a);
    other.WriteFile("ZOVRNM/B.BIN", otherB);
    other.WriteFile("ZOVRNM/EMPTY", std::string());
    SetDiscRoot(other.Path());
    ASSERT_EQ(Search("\\ZOVRNM\\B.BIN;1").lsn, fb.lsn);
    ASSERT_EQ(sceCdRead(fb.lsn, 1, sector.data(), nullptr), 1);
    EXPECT_EQ(sector, otherB);

    // B written over while it is open, after a read that buffered it.
    const std::vector<uint8_t> newB = PatternBytes(2048, 9);
    other.WriteFile("ZOVRNM/B.BIN", newB);
    ASSERT_EQ(sceCdRead(fb.lsn, 1, sector.data(), nullptr), 1);
    EXPECT_EQ(sector, newB);
}

// The log keeps the last commands only, oldest first: a run reads all through play.
TEST_F(CdFileSystemTest, ReadLogKeepsTheLastCommands)
{
    std::vector<uint8_t> sectors(2 * kCdSectorSize);
    const uint32_t extra = 5;
    for (uint32_t i = 0; i < kCdReadLogCapacity + extra; ++i) sceCdRead(i % 30, 1 + i % 2, sectors.data(), nullptr);
    const auto log = CdGetReadLog();
    ASSERT_EQ(log.size(), kCdReadLogCapacity);
    for (size_t k = 0; k < log.size(); ++k) {
        const uint32_t i = uint32_t(k) + extra;
        EXPECT_EQ(log[k].lsn, i % 30) << k;
        EXPECT_EQ(log[k].sectors, 1 + i % 2) << k;
    }
    CdClearReadLog();
    EXPECT_TRUE(CdGetReadLog().empty());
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

// A file that shrank since the disc was laid out (rewritten while the game
// runs) lacks bytes the disc promised: a read that reaches past its new end
// fails as a damaged disc does, and leaves none of the buffer's old bytes.
// Sectors the file still holds read as before, and once the file is whole
// again, so does the rest.
TEST_F(CdFileSystemTest, AFileThatShrankSinceTheLayoutFailsTheReadsPastItsNewEnd)
{
    const sceCdlFILE fa = Search("\\ZOVRNM\\SUB\\A.BIN;1");
    std::vector<uint8_t> sectors(3 * kCdSectorSize);
    ASSERT_EQ(sceCdRead(fa.lsn, 3, sectors.data(), nullptr), 1);   // the file kept open
    ASSERT_EQ(sceCdGetError(), kCdErrorNone);
    disc.WriteFile("ZovRnm/Sub/A.bin", std::vector<uint8_t>(a.begin(), a.begin() + 3000));
    const struct {
        uint32_t sector, count;
        bool fails;
    } reads[] = {{0, 1, false}, {0, 3, true}, {1, 2, true}, {2, 1, true}};
    for (const auto& r : reads) {
        std::vector<uint8_t> got(r.count * kCdSectorSize, 0xEE);
        ASSERT_EQ(sceCdRead(fa.lsn + r.sector, r.count, got.data(), nullptr), 1);
        const std::string what = "sectors " + std::to_string(r.sector) + "+" + std::to_string(r.count);
        EXPECT_EQ(sceCdGetError(), r.fails ? kCdErrorRead : kCdErrorNone) << what;
        const size_t from = r.sector * kCdSectorSize;
        const size_t kept = std::min<size_t>(got.size(), 3000 - std::min<size_t>(from, 3000));
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + kept, a.begin() + from)) << what;
        EXPECT_TRUE(std::all_of(got.begin() + kept, got.end(), [](uint8_t x) { return x == 0; })) << what;
    }
    disc.WriteFile("ZovRnm/Sub/A.bin", a);
    ASSERT_EQ(sceCdRead(fa.lsn, 3, sectors.data(), nullptr), 1);
    EXPECT_EQ(sceCdGetError(), kCdErrorNone);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), sectors.begin()));
}

// A file replaced by a named pipe (or a directory) after the layout is not
// waited on: the read fails as a damaged disc's does, and the file reads
// again once it is a file.
TEST_F(CdFileSystemTest, AFileThatIsNoLongerARegularFileFailsItsReadWithoutWaiting)
{
    const sceCdlFILE fb = Search("\\ZOVRNM\\B.BIN;1");
    const std::filesystem::path file = disc.Path() / "ZOVRNM/B.BIN";
    std::vector<uint8_t> sector(kCdSectorSize);
    for (const char* kind : {"fifo", "directory"}) {
        std::filesystem::remove(file);
        if (std::string(kind) == "fifo") ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        else std::filesystem::create_directory(file);
        ASSERT_EQ(sceCdRead(fb.lsn, 1, sector.data(), nullptr), 1) << kind;
        EXPECT_EQ(sceCdGetError(), kCdErrorRead) << kind;
        std::filesystem::remove(file);
    }
    disc.WriteFile("ZOVRNM/B.BIN", b);
    ASSERT_EQ(sceCdRead(fb.lsn, 1, sector.data(), nullptr), 1);
    EXPECT_EQ(sceCdGetError(), kCdErrorNone);
    EXPECT_TRUE(std::equal(b.begin(), b.end(), sector.begin()));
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

// A disc with its registry but neither its base pack nor its index is named
// in one line; `make disc` is named only for the sample disc, which it makes.
// Any disc with either file, or without a registry, boots on as it is.
TEST(CdFileSystem, ADiscWithoutItsMadeFilesIsNamedAndMakeDiscOnlyForTheSample)
{
    TempDir dir;
    for (const char* disc : {"sample", "other"}) dir.WriteFile(std::string(disc) + "/ZOVRNM/ZOV.REG", "REGEDIT4\r\n");
    const std::filesystem::path sample = dir.Path() / "sample";
    EXPECT_EQ(DescribeUnmadeDisc(sample, sample),
              "the sample disc's generated files (its packs, sounds, movies and index) are missing from " +
                  (sample / "ZOVRNM").string() + ": `make disc` makes them");
    // The same directory by another spelling is still the sample.
    EXPECT_NE(DescribeUnmadeDisc(dir.Path() / "other/../sample", sample).find("`make disc`"), std::string::npos);
    const std::filesystem::path other = dir.Path() / "other";
    EXPECT_EQ(DescribeUnmadeDisc(other, sample),
              "the disc in " + (other / "ZOVRNM").string() +
                  " has its registry (ZOV.REG) but neither its base pack (BASE.PAK) nor its index (ZUDADUVE.CD): it "
                  "cannot boot");
    // A path with terminal codes is shown escaped.
    const std::filesystem::path strange = dir.Path() / "x\x1b[31m";
    dir.WriteFile("x\x1b[31m/ZOVRNM/ZOV.REG", "REGEDIT4\r\n");
    EXPECT_NE(DescribeUnmadeDisc(strange, sample).find("x\\x1b[31m/ZOVRNM has its registry"), std::string::npos);
    // Either made file, or no registry: no line.
    dir.WriteFile("other/ZOVRNM/ZUDADUVE.CD", "");
    EXPECT_EQ(DescribeUnmadeDisc(other, sample), "");
    dir.WriteFile("sample/ZOVRNM/BASE.PAK", "");
    EXPECT_EQ(DescribeUnmadeDisc(sample, sample), "");
    EXPECT_EQ(DescribeUnmadeDisc(dir.MakeDir("empty"), sample), "");
}
