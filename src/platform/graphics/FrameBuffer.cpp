#include "platform/graphics/FrameBuffer.h"

#include <algorithm>

namespace {
// Constant-initialised: no constructor runs and nothing is allocated.
constinit CFrameBuffer g_frameBuffer;
}  // namespace

CFrameBuffer& GetFrameBuffer() { return g_frameBuffer; }

void CFrameBuffer::FillBack(uint32_t pixel)
{
    uint32_t* back = GetBackBuffer();
    std::fill(back, back + kPixelCount, pixel);
}

void CFrameBuffer::FillDepth(float depth) { std::fill(m_depth, m_depth + kPixelCount, depth); }

void CFrameBuffer::Swap()
{
    m_front = 1 - m_front;
    ++m_swaps;
}
