#include "gl/GLRaster.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Vertex positions are snapped to 1/4096 pixel for coverage; edge functions
// are exact integers on that grid, so shared edges neither leave gaps nor
// draw twice, and no edge moves by more than 1/8192 pixel. Positions within
// the viewport's limits (2^15 pixels) keep every product inside 2^58.
constexpr int64_t kSubPixels = 4096;

int64_t FloorDiv(int64_t a, int64_t b)  // b > 0
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

float Unit(uint32_t word, int shift) { return float((word >> shift) & 0xFF) * (1.0f / 255.0f); }

uint32_t ToByte(float value)
{
    value = value > 0.0f ? std::min(value, 1.0f) : 0.0f;
    return uint32_t(value * 255.0f + 0.5f);
}

// Texel coordinates: repeat wraps into the texture, clamp stops at its edge.
// Scaled() leaves a repeated coordinate at most one texel outside.
int32_t Wrap(int32_t i, int32_t size, bool repeat)
{
    if (repeat) return i < 0 ? i + size : (i >= size ? i - size : i);
    return std::clamp(i, 0, size - 1);
}

// The texture coordinate times the size, kept where int32 arithmetic holds
// (repeat: the fraction only; clamp: just outside the edges). NaN gives 0.
float Scaled(float coordinate, uint32_t size, bool repeat)
{
    if (!(std::fabs(coordinate) < 1e6f)) coordinate = std::isnan(coordinate) ? 0.0f : (coordinate > 0 ? 1e6f : -1e6f);
    if (repeat) coordinate -= std::floor(coordinate);
    else coordinate = std::clamp(coordinate, -1.0f, 2.0f);
    return coordinate * float(size);
}

uint32_t Texel(const SGLTexture& texture, int32_t x, int32_t y)
{
    const size_t i = size_t(y) * texture.width + size_t(x);
    return texture.indexed ? texture.palette[texture.indices[i]] : texture.texels[i];
}

// The texel word at (u, v): the nearest texel, or the four around it
// weighted in 1/256 steps.
uint32_t Sample(const SGLTexture& texture, bool linear, float u, float v)
{
    const int32_t w = int32_t(texture.width), h = int32_t(texture.height);
    const float su = Scaled(u, texture.width, texture.repeatS);
    const float sv = Scaled(v, texture.height, texture.repeatT);
    if (!linear)
        return Texel(texture, Wrap(int32_t(std::floor(su)), w, texture.repeatS),
                     Wrap(int32_t(std::floor(sv)), h, texture.repeatT));
    const float fx = su - 0.5f, fy = sv - 0.5f;
    const float bx = std::floor(fx), by = std::floor(fy);
    // Weights rounded to the nearest 1/256: a coordinate a hair short of a
    // texel centre samples that texel alone.
    const uint32_t ax = uint32_t((fx - bx) * 256.0f + 0.5f), ay = uint32_t((fy - by) * 256.0f + 0.5f);
    const int32_t x0 = Wrap(int32_t(bx), w, texture.repeatS), x1 = Wrap(int32_t(bx) + 1, w, texture.repeatS);
    const int32_t y0 = Wrap(int32_t(by), h, texture.repeatT), y1 = Wrap(int32_t(by) + 1, h, texture.repeatT);
    const uint32_t t00 = Texel(texture, x0, y0), t10 = Texel(texture, x1, y0);
    const uint32_t t01 = Texel(texture, x0, y1), t11 = Texel(texture, x1, y1);
    const uint32_t w00 = (256 - ax) * (256 - ay), w10 = ax * (256 - ay), w01 = (256 - ax) * ay, w11 = ax * ay;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = ((t00 >> shift) & 0xFF) * w00 + ((t10 >> shift) & 0xFF) * w10 +
                           ((t01 >> shift) & 0xFF) * w01 + ((t11 >> shift) & 0xFF) * w11;
        out |= ((c + 32768) >> 16) << shift;
    }
    return out;
}

