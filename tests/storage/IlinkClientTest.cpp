#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/FileExists.h"
#include "core/StorageMedium.h"
#include "packtool/PackWriter.h"
#include "storage/BinPackage.h"
#include "iop/hostlink/HostLinkFixture.h"
#include "storage/IlinkClient.h"
#include "storage/PS2ILinkStore.h"
#include "storage/PlatformStore.h"
#include "support/CaptureStdout.h"
#include "support/LinkedHostRoot.h"
#include "support/TempDir.h"

namespace {

uint32_t Word(const std::vector<uint8_t>& p, size_t offset)
{
    uint32_t w;
    std::memcpy(&w, p.data() + offset, 4);
    return w;
}

class IlinkClient : public HostLinkFixture {
protected:
    bool CallsTrtest() const override { return false; }
    void SetUp() override
    {
        HostLinkFixture::SetUp();
        ASSERT_EQ(ilink_rpcinit(), 1);
    }
    void TearDown() override
    {
        SetStorageMedium(kMediumHost);
        ResetIlinkClient();
        HostLinkFixture::TearDown();
    }
    // Requests of one command received by the host since index from.
    std::vector<std::vector<uint8_t>> RequestsOf(uint8_t command, size_t from = 0)
    {
        std::vector<std::vector<uint8_t>> out;
        const auto all = peer->GetRequests();
        for (size_t i = from; i < all.size(); ++i)
            if (all[i][0] == command) out.push_back(all[i]);
        return out;
    }
};

}  // namespace

TEST_F(IlinkClient, Medium5StoreReads20000ByteFileIdentically)
{
    const auto bytes = Pattern(20000, 11);
    WriteHostFile("Missions/Level1.wrl", bytes);
    SetStorageMedium(kMediumIEEE1394);
    std::unique_ptr<CStorage> store(CreatePlatformStore("missions\\level1.wrl", kOpenMustExist | kOpenReadOnly));
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->Open(), kStorageOK);
    EXPECT_EQ(store->GetSize(), 20000u);
    std::vector<uint8_t> read(20000);
    uint32_t count = 20000;
    ASSERT_EQ(store->Read(read.data(), count), kStorageOK);
    EXPECT_EQ(count, 20000u);
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(store->Close(), kStorageOK);
}

TEST_F(IlinkClient, DirectModeReadsStraightFromTheHost)
{
    WriteHostFile("d.bin", Pattern(5000, 2));
    CPS2ILinkStore store("d.bin", kOpenReadOnly | kOpenDirect);
    ASSERT_EQ(store.Open(), kStorageOK);
    ASSERT_EQ(store.Seek(1000), kStorageOK);
    std::vector<uint8_t> read(100);
    uint32_t count = 100;
    ASSERT_EQ(store.Read(read.data(), count), kStorageOK);
    const auto expected = Pattern(5000, 2);
    EXPECT_TRUE(std::equal(read.begin(), read.end(), expected.begin() + 1000));
    EXPECT_EQ(store.GetPosition(), 1100u);
}

TEST_F(IlinkClient, FreadOf200000BytesCallsInChunksOf65532)
{
    WriteHostFile("big.bin", Pattern(200000, 5));
    const int32_t handle = ilink_fopen("big.bin", "rb");
    ASSERT_GT(handle, 0);
    const size_t from = peer->GetRequests().size();
    std::vector<uint8_t> read(200000);
    EXPECT_EQ(ilink_fread(read.data(), 1, 200000, handle), 200000);
    EXPECT_EQ(read, Pattern(200000, 5));
    const auto reads = RequestsOf(3, from);
    ASSERT_EQ(reads.size(), 4u);
    const uint32_t counts[4] = {65532, 65532, 65532, 3404};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Word(reads[i], 4), counts[i]) << i;
}

TEST_F(IlinkClient, FwriteOf1000BytesSendsThreePacketsAndReadsTwoReplies)
{
    const int32_t handle = ilink_fopen("w.bin", "wb");
    ASSERT_GT(handle, 0);
    const size_t requestsBefore = peer->GetRequests().size();
    const size_t repliesBefore = peer->GetReplies().size();
    const auto bytes = Pattern(1000, 4);
    EXPECT_EQ(ilink_fwrite(bytes.data(), 1, 1000, handle), 1000);
    const auto requests = peer->GetRequests();
    ASSERT_EQ(requests.size() - requestsBefore, 3u);
    EXPECT_EQ(requests[requestsBefore][0], 4);
    EXPECT_EQ(Word(requests[requestsBefore], 4), 1000u);
    EXPECT_EQ(requests[requestsBefore + 1][0], 132);
    EXPECT_EQ(Word(requests[requestsBefore + 1], 4), 496u);
    EXPECT_EQ(requests[requestsBefore + 2][0], 132);
    EXPECT_EQ(Word(requests[requestsBefore + 2], 4), 12u);
    EXPECT_EQ(peer->GetReplies().size() - repliesBefore, 2u);
    EXPECT_EQ(ilink_fclose(handle), 0);
    EXPECT_EQ(ReadHostFile("w.bin"), bytes);
}

