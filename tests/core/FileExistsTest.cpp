#include <gtest/gtest.h>

#include "core/FileExists.h"
#include "core/StorageMedium.h"
#include "discindex/DiscIndex.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "storage/CDIndex.h"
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
