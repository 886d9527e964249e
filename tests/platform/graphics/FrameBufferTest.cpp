#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/FrameBuffer.h"
#include "platform/host/ZeroedPages.h"
#include "support/FreshProcess.h"
#include "support/ManualTimerFixture.h"

TEST(FrameBuffer, PixelsAreAlphaBlueGreenRedFromHighToLowByte)
{
    EXPECT_EQ(CFrameBuffer::MakePixel(0x11, 0x22, 0x33, 0x44), 0x44332211u);
}

// The start-up timer's mark of the first frame shown: written by the first
// swap of the process only.
TEST(FrameBuffer, OnlyTheFirstSwapMarksTheFirstFrame)
{
    ExpectPassesInFreshProcess([] {
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
        setenv("ZOV_STARTUP_MARK_FD", std::to_string(fds[1]).c_str(), 1);
        CFrameBuffer& frame = GetFrameBuffer();
        frame.Swap();
        frame.Swap();
        char text[128] = {};
        const ssize_t n = read(fds[0], text, sizeof text - 1);
        ASSERT_GT(n, 0);
        const std::string marks(text, size_t(n));
        EXPECT_EQ(marks.rfind("frame ", 0), 0u) << marks;
        EXPECT_EQ(marks.find('\n'), marks.size() - 1) << marks;
    });
}

namespace {

// The "THPeligible" entry of the mapping that holds the address (the system
// may back it with large pages), or "" when none says.
std::string LargePageEligibility(const void* address)
{
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        uintptr_t start = 0, end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-') inside = start <= at && at < end;
        else if (inside && line.rfind("THPeligible:", 0) == 0) return line.substr(line.find_last_of(" \t") + 1);
    }
    return "";
}

bool LargePagesOffered()
{
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string text;
    std::getline(setting, text);
    return !text.empty() && text.find("[never]") == std::string::npos;
}

}  // namespace