TEST_F(IlinkClient, LogLineReachesHostCutTo495)
{
    ilink_sendlog(std::string(600, 'x').c_str());
    ASSERT_EQ(peer->GetLogLines().size(), 1u);
    EXPECT_EQ(peer->GetLogLines()[0], std::string(495, 'x'));
}

TEST_F(IlinkClient, SecondInitWarnsAndBindsNothing)
{
    CaptureStdout out;
    EXPECT_EQ(ilink_rpcinit(), 0);
    EXPECT_EQ(out.Take(), "WARRNING : ilink_rpcinit() already initialized\n");
}

TEST_F(IlinkClient, SeekAndTellAnswerTheHostsPositions)
{
    WriteHostFile("s.bin", Pattern(777));
    const int32_t handle = ilink_fopen("s.bin", "rb");
    EXPECT_EQ(ilink_fseek(handle, 0, 2), 777);
    EXPECT_EQ(ilink_ftell(handle), 777);
    peer->CorruptNextReply(9);
    EXPECT_EQ(ilink_ftell(handle), -1);
}

TEST_F(IlinkClient, StoreRefusesWhatItCannotDo)
{
    WriteHostFile("empty.bin", {});
    CPS2ILinkStore missing("nope.bin", kOpenReadOnly);
    EXPECT_EQ(missing.Open(), kStorageFailed);
    EXPECT_EQ(missing.Write("a", 1), kStorageNotOpen);
    EXPECT_EQ(missing.SetSize(10), kStorageNotSupported);
    CPS2ILinkStore empty("empty.bin", kOpenReadOnly);
    EXPECT_EQ(empty.Open(), kStorageFileNotFound);
    EXPECT_FALSE(empty.IsOpen());
    CPS2ILinkStore outside("../escape.bin", kOpenReadOnly);
    EXPECT_EQ(outside.Open(), kStorageFailed);
}

TEST_F(IlinkClient, FileExistsAsksTheHostOnMedium5)
{
    WriteHostFile("here.txt", {1});
    SetStorageMedium(kMediumIEEE1394);
    EXPECT_TRUE(FileExists("here.txt"));
    EXPECT_FALSE(FileExists("gone.txt"));
}

// The log copies its lines to the host from whichever thread logs: those
// exchanges must not mix their packets with the main thread's.
TEST_F(IlinkClient, CallsFromTwoThreadsKeepTheirPacketsApart)
{
    WriteHostFile("p.bin", Pattern(4000));
    const int32_t handle = ilink_fopen("p.bin", "rb");
    ASSERT_GT(handle, 0);
    constexpr int kRounds = 20;
    std::thread logger([] {
        for (int i = 0; i < kRounds; ++i) ilink_sendlog(("line " + std::to_string(i)).c_str());
    });
    int wrong = 0;
    for (int i = 0; i < kRounds; ++i) {
        if (ilink_fseek(handle, 100 * i, 0) != 100 * i) ++wrong;
        if (ilink_ftell(handle) != 100 * i) ++wrong;
    }
    logger.join();
    EXPECT_EQ(wrong, 0);
    const auto lines = peer->GetLogLines();
    ASSERT_EQ(lines.size(), size_t(kRounds));
    for (int i = 0; i < kRounds; ++i) EXPECT_EQ(lines[size_t(i)], "line " + std::to_string(i));
}

TEST(IlinkClientUnbound, CallsFailBeforeInitialisation)
{
    EXPECT_EQ(ilink_fopen("a", "rb"), -1);
    EXPECT_EQ(ilink_fread(nullptr, 1, 1, 1), -1);
    EXPECT_EQ(ilink_ftell(1), -1);
    CaptureStdout out;
    EXPECT_EQ(ilink_rpcinit(), -1);   // no lnkhost loaded: nothing answers
    EXPECT_EQ(out.Take(), "ilink_rpcinit(): server 0x80000bc6 does not answer\n");
    ResetIlinkClient();
    ResetIopForTests();
}

TEST_F(IlinkClient, HostFollowsLinksOnlyWhileTheyStayInsideItsRoot)
{
    TempDir outsideDir("zov-outside");
    const std::filesystem::path outside = outsideDir.Path();
    LinkedHostRoot::Build(root, outside);
    for (const auto& c : LinkedHostRoot::Cases()) {
        for (const char* mode : {"rb", "r+b", "ab", "wb"}) {
            LinkedHostRoot::ResetInside(root);
            const int32_t handle = ilink_fopen(c.name, mode);
            if (!c.inside) {
                EXPECT_EQ(handle, 0) << c.name << " " << mode;
                continue;
            }
            ASSERT_GT(handle, 0) << c.name << " " << mode;
            if (std::string(mode) == "rb") {
                char buffer[16] = {};
                const int32_t got = ilink_fread(buffer, 1, 16, handle);
                EXPECT_EQ(std::string(buffer, size_t(std::max(0, got))), c.content) << c.name;
            } else {
                EXPECT_EQ(ilink_fwrite("X", 1, 1, handle), 1) << c.name << " " << mode;
            }
            EXPECT_EQ(ilink_fclose(handle), 0);
            if (mode[0] == 'a') {
                EXPECT_EQ(dir.ReadFile("inside.txt"), "insideX") << c.name;
            }
        }
    }
    EXPECT_TRUE(LinkedHostRoot::OutsideUntouched(outside));
}

