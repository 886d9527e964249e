#include "glrecord/GLRecording.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Matrix = SGLMatrices::Matrix;

// The arrays in the bits' order (kGLPositions first).
constexpr int kArrayCount = 5;
constexpr GLenum kArrayNames[kArrayCount] = {GL_VERTEX_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY, GL_NORMAL_ARRAY,
                                             ZGL_POINT_SIZE_ARRAY};
// GL_COLOR_MATERIAL, which the library's lighting always behaves as.
constexpr GLenum kColorMaterial = 0x0B57;

// Bytes a vertex takes in array k; `sizes` holds the floats of a position
// (low byte) and of a texture coordinate (next byte).
uint32_t ElementBytes(int k, uint32_t sizes)
{
    switch (k) {
    case 0: return 4 * (sizes & 0xFF);
    case 1: return 4;
    case 2: return 4 * ((sizes >> 8) & 0xFF);
    case 3: return 12;
    default: return 8;
    }
}

size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

size_t AppendTo(std::vector<uint8_t>& bytes, const void* source, size_t size)
{
    const size_t offset = (bytes.size() + 15) & ~size_t(15);
    bytes.resize(offset + size);
    if (source && size) std::memcpy(bytes.data() + offset, source, size);
    return offset;
}

// The bytes a draw's data takes.
size_t DrawBytes(const SGLCall& draw)
{
    size_t total = draw.u[3] & kGLIndexed ? Align4(size_t(draw.u[1]) * 2) : 0;
    for (int k = 0; k < kArrayCount; ++k)
        if (draw.u[3] & (1u << k)) total += size_t(draw.u[2]) * ElementBytes(k, draw.u[4]);
    return total;
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix out{};
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[k * 4 + row] * b[column * 4 + k];
            out[column * 4 + row] = sum;
        }
    return out;
}

uint32_t ColourWord(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

uint32_t ColourWord(const float* c)
{
    uint32_t word = 0;
    for (int k = 0; k < 4; ++k) word |= uint32_t(std::lround(std::clamp(c[k], 0.0f, 1.0f) * 255.0f)) << (8 * k);
    return word;
}

// The kinds of state the lead-in frame gathers, one entry per key.
enum EKey : uint64_t {
    kKeyCapability = 1, kKeyClient, kKeyClearColor, kKeyViewport, kKeyScissor, kKeyDepthMask, kKeyDepthFunc,
    kKeyBlend, kKeyCullFace, kKeyFrontFace, kKeyColour, kKeyPointSize, kKeySprite, kKeyTexEnv, kKeyLightv,
    kKeyLight, kKeyLightModel, kKeyFogi, kKeyFogf, kKeyFogv, kKeyBind,
};
uint64_t Key(EKey kind, uint32_t a = 0, uint32_t b = 0) { return uint64_t(kind) << 56 | uint64_t(a) << 24 | b; }

GLuint& Name(std::vector<GLuint>& names, uint32_t recorded)
{
    if (recorded >= names.size()) names.resize(size_t(recorded) + 1, 0);
    return names[recorded];
}

void SetPointer(const SGLTable& gl, int k, uint32_t sizes, const uint8_t* data)
{
    switch (k) {
    case 0: gl.VertexPointer(GLint(sizes & 0xFF), GL_FLOAT, 0, data); break;
    case 1: gl.ColorPointer(4, GL_UNSIGNED_BYTE, 0, data); break;
    case 2: gl.TexCoordPointer(GLint((sizes >> 8) & 0xFF), GL_FLOAT, 0, data); break;
    case 3: gl.NormalPointer(GL_FLOAT, 0, data); break;
    default:
        if (gl.PointSizePointer) gl.PointSizePointer(GL_FLOAT, 0, data);
        break;
    }
}

void ReplayDraw(const SGLRecording& recording, const SGLCall& draw, const SGLTable& gl)
{
    const uint8_t* data = recording.At(draw.data);
    const uint32_t arrays = draw.u[3];
    const uint16_t* indices = nullptr;
    if (arrays & kGLIndexed) {
        indices = reinterpret_cast<const uint16_t*>(data);
        data += Align4(size_t(draw.u[1]) * 2);
    }
    for (int k = 0; k < kArrayCount; ++k)
        if (arrays & (1u << k)) {
            SetPointer(gl, k, draw.u[4], data);
            data += size_t(draw.u[2]) * ElementBytes(k, draw.u[4]);
        }
    if (indices) gl.DrawElements(draw.u[0], GLsizei(draw.u[1]), GL_UNSIGNED_SHORT, indices);
    else gl.DrawArrays(draw.u[0], 0, GLsizei(draw.u[1]));
}

// A display list's draws: each with the arrays it was compiled with and,
// without a colour array, the colour current then.
void ReplayList(const SGLRecording& recording, const SGLCall& compile, const SGLTable& gl, SGLNames& names)
{
    gl.NewList(Name(names.lists, compile.u[0]), GL_COMPILE);
    for (uint32_t i = 0; i < compile.u[2]; ++i) {
        const SGLCall& draw = recording.listDraws[compile.u[1] + i];
        for (int k = 0; k < kArrayCount; ++k) {
            if (k == 4 && !gl.PointSizePointer) continue;
            (draw.u[3] & (1u << k) ? gl.EnableClientState : gl.DisableClientState)(kArrayNames[k]);
        }
        if (!(draw.u[3] & kGLColours))
            gl.Color4ub(GLubyte(draw.u[5]), GLubyte(draw.u[5] >> 8), GLubyte(draw.u[5] >> 16),
                        GLubyte(draw.u[5] >> 24));
        ReplayDraw(recording, draw, gl);
    }
    gl.EndList();
}

}  // namespace

// --- Recordings and replays ----------------------------------------------------

size_t SGLRecording::Append(const void* source, size_t size) { return AppendTo(bytes, source, size); }

