// The debug screen's text grids: where they sit, how printed text wraps and
// scrolls, and the glyph pixels they draw.
#include "platform/graphics/DebugScreen.h"

#include <gtest/gtest.h>

#include "platform/graphics/BitmapFont.h"
#include "platform/graphics/FrameBuffer.h"

namespace {

class DebugScreen : public ::testing::Test {
protected:
    void SetUp() override { screen.Init(); }
    CDebugScreen screen;
};

TEST_F(DebugScreen, PositionsAreSixteenthsOfAPixelFromTheDisplayOrigin)
{
    const uint32_t handle = screen.Open(27904, 29568, 75, 50);
    ASSERT_NE(handle, 0u);
    int32_t x = -1;
    int32_t y = -1;
    ASSERT_TRUE(screen.GetPixelOrigin(handle, x, y));
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 24);
}

TEST_F(DebugScreen, RefusesEmptyOrOversizedGrids)
{
    EXPECT_EQ(screen.Open(0, 0, 0, 10), 0u);
    EXPECT_EQ(screen.Open(0, 0, 10, 0), 0u);
    EXPECT_EQ(screen.Open(0, 0, CDebugScreen::kMaxColumns + 1, 10), 0u);
    EXPECT_FALSE(screen.IsOpen(1));
    EXPECT_FALSE(screen.SetColour(screen.Open(0, 0, 4, 4), CDebugScreen::kNumColours));
}

TEST_F(DebugScreen, PrintedTextBreaksAtLineFeedsWrapsAndScrolls)
{
    const uint32_t handle = screen.Open(CDebugScreen::kOriginX, CDebugScreen::kOriginY, 4, 3);
    screen.Print(handle, "ab\ncdefg");
    EXPECT_EQ(screen.GetLine(handle, 0), "ab");
    EXPECT_EQ(screen.GetLine(handle, 1), "cdef");
    EXPECT_EQ(screen.GetLine(handle, 2), "g");

    screen.Print(handle, "\nh\x01\rX");  // the last line is passed: all move up
    EXPECT_EQ(screen.GetLine(handle, 0), "cdef");
    EXPECT_EQ(screen.GetLine(handle, 1), "g");
    EXPECT_EQ(screen.GetLine(handle, 2), "X?");

    screen.Clear(handle);
    for (uint32_t line = 0; line < 3; ++line) EXPECT_EQ(screen.GetLine(handle, line), "") << line;
    screen.Print(handle, "z");
    EXPECT_EQ(screen.GetLine(handle, 0), "z");
}

TEST_F(DebugScreen, DrawsGlyphPixelsInTheColourAtTheGridsPlace)
{
    CFrameBuffer& frame = GetFrameBuffer();
    ASSERT_TRUE(frame.SetSize(CFrameBuffer::kDefaultWidth, CFrameBuffer::kDefaultHeight));
    const uint32_t background = CFrameBuffer::MakePixel(1, 2, 3, 255);
    frame.FillBack(background);
    const uint32_t handle = screen.Open(27904, 29568, 75, 50);
    ASSERT_TRUE(screen.SetColour(handle, 6));
    screen.Print(handle, " L");
    screen.Draw(handle, frame);

    // 'L' stands in the second cell: its pixels from (24, 24).
    uint32_t differing = 0;
    for (uint32_t y = 0; y < BitmapFont::kCellHeight; ++y) {
        for (uint32_t x = 0; x < 2 * BitmapFont::kCellWidth; ++x) {
            const bool set = x >= BitmapFont::kCellWidth && BitmapFont::IsPixelSet('L', x - BitmapFont::kCellWidth, y);
            const uint32_t expected = set ? CDebugScreen::GetColour(6) : background;
            differing += frame.GetBackPixel(16 + x, 24 + y) != expected;
        }
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(frame.GetBackPixel(15, 24), background);
}

TEST_F(DebugScreen, DrawingClipsToTheBuffer)
{
    CFrameBuffer& frame = GetFrameBuffer();
    ASSERT_TRUE(frame.SetSize(CFrameBuffer::kDefaultWidth, CFrameBuffer::kDefaultHeight));
    frame.FillBack(0);
    // Half a cell above and left of the display, and far past its right edge.
    const uint32_t handle = screen.Open(CDebugScreen::kOriginX - 4 * 16, CDebugScreen::kOriginY - 4 * 16, 200, 2);
    screen.Print(handle, std::string(200, 'W'));
    screen.Draw(handle, frame);
    uint32_t differing = 0;
    for (uint32_t y = 0; y < BitmapFont::kCellHeight; ++y) {
        for (uint32_t x = 0; x < frame.GetWidth(); ++x) {
            const bool set = y < 4 && BitmapFont::IsPixelSet('W', (x + 4) % 8, y + 4);
            differing += frame.GetBackPixel(x, y) != (set ? CDebugScreen::GetColour(7) : 0u);
        }
    }
    EXPECT_EQ(differing, 0u);
}

}  // namespace
