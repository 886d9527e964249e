#include <gtest/gtest.h>

#include <vector>

#include "platform/mpeg/MpegColour.h"

TEST(MpegColour, ConvertsStudioRangeColours)
{
    struct Case {
        int32_t y, cb, cr;
        uint32_t pixel;
    };
    const Case cases[] = {
        {16, 128, 128, 0xFF000000u},   // black
        {235, 128, 128, 0xFFFFFFFFu},  // white
        {126, 128, 128, 0xFF808080u},  // grey, 128.5 rounded down
        {81, 90, 240, 0xFF0000FFu},    // red, green and blue clamped
        {0, 255, 0, 0xFFED2400u},      // below black: red clamped to 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(MpegYCbCrToPixel(c.y, c.cb, c.cr), c.pixel) << c.y << " " << c.cb << " " << c.cr;
}

TEST(MpegColour, PutsThePictureTopLeftAndTheRestBlack)
{
    // 3 x 3 luma, 2 x 2 chroma: the last column and row use the second chroma sample.
    const uint8_t luma[] = {16, 235, 126, 0, 235, 16, 126, 0, 126, 126, 235, 0};
    const uint8_t cb[] = {128, 128, 128, 90};
    const uint8_t cr[] = {128, 128, 128, 240};
    std::vector<uint32_t> frame(kMpegFrameWidth * kMpegFrameHeight, 0x12345678u);
    ASSERT_TRUE(MpegConvertPicture({3, 3, luma, 4, cb, cr, 2}, frame.data()));
    EXPECT_EQ(frame[0], 0xFF000000u);
    EXPECT_EQ(frame[1], 0xFFFFFFFFu);
    EXPECT_EQ(frame[2 * kMpegFrameWidth + 2], MpegYCbCrToPixel(235, 90, 240));
    EXPECT_EQ(frame[2 * kMpegFrameWidth + 1], MpegYCbCrToPixel(126, 128, 128));
    EXPECT_EQ(frame[3], kMpegBlackPixel);
    EXPECT_EQ(frame[3 * kMpegFrameWidth], kMpegBlackPixel);
    EXPECT_EQ(frame.back(), kMpegBlackPixel);
}

TEST(MpegColour, RefusesPicturesLargerThanTheFrame)
{
    std::vector<uint8_t> plane(1024 * 4, 16);
    std::vector<uint32_t> frame(kMpegFrameWidth * kMpegFrameHeight, 7u);
    EXPECT_FALSE(MpegConvertPicture({641, 2, plane.data(), 1024, plane.data(), plane.data(), 512}, frame.data()));
    EXPECT_FALSE(MpegConvertPicture({16, 449, plane.data(), 0, plane.data(), plane.data(), 0}, frame.data()));
    EXPECT_FALSE(MpegConvertPicture({0, 16, plane.data(), 0, plane.data(), plane.data(), 0}, frame.data()));
    EXPECT_EQ(frame[0], 7u);
    EXPECT_EQ(kMpegFrameMacroblocks, 1120);
}