void SGLMatrices::Apply(EGLOp op, const void* data)
{
    std::vector<Matrix>& stack = mode == GL_PROJECTION ? projection : modelview;
    const auto* floats = static_cast<const float*>(data);
    const auto* planes = static_cast<const double*>(data);
    switch (op) {
    case EGLOp::kMatrixMode: mode = *static_cast<const GLenum*>(data); break;
    case EGLOp::kLoadIdentity: stack.back() = Identity(); break;
    case EGLOp::kLoadMatrix: std::copy(floats, floats + 16, stack.back().begin()); break;
    case EGLOp::kMultMatrix: {
        Matrix m{};
        std::copy(floats, floats + 16, m.begin());
        stack.back() = Multiply(stack.back(), m);
        break;
    }
    case EGLOp::kPushMatrix: stack.push_back(stack.back()); break;
    case EGLOp::kPopMatrix:
        if (stack.size() > 1) stack.pop_back();
        break;
    case EGLOp::kOrtho: {
        const double l = planes[0], r = planes[1], b = planes[2], t = planes[3], n = planes[4], f = planes[5];
        Matrix m = Identity();
        m[0] = float(2 / (r - l));
        m[5] = float(2 / (t - b));
        m[10] = float(-2 / (f - n));
        m[12] = float(-(r + l) / (r - l));
        m[13] = float(-(t + b) / (t - b));
        m[14] = float(-(f + n) / (f - n));
        stack.back() = Multiply(stack.back(), m);
        break;
    }
    case EGLOp::kFrustum: {
        const double l = planes[0], r = planes[1], b = planes[2], t = planes[3], n = planes[4], f = planes[5];
        Matrix m{};
        m[0] = float(2 * n / (r - l));
        m[5] = float(2 * n / (t - b));
        m[8] = float((r + l) / (r - l));
        m[9] = float((t + b) / (t - b));
        m[10] = float(-(f + n) / (f - n));
        m[11] = -1.0f;
        m[14] = float(-2 * f * n / (f - n));
        stack.back() = Multiply(stack.back(), m);
        break;
    }
    default: break;
    }
}

void ReplayCalls(const SGLRecording& recording, size_t begin, size_t end, const SGLTable& gl, SGLNames& names)
{
    for (size_t i = begin; i < end; ++i) {
        const SGLCall& c = recording.calls[i];
        const auto floats = [&] { return reinterpret_cast<const float*>(recording.At(c.data)); };
        const auto planes = [&] { return reinterpret_cast<const double*>(recording.At(c.data)); };
        switch (c.op) {
        case EGLOp::kClearColor: gl.ClearColor(c.f[0], c.f[1], c.f[2], c.f[3]); break;
        case EGLOp::kClear: gl.Clear(c.u[0]); break;
        case EGLOp::kSwap: gl.SwapBuffers(); break;
        case EGLOp::kEnable: gl.Enable(c.u[0]); break;
        case EGLOp::kDisable: gl.Disable(c.u[0]); break;
        case EGLOp::kViewport: gl.Viewport(GLint(c.u[0]), GLint(c.u[1]), GLsizei(c.u[2]), GLsizei(c.u[3])); break;
        case EGLOp::kScissor: gl.Scissor(GLint(c.u[0]), GLint(c.u[1]), GLsizei(c.u[2]), GLsizei(c.u[3])); break;
        case EGLOp::kDepthMask: gl.DepthMask(GLboolean(c.u[0])); break;
        case EGLOp::kDepthFunc: gl.DepthFunc(c.u[0]); break;
        case EGLOp::kBlendFunc: gl.BlendFunc(c.u[0], c.u[1]); break;
        case EGLOp::kCullFace: gl.CullFace(c.u[0]); break;
        case EGLOp::kFrontFace: gl.FrontFace(c.u[0]); break;
        case EGLOp::kColor:
            if (c.u[1]) gl.Color4f(c.f[0], c.f[1], c.f[2], c.f[3]);
            else gl.Color4ub(GLubyte(c.u[0]), GLubyte(c.u[0] >> 8), GLubyte(c.u[0] >> 16), GLubyte(c.u[0] >> 24));
            break;
        case EGLOp::kMatrixMode: gl.MatrixMode(c.u[0]); break;
        case EGLOp::kLoadIdentity: gl.LoadIdentity(); break;
        case EGLOp::kLoadMatrix: gl.LoadMatrixf(floats()); break;
        case EGLOp::kMultMatrix: gl.MultMatrixf(floats()); break;
        case EGLOp::kPushMatrix: gl.PushMatrix(); break;
        case EGLOp::kPopMatrix: gl.PopMatrix(); break;
        case EGLOp::kOrtho: {
            const double* p = planes();
            gl.Ortho(p[0], p[1], p[2], p[3], p[4], p[5]);
            break;
        }
        case EGLOp::kFrustum: {
            const double* p = planes();
            gl.Frustum(p[0], p[1], p[2], p[3], p[4], p[5]);
            break;
        }
        case EGLOp::kEnableClient: gl.EnableClientState(c.u[0]); break;
        case EGLOp::kDisableClient: gl.DisableClientState(c.u[0]); break;
        case EGLOp::kPointSize: gl.PointSize(c.f[0]); break;
        case EGLOp::kSpriteMode:
            if (gl.SpriteMode) gl.SpriteMode(GLboolean(c.u[0]));
            break;
        case EGLOp::kDraw: ReplayDraw(recording, c, gl); break;
        case EGLOp::kGenTexture: gl.GenTextures(1, &Name(names.textures, c.u[0])); break;
        case EGLOp::kDeleteTexture: gl.DeleteTextures(1, &Name(names.textures, c.u[0])); break;
        case EGLOp::kBindTexture: gl.BindTexture(c.u[0], c.u[1] ? Name(names.textures, c.u[1]) : 0); break;
        case EGLOp::kTexImage:
            gl.TexImage2D(GL_TEXTURE_2D, 0, c.u[2] == GL_COLOR_INDEX ? GLint(GL_COLOR_INDEX8_EXT) : GLint(GL_RGBA),
                          GLsizei(c.u[0]), GLsizei(c.u[1]), 0, c.u[2], GL_UNSIGNED_BYTE, recording.At(c.data));
            break;
        case EGLOp::kTexPalette:
            if (gl.TexPalette) gl.TexPalette(reinterpret_cast<const GLuint*>(recording.At(c.data)));
            break;
        case EGLOp::kTexParameter: gl.TexParameteri(GL_TEXTURE_2D, c.u[0], GLint(c.u[1])); break;
        case EGLOp::kTexEnv: gl.TexEnvi(GL_TEXTURE_ENV, c.u[0], GLint(c.u[1])); break;
        case EGLOp::kLightv: gl.Lightfv(c.u[0], c.u[1], c.f); break;
        case EGLOp::kLight: gl.Lightf(c.u[0], c.u[1], c.f[0]); break;
        case EGLOp::kLightModel: gl.LightModelfv(c.u[0], c.f); break;
        case EGLOp::kFogi: gl.Fogi(c.u[0], GLint(c.u[1])); break;
        case EGLOp::kFogf: gl.Fogf(c.u[0], c.f[0]); break;
        case EGLOp::kFogv: gl.Fogfv(c.u[0], c.f); break;
        case EGLOp::kGenLists: {
            const GLuint first = gl.GenLists(GLsizei(c.u[1]));
            for (uint32_t k = 0; k < c.u[1]; ++k) Name(names.lists, c.u[0] + k) = first ? first + k : 0;
            break;
        }
        case EGLOp::kCompileList: ReplayList(recording, c, gl, names); break;
        case EGLOp::kCallList: gl.CallList(Name(names.lists, c.u[0])); break;
        case EGLOp::kDeleteLists:
            for (uint32_t k = 0; k < c.u[1]; ++k) gl.DeleteLists(Name(names.lists, c.u[0] + k), 1);
            break;
        case EGLOp::kDisplaySize:
            if (gl.SetDisplaySize) gl.SetDisplaySize(GLsizei(c.u[0]), GLsizei(c.u[1]));
            break;
        case EGLOp::kDrawImage:
            if (gl.DrawImage)
                gl.DrawImage(reinterpret_cast<const uint32_t*>(recording.At(c.data)), GLint(c.u[0]), GLint(c.u[1]),
                             GLint(c.u[2]), c.f[0]);
            break;
        }
    }
}