// The default buffers are drawn whole every frame: they start on a large
// page and the system may give them large pages (where it offers any).
TEST(FrameBuffer, DefaultBuffersMayTakeLargePages)
{
    if (!LargePagesOffered()) GTEST_SKIP() << "the system offers no large pages";
    CFrameBuffer& frame = GetFrameBuffer();
    ASSERT_EQ(frame.GetWidth(), CFrameBuffer::kDefaultWidth);
    for (const void* buffer : {static_cast<const void*>(frame.GetFrontBuffer()),
                               static_cast<const void*>(frame.GetBackBuffer()),
                               static_cast<const void*>(frame.GetDepthBuffer())})
        EXPECT_EQ(LargePageEligibility(buffer), "1") << buffer;
    const uintptr_t first = reinterpret_cast<uintptr_t>(std::min<const uint32_t*>(frame.GetFrontBuffer(), frame.GetBackBuffer()));
    EXPECT_EQ(first % CZeroedPages::kLargePage, 0u);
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

TEST(FrameBuffer, ResizesWithinLimitsAndReturnsToStaticStorage)
{
    CFrameBuffer& frame = GetFrameBuffer();
    const uint32_t* defaultBack = frame.GetBackBuffer();
    ASSERT_TRUE(frame.SetSize(512, 448));
    EXPECT_EQ(frame.GetWidth(), 512u);
    EXPECT_EQ(frame.GetHeight(), 448u);
    EXPECT_NE(frame.GetBackBuffer(), defaultBack);
    frame.FillBack(0xFF112233u);
    frame.FillDepth(0.25f);
    EXPECT_EQ(frame.GetBackPixel(511, 447), 0xFF112233u);
    EXPECT_EQ(frame.GetDepth(511, 447), 0.25f);
    // Out of range: refused, the size kept.
    const struct { uint32_t w, h; } refused[] = {{0, 448}, {640, 0}, {5000, 448}, {640, 4097}};
    for (const auto& r : refused) {
        EXPECT_FALSE(frame.SetSize(r.w, r.h)) << r.w << "x" << r.h;
        EXPECT_EQ(frame.GetWidth(), 512u);
        EXPECT_EQ(frame.GetBackPixel(511, 447), 0xFF112233u);
    }
    ASSERT_TRUE(frame.SetSize(640, 448));
    // Back in the static buffers, whichever of the two is the back one now.
    const uint32_t* back = frame.GetBackBuffer();
    frame.Swap();
    EXPECT_TRUE(back == defaultBack || frame.GetBackBuffer() == defaultBack);
    EXPECT_TRUE(frame.SetSize(1, 4096));
    EXPECT_TRUE(frame.SetSize(640, 448));
}

TEST(FrameBuffer, DrawImageClipsToTheBuffer)
{
    CFrameBuffer& frame = GetFrameBuffer();
    frame.FillBack(0xFF000000u);
    // An image whose pixel value tells its row and column.
    std::vector<uint32_t> image(640 * 448);
    for (uint32_t y = 0; y < 448; ++y)
        for (uint32_t x = 0; x < 640; ++x) image[y * 640 + x] = 0xFF000000u | y << 12 | x;
    frame.DrawImage(image.data(), 640, 448, 0, 40, false, 1.0f);
    EXPECT_EQ(frame.GetBackPixel(0, 39), 0xFF000000u);          // above the image
    EXPECT_EQ(frame.GetBackPixel(0, 40), image[0]);
    EXPECT_EQ(frame.GetBackPixel(639, 447), image[407 * 640 + 639]);   // its last 40 rows are gone

    // Left and up off the buffer, twice the size, blended: buffer pixel
    // (x, y) shows image pixel ((x + 4) / 2, (y + 2) / 2).
    frame.FillBack(0xFF0000FFu);
    std::vector<uint32_t> small(4 * 2, 0x80FF0000u);   // half-transparent blue
    small[1 * 4 + 2] = 0xFF00FF00u;                      // opaque green
    frame.DrawImage(small.data(), 4, 2, -4, -2, true, 2.0f);
    EXPECT_EQ(frame.GetBackPixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(frame.GetBackPixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(frame.GetBackPixel(2, 0), 0xBF80007Fu);   // blue at 128/255 over red
    EXPECT_EQ(frame.GetBackPixel(4, 0), 0xFF0000FFu);   // beyond the image
    EXPECT_EQ(frame.GetBackPixel(0, 2), 0xFF0000FFu);
}

namespace {
std::vector<uint64_t> g_waits;
uint64_t* g_clock = nullptr;
// A wait that moves the replaced clock to the tick asked for.
void WaitOnManualClock(uint64_t tick)
{
    g_waits.push_back(tick);
    *g_clock = tick;
}
}  // namespace

// 1/60 s is 9803.92 ticks of 1.7 microseconds; 1/50 s is 11764.7.
TEST_F(ManualTimerFixture, PacedSwapWaitsForTheNextBlank)
{
    CFrameBuffer& frame = GetFrameBuffer();
    g_clock = &now;
    g_waits.clear();
    frame.SetWaitUntil(WaitOnManualClock);
    frame.SetPacing(true);
    const uint32_t swaps = frame.GetSwapCount();

    now = 100;
    frame.Swap();
    now += 1000;   // a short frame: the next blank
    frame.Swap();
    now += 25000;  // a long frame misses two blanks and waits for the third
    frame.Swap();
    EXPECT_EQ(g_waits, (std::vector<uint64_t>{9804, 19608, 49020}));
    EXPECT_EQ(frame.GetSwapCount(), swaps + 3);

    ASSERT_TRUE(frame.SetRefreshRate(50));
    EXPECT_FALSE(frame.SetRefreshRate(59));
    EXPECT_EQ(frame.GetRefreshRate(), 50u);
    frame.Swap();
    EXPECT_EQ(g_waits.back(), 58824u);   // 5/50 s

    // Unpaced swaps never wait.
    frame.SetPacing(false);
    frame.Swap();
    EXPECT_EQ(g_waits.size(), 4u);
    frame.SetRefreshRate(60);
    frame.SetWaitUntil(nullptr);
}

TEST(FrameBuffer, PacingFollowsTheEnvironment)
{
    CFrameBuffer& frame = GetFrameBuffer();
    const struct { const char* value; bool paced; } cases[] = {{nullptr, true}, {"1", false}, {"0", true}, {"", true}};
    for (const auto& c : cases) {
        if (c.value) setenv("ZOV_NO_PACING", c.value, 1);
        else unsetenv("ZOV_NO_PACING");
        frame.ConfigurePacingFromEnvironment();
        EXPECT_EQ(frame.IsPaced(), c.paced) << (c.value ? c.value : "unset");
    }
    frame.SetPacing(false);
    unsetenv("ZOV_NO_PACING");
}
