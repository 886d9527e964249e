#include "platform/memcard/LibMc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/memcard/McCardStore.h"
#include "platform/memcard/McServ.h"
#include "support/IopJob.h"
#include "support/MemCardFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

class LibMcTest : public testing::Test, public MemCardFixture {
protected:
    void SetUp() override { StartCards(); }
    void TearDown() override { StopCards(); }

    static mc::McInfo Info(int32_t port, int32_t* result = nullptr)
    {
        mc::McInfo info;
        const int32_t r = Done(sceMcGetInfo(port, 0, &info.type, &info.freeClusters, &info.formatted));
        if (result) *result = r;
        return info;
    }
    static int32_t Open(const char* name, int32_t mode) { return Done(sceMcOpen(0, 0, name, mode)); }
    static int32_t Write(int32_t fd, const Bytes& bytes)
    {
        return Done(sceMcWrite(fd, bytes.data(), int32_t(bytes.size())));
    }
    static int32_t Close(int32_t fd) { return Done(sceMcClose(fd)); }
    static Bytes CardFile(const std::string& path)
    {
        Bytes bytes;
        EXPECT_TRUE(mc::ReadMcCardFile(0, path, bytes)) << path;
        return bytes;
    }
};

}  // namespace

TEST_F(LibMcTest, FirstRequestLaysOutTheDefaultSockets)
{
    int32_t result = 0;
    const mc::McInfo port0 = Info(0, &result);
    EXPECT_EQ(result, mc::kInfoNewFormatted);
    EXPECT_EQ(port0.type, mc::kCardMemory);
    EXPECT_EQ(port0.formatted, 1);
    EXPECT_EQ(port0.freeClusters, 8000);
    const mc::McInfo port1 = Info(1, &result);
    EXPECT_EQ(result, mc::kInfoNoCard);
    EXPECT_EQ(port1.type, mc::kCardNone);
    EXPECT_TRUE(cardDir.Exists("port0.card"));
    EXPECT_TRUE(cardDir.Exists("port0"));
    EXPECT_FALSE(cardDir.Exists("port1.card"));
}

TEST_F(LibMcTest, RefusesASecondRequestWhileOneIsPending)
{
    int32_t type = 0, free = 0, format = 0;
    ASSERT_EQ(sceMcGetInfo(0, 0, &type, &free, &format), 0);
    EXPECT_LT(sceMcGetInfo(1, 0, &type, &free, &format), 0);
    EXPECT_LT(sceMcOpen(0, 0, "a", mc::kMcCreate | mc::kMcWrite), 0);
    int32_t command = 0, result = 99;
    EXPECT_EQ(sceMcSync(kMcWait, &command, &result), 1);
    EXPECT_EQ(command, int32_t(mc::kCmdInfo));
    EXPECT_EQ(type, mc::kCardMemory);
    EXPECT_EQ(sceMcSync(kMcNoWait, &command, &result), -1);
    EXPECT_EQ(sceMcGetInfo(1, 0, &type, &free, &format), 0);
    EXPECT_EQ(sceMcSync(kMcWait, &command, &result), 1);
}

TEST_F(LibMcTest, NonBlockingWaitReportsBusyThenTheResult)
{
    // An I/O-processor thread that keeps the CPU holds the server off.
    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    auto job = StartOnIop([&] {
        running = true;
        while (!release) {
        }
    }, 10);
    while (!running) {
    }
    int32_t type = -1, free = -1, format = -1;
    ASSERT_EQ(sceMcGetInfo(0, 0, &type, &free, &format), 0);
    int32_t command = 0, result = 99;
    EXPECT_EQ(sceMcSync(kMcNoWait, &command, &result), 0);
    EXPECT_EQ(type, -1);
    release = true;
    job->Wait();
    int32_t done = 0;
    while ((done = sceMcSync(kMcNoWait, &command, &result)) == 0) {
    }
    EXPECT_EQ(done, 1);
    EXPECT_EQ(result, mc::kInfoNewFormatted);
    EXPECT_EQ(type, mc::kCardMemory);
}

