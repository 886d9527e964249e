#include "core/PS2CommandLine.h"

#include <gtest/gtest.h>

#include "core/StorageMedium.h"
#include "platform/cdvd/CdFileSystem.h"
#include "storage/CDIndex.h"
#include "storage/Storage.h"
#include "support/SourceTree.h"

TEST(PS2CommandLine, StartsDisabledAndFollowsEnableAndDisable)
{
    CPS2CommandLine commandLine(nullptr);
    EXPECT_FALSE(commandLine.IsEnabled());
    commandLine.Enable();
    EXPECT_TRUE(commandLine.IsEnabled());
    commandLine.Disable();
    EXPECT_FALSE(commandLine.IsEnabled());
    EXPECT_EQ(commandLine.GetTarget(), nullptr);
    EXPECT_EQ(commandLine.GetUserButtonCount(), 0u);
    EXPECT_EQ(commandLine.SetUserButton(0, "a", "b"), 2);
}

TEST(PS2CommandLine, KeepsAnUnopenedStoreOfTheCommandFile)
{
    SetStorageMedium(kMediumHost);
    CPS2CommandLine commandLine(nullptr);
    ASSERT_NE(commandLine.GetStore(), nullptr);
    EXPECT_FALSE(commandLine.GetStore()->IsOpen());
    // As a task it reads nothing and always answers 0.
    EXPECT_EQ(commandLine.Init(nullptr), 0);
    EXPECT_EQ(commandLine.Execute(16.0f, 16.0f), 0);
    EXPECT_FALSE(commandLine.GetStore()->IsOpen());
    EXPECT_EQ(commandLine.CloseStore(), 0);
    EXPECT_EQ(commandLine.Shutdown(), 0);  // the store's Close result
}

TEST(PS2CommandLine, WithoutAStoreShutdownHasNothingToClose)
{
    SetStorageMedium(0);  // a medium without stores
    CPS2CommandLine commandLine(nullptr);
    EXPECT_EQ(commandLine.GetStore(), nullptr);
    EXPECT_EQ(commandLine.CloseStore(), 0);
    EXPECT_EQ(commandLine.Shutdown(), 0);  // the store's Close result
}

TEST(PS2CommandLine, SampleDiscListsTheCommandFile)
{
    SetDiscRoot(SourceDir() / "data/disc");
    SetStorageMedium(kMediumDVD);
    UnloadCDIndex();
    CPS2CommandLine commandLine(nullptr);
    ASSERT_NE(commandLine.GetStore(), nullptr);
    uint32_t start = 0, length = 0;
    EXPECT_EQ(FindCDFile("commline.txt", start, length), 0);
    EXPECT_GT(length, 0u);
    EXPECT_FALSE(commandLine.GetStore()->IsOpen());
}
