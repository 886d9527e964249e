#include <gtest/gtest.h>

#include <vector>

#include "core/StorageMedium.h"
#include "platform/host/HostFileIo.h"
#include "storage/PS2DiskStore.h"
#include "support/CaptureStdout.h"
#include "support/TempDir.h"

namespace {
struct PS2DiskStoreTest : testing::Test {
    TempDir host{"zov-host"};
    std::vector<uint8_t> big = PatternBytes(200000, 7);

    void SetUp() override
    {
        SetStorageMedium(kMediumHost);
        // The root lies one level down, so that a file can sit beside it.
        SetHostRoot(host.Path() / "root");
        host.WriteFile("root/Data/Big.bin", big);
        host.WriteFile("root/text.txt", std::string("abc\0def\rghi", 11));
        host.WriteFile("root/empty.bin", std::string());
    }

    static std::vector<uint8_t> ReadAll(CStorage& store, uint32_t chunk)
    {
        std::vector<uint8_t> all;
        std::vector<uint8_t> buffer(chunk);
        for (;;) {
            uint32_t count = chunk;
            EXPECT_EQ(store.Read(buffer.data(), count), 0);
            if (count == 0) break;
            all.insert(all.end(), buffer.begin(), buffer.begin() + count);
        }
        return all;
    }
};

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

TEST_F(PS2DiskStoreTest, ReadsAFileIdenticallyWindowedAndDirect)
{
    for (uint32_t mode : {6u, 20u}) {
        CPS2DiskStore store("data/big.BIN", mode);  // names match without regard to case
        ASSERT_EQ(store.Open(), 0) << mode;
        EXPECT_EQ(store.GetSize(), 200000u);
        EXPECT_EQ(ReadAll(store, 10007), big) << mode;
        EXPECT_TRUE(store.IsEndOfData());
    }
}

TEST_F(PS2DiskStoreTest, ReadsAtTheEndDeliverWhatRemains)
{
    for (uint32_t mode : {6u, 20u}) {
        CPS2DiskStore store("Data/Big.bin", mode);
        ASSERT_EQ(store.Open(), 0);
        uint8_t out[10];
        store.Seek(200000 - 4);
        uint32_t count = 10;
        EXPECT_EQ(store.Read(out, count), 0);
        EXPECT_EQ(count, 4u) << mode;
        EXPECT_TRUE(std::equal(out, out + 4, big.end() - 4));
        count = 10;
        EXPECT_EQ(store.Read(out, count), 0);
        EXPECT_EQ(count, 0u);
        store.SeekToEnd();
        EXPECT_EQ(store.GetPosition(), 199999u);
    }
}

TEST_F(PS2DiskStoreTest, TextReadsWindowedAndDirect)
{
    for (uint32_t mode : {6u, 20u}) {
        CPS2DiskStore store("text.txt", mode);
        ASSERT_EQ(store.Open(), 0);
        std::string out;
        EXPECT_EQ(store.ReadLine(out), 0);
        EXPECT_EQ(out, "abc");
        EXPECT_EQ(store.ReadUntil(out, '\r', true), 0);
        EXPECT_EQ(out, "def");
        EXPECT_EQ(store.ReadUntil(out, '\r', false), 0);
        EXPECT_EQ(out, "defghi") << mode;
        EXPECT_TRUE(store.IsEndOfData());
    }
    // Windowed, a NUL is stored when the delimiter is another character;
    // direct, it ends the text after being stored.
    CPS2DiskStore windowed("text.txt", 6);
    windowed.Open();
    std::string out;
    windowed.ReadUntil(out, '\r', true);
    EXPECT_EQ(out, std::string("abc\0def", 7));
    CPS2DiskStore direct("text.txt", 20);
    direct.Open();
    direct.ReadUntil(out, '\r', true);
    EXPECT_EQ(out, std::string("abc\0", 4));
}

TEST_F(PS2DiskStoreTest, DevicePathUpTo92CharactersOpens)
{
    const std::string name92(92 - 5, 'n');  // "host:" + 87 characters
    const std::string name93(93 - 5, 'n');
    host.WriteFile("root/" + name92, std::string("x"));
    host.WriteFile("root/" + name93, std::string("x"));
    CPS2DiskStore ok(name92, 6);
    EXPECT_EQ(ok.Open(), 0);
    CaptureStdout out;
    CPS2DiskStore tooLong(name93, 6);
    EXPECT_EQ(tooLong.Open(), 1);
    EXPECT_EQ(out.Take(), "ERR:   CPS2DiskStore::Open() filename longer than 92 bytes.\n");
}

TEST_F(PS2DiskStoreTest, DevicePathFollowsTheMedium)
{
    CPS2DiskStore store("sub/File.txt", 6);
    EXPECT_EQ(store.BuildDevicePath(), "host:sub/File.txt");
    SetStorageMedium(kMediumDVD);
    EXPECT_EQ(store.BuildDevicePath(), "cdrom0:\\SUB/FILE.TXT;1");
    EXPECT_EQ(store.GetFileName(), "SUB/FILE.TXT");
    SetStorageMedium(kMediumIEEE1394);
    EXPECT_EQ(store.BuildDevicePath(), "");
    EXPECT_EQ(store.Open(), 1);
}

TEST_F(PS2DiskStoreTest, MissingEmptyAndEscapingNames)
{
    const struct {
        const char* name;
        uint32_t mode;
        int32_t result;
        bool createsFile;
    } cases[] = {
        {"missing.bin", 4, 102, false},  // a reader never creates files
        {"missing.bin", 6, 1, false},    // must exist
        {"missing.bin", 2, 1, false},
        {"missing.bin", 20, 102, false},
        {"empty.bin", 6, 102, false},
        {"../outside.txt", 6, 1, false},
        {"../outside.txt", 4, 102, false},
        {"/etc/hostname", 4, 102, false},
        {"created.bin", 1, 102, true},  // a writer creates it, and it is empty
    };
    host.WriteFile("outside.txt", std::string("secret"));  // beside the root
    for (const auto& c : cases) {
        CPS2DiskStore store(c.name, c.mode);
        EXPECT_EQ(store.Open(), c.result) << c.name << " " << c.mode;
        EXPECT_FALSE(store.IsOpen());
        if (std::string(c.name) != "empty.bin" && c.name[0] != '.' && c.name[0] != '/') {
            EXPECT_EQ(host.Exists("root/" + std::string(c.name)), c.createsFile) << c.name << " " << c.mode;
        }
    }
    EXPECT_EQ(HostOpenHandleCount(), 0u);
}

TEST_F(PS2DiskStoreTest, NeverWritesAndAnswersZeroWhenClosed)
{
    for (uint32_t mode : {1u, 2u, 6u}) {
        CPS2DiskStore store("text.txt", mode);
        EXPECT_EQ(store.Write("x", 1), 1002);
        EXPECT_EQ(store.SetSize(0), 1002);
        EXPECT_EQ(store.GetSize(), 0u);
        EXPECT_EQ(store.GetPosition(), 0u);
        uint8_t byte;
        EXPECT_EQ(store.ReadByte(byte), 1);
        uint32_t count = 1;
        EXPECT_EQ(store.Read(&byte, count), 1001);
        ASSERT_EQ(store.Open(), 0);
        EXPECT_EQ(store.Write("x", 1), 1002);
        store.Close();
    }
    EXPECT_EQ(host.ReadFile("root/text.txt"), std::string("abc\0def\rghi", 11));
    EXPECT_EQ(HostOpenHandleCount(), 0u);
}

TEST_F(PS2DiskStoreTest, FailingReadsAreRetriedFromTheSameOffset)
{
    CPS2DiskStore store("Data/Big.bin", 6);
    ASSERT_EQ(store.Open(), 0);
    store.Seek(150000);  // outside the first window
    HostFailNextReads(2);
    HostShortenNextReads(1);
    CaptureStdout out;
    uint8_t buffer[64];
    uint32_t count = 64;
    EXPECT_EQ(store.Read(buffer, count), 0);
    const std::string log = out.Take();
    EXPECT_EQ(count, 64u);
    EXPECT_TRUE(std::equal(buffer, buffer + 64, big.begin() + 150000));
    EXPECT_EQ(Count(log, "WARN:  PS2DiskStore: Encountered sceRead error\n"), 2u);
    EXPECT_EQ(Count(log, "WARN:  PS2DiskStore: Encountered sceRead error. Request = 50000 bytes, Read = 25000 bytes\n"),
              1u);
}

TEST_F(PS2DiskStoreTest, FailingSeeksAreRetried)
{
    CPS2DiskStore store("Data/Big.bin", 20);
    ASSERT_EQ(store.Open(), 0);
    HostFailNextSeeks(3);
    CaptureStdout out;
    uint8_t buffer[8];
    uint32_t count = 8;
    EXPECT_EQ(store.Read(buffer, count), 0);
    EXPECT_EQ(count, 8u);
    EXPECT_EQ(Count(out.Take(), "WARN:  PS2DiskStore: Encountered sceLseek error.\n"), 3u);
}

TEST_F(PS2DiskStoreTest, ReadsThatKeepFailingGiveUpAndReportIt)
{
    CPS2DiskStore store("Data/Big.bin", 6);
    ASSERT_EQ(store.Open(), 0);
    store.Seek(150000);
    HostFailNextReads(1000);
    CaptureStdout out;
    uint8_t buffer[8];
    uint32_t count = 8;
    EXPECT_EQ(store.Read(buffer, count), 1);
    EXPECT_EQ(count, 0u);
    const std::string log = out.Take();
    EXPECT_EQ(Count(log, "PS2DiskStore: Encountered sceRead error\n"), CPS2DiskStore::kMaxIoTries);
    EXPECT_EQ(Count(log, "ERR:   PS2DiskStore: Read failed 8 times, giving up.\n"), 1u);

    // Once the host answers again, the same read succeeds.
    HostFailNextReads(0);
    count = 8;
    EXPECT_EQ(store.Read(buffer, count), 0);
    EXPECT_EQ(count, 8u);

    HostFailNextSeeks(1000);
    CPS2DiskStore seekless("text.txt", 6);
    EXPECT_EQ(seekless.Open(), 102);
    HostFailNextSeeks(0);
    EXPECT_EQ(HostOpenHandleCount(), 1u);  // only the first store's handle
}

TEST_F(PS2DiskStoreTest, MustExistAsksTheHostWithoutLeavingFilesOpen)
{
    CPS2DiskStore store("text.txt", 2);
    EXPECT_EQ(store.Open(), 0);
    EXPECT_EQ(HostOpenHandleCount(), 1u);
    store.Close();
    EXPECT_EQ(HostOpenHandleCount(), 0u);
}

// Direct mode reads text a byte at a time from the host: a byte that does
// not come ends the text without an error, like the end of the file.
TEST_F(PS2DiskStoreTest, DirectTextWalkEndsWithoutErrorWhenTheHostStopsAnswering)
{
    CPS2DiskStore store("text.txt", 20);
    ASSERT_EQ(store.Open(), 0);
    std::string out = "old";
    CaptureStdout capture;
    HostFailNextReads(1000);
    EXPECT_EQ(store.ReadUntil(out, '\r', true), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(store.ReadLine(out), 0);
    EXPECT_EQ(store.GetPosition(), 0u);
    HostFailNextReads(0);
    EXPECT_EQ(store.ReadLine(out), 0);
    EXPECT_EQ(out, "abc");
}