TEST_F(LibMcTest, WriteBeyondTheFreeClustersFailsAndWritesNothing)
{
    const int32_t fd = Open("big", mc::kMcCreate | mc::kMcWrite);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(Write(fd, Bytes(1000, 7)), 1000);
    mc::FillMcCard(0, 1);
    EXPECT_EQ(Info(0).freeClusters, 1);
    EXPECT_EQ(Write(fd, Bytes(1100, 9)), mc::kMcErrFull);  // 2100 bytes would take two more
    EXPECT_EQ(CardFile("/big"), Bytes(1000, 7));
    EXPECT_EQ(Write(fd, Bytes(1000, 9)), 1000);             // 2000 bytes: one more
    EXPECT_EQ(Close(fd), 0);
    EXPECT_EQ(Info(0).freeClusters, 0);
}

TEST_F(LibMcTest, StoppedWriteLeavesExactlyItsBytesAndPullsTheCard)
{
    const int32_t fd = Open("save", mc::kMcCreate | mc::kMcWrite);
    ASSERT_GE(fd, 0);
    Bytes data(100);
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
    mc::StopMcWriteAfter(0, 30);
    EXPECT_EQ(Write(fd, Bytes(data.begin(), data.begin() + 20)), 20);
    EXPECT_LT(Write(fd, Bytes(data.begin() + 20, data.end())), 0);
    EXPECT_EQ(CardFile("/save"), Bytes(data.begin(), data.begin() + 30));
    EXPECT_EQ(Info(0).type, mc::kCardNone);
    mc::InsertMcCard(0);
    EXPECT_EQ(CardFile("/save").size(), 30u);
}

TEST_F(LibMcTest, SwapMakesTheNextInformationReportAChange)
{
    int32_t result = 0;
    Info(0, &result);
    Info(0, &result);
    EXPECT_EQ(result, mc::kInfoSameCard);
    mc::SwapMcCard(0);
    Info(0, &result);
    EXPECT_EQ(result, mc::kInfoNewFormatted);
    mc::RemoveMcCard(0);
    Info(0, &result);
    EXPECT_EQ(result, mc::kInfoNoCard);
    mc::InsertMcCard(0, mc::kCardMemory, false);
    EXPECT_EQ(Info(0, &result).formatted, 0);
    EXPECT_EQ(result, mc::kInfoNewUnformatted);
}

TEST_F(LibMcTest, NamesThatLeaveTheCardAreRefusedLikeMissingFiles)
{
    ASSERT_EQ(Done(sceMcMkdir(0, 0, "dir")), 0);
    char previous[1024] = "x";
    for (const char* name : {"..", "../port1.card", "dir/../../x", "dir//x", "dir/", "", "./x", "/..",
                             "0123456789012345678901234567890123"}) {
        EXPECT_EQ(Open(name, mc::kMcCreate | mc::kMcWrite), mc::kMcErrNoEntry) << name;
        EXPECT_EQ(Done(sceMcChdir(0, 0, name, previous)), mc::kMcErrNoEntry) << name;
    }
    EXPECT_EQ(mc::ListMcCard(0), (std::vector<std::string>{"/dir"}));
    EXPECT_FALSE(cardDir.Exists("x"));
    EXPECT_EQ(Done(sceMcChdir(0, 0, "/dir", previous)), 0);
    EXPECT_STREQ(previous, "/");
    EXPECT_EQ(Done(sceMcChdir(0, 0, "/", previous)), 0);
    EXPECT_STREQ(previous, "/dir");
}

TEST_F(LibMcTest, CreateTruncatesAndWriteModeKeepsTheRest)
{
    int32_t fd = Open("f", mc::kMcCreate | mc::kMcWrite);
    Write(fd, Bytes(10, 1));
    Close(fd);
    fd = Open("f", mc::kMcWrite);
    Write(fd, Bytes(2, 2));
    Close(fd);
    EXPECT_EQ(CardFile("/f"), (Bytes{2, 2, 1, 1, 1, 1, 1, 1, 1, 1}));
    fd = Open("f", mc::kMcCreate | mc::kMcWrite);
    Write(fd, Bytes(3, 3));
    Close(fd);
    EXPECT_EQ(CardFile("/f"), Bytes(3, 3));
    EXPECT_EQ(Open("missing", mc::kMcRead), mc::kMcErrNoEntry);
    fd = Open("f", mc::kMcRead);
    uint8_t buffer[8] = {};
    EXPECT_EQ(Done(sceMcSeek(fd, 1, 0)), 1);
    EXPECT_EQ(Done(sceMcRead(fd, buffer, 8)), 2);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(Done(sceMcRead(fd, buffer, 8)), 0);
    EXPECT_EQ(Close(fd), 0);
    EXPECT_EQ(Close(fd), mc::kMcErrBadHandle);
}

