#include "platform/graphics/FrameBuffer.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <thread>

#include "platform/host/FrameClock.h"
#include "platform/host/Settings.h"
#include "platform/host/ZeroedPages.h"
#include "platform/host/StartupMark.h"
#include "platform/kernel/Timer.h"

constinit CFrameBuffer::SDefaultPixels CFrameBuffer::s_defaultPixels{};
// Before main, before anything draws.
const bool CFrameBuffer::s_defaultPixelsAdvised = [] {
    AdviseLargePages(&s_defaultPixels, sizeof s_defaultPixels);
    return true;
}();

namespace {
// Constant-initialised: no constructor runs and nothing is allocated.
constinit CFrameBuffer g_frameBuffer;

constexpr uint64_t kNanosecondsPerSecond = 1000000000;

void SleepUntilTick(uint64_t tick)
{
    for (uint64_t now = KernelClockTicks(); now < tick; now = KernelClockTicks())
        std::this_thread::sleep_for(std::chrono::nanoseconds((tick - now) * kKernelNanosecondsPerTick));
}

// The part of [start, start + length) that lies in [0, limit).
bool ClipSpan(int64_t start, int64_t length, int64_t limit, int64_t& first, int64_t& end)
{
    first = std::max<int64_t>(start, 0);
    end = std::min<int64_t>(start + length, limit);
    return first < end;
}

// Fills count words with one value as fast as memset fills bytes: on x86 with
// the string store memset itself uses for large blocks, which writes whole
// cache lines without reading them first (a loop of stores reads each line
// before it writes it, about twice the time); elsewhere a plain fill.
template <class T>
void FillWords(T* words, size_t count, T value)
{
    static_assert(sizeof(T) == 4);
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("rep stosl" : "+D"(words), "+c"(count) : "a"(std::bit_cast<uint32_t>(value)) : "memory");
#else
    std::fill(words, words + count, value);
#endif
}

uint8_t Channel(uint32_t pixel, int shift) { return static_cast<uint8_t>(pixel >> shift); }

// Source over destination by the source's alpha, each channel rounded.
uint32_t BlendOver(uint32_t source, uint32_t destination)
{
    const uint32_t alpha = source >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t s = Channel(source, shift), d = Channel(destination, shift);
        out |= ((s * alpha + d * (255 - alpha) + 127) / 255) << shift;
    }
    return out;
}
}  // namespace

CFrameBuffer& GetFrameBuffer() { return g_frameBuffer; }

bool CFrameBuffer::SetSize(uint32_t width, uint32_t height)
{
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide) return false;
    if (width == m_width && height == m_height) return true;
    uint32_t* colour = nullptr;
    float* depth = nullptr;
    if (width != kDefaultWidth || height != kDefaultHeight) {
        const size_t pixels = size_t(width) * height;
        colour = new (std::nothrow) uint32_t[pixels * 2]();
        depth = new (std::nothrow) float[pixels]();
        if (!colour || !depth) {
            delete[] colour;
            delete[] depth;
            return false;
        }
    }
    delete[] m_allocatedColour;
    delete[] m_allocatedDepth;
    m_allocatedColour = colour;
    m_allocatedDepth = depth;
    if (colour) {
        m_colour[0] = colour;
        m_colour[1] = colour + size_t(width) * height;
        m_depth = depth;
    } else {
        m_colour[0] = s_defaultPixels.colour[0];
        m_colour[1] = s_defaultPixels.colour[1];
        m_depth = s_defaultPixels.depth;
    }
    m_width = width;
    m_height = height;
    return true;
}

void CFrameBuffer::FillBack(uint32_t pixel) { FillWords(GetBackBuffer(), size_t(m_width) * m_height, pixel); }

void CFrameBuffer::FillDepth(float depth)
{
    m_pendingDepth = depth;
    m_depthFillPending = true;
}

void CFrameBuffer::ApplyDepthFill()
{
    m_depthFillPending = false;
    FillWords(m_depth, size_t(m_width) * m_height, m_pendingDepth);
    ++m_depthFills;
}

void CFrameBuffer::FillBackRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t pixel)
{
    int64_t x0, x1, y0, y1;
    if (!ClipSpan(x, width, m_width, x0, x1) || !ClipSpan(y, height, m_height, y0, y1)) return;
    uint32_t* back = GetBackBuffer();
    for (int64_t row = y0; row < y1; ++row) FillWords(back + row * m_width + x0, size_t(x1 - x0), pixel);
}

