#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packtool/PackTool.h"
#include "packtool/PackWriter.h"
#include "support/TempDir.h"

TEST(PackTool, BuildsAPackFromADirectoryThenListsAndExtractsIt)
{
    TempDir dir{"zov-packtool"};
    dir.WriteFile("src/Models/Ship.MSH", PatternBytes(300, 1));
    dir.WriteFile("src/readme.txt", std::string("x"));
    dir.WriteFile("src/Sub/Deeper/data.bin", PatternBytes(5000, 2));

    std::vector<PackWriterItem> items;
    std::string error;
    ASSERT_TRUE(CollectPackItems(dir / "src", items, &error)) << error;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "Models\\Ship.MSH");
    EXPECT_EQ(items[2].name, "readme.txt");
    ASSERT_TRUE(WritePackFile(dir / "game.pak", items, {}, &error)) << error;

    std::vector<PackListing> listing;
    uint8_t version = 0;
    ASSERT_TRUE(ListPack(dir / "game.pak", listing, &version, &error)) << error;
    EXPECT_EQ(version, 5u);
    ASSERT_EQ(listing.size(), 3u);
    EXPECT_EQ(listing[0].name, "models\\ship.msh");
    EXPECT_EQ(listing[0].offset, 47u);
    EXPECT_EQ(listing[1].name, "sub\\deeper\\data.bin");
    EXPECT_EQ(listing[1].offset, 347u);
    EXPECT_EQ(listing[2].length, 1u);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ExtractPackItem(dir / "game.pak", "Sub/Deeper/DATA.bin", bytes, &error)) << error;
    EXPECT_EQ(bytes, PatternBytes(5000, 2));
    ASSERT_TRUE(ExtractPackItem(dir / "game.pak", "readme.txt", bytes, &error)) << error;
    EXPECT_EQ(bytes, std::vector<uint8_t>{'x'});
    EXPECT_FALSE(ExtractPackItem(dir / "game.pak", "missing", bytes, &error));
    EXPECT_FALSE(ListPack(dir / "src/readme.txt", listing, nullptr, &error));
    EXPECT_FALSE(CollectPackItems(dir / "nowhere", items, &error));
}

TEST(PackTool, WriterRefusesWhatNoReaderAccepts)
{
    struct Case {
        const char* label;
        std::vector<PackWriterItem> items;
        PackWriterOptions options;
    };
    PackWriterOptions v6;
    v6.version = 6;
    PackWriterOptions blockV3;
    blockV3.version = 3;
    blockV3.blockAligned = true;
    PackWriterOptions blockZero;
    blockZero.blockAligned = true;
    blockZero.blockSize = 0;
    const std::vector<PackWriterItem> one{{"a", {1, 2}, 0, 0}};
    const Case cases[] = {
        {"version 6", one, v6},
        {"block-aligned version 3", one, blockV3},
        {"block size 0", one, blockZero},
        {"a name given twice", {{"Dir/A", {1, 2}, 0, 0}, {"dir\\a", {3, 4}, 0, 0}}, {}},
        {"an empty name", {{"  ", {1, 2}, 0, 0}}, {}},
        {"a name of 255 characters", {{std::string(255, 'n'), {1, 2}, 0, 0}}, {}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(BuildPackFile(c.items, c.options, bytes, &error)) << c.label;
        EXPECT_FALSE(error.empty()) << c.label;
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(BuildPackFile({{std::string(254, 'n'), {1, 2}, 0, 0}}, {}, bytes));
}
