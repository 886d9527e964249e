#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/host/HostFileIo.h"
#include "storage/PS2CDStore.h"
#include "storage/PS2DiskStore.h"
#include "storage/PlatformStore.h"
#include "support/DiscFixture.h"
#include "support/SourceTree.h"

namespace {
struct PlatformStoreTest : DiscFixture {
    std::vector<uint8_t> file = PatternBytes(20000, 3);

    void SetUp() override
    {
        DiscFixture::SetUp();
        AddFile("DATA/SAMPLE.BIN", file);
        WriteIndex();
        // The host serves the disc's top directory, as on a development machine.
        SetHostRoot(disc.Path() / "ZOVRNM");
    }
};
}  // namespace

TEST_F(PlatformStoreTest, TheMediumChoosesTheStore)
{
    const struct {
        uint8_t medium;
        const char* store;
    } cases[] = {
        {kMediumHost, "host"}, {kMediumCD, "disc"}, {kMediumDVD, "disc"},
        {kMediumIEEE1394, ""}, {6, ""},            {7, ""},
    };
    for (const auto& c : cases) {
        SetStorageMedium(c.medium);
        std::unique_ptr<CStorage> store(CreatePlatformStore("DATA/SAMPLE.BIN", 6));
        std::string kind;
        if (dynamic_cast<CPS2DiskStore*>(store.get())) kind = "host";
        if (dynamic_cast<CPS2CDStore*>(store.get())) kind = "disc";
        EXPECT_EQ(kind, c.store) << int(c.medium);
        if (store) {
            EXPECT_FALSE(store->IsOpen());
        }
    }
}

TEST_F(PlatformStoreTest, MediumOneKeepsTheHostStore)
{
    SetStorageMedium(kMediumHost);
    SetStorageMedium(1);
    std::unique_ptr<CStorage> store(CreatePlatformStore("DATA/SAMPLE.BIN", 6));
    EXPECT_NE(dynamic_cast<CPS2DiskStore*>(store.get()), nullptr);
}

TEST_F(PlatformStoreTest, OneFileReadsBackIdenticallyFromDiscAndHost)
{
    for (uint8_t medium : {kMediumDVD, kMediumCD, kMediumHost}) {
        SetStorageMedium(medium);
        std::unique_ptr<CStorage> store(CreatePlatformStore("DATA/SAMPLE.BIN", 6));
        ASSERT_NE(store, nullptr);
        ASSERT_EQ(store->Open(), 0) << int(medium);
        EXPECT_EQ(store->GetSize(), 20000u);
        std::vector<uint8_t> all(20000);
        uint32_t count = 20000;
        EXPECT_EQ(store->Read(all.data(), count), 0);
        EXPECT_EQ(count, 20000u);
        EXPECT_EQ(all, file) << int(medium);

        std::vector<uint8_t> part(5000);
        store->Seek(16000);
        count = 5000;
        EXPECT_EQ(store->Read(part.data(), count), 0);
        EXPECT_EQ(count, 4000u) << int(medium);
        EXPECT_TRUE(std::equal(part.begin(), part.begin() + 4000, file.begin() + 16000));
        EXPECT_EQ(store->Close(), 0);
    }
    EXPECT_EQ(HostOpenHandleCount(), 0u);
}

TEST_F(PlatformStoreTest, MissingFilesAnswerNotFoundOnEveryMedium)
{
    for (uint8_t medium : {kMediumDVD, kMediumHost}) {
        SetStorageMedium(medium);
        std::unique_ptr<CStorage> store(CreatePlatformStore("DATA/NONE.BIN", 4));
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->Open(), 102) << int(medium);
    }
}

TEST(PlatformStore, SampleDiscListsItsFiles)
{
    // The repository's sample disc carries an index the program can load.
    SetDiscRoot(SourceDir() / "data/disc");
    UnloadCDIndex();
    SetStorageMedium(kMediumDVD);
    std::unique_ptr<CStorage> store(CreatePlatformStore("README.TXT", 6));
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->Open(), 0);
    std::string line;
    EXPECT_EQ(store->ReadUntil(line, '\n', true), 0);
    EXPECT_FALSE(line.empty());
}
