#include "gl/GL.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/FrameBuffer.h"

namespace {
struct SClearState {
    uint32_t pixel = CFrameBuffer::MakePixel(0, 0, 0, 0);
    float depth = 1.0f;
};
constinit SClearState g_clear;

uint8_t ToByte(GLclampf component)
{
    // NaN compares false both ways and ends up as 0.
    const float clamped = component > 0.0f ? std::min(component, 1.0f) : 0.0f;
    return static_cast<uint8_t>(std::lround(clamped * 255.0f));
}
}  // namespace

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    g_clear.pixel = CFrameBuffer::MakePixel(ToByte(red), ToByte(green), ToByte(blue), ToByte(alpha));
}

void glClear(GLbitfield mask)
{
    CFrameBuffer& frame = GetFrameBuffer();
    if (mask & GL_COLOR_BUFFER_BIT) frame.FillBack(g_clear.pixel);
    if (mask & GL_DEPTH_BUFFER_BIT) frame.FillDepth(g_clear.depth);
}

void zglSwapBuffers() { GetFrameBuffer().Swap(); }
