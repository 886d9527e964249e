// The engine's glyph set: which codes it holds and that every glyph is a
// distinct, visible image inside its cell.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "platform/graphics/BitmapFont.h"

namespace {

TEST(BitmapFont, HoldsThePrintableCodesOnly) {
    EXPECT_EQ(BitmapFont::GetGlyphRows(31), nullptr);
    EXPECT_EQ(BitmapFont::GetGlyphRows(127), nullptr);
    EXPECT_EQ(BitmapFont::GetGlyphRows(0xFFFFFFFFu), nullptr);
    EXPECT_FALSE(BitmapFont::IsPixelSet(127, 3, 3));
    EXPECT_FALSE(BitmapFont::IsPixelSet('A', 8, 0));
    EXPECT_FALSE(BitmapFont::IsPixelSet('A', 0, 8));
    for (uint32_t code = BitmapFont::kFirstCode; code <= BitmapFont::kLastCode; ++code)
        EXPECT_NE(BitmapFont::GetGlyphRows(code), nullptr) << code;
}

TEST(BitmapFont, EveryGlyphButTheBlankIsADistinctImage) {
    std::set<std::string> images;
    for (uint32_t code = BitmapFont::kFirstCode; code <= BitmapFont::kLastCode; ++code) {
        const uint8_t* rows = BitmapFont::GetGlyphRows(code);
        uint32_t set = 0;
        for (uint32_t y = 0; y < BitmapFont::kCellHeight; ++y)
            for (uint32_t x = 0; x < BitmapFont::kCellWidth; ++x) set += BitmapFont::IsPixelSet(code, x, y);
        EXPECT_EQ(set == 0, code == ' ') << char(code);
        EXPECT_TRUE(images.insert(std::string(reinterpret_cast<const char*>(rows), BitmapFont::kCellHeight)).second)
            << char(code) << " repeats another glyph";
    }
}

TEST(BitmapFont, RowsReadFromTheLeftmostPixelInTheHighBit) {
    // 'L': the left column down the cell, the bottom bar across it.
    EXPECT_TRUE(BitmapFont::IsPixelSet('L', 1, 0));
    EXPECT_FALSE(BitmapFont::IsPixelSet('L', 5, 0));
    for (uint32_t x = 1; x <= 5; ++x) EXPECT_TRUE(BitmapFont::IsPixelSet('L', x, 6)) << x;
    EXPECT_FALSE(BitmapFont::IsPixelSet('L', 0, 6));
    EXPECT_FALSE(BitmapFont::IsPixelSet('L', 1, 7));
}

} // namespace
