#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packtool/PackWriter.h"
#include "storage/BinPackage.h"
#include "storage/LogPackage.h"
#include "support/MemoryFileSystem.h"
#include "support/TempDir.h"

namespace {

using Names = std::vector<std::string>;

std::vector<uint8_t> ThreeItemPack()
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(BuildPackFile({{"a", PatternBytes(10, 1), 0, 0}, {"b", PatternBytes(10, 2), 0, 0}, {"c", PatternBytes(10, 3), 0, 0}},
                              {}, bytes));
    return bytes;
}

void Retrieve(CPackage& package, const std::string& name)
{
    CStorage* item = nullptr;
    ASSERT_EQ(package.OpenItem(name, item), 0) << name;
    package.CloseItem(item);
}

struct AccessLogTest : testing::Test {
    CMemoryFileSystem fs;
    void SetUp() override
    {
        fs.Put("data\\game.pak", ThreeItemPack());
        fs.Put("other.pak", ThreeItemPack());
    }
    void TearDown() override
    {
        SetAccessLogging(false);
        SetAccessLogDirectory("");
    }
};

// A medium on which opening a log name never answers "not found" and the
// file-exists test says every file is there.
class NeverNotFoundPackage : public CMemoryBinPackage {
public:
    using CMemoryBinPackage::CMemoryBinPackage;
    uint32_t probes = 0;

protected:
    CStorage* CreateStore(const std::string& name, uint32_t openMode) override
    {
        if (name.find("pack_access") != std::string::npos) ++probes;
        return CMemoryBinPackage::CreateStore(name.find("pack_access") != std::string::npos ? "refused" : name, openMode);
    }
    bool StoreExists(const std::string&) override { return true; }
};

}  // namespace

TEST(Package, ItemNamesAreComparedTrimmedLowerCaseWithBackslashes)
{
    EXPECT_EQ(NormalizePackageItemName(" \tTextures/Ships\\Big.TGA\r\n"), "textures\\ships\\big.tga");
    EXPECT_EQ(NormalizePackageItemName(""), "");
}