bool DepthPasses(GLenum function, float z, float stored)
{
    switch (function) {
    case GL_LESS: return z < stored;
    case GL_LEQUAL: return z <= stored;
    case GL_EQUAL: return z == stored;
    case GL_GREATER: return z > stored;
    case GL_GEQUAL: return z >= stored;
    case GL_NOTEQUAL: return z != stored;
    case GL_ALWAYS: return true;
    default: return false;
    }
}

void Factor(GLenum factor, const float source[4], const float destination[4], float out[4])
{
    for (int k = 0; k < 4; ++k) {
        switch (factor) {
        case GL_ZERO: out[k] = 0.0f; break;
        case GL_ONE: out[k] = 1.0f; break;
        case GL_SRC_COLOR: out[k] = source[k]; break;
        case GL_SRC_ALPHA: out[k] = source[3]; break;
        case GL_ONE_MINUS_SRC_ALPHA: out[k] = 1.0f - source[3]; break;
        case GL_DST_COLOR: out[k] = destination[k]; break;
        default: out[k] = 0.0f; break;
        }
    }
}

// Interpolated values, in this order: depth, 1/w, then each attribute
// times 1/w.
constexpr int kPlanes = kAttrCount + 2;

// A run of count fragments from buffer index i on, the interpolated values
// stepping by dX from one to the next. Compiled once for each combination of
// the per-fragment stages, so the loop carries no tests for stages that are
// off.
template <bool kDepth, bool kTexture, bool kFog, bool kBlend>
void Span(const SFragmentState& s, bool linear, size_t i, int64_t count, float interp[kPlanes], const float dX[kPlanes])
{
    for (int64_t n = 0; n < count; ++n, ++i) {
        float v[kPlanes];
        for (int j = 0; j < kPlanes; ++j) {
            v[j] = interp[j];
            interp[j] += dX[j];
        }
        if (kDepth) {
            if (!DepthPasses(s.depthFunc, v[0], s.depth[i])) continue;
            if (s.depthWrite) s.depth[i] = v[0];
        }
        const float w = 1.0f / v[1];
        float c[4] = {v[2 + kAttrRed] * w, v[2 + kAttrGreen] * w, v[2 + kAttrBlue] * w, v[2 + kAttrAlpha] * w};
        if (kTexture) {
            const uint32_t t = Sample(*s.texture, linear, v[2 + kAttrU] * w, v[2 + kAttrV] * w);
            for (int k = 0; k < 4; ++k) c[k] = s.replace ? Unit(t, 8 * k) : c[k] * Unit(t, 8 * k);
        }
        if (kFog) {
            const float f = std::clamp(v[2 + kAttrFog] * w, 0.0f, 1.0f);
            for (int k = 0; k < 3; ++k) c[k] = f * c[k] + (1.0f - f) * s.fogColour[k];
        }
        uint32_t& pixel = s.colour[i];
        if (kBlend) {
            const float d[4] = {Unit(pixel, 0), Unit(pixel, 8), Unit(pixel, 16), Unit(pixel, 24)};
            float sf[4], df[4];
            Factor(s.blendSource, c, d, sf);
            Factor(s.blendDestination, c, d, df);
            for (int k = 0; k < 4; ++k) c[k] = c[k] * sf[k] + d[k] * df[k];
        }
        pixel = ToByte(c[0]) | ToByte(c[1]) << 8 | ToByte(c[2]) << 16 | ToByte(c[3]) << 24;
    }
}

using SpanFunction = void (*)(const SFragmentState&, bool, size_t, int64_t, float*, const float*);

template <int kIndex>
constexpr SpanFunction SpanAt()
{
    return Span<(kIndex & 1) != 0, (kIndex & 2) != 0, (kIndex & 4) != 0, (kIndex & 8) != 0>;
}