// --- The recording as OpenGL draws it -------------------------------------------

namespace {

class COpenGLConversion {
public:
    COpenGLConversion(const SGLRecording& in, SGLConversion& counts) : m_in(in), m_counts(counts)
    {
        m_out.bytes = in.bytes;
        m_out.width = in.width;
        m_out.height = in.height;
    }

    SGLRecording Run()
    {
        // The library's lighting takes the vertex colour as the material.
        Emit(EGLOp::kEnable, kColorMaterial);
        for (size_t i = 0; i < m_in.calls.size(); ++i) {
            if (i == m_in.setupEnd) m_out.setupEnd = m_out.calls.size();
            Convert(m_in.calls[i]);
            if (std::find(m_in.frameEnds.begin(), m_in.frameEnds.end(), i + 1) != m_in.frameEnds.end())
                m_out.frameEnds.push_back(m_out.calls.size());
        }
        if (m_in.setupEnd == m_in.calls.size()) m_out.setupEnd = m_out.calls.size();
        return std::move(m_out);
    }

private:
    struct STexture {
        size_t indices = 0;
        uint32_t width = 0, height = 0;
        bool indexed = false, minSet = false, magSet = false;
    };

    void Emit(EGLOp op, uint32_t a = 0, uint32_t b = 0)
    {
        SGLCall call;
        call.op = op;
        call.u[0] = a;
        call.u[1] = b;
        m_out.calls.push_back(call);
    }