TEST(Package, MergeAccessOrdersFollowsTheMostFrequentSuccessor)
{
    struct Case {
        Names sequence;
        Names order;
    };
    const Case cases[] = {
        {{"A", "B", "C", "A", "C", "A", "C"}, {"A", "C", "B"}},
        {{}, {}},
        {{"A"}, {"A"}},
        {{"A", "B", "A", "C"}, {"A", "B", "C"}},  // a tie goes to the first met
        {{"A", "B", "A", "C", "A", "C"}, {"A", "C", "B"}},
        {{"X", "Y", "Z", "X", "Y", "Z"}, {"X", "Y", "Z"}},
    };
    CMemoryFileSystem fs;
    CMemoryBinPackage package(fs, "none.pak");
    for (const Case& c : cases) {
        Names order{"stale"};
        EXPECT_EQ(package.MergeAccessOrders(c.sequence, order), 0);
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(AccessLogTest, WithLoggingOffNothingIsLoggedOrWritten)
{
    CMemoryBinPackage package(fs, "data\\game.pak");
    EXPECT_EQ(package.LogRetrieval("data\\game.pak", "a"), 0);
    EXPECT_EQ(package.WriteLogText("text"), 0);
    EXPECT_EQ(package.CloseAccessLog("data\\game.pak"), 0);
    ASSERT_EQ(package.Open(), 0);
    Retrieve(package, "a");
    EXPECT_FALSE(package.HasAccessLog());
    EXPECT_EQ(package.GetSequentialRetrievals(), 0u);
    ASSERT_EQ(package.Close(), 0);
    EXPECT_EQ(fs.files.size(), 2u);
}

TEST_F(AccessLogTest, LogsRetrievalsInOrderAndCountsSequentialOnes)
{
    SetAccessLogging(true);
    SetAccessLogDirectory("logs");
    {
        CMemoryBinPackage package(fs, "data\\game.pak");
        ASSERT_EQ(package.Open(), 0);
        EXPECT_TRUE(package.HasAccessLog());
        EXPECT_TRUE(IsSharedAccessLogOpen());
        for (const char* name : {"a", "B", "c"}) Retrieve(package, name);
        EXPECT_EQ(package.GetSequentialRetrievals(), 3u);
        EXPECT_EQ(package.GetNonSequentialRetrievals(), 0u);
        ASSERT_EQ(package.Close(), 0);
    }
    EXPECT_FALSE(IsSharedAccessLogOpen());
    EXPECT_EQ(GetOpenLoggedPackageCount(), 0);
    EXPECT_EQ(fs.Text("logs/game.pak.log_0000"),
              "// Voskar Pack File Log\r\n"
              "// Binary-based pack:  data\\game.pak\r\n"
              "// Items in package:  3\r\n"
              "Version 1.0\n"
              "a\nb\nc\n"
              "//     Number of Sequential Retrievals:  3\n"
              "// Number of Non-Sequential Retrievals:  0\n");
    EXPECT_EQ(fs.Text("logs/pack_access.log_0000"),
              "// Voskar Packfile Access Log\n"
              "Version 1.0\n"
              "OPENED data\\game.pak\n"
              "RETRIEVED data\\game.pak : a\n"
              "RETRIEVED data\\game.pak : b\n"
              "RETRIEVED data\\game.pak : c\n"
              "CLOSED data\\game.pak\n");
}

TEST_F(AccessLogTest, RetrievalOutOfFileOrderCountsAsNonSequential)
{
    SetAccessLogging(true);
    CMemoryBinPackage package(fs, "other.pak");
    ASSERT_EQ(package.Open(), 0);
    Retrieve(package, "b");  // its predecessor a was not retrieved last
    Retrieve(package, "c");
    Retrieve(package, "a");  // the first item follows nothing, but c came last
    EXPECT_EQ(package.GetSequentialRetrievals(), 1u);
    EXPECT_EQ(package.GetNonSequentialRetrievals(), 2u);
    EXPECT_EQ(package.LogRetrieval("other.pak", "unknown"), 0);  // logged, not counted
    EXPECT_EQ(package.GetSequentialRetrievals() + package.GetNonSequentialRetrievals(), 3u);
    package.Close();
    EXPECT_TRUE(fs.Exists("other.pak.log_0000"));
    EXPECT_TRUE(fs.Exists("pack_access.log_0000"));
}

TEST_F(AccessLogTest, TheSharedLogStaysOpenUntilTheLastLoggedPackageCloses)
{
    SetAccessLogging(true);
    SetAccessLogDirectory("logs/");
    fs.Put("logs/pack_access.log_0000", {'x'});  // number 0 is taken
    CMemoryBinPackage first(fs, "data\\game.pak");
    CMemoryBinPackage second(fs, "other.pak");
    ASSERT_EQ(first.Open(), 0);
    ASSERT_EQ(second.Open(), 0);
    EXPECT_EQ(GetOpenLoggedPackageCount(), 2);
    first.Close();
    EXPECT_TRUE(IsSharedAccessLogOpen());
    second.Close();
    EXPECT_FALSE(IsSharedAccessLogOpen());
    EXPECT_TRUE(fs.Exists("logs/game.pak.log_0001"));
    // The second package found number 1 taken by the shared log.
    EXPECT_TRUE(fs.Exists("logs/other.pak.log_0002"));
    const std::string shared = fs.Text("logs/pack_access.log_0001");
    EXPECT_NE(shared.find("OPENED other.pak\nCLOSED data\\game.pak\nCLOSED other.pak\n"), std::string::npos) << shared;
}

TEST_F(AccessLogTest, SearchForAFreeLogNumberEnds)
{
    SetAccessLogging(true);
    NeverNotFoundPackage package(fs, "other.pak");
    fs.Put("refused", {'x'});
    fs.refuseWrites.insert("refused");
    // Every probe opens: no number is ever free. The package opens without a log.
    ASSERT_EQ(package.Open(), 0);
    EXPECT_EQ(package.probes, CLogPackage::kMaxLogNumbers);
    EXPECT_FALSE(package.HasAccessLog());
    EXPECT_EQ(package.OpenAccessLog("other.pak"), 1);
    EXPECT_EQ(package.OpenAccessLog(""), 1);
    EXPECT_EQ(package.Close(), 0);
    EXPECT_EQ(GetOpenLoggedPackageCount(), 0);
}

TEST_F(AccessLogTest, ReadAccessLogReturnsTheItemNamesOfAPackageLog)
{
    fs.Put("game.pak.log_0003", [] {
        const std::string text =
            "// Voskar Pack File Log\r\n// Binary-based pack:  game.pak\r\n// Items in package:  3\r\nVersion 1.0\n"
            ".\\Textures\\Ship.TGA\nB\n\n  c  \n.\\\n"
            "//     Number of Sequential Retrievals:  1\n// Number of Non-Sequential Retrievals:  2\n";
        return std::vector<uint8_t>(text.begin(), text.end());
    }());
    CMemoryBinPackage package(fs, "game.pak");
    Names names{"earlier"};
    ASSERT_EQ(package.ReadAccessLog("game.pak.log_0003", names), 0);
    EXPECT_EQ(names, (Names{"earlier", "textures\\ship.tga", "b", "c", ".\\"}));
    EXPECT_EQ(package.ReadAccessLog("missing.log_0000", names), kStorageFileNotFound);
}

TEST_F(AccessLogTest, LogsReadBackAndMergeIntoAnItemOrder)
{
    SetAccessLogging(true);
    for (int run = 0; run < 2; ++run) {
        CMemoryBinPackage package(fs, "other.pak");
        ASSERT_EQ(package.Open(), 0);
        for (const char* name : {"c", "a", "b"}) Retrieve(package, name);
        package.Close();
    }
    CMemoryBinPackage package(fs, "other.pak");
    Names sequence;
    ASSERT_EQ(package.ReadAccessLog("other.pak.log_0000", sequence), 0);
    ASSERT_EQ(package.ReadAccessLog("other.pak.log_0001", sequence), 0);
    EXPECT_EQ(sequence, (Names{"c", "a", "b", "c", "a", "b"}));
    Names order;
    ASSERT_EQ(package.MergeAccessOrders(sequence, order), 0);
    EXPECT_EQ(order, (Names{"c", "a", "b"}));
}
