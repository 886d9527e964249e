// The geometry half of a draw call: fetch each vertex from its source,
// transform it, light and fog it, then assemble points, lines and triangles,
// clip them against the view volume in homogeneous space, cull by winding
// and hand them to the rasteriser.
#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>
#include <vector>

#include "gl/GLRaster.h"
#include "platform/graphics/FrameBuffer.h"

namespace {

struct SClipVertex {
    float p[4] = {};              // clip space
    float attr[kAttrCount] = {};
    float size[2] = {};           // sprite width and height (eye units)
    bool finite = true;
};

// Homogeneous clipping: a polygon of at most 3 + 6 vertices.
constexpr int kMaxPolygon = 9;

// Distance to clip plane k (inside >= 0): w + x, w - x, w + y, w - y, w + z, w - z.
float PlaneDistance(const SClipVertex& v, int plane)
{
    const float c = v.p[plane / 2];
    return plane % 2 == 0 ? v.p[3] + c : v.p[3] - c;
}

uint32_t Outcode(const SClipVertex& v)
{
    uint32_t code = 0;
    for (int plane = 0; plane < 6; ++plane)
        if (PlaneDistance(v, plane) < 0.0f) code |= 1u << plane;
    return code;
}

SClipVertex Lerp(const SClipVertex& a, const SClipVertex& b, float t)
{
    SClipVertex out;
    for (int k = 0; k < 4; ++k) out.p[k] = a.p[k] + (b.p[k] - a.p[k]) * t;
    for (int k = 0; k < kAttrCount; ++k) out.attr[k] = a.attr[k] + (b.attr[k] - a.attr[k]) * t;
    return out;
}

// Sutherland-Hodgman against the planes the outcodes name; the number of
// vertices left.
int ClipPolygon(SClipVertex* polygon, int count, uint32_t planes)
{
    SClipVertex scratch[kMaxPolygon];
    for (int plane = 0; plane < 6 && count > 0; ++plane) {
        if (!(planes & (1u << plane))) continue;
        int out = 0;
        for (int i = 0; i < count; ++i) {
            const SClipVertex& a = polygon[i];
            const SClipVertex& b = polygon[(i + 1) % count];
            const float da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
            if (da >= 0.0f) scratch[out++] = a;
            if ((da >= 0.0f) != (db >= 0.0f) && out < kMaxPolygon) scratch[out++] = Lerp(a, b, da / (da - db));
        }
        count = out;
        std::copy(scratch, scratch + count, polygon);
    }
    return count;
}

struct SViewport {
    float x, y, halfWidth, halfHeight;   // window coordinates, y up
    float bufferHeight;
};

// Perspective division and the viewport: screen pixels, y down. False for a
// vertex on the eye plane (nothing sensible to draw).
bool Project(const SViewport& view, const SClipVertex& in, SRasterVertex& out)
{
    if (!(in.p[3] > 1e-20f)) return false;
    const float invW = 1.0f / in.p[3];
    out.x = view.x + (in.p[0] * invW + 1.0f) * view.halfWidth;
    out.y = view.bufferHeight - (view.y + (in.p[1] * invW + 1.0f) * view.halfHeight);
    out.z = std::clamp(in.p[2] * invW * 0.5f + 0.5f, 0.0f, 1.0f);
    out.invW = invW;
    std::copy(in.attr, in.attr + kAttrCount, out.attr);
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// An enabled light as a draw call's vertices meet it: what does not depend
// on the vertex is worked out once, by the operations that worked it out for
// each vertex, so that every vertex gets the same colour as before.
struct SLightTerm {
    const SGLLight* light = nullptr;
    bool directional = false;
    bool dark = false;             // directional, and its spot cone holds no vertex
    float direction[3] = {};       // directional: towards the light, of unit length
    bool spot = false;
    float spotLength = 0.0f;       // of the spot's direction
    float spotCosine = 0.0f;       // of the spot's cutoff angle

    SLightTerm() = default;
    explicit SLightTerm(const SGLLight& l) : light(&l), directional(l.position[3] == 0.0f), spot(l.cutoff != 180.0f)
    {
        if (spot) {
            const float* s = l.direction;
            spotLength = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            spotCosine = std::cos(l.cutoff * 3.14159265f / 180.0f);
        }
        if (!directional) return;
        std::copy(l.position, l.position + 3, direction);
        Normalise(direction);
        dark = spot && !InCone(direction);
    }
    static void Normalise(float v[3])
    {
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (length > 0.0f)
            for (int k = 0; k < 3; ++k) v[k] /= length;
    }
    // Whether a vertex the unit vector toward the light is l from lies in
    // the spot's cone.
    bool InCone(const float l[3]) const
    {
        const float* s = light->direction;
        const float cosine = spotLength > 0.0f ? -(l[0] * s[0] + l[1] * s[1] + l[2] * s[2]) / spotLength : -1.0f;
        return !(cosine < spotCosine);
    }
};

class CDrawCall {
public:
    CDrawCall(SGLContext& gl, const SGLVertexSource& source) : m_gl(gl), m_source(source) {}
    void Run(GLenum mode, uint32_t first, uint32_t count, const uint16_t* indices);

private:
    bool SetUpFragments();
    // Each vertex of the draw; with project, its outcode and projection too.
    void TransformVertices(uint32_t low, uint32_t high, bool project);
    void Light(const float eye[4], const float normal[3], float colour[4]) const;
    float FogFactor(const float eye[4]) const;
    void Triangle(const SClipVertex& a, const SClipVertex& b, const SClipVertex& c, bool cull);
    // A triangle of the draw's own vertices (indices from m_low on), whose
    // outcodes and projections were worked out once a vertex.
    void MeshTriangle(uint32_t a, uint32_t b, uint32_t c, bool cull);
    void Clipped(const SClipVertex& a, const SClipVertex& b, const SClipVertex& c, uint32_t planes, bool cull);
    // Culls by winding when asked, then rasterises.
    void Raster(const SRasterVertex& p, const SRasterVertex& q, const SRasterVertex& r, bool cull);
    void Line(const SClipVertex& a, const SClipVertex& b);
    void Point(const SClipVertex& v);
    uint32_t Index(uint32_t n, uint32_t first, const uint16_t* indices) const
    {
        return (indices ? indices[n] : first + n) - m_low;
    }
    const SClipVertex& Vertex(uint32_t n, uint32_t first, const uint16_t* indices) const
    {
        return m_vertices[Index(n, first, indices)];
    }

    SGLContext& m_gl;
    const SGLVertexSource& m_source;
    SFragmentState m_fragments;
    SViewport m_view{};
    uint32_t m_low = 0;
    float m_normalMatrix[9] = {};
    SLightTerm m_lights[std::extent_v<decltype(SGLContext::lights)>];
    int m_lightCount = 0;
    static std::vector<SClipVertex> m_vertices;
    // Each vertex's outcode and, where it projects, its place on the screen.
    struct SScreenVertex {
        uint32_t outcode = 0;
        bool projects = false;
        SRasterVertex screen;
    };
    static std::vector<SScreenVertex> m_screen;
};

std::vector<SClipVertex> CDrawCall::m_vertices;
std::vector<CDrawCall::SScreenVertex> CDrawCall::m_screen;

bool CDrawCall::SetUpFragments()
{
    CFrameBuffer& frame = GetFrameBuffer();
    const int64_t height = frame.GetHeight();
    SFragmentState& s = m_fragments;
    s.colour = frame.GetBackBuffer();
    // Asked for only by a depth-tested draw: a clear waits until then.
    s.depth = m_gl.depthTest ? frame.GetDepthBuffer() : nullptr;
    s.width = frame.GetWidth();
    // The box: viewport, scissor box and buffer, in rows from the top.
    const int32_t* vp = m_gl.viewport;
    int64_t x0 = vp[0], x1 = int64_t(vp[0]) + vp[2], y0 = height - (int64_t(vp[1]) + vp[3]), y1 = height - vp[1];
    if (m_gl.scissorTest) {
        const int32_t* sc = m_gl.scissor;
        x0 = std::max<int64_t>(x0, sc[0]);
        x1 = std::min<int64_t>(x1, int64_t(sc[0]) + sc[2]);
        y0 = std::max<int64_t>(y0, height - (int64_t(sc[1]) + sc[3]));
        y1 = std::min<int64_t>(y1, height - sc[1]);
    }
    s.x0 = int32_t(std::max<int64_t>(x0, 0));
    s.x1 = int32_t(std::min<int64_t>(x1, s.width));
    s.y0 = int32_t(std::max<int64_t>(y0, 0));
    s.y1 = int32_t(std::min<int64_t>(y1, height));
    if (s.x0 >= s.x1 || s.y0 >= s.y1) return false;

    s.depthTest = m_gl.depthTest;
    s.depthFunc = m_gl.depthFunc;
    s.depthWrite = m_gl.depthWrite;
    s.blend = m_gl.blend;
    s.blendSource = m_gl.blendSource;
    s.blendDestination = m_gl.blendDestination;
    s.texture = m_gl.texture2D ? BoundTexture() : nullptr;
    s.replace = m_gl.textureMode == GL_REPLACE;
    s.fog = m_gl.fog;
    std::copy(m_gl.fogColour, m_gl.fogColour + 3, s.fogColour);
    m_view = {float(vp[0]), float(vp[1]), float(vp[2]) * 0.5f, float(vp[3]) * 0.5f, float(height)};
    return true;
}

void CDrawCall::Light(const float eye[4], const float normal[3], float colour[4]) const
{
    float n[3] = {m_normalMatrix[0] * normal[0] + m_normalMatrix[3] * normal[1] + m_normalMatrix[6] * normal[2],
                  m_normalMatrix[1] * normal[0] + m_normalMatrix[4] * normal[1] + m_normalMatrix[7] * normal[2],
                  m_normalMatrix[2] * normal[0] + m_normalMatrix[5] * normal[1] + m_normalMatrix[8] * normal[2]};
    if (m_gl.normalize) {
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0.0f)
            for (float& c : n) c /= length;
    }
    float sum[3] = {m_gl.ambientModel[0], m_gl.ambientModel[1], m_gl.ambientModel[2]};
    for (int t = 0; t < m_lightCount; ++t) {
        const SLightTerm& term = m_lights[t];
        const SGLLight& light = *term.light;
        float toLight[3];
        const float* l = term.direction;
        float attenuation = 1.0f;
        if (term.dark) continue;
        if (!term.directional) {
            for (int k = 0; k < 3; ++k) toLight[k] = light.position[k] / light.position[3] - eye[k];
            const float d = std::sqrt(toLight[0] * toLight[0] + toLight[1] * toLight[1] + toLight[2] * toLight[2]);
            const float denominator = light.attenuation[0] + light.attenuation[1] * d + light.attenuation[2] * d * d;
            if (denominator > 0.0f) attenuation = 1.0f / denominator;
            SLightTerm::Normalise(toLight);
            if (term.spot && !term.InCone(toLight)) continue;
            l = toLight;
        }
        const float diffuse = std::max(0.0f, n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
        for (int k = 0; k < 3; ++k) sum[k] += attenuation * (light.ambient[k] + diffuse * light.diffuse[k]);
    }
    for (int k = 0; k < 3; ++k) colour[k] = std::clamp(colour[k] * sum[k], 0.0f, 1.0f);
}

float CDrawCall::FogFactor(const float eye[4]) const
{
    const float distance = std::fabs(eye[3] != 0.0f ? eye[2] / eye[3] : eye[2]);
    float f = 1.0f;
    switch (m_gl.fogMode) {
    case GL_LINEAR:
        f = m_gl.fogEnd != m_gl.fogStart ? (m_gl.fogEnd - distance) / (m_gl.fogEnd - m_gl.fogStart) : 1.0f;
        break;
    case GL_EXP: f = std::exp(-m_gl.fogDensity * distance); break;
    case GL_EXP2: f = std::exp(-(m_gl.fogDensity * distance) * (m_gl.fogDensity * distance)); break;
    default: break;
    }
    return std::clamp(f, 0.0f, 1.0f);
}

void CDrawCall::TransformVertices(uint32_t low, uint32_t high, bool project)
{
    const SGLMatrix& mv = ModelviewMatrix();
    const SGLMatrix& pr = ProjectionMatrix();
    const SGLMatrix mvp = Multiply(pr, mv);
    const bool lit = m_gl.lighting && m_source.normal.enabled;
    const bool needEye = lit || m_gl.fog;
    if (lit) {
        // Normals go through the inverse transpose of the modelview's 3 x 3.
        const float a = mv[0], b = mv[4], c = mv[8], d = mv[1], e = mv[5], f = mv[9], g = mv[2], h = mv[6], i = mv[10];
        const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
        const float det = a * A + b * B + c * C;
        const float r = det != 0.0f ? 1.0f / det : 0.0f;
        // Inverse-transpose, stored column-major.
        const float inverseTranspose[9] = {A * r, -(b * i - c * h) * r, (b * f - c * e) * r,
                                           B * r, (a * i - c * g) * r,  -(a * f - c * d) * r,
                                           C * r, -(a * h - b * g) * r, (a * e - b * d) * r};
        std::copy(inverseTranspose, inverseTranspose + 9, m_normalMatrix);
        m_lightCount = 0;
        for (const SGLLight& light : m_gl.lights)
            if (light.enabled) m_lights[m_lightCount++] = SLightTerm(light);
    }
    const SGLArray& position = m_source.position;
    m_vertices.resize(high - low + 1);
    for (uint32_t n = low; n <= high; ++n) {
        SClipVertex& out = m_vertices[n - low];
        const float* in = reinterpret_cast<const float*>(position.data + size_t(n) * position.stride);
        const float object[4] = {in[0], in[1], position.size > 2 ? in[2] : 0.0f, position.size > 3 ? in[3] : 1.0f};
        float eye[4] = {};
        if (needEye) {
            for (int row = 0; row < 4; ++row)
                eye[row] = mv[row] * object[0] + mv[4 + row] * object[1] + mv[8 + row] * object[2] + mv[12 + row] * object[3];
            for (int row = 0; row < 4; ++row)
                out.p[row] = pr[row] * eye[0] + pr[4 + row] * eye[1] + pr[8 + row] * eye[2] + pr[12 + row] * eye[3];
        } else {
            for (int row = 0; row < 4; ++row)
                out.p[row] = mvp[row] * object[0] + mvp[4 + row] * object[1] + mvp[8 + row] * object[2] + mvp[12 + row] * object[3];
        }
        out.finite = std::isfinite(out.p[0]) && std::isfinite(out.p[1]) && std::isfinite(out.p[2]) && std::isfinite(out.p[3]);

        const uint32_t word = m_source.colour.enabled
                                  ? *reinterpret_cast<const uint32_t*>(m_source.colour.data + size_t(n) * m_source.colour.stride)
                                  : m_source.colourWord;
        float* colour = out.attr + kAttrRed;
        for (int k = 0; k < 4; ++k) colour[k] = float((word >> (8 * k)) & 0xFF) * (1.0f / 255.0f);
        if (lit) Light(eye, reinterpret_cast<const float*>(m_source.normal.data + size_t(n) * m_source.normal.stride), colour);
        out.attr[kAttrFog] = m_gl.fog ? FogFactor(eye) : 1.0f;
        if (m_source.texCoord.enabled) {
            const float* t = reinterpret_cast<const float*>(m_source.texCoord.data + size_t(n) * m_source.texCoord.stride);
            out.attr[kAttrU] = t[0];
            out.attr[kAttrV] = t[1];
        } else {
            out.attr[kAttrU] = out.attr[kAttrV] = 0.0f;
        }
        if (m_source.pointSize.enabled) {
            const float* s = reinterpret_cast<const float*>(m_source.pointSize.data + size_t(n) * m_source.pointSize.stride);
            out.size[0] = s[0];
            out.size[1] = s[1];
        } else {
            out.size[0] = out.size[1] = m_gl.pointSize;
        }
    }
    if (!project) return;
    // Most of a mesh's vertices serve several triangles: each is tested
    // against the view volume and projected once.
    m_screen.resize(m_vertices.size());
    for (size_t k = 0; k < m_vertices.size(); ++k) {
        SScreenVertex& vertex = m_screen[k];
        vertex.outcode = Outcode(m_vertices[k]);
        vertex.projects = vertex.outcode == 0 && Project(m_view, m_vertices[k], vertex.screen);
    }
}

void CDrawCall::Triangle(const SClipVertex& a, const SClipVertex& b, const SClipVertex& c, bool cull)
{
    if (!a.finite || !b.finite || !c.finite) return;
    const uint32_t codeA = Outcode(a), codeB = Outcode(b), codeC = Outcode(c);
    if (codeA & codeB & codeC) return;   // wholly outside one plane
    if ((codeA | codeB | codeC) == 0) {   // wholly inside: nothing to clip
        SRasterVertex p, q, r;
        if (Project(m_view, a, p) && Project(m_view, b, q) && Project(m_view, c, r)) Raster(p, q, r, cull);
        return;
    }
    Clipped(a, b, c, codeA | codeB | codeC, cull);
}

void CDrawCall::MeshTriangle(uint32_t a, uint32_t b, uint32_t c, bool cull)
{
    if (!m_vertices[a].finite || !m_vertices[b].finite || !m_vertices[c].finite) return;
    const SScreenVertex &p = m_screen[a], &q = m_screen[b], &r = m_screen[c];
    if (p.outcode & q.outcode & r.outcode) return;   // wholly outside one plane
    if ((p.outcode | q.outcode | r.outcode) == 0) {   // wholly inside: nothing to clip
        if (p.projects && q.projects && r.projects) Raster(p.screen, q.screen, r.screen, cull);
        return;
    }
    Clipped(m_vertices[a], m_vertices[b], m_vertices[c], p.outcode | q.outcode | r.outcode, cull);
}

void CDrawCall::Clipped(const SClipVertex& a, const SClipVertex& b, const SClipVertex& c, uint32_t planes, bool cull)
{
    SClipVertex polygon[kMaxPolygon] = {a, b, c};
    const int count = ClipPolygon(polygon, 3, planes);
    SRasterVertex screen[kMaxPolygon];
    for (int i = 0; i < count; ++i)
        if (!Project(m_view, polygon[i], screen[i])) return;
    for (int i = 1; i + 1 < count; ++i) Raster(screen[0], screen[i], screen[i + 1], cull);
}

void CDrawCall::Raster(const SRasterVertex& p, const SRasterVertex& q, const SRasterVertex& r, bool cull)
{
    if (cull) {
        // Winding in window coordinates (y up): counter-clockwise is positive.
        const float windowArea = -((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y));
        const bool front = (m_gl.frontFace == GL_CCW) == (windowArea > 0.0f);
        if (m_gl.cullMode == GL_FRONT_AND_BACK || (m_gl.cullMode == GL_FRONT) == front) return;
    }
    RasterTriangle(m_fragments, p, q, r);
}

void CDrawCall::Line(const SClipVertex& a, const SClipVertex& b)
{
    if (!a.finite || !b.finite) return;
    const uint32_t codeA = Outcode(a), codeB = Outcode(b);
    if (codeA & codeB) return;
    SClipVertex ends[2] = {a, b};
    float t0 = 0.0f, t1 = 1.0f;
    for (int plane = 0; plane < 6; ++plane) {
        const float da = PlaneDistance(a, plane), db = PlaneDistance(b, plane);
        if (da < 0.0f && db < 0.0f) return;
        if (da < 0.0f) t0 = std::max(t0, da / (da - db));
        else if (db < 0.0f) t1 = std::min(t1, da / (da - db));
    }
    if (t0 >= t1) return;
    ends[0] = Lerp(a, b, t0);
    ends[1] = Lerp(a, b, t1);
    SRasterVertex p, q;
    if (Project(m_view, ends[0], p) && Project(m_view, ends[1], q)) RasterLine(m_fragments, p, q);
}

void CDrawCall::Point(const SClipVertex& v)
{
    if (!v.finite) return;
    if (!m_gl.spriteMode) {
        SRasterVertex p;
        if (Outcode(v) == 0 && Project(m_view, v, p)) RasterPoint(m_fragments, p, m_gl.pointSize);
        return;
    }
    // A sprite: a rectangle around the point in clip space, sized by the
    // projection's scale, with the whole texture from its top-left corner.
    const SGLMatrix& pr = ProjectionMatrix();
    // Upward on screen whichever way the projection turns y.
    const float hx = 0.5f * v.size[0] * std::fabs(pr[0]), hy = 0.5f * v.size[1] * std::fabs(pr[5]);
    SClipVertex corner[4] = {v, v, v, v};
    const float offsets[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};   // top-left, top-right, bottom-left, bottom-right
    for (int k = 0; k < 4; ++k) {
        corner[k].p[0] += offsets[k][0] * hx;
        corner[k].p[1] += offsets[k][1] * hy;
        corner[k].attr[kAttrU] = offsets[k][0] > 0 ? 1.0f : 0.0f;
        corner[k].attr[kAttrV] = offsets[k][1] > 0 ? 0.0f : 1.0f;
        corner[k].finite = std::isfinite(corner[k].p[0]) && std::isfinite(corner[k].p[1]);
    }
    Triangle(corner[0], corner[2], corner[3], false);
    Triangle(corner[0], corner[3], corner[1], false);
}

void CDrawCall::Run(GLenum mode, uint32_t first, uint32_t count, const uint16_t* indices)
{
    ZglStatistics& statistics = m_gl.statistics;
    ++statistics.drawCalls;
    statistics.vertices += count;
    const uint32_t per = mode == GL_TRIANGLES ? 3 : mode == GL_LINES ? 2 : 1;
    const uint32_t primitives = count / per;
    (mode == GL_TRIANGLES ? statistics.triangles : mode == GL_LINES ? statistics.lines : statistics.points) += primitives;
    if (primitives == 0 || !SetUpFragments()) return;

    uint32_t low = first, high = first + count - 1;
    if (indices) {
        const auto [lowest, highest] = std::minmax_element(indices, indices + count);
        low = *lowest;
        high = *highest;
    }
    m_low = low;
    TransformVertices(low, high, mode == GL_TRIANGLES);
    for (uint32_t n = 0; n < primitives * per; n += per) {
        switch (mode) {
        case GL_TRIANGLES:
            MeshTriangle(Index(n, first, indices), Index(n + 1, first, indices), Index(n + 2, first, indices),
                         m_gl.cullFace);
            break;
        case GL_LINES: Line(Vertex(n, first, indices), Vertex(n + 1, first, indices)); break;
        default: Point(Vertex(n, first, indices)); break;
        }
    }
}

}  // namespace

void DrawVertices(const SGLVertexSource& source, GLenum mode, uint32_t first, uint32_t count, const uint16_t* indices)
{
    try {
        CDrawCall(GetGLContext(), source).Run(mode, first, count, indices);
    } catch (const std::bad_alloc&) {
        SetGLError(GL_OUT_OF_MEMORY);
    }
}
