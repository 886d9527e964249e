#pragma once
// The display memory of the graphics stand-in: a front buffer (shown) and a
// back buffer (drawn into) of 640 x 448 pixels, 32 bits each as 0xAABBGGRR,
// and a depth buffer of the same size. Everything lives in static storage, so
// a halt screen can still be drawn after memory has run out. Swapping the
// buffers counts frames and is not paced.
#include <cstdint>

class CFrameBuffer {
public:
    static constexpr uint32_t kWidth = 640;
    static constexpr uint32_t kHeight = 448;
    static constexpr uint32_t kPixelCount = kWidth * kHeight;

    // Pixels from colour components 0..255.
    static constexpr uint32_t MakePixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
    {
        return uint32_t(red) | uint32_t(green) << 8 | uint32_t(blue) << 16 | uint32_t(alpha) << 24;
    }

    uint32_t GetWidth() const { return kWidth; }
    uint32_t GetHeight() const { return kHeight; }

    // Drawing: the back buffer and the depth buffer, kWidth pixels a row.
    uint32_t* GetBackBuffer() { return m_colour[1 - m_front]; }
    float* GetDepthBuffer() { return m_depth; }
    void FillBack(uint32_t pixel);
    void FillDepth(float depth);

    // Showing: the front buffer becomes the back buffer and the other way round.
    void Swap();
    uint32_t GetSwapCount() const { return m_swaps; }

    // Reading back what is shown (screen shots, tests).
    const uint32_t* GetFrontBuffer() const { return m_colour[m_front]; }
    uint32_t GetFrontPixel(uint32_t x, uint32_t y) const { return m_colour[m_front][y * kWidth + x]; }
    uint32_t GetBackPixel(uint32_t x, uint32_t y) const { return m_colour[1 - m_front][y * kWidth + x]; }
    float GetDepth(uint32_t x, uint32_t y) const { return m_depth[y * kWidth + x]; }

private:
    uint32_t m_colour[2][kPixelCount] = {};
    float m_depth[kPixelCount] = {};
    uint32_t m_front = 0;
    uint32_t m_swaps = 0;
};

// The one display of the process.
CFrameBuffer& GetFrameBuffer();