    // The library filters bilinearly until told otherwise; OpenGL's minifying
    // default asks for mipmaps the library has none of.
    void DefaultFilters(STexture& texture)
    {
        if (!texture.minSet) Emit(EGLOp::kTexParameter, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        if (!texture.magSet) Emit(EGLOp::kTexParameter, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        texture.minSet = texture.magSet = true;
    }

    void Convert(const SGLCall& c)
    {
        switch (c.op) {
        case EGLOp::kMatrixMode: m_matrices.Apply(c.op, &c.u[0]); break;
        case EGLOp::kLoadIdentity:
        case EGLOp::kLoadMatrix:
        case EGLOp::kMultMatrix:
        case EGLOp::kPushMatrix:
        case EGLOp::kPopMatrix:
        case EGLOp::kOrtho:
        case EGLOp::kFrustum: m_matrices.Apply(c.op, m_in.At(c.data)); break;
        case EGLOp::kEnable:
        case EGLOp::kDisable:
            if (c.u[0] == GL_CULL_FACE) m_cull = c.op == EGLOp::kEnable;
            if (c.u[0] == GL_LIGHTING) m_lighting = c.op == EGLOp::kEnable;
            break;
        case EGLOp::kEnableClient:
        case EGLOp::kDisableClient:
            for (int k = 0; k < kArrayCount; ++k)
                if (kArrayNames[k] == c.u[0])
                    m_arrays = c.op == EGLOp::kEnableClient ? m_arrays | 1u << k : m_arrays & ~(1u << k);
            if (c.u[0] == ZGL_POINT_SIZE_ARRAY) return;
            break;
        case EGLOp::kColor: m_colour = c.u[1] ? ColourWord(c.f) : c.u[0]; break;
        case EGLOp::kPointSize: m_pointSize = c.f[0]; break;
        case EGLOp::kSpriteMode: m_sprites = c.u[0] != 0; return;
        case EGLOp::kDisplaySize:
            if (c.u[0] != m_in.width || c.u[1] != m_in.height) ++m_counts.unsupported;
            return;
        case EGLOp::kDrawImage: ++m_counts.unsupported; return;
        case EGLOp::kGenTexture: m_textures[c.u[0]] = STexture{}; break;
        case EGLOp::kBindTexture: m_bound = c.u[1]; break;
        case EGLOp::kTexParameter:
            if (c.u[0] == GL_TEXTURE_MIN_FILTER) m_textures[m_bound].minSet = true;
            if (c.u[0] == GL_TEXTURE_MAG_FILTER) m_textures[m_bound].magSet = true;
            break;
        case EGLOp::kTexImage: {
            STexture& texture = m_textures[m_bound];
            texture.indexed = c.u[2] == GL_COLOR_INDEX;
            texture.indices = c.data;
            texture.width = c.u[0];
            texture.height = c.u[1];
            if (texture.indexed) return;   // drawn once its palette comes
            m_out.calls.push_back(c);
            DefaultFilters(texture);
            return;
        }
        case EGLOp::kTexPalette: {
            STexture& texture = m_textures[m_bound];
            if (!texture.indexed) return;
            const uint8_t* indices = m_in.At(texture.indices);
            const auto* palette = reinterpret_cast<const uint32_t*>(m_in.At(c.data));
            std::vector<uint32_t> texels(size_t(texture.width) * texture.height);
            for (size_t i = 0; i < texels.size(); ++i) texels[i] = palette[indices[i]];
            SGLCall image;
            image.op = EGLOp::kTexImage;
            image.u[0] = texture.width;
            image.u[1] = texture.height;
            image.u[2] = GL_RGBA;
            image.data = m_out.Append(texels.data(), texels.size() * 4);
            m_out.calls.push_back(image);
            DefaultFilters(texture);
            return;
        }
        case EGLOp::kCompileList: {
            SGLCall compile = c;
            compile.u[1] = uint32_t(m_out.listDraws.size());
            for (uint32_t i = 0; i < c.u[2]; ++i) {
                SGLCall draw = m_in.listDraws[c.u[1] + i];
                if (draw.u[0] == GL_POINTS && (draw.u[3] & kGLSizes)) ++m_counts.unsupported;
                draw.u[3] &= ~kGLSizes;   // the data stays laid out as recorded: sizes come last
                m_out.listDraws.push_back(draw);
            }
            m_out.calls.push_back(compile);
            return;
        }
        case EGLOp::kDraw:
            if (c.u[0] == GL_POINTS && m_sprites) return Sprites(c);
            Draw(c);
            return;
        default: break;
        }
        m_out.calls.push_back(c);
    }

    void Draw(const SGLCall& c)
    {
        SGLCall draw = c;
        draw.u[3] &= ~kGLSizes;
        // The library lights only what brings its normals.
        const bool unlit = m_lighting && !(draw.u[3] & kGLNormals);
        if (unlit) Emit(EGLOp::kDisable, GL_LIGHTING);
        m_out.calls.push_back(draw);
        if (unlit) Emit(EGLOp::kEnable, GL_LIGHTING);
    }

    // The library's sprites: a rectangle about each point, its sides in
    // eye-space units, facing the screen, upward on the screen whichever way
    // the projection turns y, the whole texture from its top-left corner.
    // Built here in eye space as two triangles a sprite.
    void Sprites(const SGLCall& c)
    {
        ++m_counts.sprites;
        const uint8_t* data = m_in.At(c.data);
        const uint32_t arrays = c.u[3], vertices = c.u[2];
        const uint16_t* indices = nullptr;
        if (arrays & kGLIndexed) {
            indices = reinterpret_cast<const uint16_t*>(data);
            data += Align4(size_t(c.u[1]) * 2);
        }
        const uint8_t* source[kArrayCount] = {};
        for (int k = 0; k < kArrayCount; ++k)
            if (arrays & (1u << k)) {
                source[k] = data;
                data += size_t(vertices) * ElementBytes(k, c.u[4]);
            }
        const Matrix& mv = m_matrices.Top(GL_MODELVIEW);
        const Matrix& pr = m_matrices.Top(GL_PROJECTION);
        const float signX = pr[0] < 0.0f ? -1.0f : 1.0f, signY = pr[5] < 0.0f ? -1.0f : 1.0f;
        const uint32_t positionSize = c.u[4] & 0xFF;
        std::vector<float> positions, texCoords;
        std::vector<uint32_t> colours;
        for (uint32_t n = 0; n < c.u[1]; ++n) {
            const uint32_t v = indices ? indices[n] : n;
            const auto* p = reinterpret_cast<const float*>(source[0] + size_t(v) * 4 * positionSize);
            const float object[4] = {p[0], p[1], positionSize > 2 ? p[2] : 0.0f, positionSize > 3 ? p[3] : 1.0f};
            float eye[4];
            for (int row = 0; row < 4; ++row)
                eye[row] =
                    mv[row] * object[0] + mv[4 + row] * object[1] + mv[8 + row] * object[2] + mv[12 + row] * object[3];
            if (!std::all_of(eye, eye + 4, [](float x) { return std::isfinite(x); })) continue;
            float size[2] = {m_pointSize, m_pointSize};
            if (source[4]) std::memcpy(size, source[4] + size_t(v) * 8, 8);
            uint32_t colour = m_colour;
            if (source[1]) std::memcpy(&colour, source[1] + size_t(v) * 4, 4);
            const float dx = 0.5f * size[0] * signX, dy = 0.5f * size[1] * signY;
            // Top-left, bottom-left, bottom-right; top-left, bottom-right, top-right.
            const float corners[6][2] = {{-1, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, -1}, {1, 1}};
            for (const auto& corner : corners) {
                positions.insert(positions.end(), {eye[0] + corner[0] * dx, eye[1] + corner[1] * dy, eye[2], eye[3]});
                texCoords.insert(texCoords.end(), {corner[0] > 0 ? 1.0f : 0.0f, corner[1] > 0 ? 0.0f : 1.0f});
                colours.push_back(colour);
            }
        }
        const auto vertexCount = uint32_t(colours.size());
        if (vertexCount == 0) return;
        SGLCall draw;
        draw.op = EGLOp::kDraw;
        draw.u[0] = GL_TRIANGLES;
        draw.u[1] = draw.u[2] = vertexCount;
        draw.u[3] = kGLPositions | kGLColours | kGLTexCoords;
        draw.u[4] = 4 | 2 << 8;
        // The arrays one after another, in the bits' order.
        std::vector<uint8_t> packed(DrawBytes(draw));
        std::memcpy(packed.data(), positions.data(), positions.size() * 4);
        std::memcpy(packed.data() + positions.size() * 4, colours.data(), colours.size() * 4);
        std::memcpy(packed.data() + positions.size() * 4 + colours.size() * 4, texCoords.data(), texCoords.size() * 4);
        draw.data = m_out.Append(packed.data(), packed.size());

        const uint32_t wanted = kGLPositions | kGLColours | kGLTexCoords;
        const uint32_t had = m_arrays & ~kGLSizes;
        if (m_cull) Emit(EGLOp::kDisable, GL_CULL_FACE);
        if (m_lighting) Emit(EGLOp::kDisable, GL_LIGHTING);
        for (int k = 0; k < 4; ++k)
            if ((wanted ^ had) & (1u << k))
                Emit(wanted & (1u << k) ? EGLOp::kEnableClient : EGLOp::kDisableClient, kArrayNames[k]);
        Emit(EGLOp::kMatrixMode, GL_MODELVIEW);
        Emit(EGLOp::kPushMatrix);
        Emit(EGLOp::kLoadIdentity);
        m_out.calls.push_back(draw);
        Emit(EGLOp::kPopMatrix);
        if (m_matrices.mode != GL_MODELVIEW) Emit(EGLOp::kMatrixMode, m_matrices.mode);
        for (int k = 0; k < 4; ++k)
            if ((wanted ^ had) & (1u << k))
                Emit(had & (1u << k) ? EGLOp::kEnableClient : EGLOp::kDisableClient, kArrayNames[k]);
        if (m_lighting) Emit(EGLOp::kEnable, GL_LIGHTING);
        if (m_cull) Emit(EGLOp::kEnable, GL_CULL_FACE);
    }

    const SGLRecording& m_in;
    SGLConversion& m_counts;
    SGLRecording m_out;
    SGLMatrices m_matrices;
    std::map<uint32_t, STexture> m_textures;
    uint32_t m_bound = 0;
    uint32_t m_arrays = 0;
    uint32_t m_colour = 0xFFFFFFFFu;
    float m_pointSize = 1.0f;
    bool m_sprites = false, m_cull = false, m_lighting = false;
};

}  // namespace

SGLRecording ForOpenGL(const SGLRecording& recording, SGLConversion& conversion)
{
    return COpenGLConversion(recording, conversion).Run();
}

// --- The recorder ---------------------------------------------------------------

CGLRecorder::CGLRecorder(const SGLTable& library) : mLibrary(library)
{
    mListStore.draws.reserve(8192);
    mListStore.bytes.reserve(size_t(8) << 20);
    mLists.reserve(4096);
}

void CGLRecorder::RecordFrames(uint32_t frames)
{
    mFramesLeft = frames;
    mPhase = frames ? kArmed : kDone;
}

SGLCall CGLRecorder::Call(EGLOp op, uint32_t a, uint32_t b, uint32_t c, uint32_t d) const
{
    SGLCall call;
    call.op = op;
    call.u[0] = a;
    call.u[1] = b;
    call.u[2] = c;
    call.u[3] = d;
    return call;
}

SGLCall CGLRecorder::CallF(EGLOp op, uint32_t a, const float* f, int n) const
{
    SGLCall call = Call(op, a);
    std::copy(f, f + n, call.f);
    return call;
}

void CGLRecorder::Note(const SGLCall& call)
{
    if (mPhase == kRecording) mRecording.calls.push_back(call);
}

void CGLRecorder::NoteState(uint64_t key, const SGLCall& call)
{
    if (mPhase == kLeadIn) mState[key] = call;
    Note(call);
}

CGLRecorder::SArray& CGLRecorder::Array(GLenum array)
{
    for (int k = 0; k < kArrays; ++k)
        if (kArrayNames[k] == array) return mArrays[k];
    static SArray none;
    none = SArray{};
    return none;
}

uint32_t CGLRecorder::ArrayMask() const
{
    uint32_t mask = 0;
    for (int k = 0; k < kArrays; ++k)
        if (mArrays[k].enabled && mArrays[k].data) mask |= 1u << k;
    return mask;
}

bool CGLRecorder::CopyDraw(GLenum mode, uint32_t first, uint32_t count, const uint16_t* indices,
                           std::vector<uint8_t>& bytes, SGLCall& call) const
{
    if (count == 0 || count > 65536 || (mode != GL_POINTS && mode != GL_LINES && mode != GL_TRIANGLES)) return false;
    const uint32_t arrays = ArrayMask();
    if (!(arrays & kGLPositions)) return false;
    uint32_t low = first, high = first + count - 1;
    if (indices) {
        const auto [lowest, highest] = std::minmax_element(indices, indices + count);
        low = *lowest;
        high = *highest;
    }
    call = Call(EGLOp::kDraw, mode, count, high - low + 1, arrays | (indices ? uint32_t(kGLIndexed) : 0u));
    call.u[4] = mArrays[0].size | (mArrays[2].size ? mArrays[2].size : 2) << 8;
    call.u[5] = mColour;
    call.data = AppendTo(bytes, nullptr, DrawBytes(call));
    uint8_t* out = bytes.data() + call.data;
    if (indices) {
        auto* rebased = reinterpret_cast<uint16_t*>(out);
        for (uint32_t i = 0; i < count; ++i) rebased[i] = uint16_t(indices[i] - low);
        out += Align4(size_t(count) * 2);
    }
    for (int k = 0; k < kArrays; ++k) {
        if (!(arrays & (1u << k))) continue;
        const uint32_t element = ElementBytes(k, call.u[4]);
        const uint32_t stride = mArrays[k].stride ? mArrays[k].stride : element;
        for (uint32_t v = low; v <= high; ++v, out += element)
            std::memcpy(out, mArrays[k].data + size_t(v) * stride, element);
    }
    return true;
}

void CGLRecorder::BeginRecording()
{
    mRecording = SGLRecording{};
    SGLRecording& r = mRecording;
    // The live textures and lists.
    for (const auto& [name, texture] : mTextures) {
        if (texture.pixels.empty()) continue;
        r.calls.push_back(Call(EGLOp::kGenTexture, name));
        r.calls.push_back(Call(EGLOp::kBindTexture, GL_TEXTURE_2D, name));
        SGLCall image = Call(EGLOp::kTexImage, texture.width, texture.height, texture.format);
        image.data = r.Append(texture.pixels.data(), texture.pixels.size());
        r.calls.push_back(image);
        if (!texture.palette.empty()) {
            SGLCall palette = Call(EGLOp::kTexPalette);
            palette.data = r.Append(texture.palette.data(), texture.palette.size() * 4);
            r.calls.push_back(palette);
        }
        for (const auto& [parameter, value] : texture.parameters)
            r.calls.push_back(Call(EGLOp::kTexParameter, parameter, uint32_t(value)));
    }
    for (GLuint id = 0; id < mLists.size(); ++id) {
        const SList& list = mLists[id];
        if (!list.live) continue;
        r.calls.push_back(Call(EGLOp::kGenLists, id, 1));
        const auto first = uint32_t(r.listDraws.size());
        for (uint32_t k = 0; k < list.count; ++k) {
            SGLCall draw = mListStore.draws[list.first + k];
            draw.data = r.Append(mListStore.bytes.data() + draw.data, DrawBytes(draw));
            r.listDraws.push_back(draw);
        }
        r.calls.push_back(Call(EGLOp::kCompileList, id, first, list.count));
    }
    // The state the lead-in frame set; lights placed through the modelview
    // they were placed through.
    const auto load = [&](GLenum mode, const Matrix& m) {
        r.calls.push_back(Call(EGLOp::kMatrixMode, mode));
        SGLCall call = Call(EGLOp::kLoadMatrix);
        call.data = r.Append(m.data(), sizeof m);
        r.calls.push_back(call);
    };
    for (const auto& [key, call] : mState) {
        if (const auto placed = mLightPlacement.find(key); placed != mLightPlacement.end())
            load(GL_MODELVIEW, placed->second);
        r.calls.push_back(call);
    }
    load(GL_PROJECTION, mMatrices.Top(GL_PROJECTION));
    load(GL_MODELVIEW, mMatrices.Top(GL_MODELVIEW));
    if (mMatrices.mode != GL_MODELVIEW) r.calls.push_back(Call(EGLOp::kMatrixMode, mMatrices.mode));
    r.setupEnd = r.calls.size();
}

// --- The entry points -------------------------------------------------------------

void CGLRecorder::ClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    mLibrary.ClearColor(r, g, b, a);
    const float f[4] = {r, g, b, a};
    NoteState(Key(kKeyClearColor), CallF(EGLOp::kClearColor, 0, f, 4));
}

void CGLRecorder::Clear(GLbitfield mask)
{
    mLibrary.Clear(mask);
    Note(Call(EGLOp::kClear, mask));
}

void CGLRecorder::SwapBuffers()
{
    Note(Call(EGLOp::kSwap));
    mLibrary.SwapBuffers();
    switch (mPhase) {
    case kArmed:
        mPhase = kLeadIn;
        mState.clear();
        mLightPlacement.clear();
        mMatrices = SGLMatrices{};
        break;
    case kLeadIn:
        BeginRecording();
        mPhase = kRecording;
        break;
    case kRecording: {
        GLsizei width = 0, height = 0;
        const uint32_t* front = zglGetFrontBuffer(&width, &height);
        mRecording.width = uint32_t(width);
        mRecording.height = uint32_t(height);
        mRecording.pictures.emplace_back(front, front + size_t(width) * size_t(height));
        mRecording.frameEnds.push_back(mRecording.calls.size());
        if (--mFramesLeft == 0) mPhase = kDone;
        break;
    }
    default: break;
    }
}

void CGLRecorder::Enable(GLenum c)
{
    mLibrary.Enable(c);
    NoteState(Key(kKeyCapability, c), Call(EGLOp::kEnable, c));
}

void CGLRecorder::Disable(GLenum c)
{
    mLibrary.Disable(c);
    NoteState(Key(kKeyCapability, c), Call(EGLOp::kDisable, c));
}

void CGLRecorder::Viewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    mLibrary.Viewport(x, y, w, h);
    NoteState(Key(kKeyViewport), Call(EGLOp::kViewport, uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h)));
}

