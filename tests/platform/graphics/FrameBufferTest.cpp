#include <gtest/gtest.h>

#include "platform/graphics/FrameBuffer.h"

TEST(FrameBuffer, PixelsAreAlphaBlueGreenRedFromHighToLowByte)
{
    EXPECT_EQ(CFrameBuffer::MakePixel(0x11, 0x22, 0x33, 0x44), 0x44332211u);
}

TEST(FrameBuffer, SwapExchangesFrontAndBackAndCountsFrames)
{
    CFrameBuffer& frame = GetFrameBuffer();
    EXPECT_EQ(frame.GetWidth(), 640u);
    EXPECT_EQ(frame.GetHeight(), 448u);
    const uint32_t swaps = frame.GetSwapCount();
    uint32_t* first = frame.GetBackBuffer();
    frame.FillBack(0xFF0000FFu);
    frame.Swap();
    EXPECT_EQ(frame.GetFrontBuffer(), first);
    EXPECT_NE(frame.GetBackBuffer(), first);
    frame.FillBack(0xFF00FF00u);
    EXPECT_EQ(frame.GetFrontPixel(639, 447), 0xFF0000FFu);
    frame.Swap();
    EXPECT_EQ(frame.GetFrontPixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(frame.GetBackPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(frame.GetSwapCount(), swaps + 2);
}

TEST(FrameBuffer, DepthFillsEveryPixel)
{
    CFrameBuffer& frame = GetFrameBuffer();
    frame.FillDepth(0.5f);
    EXPECT_EQ(frame.GetDepth(0, 0), 0.5f);
    EXPECT_EQ(frame.GetDepth(639, 447), 0.5f);
}
