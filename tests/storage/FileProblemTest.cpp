// The messages about a file name it and the path where it was looked for;
// a name that comes from a disc or a script is shown escaped in them.
#include "storage/FileProblem.h"

#include <gtest/gtest.h>

#include <string>

#include "core/StorageMedium.h"
#include "support/PackHostFixture.h"

TEST(FileProblem, ANameFromOutsideIsShownEscapedWhereverItIsNamed)
{
    PackHostFixture fixture;
    const uint8_t medium = GetStorageMedium();
    SetStorageMedium(kMediumHost);
    const std::string name = "m\nFAKE: \x1b[31mred\xff.con";
    const std::string shown = "m\\nFAKE: \\x1b[31mred\\xff.con";
    const std::string path = (fixture.host / shown).string();
    EXPECT_EQ(DescribeFileProblem(name, "damaged"), path + " (ZOV_HOST_ROOT sets the directory): not found");
    EXPECT_EQ(DescribeFileLocation(name), path + " (ZOV_HOST_ROOT sets the directory)");
    EXPECT_EQ(DescribePackItem(name, nullptr), "\"" + shown + "\"");
    SetStorageMedium(medium);
}