void CGLRecorder::Scissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    mLibrary.Scissor(x, y, w, h);
    NoteState(Key(kKeyScissor), Call(EGLOp::kScissor, uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h)));
}

void CGLRecorder::DepthMask(GLboolean on)
{
    mLibrary.DepthMask(on);
    NoteState(Key(kKeyDepthMask), Call(EGLOp::kDepthMask, on));
}

void CGLRecorder::DepthFunc(GLenum f)
{
    mLibrary.DepthFunc(f);
    NoteState(Key(kKeyDepthFunc), Call(EGLOp::kDepthFunc, f));
}

void CGLRecorder::BlendFunc(GLenum s, GLenum d)
{
    mLibrary.BlendFunc(s, d);
    NoteState(Key(kKeyBlend), Call(EGLOp::kBlendFunc, s, d));
}

void CGLRecorder::CullFace(GLenum f)
{
    mLibrary.CullFace(f);
    NoteState(Key(kKeyCullFace), Call(EGLOp::kCullFace, f));
}

void CGLRecorder::FrontFace(GLenum w)
{
    mLibrary.FrontFace(w);
    NoteState(Key(kKeyFrontFace), Call(EGLOp::kFrontFace, w));
}

void CGLRecorder::Color4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a)
{
    mLibrary.Color4ub(r, g, b, a);
    mColour = ColourWord(r, g, b, a);
    NoteState(Key(kKeyColour), Call(EGLOp::kColor, mColour));
}