constexpr SpanFunction kSpans[16] = {SpanAt<0>(),  SpanAt<1>(),  SpanAt<2>(),  SpanAt<3>(), SpanAt<4>(),  SpanAt<5>(),
                                     SpanAt<6>(),  SpanAt<7>(),  SpanAt<8>(),  SpanAt<9>(), SpanAt<10>(), SpanAt<11>(),
                                     SpanAt<12>(), SpanAt<13>(), SpanAt<14>(), SpanAt<15>()};

SpanFunction SpanFor(const SFragmentState& s)
{
    return kSpans[(s.depthTest ? 1 : 0) | (s.texture ? 2 : 0) | (s.fog ? 4 : 0) | (s.blend ? 8 : 0)];
}
}  // namespace

void RasterTriangle(const SFragmentState& s, const SRasterVertex& a, const SRasterVertex& b0, const SRasterVertex& c0)
{
    const SRasterVertex* v[3] = {&a, &b0, &c0};
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
        X[k] = std::llround(double(v[k]->x) * kSubPixels);
        Y[k] = std::llround(double(v[k]->y) * kSubPixels);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    // Bounding box in pixels, inside the clip box.
    const int64_t minX = std::max<int64_t>(FloorDiv(std::min({X[0], X[1], X[2]}), kSubPixels), s.x0);
    const int64_t maxX = std::min<int64_t>(FloorDiv(std::max({X[0], X[1], X[2]}), kSubPixels), s.x1 - 1);
    const int64_t minY = std::max<int64_t>(FloorDiv(std::min({Y[0], Y[1], Y[2]}), kSubPixels), s.y0);
    const int64_t maxY = std::min<int64_t>(FloorDiv(std::max({Y[0], Y[1], Y[2]}), kSubPixels), s.y1 - 1);
    if (minX > maxX || minY > maxY) return;

    // Edge k runs from vertex k to vertex k+1; inside is E >= bias, where the
    // bias keeps pixel centres exactly on an edge for top and left edges only.
    int64_t rowE[3], stepX[3], stepY[3], bias[3];
    const int64_t px = minX * kSubPixels + kSubPixels / 2, py = minY * kSubPixels + kSubPixels / 2;
    for (int k = 0; k < 3; ++k) {
        const int n = (k + 1) % 3;
        const int64_t dx = X[n] - X[k], dy = Y[n] - Y[k];
        rowE[k] = dx * (py - Y[k]) - dy * (px - X[k]);
        stepX[k] = -dy * kSubPixels;
        stepY[k] = dx * kSubPixels;
        bias[k] = (dy < 0 || (dy == 0 && dx > 0)) ? 0 : 1;
    }

    // Attribute planes, from the positions as given: the grid is for
    // coverage only, and would shift a minified texture by whole texels.
    float value[3][kPlanes];
    for (int k = 0; k < 3; ++k) {
        value[k][0] = v[k]->z;
        value[k][1] = v[k]->invW;
        for (int j = 0; j < kAttrCount; ++j) value[k][2 + j] = v[k]->attr[j] * v[k]->invW;
    }
    const float x0 = v[0]->x, y0 = v[0]->y;
    const float x10 = v[1]->x - x0, y10 = v[1]->y - y0;
    const float x20 = v[2]->x - x0, y20 = v[2]->y - y0;
    const float det = x10 * y20 - x20 * y10;
    float dX[kPlanes], dY[kPlanes], origin[kPlanes];
    const float cx = float(minX) + 0.5f - x0, cy = float(minY) + 0.5f - y0;
    // A sliver whose area vanishes in floats, though not on the grid, takes
    // its first vertex's values throughout.
    const bool flat = !(std::fabs(det) > 0.0f);
    for (int j = 0; j < kPlanes; ++j) {
        const float f10 = value[1][j] - value[0][j], f20 = value[2][j] - value[0][j];
        dX[j] = flat ? 0.0f : (f10 * y20 - f20 * y10) / det;
        dY[j] = flat ? 0.0f : (f20 * x10 - f10 * x20) / det;
        origin[j] = value[0][j] + dX[j] * cx + dY[j] * cy;
    }

    // Minified or magnified: texel area against pixel area.
    bool linear = false;
    if (s.texture) {
        const float du1 = v[1]->attr[kAttrU] - v[0]->attr[kAttrU], dv1 = v[1]->attr[kAttrV] - v[0]->attr[kAttrV];
        const float du2 = v[2]->attr[kAttrU] - v[0]->attr[kAttrU], dv2 = v[2]->attr[kAttrV] - v[0]->attr[kAttrV];
        const float texels = std::fabs(du1 * dv2 - du2 * dv1) * float(s.texture->width) * float(s.texture->height);
        linear = texels > std::fabs(det) ? s.texture->minLinear : s.texture->magLinear;
    }

    const SpanFunction span = SpanFor(s);
    for (int64_t y = minY; y <= maxY; ++y) {
        int64_t left = 0, right = maxX - minX;
        for (int k = 0; k < 3; ++k) {
            const int64_t e = rowE[k], step = stepX[k];
            if (step > 0) left = std::max(left, CeilDiv(bias[k] - e, step));
            else if (step < 0) right = std::min(right, FloorDiv(e - bias[k], -step));
            else if (e < bias[k]) right = -1;
            rowE[k] += stepY[k];
        }
        if (left <= right) {
            const float fy = float(y - minY), fx = float(left);
            float interp[kPlanes];
            for (int j = 0; j < kPlanes; ++j) interp[j] = origin[j] + dY[j] * fy + dX[j] * fx;
            span(s, linear, size_t(y) * s.width + size_t(minX + left), right - left + 1, interp, dX);
        }
    }
}