void CFrameBuffer::FillDepthRect(int32_t x, int32_t y, int32_t width, int32_t height, float depth)
{
    int64_t x0, x1, y0, y1;
    if (!ClipSpan(x, width, m_width, x0, x1) || !ClipSpan(y, height, m_height, y0, y1)) return;
    float* buffer = GetDepthBuffer();
    for (int64_t row = y0; row < y1; ++row) FillWords(buffer + row * m_width + x0, size_t(x1 - x0), depth);
}

void CFrameBuffer::DrawImage(const uint32_t* pixels, uint32_t imageWidth, uint32_t imageHeight, int32_t x, int32_t y,
                             bool blend, float scale)
{
    if (!pixels || imageWidth == 0 || imageHeight == 0 || !(scale > 0.0f) || !std::isfinite(scale)) return;
    // The drawn size, limited so that the arithmetic below stays exact.
    const double drawnWidth = std::min(std::round(double(imageWidth) * scale), 1e9);
    const double drawnHeight = std::min(std::round(double(imageHeight) * scale), 1e9);
    int64_t x0, x1, y0, y1;
    if (!ClipSpan(x, int64_t(drawnWidth), m_width, x0, x1) || !ClipSpan(y, int64_t(drawnHeight), m_height, y0, y1))
        return;
    uint32_t* back = GetBackBuffer();
    const bool unscaled = drawnWidth == imageWidth && drawnHeight == imageHeight;
    for (int64_t row = y0; row < y1; ++row) {
        const int64_t sourceRow = unscaled ? row - y : std::min<int64_t>(int64_t((row - y) / double(scale)), imageHeight - 1);
        const uint32_t* source = pixels + sourceRow * imageWidth;
        uint32_t* target = back + row * m_width;
        if (unscaled && !blend) {
            std::memcpy(target + x0, source + (x0 - x), size_t(x1 - x0) * sizeof(uint32_t));
            continue;
        }
        for (int64_t column = x0; column < x1; ++column) {
            const int64_t sourceColumn =
                unscaled ? column - x : std::min<int64_t>(int64_t((column - x) / double(scale)), imageWidth - 1);
            const uint32_t pixel = source[sourceColumn];
            target[column] = blend ? BlendOver(pixel, target[column]) : pixel;
        }
    }
}

void CFrameBuffer::Swap()
{
    if (m_paced) WaitForBlank();
    m_front = 1 - m_front;
    if (m_present) m_present(*this, m_presentContext);
    // The start-up timer learns when the first frame was shown.
    if (++m_swaps == 1) host::MarkFirstFrame();
    host::NotifyFrameShown();
}

bool CFrameBuffer::SetRefreshRate(uint32_t hertz)
{
    if (hertz != 60 && hertz != 50) return false;
    m_refreshRate = hertz;
    return true;
}

void CFrameBuffer::ConfigurePacingFromEnvironment(bool window)
{
    // A fixed-step clock only moves when frames are shown, so headless there
    // is no refresh to wait for; a window still shows them at its rate.
    m_paced = !host::IsSettingOn("ZOV_NO_PACING") && (host::GetFrameStepMs() == 0 || window);
}

// Blanks fall on multiples of the refresh period of the kernel clock; the
// swap waits for the first one after now. A fixed-step kernel clock moves
// only as frames are shown, so a window showing its frames is paced by the
// host's clock instead: a refresh period after the last blank, or now when
// the game fell further behind than that.
void CFrameBuffer::WaitForBlank()
{
    if (host::GetFrameStepMs() != 0 && !m_waitUntil) {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::nanoseconds(kNanosecondsPerSecond / m_refreshRate);
        const auto now = Clock::now();
        auto blank = Clock::time_point(std::chrono::nanoseconds(m_lastHostBlankNs)) + period;
        if (blank < now) blank = now;
        std::this_thread::sleep_until(blank);
        m_lastHostBlankNs = uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(blank.time_since_epoch()).count());
        return;
    }
    const uint64_t nowNs = KernelClockTicks() * kKernelNanosecondsPerTick;
    uint64_t blank = nowNs * m_refreshRate / kNanosecondsPerSecond + 1;
    while (blank * kNanosecondsPerSecond / m_refreshRate <= nowNs) ++blank;
    const uint64_t blankNs = blank * kNanosecondsPerSecond / m_refreshRate;
    const uint64_t tick = (blankNs + kKernelNanosecondsPerTick - 1) / kKernelNanosecondsPerTick;
    m_lastBlankTick = tick;
    (m_waitUntil ? m_waitUntil : SleepUntilTick)(tick);
}