void CGLRecorder::Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    mLibrary.Color4f(r, g, b, a);
    const float f[4] = {r, g, b, a};
    mColour = ColourWord(f);
    SGLCall call = CallF(EGLOp::kColor, mColour, f, 4);
    call.u[1] = 1;
    NoteState(Key(kKeyColour), call);
}

void CGLRecorder::MatrixMode(GLenum m)
{
    mLibrary.MatrixMode(m);
    if (mPhase == kLeadIn) mMatrices.Apply(EGLOp::kMatrixMode, &m);
    Note(Call(EGLOp::kMatrixMode, m));
}

void CGLRecorder::NoteMatrix(EGLOp op, const void* data, size_t size)
{
    if (mPhase == kLeadIn) mMatrices.Apply(op, data);
    if (mPhase != kRecording) return;
    SGLCall call = Call(op);
    if (size) call.data = mRecording.Append(data, size);
    mRecording.calls.push_back(call);
}

void CGLRecorder::LoadIdentity()
{
    mLibrary.LoadIdentity();
    NoteMatrix(EGLOp::kLoadIdentity, nullptr, 0);
}

void CGLRecorder::LoadMatrixf(const GLfloat* m)
{
    mLibrary.LoadMatrixf(m);
    if (m)
        NoteMatrix(EGLOp::kLoadMatrix, m, 64);
}