TEST_F(LibMcTest, ListsEntriesWithTheirExactSizeAndName)
{
    ASSERT_EQ(Done(sceMcMkdir(0, 0, "/GAME")), 0);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "/GAME/file" + std::to_string(i);
        const int32_t fd = Open(name.c_str(), mc::kMcCreate | mc::kMcWrite);
        Write(fd, Bytes(size_t(1000 + i), 0));
        Close(fd);
    }
    sceMcTblGetDir table[2];
    EXPECT_EQ(Done(sceMcGetDir(0, 0, "/GAME/file*", 0, 2, table)), 2);
    uint8_t raw[64];
    std::memcpy(raw, &table[1], 64);
    uint32_t size = 0;
    std::memcpy(&size, raw + 16, 4);
    EXPECT_EQ(size, 1001u);
    EXPECT_STREQ(reinterpret_cast<const char*>(raw + 32), "file1");
    EXPECT_EQ(Done(sceMcGetDir(0, 0, "/GAME/file*", 1, 2, table)), 1);
    EXPECT_STREQ(table[0].entryName, "file2");
    EXPECT_EQ(Done(sceMcGetDir(0, 0, "/GAME/nothing", 0, 2, table)), 0);
    EXPECT_EQ(Done(sceMcRename(0, 0, "/GAME/file0", "renamed")), 0);
    EXPECT_EQ(Done(sceMcRename(0, 0, "/GAME/file1", "renamed")), mc::kMcErrExists);
    EXPECT_EQ(Done(sceMcDelete(0, 0, "/GAME")), mc::kMcErrNotEmpty);
    EXPECT_EQ(Done(sceMcDelete(0, 0, "/GAME/renamed")), 0);
    EXPECT_EQ(mc::ListMcCard(0), (std::vector<std::string>{"/GAME", "/GAME/file1", "/GAME/file2"}));
}

TEST_F(LibMcTest, FormatEmptiesTheCardAndAFailedRequestChangesNothing)
{
    ASSERT_EQ(Done(sceMcMkdir(0, 0, "d")), 0);
    mc::FailNextMcRequest();
    EXPECT_EQ(Done(sceMcUnformat(0, 0)), mc::kMcErrFailed);
    EXPECT_EQ(Info(0).formatted, 1);
    EXPECT_EQ(Done(sceMcUnformat(0, 0)), 0);
    EXPECT_EQ(Info(0).formatted, 0);
    EXPECT_EQ(Done(sceMcMkdir(0, 0, "e")), mc::kMcErrUnformatted);
    EXPECT_EQ(Done(sceMcFormat(0, 0)), 0);
    EXPECT_EQ(Info(0).freeClusters, 8000);
    EXPECT_TRUE(mc::ListMcCard(0).empty());
    EXPECT_EQ(Done(sceMcFormat(1, 0)), mc::kMcErrNoCard);
}

TEST_F(LibMcTest, UnusableRootIsNamedOnceAndReadsAsEmptySockets)
{
    const auto file = cardDir.WriteFile("afile", "x");
    mc::SetMcCardRootForTests(file);
    testing::internal::CaptureStderr();
    int32_t result = 0;
    EXPECT_EQ(Info(0, &result).type, mc::kCardNone);
    EXPECT_EQ(Info(0).type, mc::kCardNone);
    EXPECT_EQ(result, mc::kInfoNoCard);
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(text.find(file.string() + ": the memory-card root (ZOV_CARD_ROOT) cannot be used"), 0u) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

TEST(McCardRootTest, TakesTheSettingRelativeToTheCurrentDirectory)
{
    const char* old = std::getenv("ZOV_CARD_ROOT");
    const std::string saved = old ? old : "";
    setenv("ZOV_CARD_ROOT", "cards/here", 1);
    EXPECT_EQ(mc::McCardRoot(), std::filesystem::current_path() / "cards/here");
    setenv("ZOV_CARD_ROOT", "", 1);
    EXPECT_EQ(mc::McCardRoot().filename(), "memcard");
    if (old) setenv("ZOV_CARD_ROOT", saved.c_str(), 1);
    else unsetenv("ZOV_CARD_ROOT");
}