void RasterLine(const SFragmentState& s, const SRasterVertex& a, const SRasterVertex& b)
{
    const SpanFunction span = SpanFor(s);
    const bool magnify = s.texture && s.texture->magLinear;
    constexpr float kNoStep[kPlanes] = {};
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float length = std::max(std::fabs(dx), std::fabs(dy));
    // Clipped end points lie in the view volume, so the count stays small.
    const int64_t steps = std::llround(std::min(length, 65536.0f));
    if (steps <= 0) return;
    for (int64_t n = 0; n < steps; ++n) {
        const float t = float(n) / float(steps);   // the first pixel in, the last one out
        const int64_t x = int64_t(std::floor(a.x + t * dx)), y = int64_t(std::floor(a.y + t * dy));
        if (x < s.x0 || x >= s.x1 || y < s.y0 || y >= s.y1) continue;
        float interp[kPlanes] = {a.z + t * (b.z - a.z), a.invW + t * (b.invW - a.invW)};
        for (int k = 0; k < kAttrCount; ++k)
            interp[2 + k] = a.attr[k] * a.invW + t * (b.attr[k] * b.invW - a.attr[k] * a.invW);
        span(s, magnify, size_t(y) * s.width + size_t(x), 1, interp, kNoStep);
    }
}

void RasterPoint(const SFragmentState& s, const SRasterVertex& vertex, float side)
{
    const int64_t n = std::max<int64_t>(1, std::llround(std::min(side, 4096.0f)));
    const int64_t left = int64_t(std::floor(vertex.x - float(n) * 0.5f + 0.5f));
    const int64_t top = int64_t(std::floor(vertex.y - float(n) * 0.5f + 0.5f));
    const SpanFunction span = SpanFor(s);
    const bool magnify = s.texture && s.texture->magLinear;
    constexpr float kNoStep[kPlanes] = {};
    float values[kPlanes] = {vertex.z, 1.0f};
    std::copy(vertex.attr, vertex.attr + kAttrCount, values + 2);
    const int64_t x0 = std::max<int64_t>(left, s.x0), x1 = std::min<int64_t>(left + n, s.x1);
    for (int64_t y = std::max<int64_t>(top, s.y0); y < std::min<int64_t>(top + n, s.y1) && x0 < x1; ++y) {
        float interp[kPlanes];
        std::copy(values, values + kPlanes, interp);
        span(s, magnify, size_t(y) * s.width + size_t(x0), x1 - x0, interp, kNoStep);
    }
}