// Pack changes and their recovery through the one store that writes, on
// files of the host's root.
namespace {
struct IlinkPack : IlinkClient {
    void SetUp() override
    {
        IlinkClient::SetUp();
        SetStorageMedium(kMediumIEEE1394);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(BuildPackFile({{"A", Pattern(100, 1), 1, 0}, {"Dir\\B", Pattern(5000, 2), 2, 0},
                                   {"C", Pattern(2, 3), 3, 0}},
                                  {}, bytes));
        WriteHostFile("game.pak", bytes);
    }

    // Every item's bytes by name, or nothing when the pack does not open.
    std::map<std::string, std::vector<uint8_t>> Contents(bool* opened = nullptr)
    {
        std::map<std::string, std::vector<uint8_t>> out;
        CBinPackage package("game.pak", true, true);
        const bool ok = package.Open() == 0;
        if (opened) *opened = ok;
        if (!ok) return out;
        std::vector<std::string> names;
        package.GetItemNames(names);
        for (const std::string& name : names) {
            CStorage* item = nullptr;
            if (package.OpenItem(name, item) != 0) continue;
            std::vector<uint8_t> bytes(item->GetSize());
            uint32_t count = item->GetSize();
            item->Read(bytes.data(), count);
            out[name] = bytes;
            package.CloseItem(item);
        }
        return out;
    }

    std::map<std::string, std::vector<uint8_t>> Before()
    {
        return {{"a", Pattern(100, 1)}, {"dir\\b", Pattern(5000, 2)}, {"c", Pattern(2, 3)}};
    }
};
}  // namespace

TEST_F(IlinkPack, RemovingAndRenamingRewriteThePackOnTheHost)
{
    {
        CBinPackage package("game.pak", false, false);
        ASSERT_EQ(package.Open(), 0);
        ASSERT_EQ(package.RemoveItem("dir\\b"), 0);
        ASSERT_EQ(package.RenameItem("a", "z"), 0);
        EXPECT_EQ(ReadHostFile("game.pak")[17], 1u);  // marked while the change runs
        EXPECT_FALSE(ReadHostFile("game.pak.Recover").empty());
        ASSERT_EQ(package.Close(), 0);
    }
    EXPECT_EQ(ReadHostFile("game.pak")[17], 0u);
    const std::map<std::string, std::vector<uint8_t>> after{{"z", Pattern(100, 1)}, {"c", Pattern(2, 3)}};
    EXPECT_EQ(Contents(), after);
}

TEST_F(IlinkPack, InterruptedChangeIsRecoveredOnTheHost)
{
    std::vector<uint8_t> crashedPack, crashedAdjunct;
    {
        CBinPackage package("game.pak", false, false);
        ASSERT_EQ(package.Open(), 0);
        ASSERT_EQ(package.RemoveItem("c"), 0);
        ASSERT_EQ(package.RenameItem("a", "z"), 0);
        ASSERT_EQ(package.Flush(), 0);
        ASSERT_EQ(package.RemoveItem("z"), 0);
        crashedPack = ReadHostFile("game.pak");
        crashedAdjunct = ReadHostFile("game.pak.Recover");
    }
    WriteHostFile("game.pak", crashedPack);
    WriteHostFile("game.pak.Recover", crashedAdjunct);
    ASSERT_EQ(crashedPack[17], 1u);
    // The state when the last change began: c removed, a renamed.
    const std::map<std::string, std::vector<uint8_t>> flushed{{"z", Pattern(100, 1)}, {"dir\\b", Pattern(5000, 2)}};
    EXPECT_EQ(Contents(), flushed);
    EXPECT_EQ(ReadHostFile("game.pak")[17], 0u);
}

TEST_F(IlinkPack, RecoveryRefusesAnAdjunctThatWouldWriteOverItemData)
{
    {
        CBinPackage package("game.pak", false, false);
        ASSERT_EQ(package.Open(), 0);
        ASSERT_EQ(package.RemoveItem("a"), 0);
        const std::vector<uint8_t> crashed = ReadHostFile("game.pak");
        std::vector<uint8_t> adjunct = ReadHostFile("game.pak.Recover");
        package.Close();
        // The adjunct's index offset (at 37) moved into the item data.
        adjunct[37] = 200;
        adjunct[38] = adjunct[39] = adjunct[40] = 0;
        WriteHostFile("game.pak", crashed);
        WriteHostFile("game.pak.Recover", adjunct);
    }
    const std::vector<uint8_t> before = ReadHostFile("game.pak");
    bool opened = true;
    Contents(&opened);
    EXPECT_FALSE(opened);
    EXPECT_EQ(ReadHostFile("game.pak"), before);
}
