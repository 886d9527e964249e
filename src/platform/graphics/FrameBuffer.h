#pragma once
// The display memory of the graphics stand-in: a front buffer (shown) and a
// back buffer (drawn into), 32 bits a pixel as 0xAABBGGRR, rows from the top,
// and the one depth buffer of the same size. The default 640 x 448 buffers
// live in static storage, so the boot and a halt screen draw after memory
// has run out; another display size is allocated when it is set. What it
// shows is read back (screen shots, tests) and, when the program opened one,
// handed at each swap to whatever shows it (the present hook: a window).
//
// A swap can be paced to the display's refresh (60 Hz NTSC, 50 Hz PAL): it
// then returns at the next vertical blank of the kernel-timing stand-in's
// clock. Pacing is off until the program turns it on, so tests run unpaced;
// tests that check pacing replace the clock and the wait.
#include <cstdint>

#include "platform/host/ZeroedPages.h"

class CFrameBuffer {
public:
    static constexpr uint32_t kDefaultWidth = 640;
    static constexpr uint32_t kDefaultHeight = 448;
    static constexpr uint32_t kMaxSide = 4096;

    // Pixels from colour components 0..255.
    static constexpr uint32_t MakePixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
    {
        return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(alpha) << 24;
    }

    // The display size. A side outside 1..kMaxSide, or buffers that cannot be
    // allocated, are refused (false) and the old size is kept. The buffers'
    // contents are undefined after a change.
    bool SetSize(uint32_t width, uint32_t height);
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }

    // Drawing: the back buffer and the depth buffer, GetWidth() pixels a row.
    // A whole-buffer depth fill waits for the buffer's next use, which is
    // asking for it here: a frame that draws nothing depth-tested costs no
    // depth fill, and a fill that nothing used is replaced by the next.
    uint32_t* GetBackBuffer() { return m_colour[1 - m_front]; }
    float* GetDepthBuffer()
    {
        if (m_depthFillPending) ApplyDepthFill();
        return m_depth;
    }
    void FillBack(uint32_t pixel);
    void FillDepth(float depth);
    // How many whole-buffer depth fills were carried out.
    uint32_t GetDepthFillCount() const { return m_depthFills; }
    // Fills the rectangle (x, y, width, height; rows from the top), clipped
    // to the buffers.
    void FillBackRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t pixel);
    void FillDepthRect(int32_t x, int32_t y, int32_t width, int32_t height, float depth);

    // Draws an image of imageWidth x imageHeight pixels into the back buffer
    // with its top-left corner at (x, y), every image pixel covering scale x
    // scale buffer pixels (nearest sampling). Whatever falls outside the
    // buffer is dropped. With blend the image's alpha mixes it over what is
    // there; else its pixels are copied.
    void DrawImage(const uint32_t* pixels, uint32_t imageWidth, uint32_t imageHeight, int32_t x, int32_t y,
                   bool blend, float scale);

    // Showing: the back buffer becomes the front buffer and the other way
    // round, at the next vertical blank when paced. The first swap marks the
    // first frame shown for the start-up timer (see StartupMark.h); every
    // swap runs the frame-shown hooks (FrameClock.h).
    void Swap();
    uint32_t GetSwapCount() const { return m_swaps; }
    // Called at every swap, right after the buffers changed places and before
    // the frame-shown hooks, with the front buffer to show and the context
    // given; null for none (headless).
    using PresentHook = void (*)(const CFrameBuffer& frame, void* context);
    void SetPresentHook(PresentHook hook, void* context)
    {
        m_present = hook;
        m_presentContext = context;
    }

    // Pacing. The refresh rate is 60 or 50 Hz (other rates are refused).
    bool SetRefreshRate(uint32_t hertz);
    uint32_t GetRefreshRate() const { return m_refreshRate; }
    void SetPacing(bool on) { m_paced = on; }
    bool IsPaced() const { return m_paced; }
    // The program's choice: paced unless ZOV_NO_PACING is "1" or a fixed-step
    // clock runs (FrameClock.h) with nothing to watch; a window shows the
    // fixed-step frames paced unless ZOV_NO_PACING is "1".
    void ConfigurePacingFromEnvironment(bool window = false);
    // How a paced swap waits until a kernel clock tick (test seam); null
    // restores the sleeping wait.
    using WaitUntilFunction = void (*)(uint64_t tick);
    void SetWaitUntil(WaitUntilFunction wait) { m_waitUntil = wait; }
    // The kernel clock tick of the vertical blank the last paced swap waited
    // for.
    uint64_t GetLastBlankTick() const { return m_lastBlankTick; }

    // Reading back what is shown (screen shots, tests).
    const uint32_t* GetFrontBuffer() const { return m_colour[m_front]; }
    uint32_t GetFrontPixel(uint32_t x, uint32_t y) const { return m_colour[m_front][y * m_width + x]; }
    uint32_t GetBackPixel(uint32_t x, uint32_t y) const { return m_colour[1 - m_front][y * m_width + x]; }
    float GetDepth(uint32_t x, uint32_t y) const { return m_depthFillPending ? m_pendingDepth : m_depth[y * m_width + x]; }

private:
    static constexpr uint32_t kDefaultPixels = kDefaultWidth * kDefaultHeight;

    void WaitForBlank();
    void ApplyDepthFill();

    // The buffers of the default size, outside the object: all zero, they
    // take no room in the program file (the object itself holds non-zero
    // starting values). There is one frame buffer in the process. They are
    // drawn whole from the first frame on, so they fill whole large pages,
    // which the system is asked to use: each brings 2 MB in at its first
    // touch, where small pages would take 512 faults, most of the first
    // frames' time on a loaded machine.
    struct alignas(CZeroedPages::kLargePage) SDefaultPixels {
        uint32_t colour[2][kDefaultPixels];
        float depth[kDefaultPixels];
    };
    static SDefaultPixels s_defaultPixels;
    static const bool s_defaultPixelsAdvised;
    // The allocated buffers of another size, one block for both colours.
    uint32_t* m_allocatedColour = nullptr;
    float* m_allocatedDepth = nullptr;

    uint32_t* m_colour[2] = {s_defaultPixels.colour[0], s_defaultPixels.colour[1]};
    float* m_depth = s_defaultPixels.depth;
    uint32_t m_width = kDefaultWidth;
    uint32_t m_height = kDefaultHeight;
    uint32_t m_front = 0;
    uint32_t m_swaps = 0;
    bool m_depthFillPending = false;
    float m_pendingDepth = 0.0f;
    uint32_t m_depthFills = 0;

    bool m_paced = false;
    uint32_t m_refreshRate = 60;
    uint64_t m_lastBlankTick = 0;
    WaitUntilFunction m_waitUntil = nullptr;
    uint64_t m_lastHostBlankNs = 0;  // the host clock's last blank, when a fixed-step run is paced
    PresentHook m_present = nullptr;
    void* m_presentContext = nullptr;
};

// The one display of the process.
CFrameBuffer& GetFrameBuffer();
