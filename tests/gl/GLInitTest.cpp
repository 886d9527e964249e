#include <gtest/gtest.h>

#include "gl/GLInit.h"
#include "support/FreshProcess.h"

TEST(GLInit, StartsOnceAndAnswersZero)
{
    // Only a process in which nothing started the library shows it unstarted.
    ExpectPassesInFreshProcess([] {
        EXPECT_FALSE(zglIsInitialized());
        EXPECT_EQ(zglInit(), 0);
        EXPECT_EQ(zglInit(), 0);
        EXPECT_TRUE(zglIsInitialized());
    });
}

TEST(GLInit, FlickerFilterChoosesTheReadCircuitAlpha)
{
    const struct {
        int32_t mode, kept;
        uint8_t alpha;
    } cases[] = {{1, 1, 0x7F}, {0, 0, 0xFF}, {2, 1, 0x7F}};
    for (const auto& c : cases) {
        zglSetFlickerFilter(c.mode);
        EXPECT_EQ(zglGetFlickerFilter(), c.kept);
        EXPECT_EQ(zglGetReadCircuitAlpha(), c.alpha);
    }
}

TEST(GLInit, PoolSizesGoToTheirBuffers)
{
    zglSetPoolSize(1, 2048);
    zglSetPoolSize(kZglPoolCommand, 4096);
    zglSetPoolSize(kZglPoolBuffer, 512);
    EXPECT_EQ(zglGetPoolSize(kZglPoolCommand), 4096u);
    EXPECT_EQ(zglGetPoolSize(kZglPoolBuffer), 512u);
    // Every other kind names the third buffer.
    EXPECT_EQ(zglGetPoolSize(7), 2048u);
    zglSetPoolSize(0, 100);
    EXPECT_EQ(zglGetPoolSize(1), 100u);
}