void CGLRecorder::MultMatrixf(const GLfloat* m)
{
    mLibrary.MultMatrixf(m);
    if (m)
        NoteMatrix(EGLOp::kMultMatrix, m, 64);
}

void CGLRecorder::PushMatrix()
{
    mLibrary.PushMatrix();
    NoteMatrix(EGLOp::kPushMatrix, nullptr, 0);
}

void CGLRecorder::PopMatrix()
{
    mLibrary.PopMatrix();
    NoteMatrix(EGLOp::kPopMatrix, nullptr, 0);
}

void CGLRecorder::Ortho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    mLibrary.Ortho(l, r, b, t, n, f);
    const double planes[6] = {l, r, b, t, n, f};
    NoteMatrix(EGLOp::kOrtho, planes, sizeof planes);
}

void CGLRecorder::Frustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    mLibrary.Frustum(l, r, b, t, n, f);
    const double planes[6] = {l, r, b, t, n, f};
    NoteMatrix(EGLOp::kFrustum, planes, sizeof planes);
}

void CGLRecorder::EnableClientState(GLenum a)
{
    mLibrary.EnableClientState(a);
    Array(a).enabled = true;
    NoteState(Key(kKeyClient, a), Call(EGLOp::kEnableClient, a));
}

void CGLRecorder::DisableClientState(GLenum a)
{
    mLibrary.DisableClientState(a);
    Array(a).enabled = false;
    NoteState(Key(kKeyClient, a), Call(EGLOp::kDisableClient, a));
}

void CGLRecorder::VertexPointer(GLint s, GLenum t, GLsizei st, const GLvoid* p)
{
    mLibrary.VertexPointer(s, t, st, p);
    mArrays[0].data = static_cast<const uint8_t*>(p);
    mArrays[0].size = uint32_t(std::clamp(s, 2, 4));
    mArrays[0].stride = uint32_t(std::max(st, 0));
}

void CGLRecorder::ColorPointer(GLint s, GLenum t, GLsizei st, const GLvoid* p)
{
    mLibrary.ColorPointer(s, t, st, p);
    mArrays[1].data = static_cast<const uint8_t*>(p);
    mArrays[1].stride = uint32_t(std::max(st, 0));
}

void CGLRecorder::TexCoordPointer(GLint s, GLenum t, GLsizei st, const GLvoid* p)
{
    mLibrary.TexCoordPointer(s, t, st, p);
    mArrays[2].data = static_cast<const uint8_t*>(p);
    mArrays[2].size = uint32_t(std::clamp(s, 1, 4));
    mArrays[2].stride = uint32_t(std::max(st, 0));
}

void CGLRecorder::NormalPointer(GLenum t, GLsizei st, const GLvoid* p)
{
    mLibrary.NormalPointer(t, st, p);
    mArrays[3].data = static_cast<const uint8_t*>(p);
    mArrays[3].stride = uint32_t(std::max(st, 0));
}

void CGLRecorder::PointSizePointer(GLenum t, GLsizei st, const GLvoid* p)
{
    mLibrary.PointSizePointer(t, st, p);
    mArrays[4].data = static_cast<const uint8_t*>(p);
    mArrays[4].stride = uint32_t(std::max(st, 0));
}

void CGLRecorder::PointSize(GLfloat s)
{
    mLibrary.PointSize(s);
    NoteState(Key(kKeyPointSize), CallF(EGLOp::kPointSize, 0, &s, 1));
}

void CGLRecorder::SpriteMode(GLboolean on)
{
    mLibrary.SpriteMode(on);
    NoteState(Key(kKeySprite), Call(EGLOp::kSpriteMode, on));
}

void CGLRecorder::DrawArrays(GLenum m, GLint first, GLsizei count)
{
    if (first >= 0 && count > 0 && (mCompiling || mPhase == kRecording)) {
        SGLCall call;
        if (mCompiling && CopyDraw(m, uint32_t(first), uint32_t(count), nullptr, mListStore.bytes, call))
            mListStore.draws.push_back(call);
        if (mPhase == kRecording && CopyDraw(m, uint32_t(first), uint32_t(count), nullptr, mRecording.bytes, call))
            (mCompiling ? mRecording.listDraws : mRecording.calls).push_back(call);
    }
    mLibrary.DrawArrays(m, first, count);
}

void CGLRecorder::DrawElements(GLenum m, GLsizei count, GLenum t, const GLvoid* i)
{
    if (i && t == GL_UNSIGNED_SHORT && count > 0 && (mCompiling || mPhase == kRecording)) {
        const auto* indices = static_cast<const uint16_t*>(i);
        SGLCall call;
        if (mCompiling && CopyDraw(m, 0, uint32_t(count), indices, mListStore.bytes, call))
            mListStore.draws.push_back(call);
        if (mPhase == kRecording && CopyDraw(m, 0, uint32_t(count), indices, mRecording.bytes, call))
            (mCompiling ? mRecording.listDraws : mRecording.calls).push_back(call);
    }
    mLibrary.DrawElements(m, count, t, i);
}

void CGLRecorder::GenTextures(GLsizei n, GLuint* names)
{
    mLibrary.GenTextures(n, names);
    if (!names) return;
    for (GLsizei k = 0; k < n; ++k) {
        mTextures[names[k]] = STexture{};
        Note(Call(EGLOp::kGenTexture, names[k]));
    }
}

void CGLRecorder::DeleteTextures(GLsizei n, const GLuint* names)
{
    mLibrary.DeleteTextures(n, names);
    if (!names) return;
    for (GLsizei k = 0; k < n; ++k) {
        if (!names[k] || !mTextures.erase(names[k])) continue;
        if (mBoundTexture == names[k]) mBoundTexture = 0;
        Note(Call(EGLOp::kDeleteTexture, names[k]));
    }
}

void CGLRecorder::BindTexture(GLenum t, GLuint name)
{
    mLibrary.BindTexture(t, name);
    mBoundTexture = name;
    NoteState(Key(kKeyBind), Call(EGLOp::kBindTexture, t, name));
}

