#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gl/GL.h"
#include "platform/graphics/FrameBuffer.h"

namespace {
constexpr uint32_t kLastX = CFrameBuffer::kDefaultWidth - 1;
constexpr uint32_t kLastY = CFrameBuffer::kDefaultHeight - 1;
}  // namespace

TEST(GL, ClearFillsTheBackBufferAndSwapShowsIt)
{
    CFrameBuffer& frame = GetFrameBuffer();
    // Whatever earlier tests drew: a shown frame of one colour to start from.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    zglSwapBuffers();
    const uint32_t swaps = frame.GetSwapCount();
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(frame.GetBackPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(frame.GetBackPixel(kLastX, kLastY), 0xFF0000FFu);
    EXPECT_EQ(frame.GetFrontPixel(0, 0), 0u);   // not shown yet
    zglSwapBuffers();
    EXPECT_EQ(frame.GetFrontPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(frame.GetFrontPixel(kLastX, kLastY), 0xFF0000FFu);
    EXPECT_EQ(frame.GetSwapCount(), swaps + 1);

    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    zglSwapBuffers();
    EXPECT_EQ(frame.GetFrontPixel(320, 224), 0xFF00FF00u);
    EXPECT_EQ(frame.GetBackPixel(320, 224), 0xFF0000FFu);   // the frame before
}

TEST(GL, ClearColourIsClampedAndRounded)
{
    const struct { float r, g, b, a; uint32_t pixel; } cases[] = {
        {0.0f, 0.0f, 1.0f, 0.5f, 0x80FF0000u},
        {2.0f, -1.0f, NAN, 1.0f, 0xFF0000FFu},
        {0.2f, 0.4f, 0.6f, 0.0f, 0x00996633u},
    };
    for (const auto& c : cases) {
        glClearColor(c.r, c.g, c.b, c.a);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(GetFrameBuffer().GetBackPixel(1, 1), c.pixel) << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
}

TEST(GL, ClearTouchesOnlyTheBuffersTheMaskNames)
{
    CFrameBuffer& frame = GetFrameBuffer();
    frame.GetDepthBuffer()[5] = 0.25f;
    frame.GetBackBuffer()[5] = 0x12345678u;
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);

    glClear(GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(frame.GetDepth(5, 0), 1.0f);
    EXPECT_EQ(frame.GetBackPixel(5, 0), 0x12345678u);

    frame.GetDepthBuffer()[5] = 0.25f;
    glClear(GL_COLOR_BUFFER_BIT | 0x1);   // unknown bits are ignored
    EXPECT_EQ(frame.GetBackPixel(5, 0), 0xFFFF0000u);
    EXPECT_EQ(frame.GetDepth(5, 0), 0.25f);
}

TEST(GL, DisplaySizeChangesAndRefusesOutOfRangeSizes)
{
    CFrameBuffer& frame = GetFrameBuffer();
    ASSERT_TRUE(zglSetDisplaySize(512, 448));
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    zglSwapBuffers();
    GLsizei width = 0, height = 0;
    const uint32_t* front = zglGetFrontBuffer(&width, &height);
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 448);
    EXPECT_EQ(front[512 * 448 - 1], 0xFFFF0000u);
    for (const auto& size : std::vector<std::pair<GLsizei, GLsizei>>{{0, 448}, {5000, 448}, {512, -1}}) {
        EXPECT_FALSE(zglSetDisplaySize(size.first, size.second));
        EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
        EXPECT_EQ(frame.GetWidth(), 512u);
    }
    ASSERT_TRUE(zglSetDisplaySize(640, 448));
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(frame.GetBackPixel(kLastX, kLastY), 0xFFFF0000u);
}

TEST(GL, DrawImageAtRow40LosesItsLastRows)
{
    std::vector<uint32_t> image(640 * 448);
    for (size_t i = 0; i < image.size(); ++i) image[i] = 0xFF000000u | uint32_t(i / 640);   // red = row
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    zglDrawImage(image.data(), 0, 40, 0, 1.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    CFrameBuffer& frame = GetFrameBuffer();
    EXPECT_EQ(frame.GetBackPixel(320, 39), 0xFF000000u);
    EXPECT_EQ(frame.GetBackPixel(0, 40), 0xFF000000u);       // image row 0
    EXPECT_EQ(frame.GetBackPixel(639, 41), 0xFF000001u);
    EXPECT_EQ(frame.GetBackPixel(639, kLastY), 0xFF000000u | 407u);   // rows 408..447 fell off
}
