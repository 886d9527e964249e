#include <gtest/gtest.h>

#include "core/FileExists.h"
#include "core/StorageMedium.h"
#include "discindex/DiscIndex.h"
#include "iop/hostlink/HostLinkFixture.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "storage/CDIndex.h"
#include "storage/IlinkClient.h"
#include "support/TempDir.h"

TEST(FileExists, OnTheHostOpensAndClosesAtOnce)
{
    TempDir host{"zov-exists"};
    host.WriteFile("There.txt", std::string("x"));
    SetHostRoot(host.Path());
    SetStorageMedium(kMediumHost);
    EXPECT_TRUE(FileExists("there.txt"));
    EXPECT_FALSE(FileExists("missing.txt"));
    EXPECT_FALSE(FileExists("../There.txt"));
    EXPECT_EQ(HostOpenHandleCount(), 0u);
    EXPECT_FALSE(host.Exists("missing.txt"));
}

TEST(FileExists, OnTheDiscAsksTheIndexOnly)
{
    TempDir disc{"zov-exists-disc"};
    disc.WriteFile("ZOVRNM/LISTED.BIN", std::string("x"));
    ASSERT_TRUE(WriteDiscIndex(disc.Path()));
    disc.WriteFile("ZOVRNM/UNLISTED.BIN", std::string("y"));  // on the disc, not in the index
    SetDiscRoot(disc.Path());
    for (uint8_t medium : {kMediumCD, kMediumDVD}) {
        SetStorageMedium(medium);
        UnloadCDIndex();
        EXPECT_TRUE(FileExists("listed.bin"));
        EXPECT_TRUE(IsCDIndexLoaded());
        EXPECT_FALSE(FileExists("UNLISTED.BIN"));
    }
}

TEST(FileExists, OtherMediaAnswerFalse)
{
    TempDir host{"zov-exists-other"};
    host.WriteFile("file.txt", std::string("x"));
    SetHostRoot(host.Path());
    for (uint8_t medium : {5, 6, 7}) {
        SetStorageMedium(medium);
        EXPECT_FALSE(FileExists("file.txt")) << int(medium);
    }
}

namespace {

// The development host linked over IEEE 1394, its file server reached
// through the program's host-link client.
class FileExistsOverIlink : public HostLinkFixture {
protected:
    bool CallsTrtest() const override { return false; }
    void SetUp() override
    {
        HostLinkFixture::SetUp();
        ASSERT_EQ(ilink_rpcinit(), 1);
        SetStorageMedium(kMediumIEEE1394);
    }
    void TearDown() override
    {
        SetStorageMedium(kMediumHost);
        ResetIlinkClient();
        HostLinkFixture::TearDown();
    }

    // The host requests of one kind (1 open, 2 close) sent so far.
    size_t Requests(uint8_t command) const
    {
        size_t count = 0;
        for (const std::vector<uint8_t>& request : peer->GetRequests())
            count += !request.empty() && request[0] == command;
        return count;
    }
};

}  // namespace

TEST_F(FileExistsOverIlink, AsksTheHostFileServerAndClosesWhatItOpened)
{
    WriteHostFile("SYS/THERE.TXT", {'x'});
    EXPECT_TRUE(FileExists("SYS/THERE.TXT"));
    EXPECT_EQ(Requests(1), 1u);
    EXPECT_EQ(Requests(2), 1u);
    EXPECT_FALSE(FileExists("SYS/MISSING.TXT"));
    EXPECT_EQ(Requests(1), 2u);
}