void CGLRecorder::TexImage2D(GLenum t, GLint l, GLint i, GLsizei w, GLsizei h, GLint b, GLenum f, GLenum ty,
                             const GLvoid* p)
{
    mLibrary.TexImage2D(t, l, i, w, h, b, f, ty, p);
    const auto found = mTextures.find(mBoundTexture);
    if (found == mTextures.end() || !p || l != 0 || w < 1 || h < 1 || (f != GL_RGBA && f != GL_COLOR_INDEX)) return;
    STexture& texture = found->second;
    texture.width = uint32_t(w);
    texture.height = uint32_t(h);
    texture.format = f;
    const auto* pixels = static_cast<const uint8_t*>(p);
    texture.pixels.assign(pixels, pixels + size_t(w) * size_t(h) * (f == GL_COLOR_INDEX ? 1 : 4));
    SGLCall call = Call(EGLOp::kTexImage, uint32_t(w), uint32_t(h), f);
    if (mPhase == kRecording) call.data = mRecording.Append(texture.pixels.data(), texture.pixels.size());
    Note(call);
}

void CGLRecorder::TexPalette(const GLuint* palette)
{
    mLibrary.TexPalette(palette);
    const auto found = mTextures.find(mBoundTexture);
    if (!palette || found == mTextures.end()) return;
    found->second.palette.assign(palette, palette + 256);
    SGLCall call = Call(EGLOp::kTexPalette);
    if (mPhase == kRecording) call.data = mRecording.Append(palette, 256 * 4);
    Note(call);
}

void CGLRecorder::TexParameteri(GLenum t, GLenum p, GLint v)
{
    mLibrary.TexParameteri(t, p, v);
    if (const auto found = mTextures.find(mBoundTexture); found != mTextures.end()) found->second.parameters[p] = v;
    Note(Call(EGLOp::kTexParameter, p, uint32_t(v)));
}

void CGLRecorder::TexEnvi(GLenum t, GLenum p, GLint v)
{
    mLibrary.TexEnvi(t, p, v);
    NoteState(Key(kKeyTexEnv, p), Call(EGLOp::kTexEnv, p, uint32_t(v)));
}

void CGLRecorder::Lightfv(GLenum l, GLenum p, const GLfloat* v)
{
    mLibrary.Lightfv(l, p, v);
    if (!v) return;
    SGLCall call = CallF(EGLOp::kLightv, l, v, p == GL_SPOT_DIRECTION ? 3 : 4);
    call.u[1] = p;
    const uint64_t key = Key(kKeyLightv, l, p);
    if (mPhase == kLeadIn && (p == GL_POSITION || p == GL_SPOT_DIRECTION))
        mLightPlacement[key] = mMatrices.Top(GL_MODELVIEW);
    NoteState(key, call);
}

void CGLRecorder::Lightf(GLenum l, GLenum p, GLfloat v)
{
    mLibrary.Lightf(l, p, v);
    SGLCall call = CallF(EGLOp::kLight, l, &v, 1);
    call.u[1] = p;
    NoteState(Key(kKeyLight, l, p), call);
}

void CGLRecorder::LightModelfv(GLenum p, const GLfloat* v)
{
    mLibrary.LightModelfv(p, v);
    if (v) NoteState(Key(kKeyLightModel, p), CallF(EGLOp::kLightModel, p, v, 4));
}

void CGLRecorder::Fogi(GLenum p, GLint v)
{
    mLibrary.Fogi(p, v);
    NoteState(Key(kKeyFogi, p), Call(EGLOp::kFogi, p, uint32_t(v)));
}

void CGLRecorder::Fogf(GLenum p, GLfloat v)
{
    mLibrary.Fogf(p, v);
    NoteState(Key(kKeyFogf, p), CallF(EGLOp::kFogf, p, &v, 1));
}

void CGLRecorder::Fogfv(GLenum p, const GLfloat* v)
{
    mLibrary.Fogfv(p, v);
    if (v) NoteState(Key(kKeyFogv, p), CallF(EGLOp::kFogv, p, v, 4));
}

GLuint CGLRecorder::GenLists(GLsizei n)
{
    const GLuint first = mLibrary.GenLists(n);
    if (first) Note(Call(EGLOp::kGenLists, first, uint32_t(n)));
    return first;
}

void CGLRecorder::NewList(GLuint id, GLenum m)
{
    mLibrary.NewList(id, m);
    mCompiling = id;
    mCompiledStoreFirst = mListStore.draws.size();
    mCompiledFirst = mRecording.listDraws.size();
}

void CGLRecorder::EndList()
{
    mLibrary.EndList();
    if (!mCompiling) return;
    Note(Call(EGLOp::kCompileList, mCompiling, uint32_t(mCompiledFirst),
              uint32_t(mRecording.listDraws.size() - mCompiledFirst)));
    if (mLists.size() <= mCompiling) mLists.resize(size_t(mCompiling) + 1);
    mLists[mCompiling] = SList{true, uint32_t(mCompiledStoreFirst),
                               uint32_t(mListStore.draws.size() - mCompiledStoreFirst)};
    mCompiling = 0;
}

void CGLRecorder::CallList(GLuint id)
{
    mLibrary.CallList(id);
    Note(Call(EGLOp::kCallList, id));
}

void CGLRecorder::DeleteLists(GLuint id, GLsizei n)
{
    mLibrary.DeleteLists(id, n);
    for (GLsizei k = 0; k < n; ++k)
        if (id + GLuint(k) < mLists.size()) mLists[id + GLuint(k)].live = false;
    if (n > 0) Note(Call(EGLOp::kDeleteLists, id, uint32_t(n)));
}

bool CGLRecorder::SetDisplaySize(GLsizei w, GLsizei h)
{
    const bool done = mLibrary.SetDisplaySize(w, h);
    if (done) Note(Call(EGLOp::kDisplaySize, uint32_t(w), uint32_t(h)));
    return done;
}

void CGLRecorder::DrawImage(const uint32_t* p, GLint x, GLint y, GLint f, GLfloat s)
{
    mLibrary.DrawImage(p, x, y, f, s);
    if (!p || mPhase != kRecording) return;
    SGLCall call = CallF(EGLOp::kDrawImage, uint32_t(x), &s, 1);
    call.u[1] = uint32_t(y);
    call.u[2] = uint32_t(f);
    call.data = mRecording.Append(p, size_t(640) * 448 * 4);
    Note(call);
}
