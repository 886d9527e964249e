#pragma once
// The rasteriser of the GL library: triangles, lines and points in screen
// space (pixels, y down from the top row), already clipped to the view
// volume, turned into fragments that are textured, fogged, depth-tested,
// blended and written inside a clip box. Only the library includes this.
#include <cstdint>

#include "gl/GLContext.h"

// Attributes carried to each fragment, in this order.
enum : int { kAttrRed, kAttrGreen, kAttrBlue, kAttrAlpha, kAttrU, kAttrV, kAttrFog, kAttrCount };

struct SRasterVertex {
    float x = 0, y = 0;   // pixels, y down
    float z = 0;          // depth 0..1
    float invW = 1;       // 1 / clip w
    float attr[kAttrCount] = {};
};

// What every fragment of one draw call is treated with.
struct SFragmentState {
    uint32_t* colour = nullptr;
    float* depth = nullptr;
    uint32_t width = 0;
    // The box fragments may land in: [x0, x1) x [y0, y1), rows from the top.
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool depthTest = false;
    GLenum depthFunc = GL_LESS;
    bool depthWrite = true;
    bool blend = false;
    GLenum blendSource = GL_ONE, blendDestination = GL_ZERO;
    const SGLTexture* texture = nullptr;
    bool replace = false;
    bool fog = false;
    float fogColour[3] = {};
};

void RasterTriangle(const SFragmentState& state, const SRasterVertex& a, const SRasterVertex& b,
                    const SRasterVertex& c);
void RasterLine(const SFragmentState& state, const SRasterVertex& a, const SRasterVertex& b);
// A square of side pixels centred on the vertex.
void RasterPoint(const SFragmentState& state, const SRasterVertex& vertex, float side);
