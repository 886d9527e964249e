#include "gl/GL.h"

#include <algorithm>
#include <cmath>

#include "gl/GLContext.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/kernel/EeKernel.h"

namespace {
// Constant-initialised: nothing is allocated until a texture or list is made.
constinit SGLContext g_context;

struct SClearState {
    uint32_t pixel = CFrameBuffer::MakePixel(0, 0, 0, 0);
    float depth = 1.0f;
};
constinit SClearState g_clear;

float Clamp01(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }  // NaN gives 0

uint8_t ColourByte(GLclampf component) { return static_cast<uint8_t>(std::lround(Clamp01(component) * 255.0f)); }

bool* Capability(GLenum capability)
{
    SGLContext& gl = g_context;
    switch (capability) {
    case GL_DEPTH_TEST: return &gl.depthTest;
    case GL_BLEND: return &gl.blend;
    case GL_CULL_FACE: return &gl.cullFace;
    case GL_LIGHTING: return &gl.lighting;
    case GL_FOG: return &gl.fog;
    case GL_TEXTURE_2D: return &gl.texture2D;
    case GL_NORMALIZE: return &gl.normalize;
    case GL_SCISSOR_TEST: return &gl.scissorTest;
    default:
        if (capability >= GL_LIGHT0 && capability <= GL_LIGHT7) return &gl.lights[capability - GL_LIGHT0].enabled;
        return nullptr;
    }
}

SGLArray* ClientArray(GLenum array)
{
    SGLVertexSource& a = g_context.arrays;
    switch (array) {
    case GL_VERTEX_ARRAY: return &a.position;
    case GL_COLOR_ARRAY: return &a.colour;
    case GL_TEXTURE_COORD_ARRAY: return &a.texCoord;
    case GL_NORMAL_ARRAY: return &a.normal;
    case ZGL_POINT_SIZE_ARRAY: return &a.pointSize;
    default: return nullptr;
    }
}

// Enabled arrays without data would be read through a null pointer.
bool ArraysUsable()
{
    const SGLVertexSource& a = g_context.arrays;
    for (const SGLArray* array : {&a.colour, &a.texCoord, &a.normal, &a.pointSize})
        if (array->enabled && !array->data) {
            SetGLError(GL_INVALID_OPERATION);
            return false;
        }
    return a.position.enabled && a.position.data;
}

void SetArray(SGLArray& array, GLint size, GLsizei stride, const GLvoid* pointer, uint32_t elementBytes)
{
    if (stride < 0) return SetGLError(GL_INVALID_VALUE);
    array.data = static_cast<const uint8_t*>(pointer);
    array.size = size;
    array.stride = stride ? uint32_t(stride) : elementBytes;
}

// The rectangle of a window box (x, y from the bottom) in buffer rows from
// the top.
void FromWindowBox(const int32_t box[4], int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    x = box[0];
    width = box[2];
    height = box[3];
    y = int32_t(std::clamp<int64_t>(int64_t(GetFrameBuffer().GetHeight()) - box[1] - box[3], INT32_MIN, INT32_MAX));
}

void MultiplyCurrent(const SGLMatrix& by)
{
    SGLMatrix& current = CurrentMatrix();
    current = Multiply(current, by);
}

bool FiniteBox(double a, double b, double c, double d, double e, double f)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e) &&
           std::isfinite(f);
}

SGLLight* Light(GLenum light)
{
    if (light < GL_LIGHT0 || light > GL_LIGHT7) return nullptr;
    return &g_context.lights[light - GL_LIGHT0];
}

// Transforms a point (w 1 or 0) by the current modelview matrix.
void ToEye(const float in[4], float out[4])
{
    const SGLMatrix& m = ModelviewMatrix();
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * in[0] + m[4 + row] * in[1] + m[8 + row] * in[2] + m[12 + row] * in[3];
}
}  // namespace

SGLContext& GetGLContext() { return g_context; }

void BindGLContextToDisplay()
{
    const CFrameBuffer& frame = GetFrameBuffer();
    const int32_t whole[4] = {0, 0, int32_t(frame.GetWidth()), int32_t(frame.GetHeight())};
    std::copy(whole, whole + 4, g_context.viewport);
    std::copy(whole, whole + 4, g_context.scissor);
}

void SetGLError(GLenum error)
{
    if (g_context.error == GL_NO_ERROR) g_context.error = error;
}

GLenum glGetError()
{
    const GLenum error = g_context.error;
    g_context.error = GL_NO_ERROR;
    return error;
}

SGLMatrix Multiply(const SGLMatrix& a, const SGLMatrix& b)
{
    SGLMatrix out;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out.m[column * 4 + row] = a[row] * b[column * 4] + a[4 + row] * b[column * 4 + 1] +
                                      a[8 + row] * b[column * 4 + 2] + a[12 + row] * b[column * 4 + 3];
    return out;
}

SGLMatrix& ModelviewMatrix() { return g_context.modelview[g_context.modelviewTop]; }
SGLMatrix& ProjectionMatrix() { return g_context.projection[g_context.projectionTop]; }
SGLMatrix& CurrentMatrix() { return g_context.matrixMode == GL_MODELVIEW ? ModelviewMatrix() : ProjectionMatrix(); }

// --- Frame -------------------------------------------------------------------

void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    g_clear.pixel = CFrameBuffer::MakePixel(ColourByte(red), ColourByte(green), ColourByte(blue), ColourByte(alpha));
}

void glClear(GLbitfield mask)
{
    CFrameBuffer& frame = GetFrameBuffer();
    if (!g_context.scissorTest) {
        if (mask & GL_COLOR_BUFFER_BIT) frame.FillBack(g_clear.pixel);
        if (mask & GL_DEPTH_BUFFER_BIT) frame.FillDepth(g_clear.depth);
        return;
    }
    int32_t x, y, width, height;
    FromWindowBox(g_context.scissor, x, y, width, height);
    if (mask & GL_COLOR_BUFFER_BIT) frame.FillBackRect(x, y, width, height, g_clear.pixel);
    if (mask & GL_DEPTH_BUFFER_BIT) frame.FillDepthRect(x, y, width, height, g_clear.depth);
}

void zglSwapBuffers()
{
    GetFrameBuffer().Swap();
    g_context.statistics = ZglStatistics{};
    // The swap is a transfer on the graphics interface's DMA channel.
    ee::RaiseDmacCompletion(ee::kDmacGif);
}

void zglGetStatistics(ZglStatistics* statistics)
{
    if (!statistics) return SetGLError(GL_INVALID_VALUE);
    *statistics = g_context.statistics;
}

void zglResetStatistics() { g_context.statistics = ZglStatistics{}; }

bool zglSetDisplaySize(GLsizei width, GLsizei height)
{
    if (width < 1 || height < 1 || !GetFrameBuffer().SetSize(uint32_t(width), uint32_t(height))) {
        SetGLError(GL_INVALID_VALUE);
        return false;
    }
    BindGLContextToDisplay();
    return true;
}

const uint32_t* zglGetFrontBuffer(GLsizei* width, GLsizei* height)
{
    const CFrameBuffer& frame = GetFrameBuffer();
    if (width) *width = GLsizei(frame.GetWidth());
    if (height) *height = GLsizei(frame.GetHeight());
    return frame.GetFrontBuffer();
}

void zglDrawImage(const uint32_t* pixels, GLint x, GLint y, GLint flag, GLfloat scale)
{
    if (flag != 0 && flag != 1) return SetGLError(GL_INVALID_ENUM);
    if (!pixels || !(scale > 0.0f) || !std::isfinite(scale)) return SetGLError(GL_INVALID_VALUE);
    GetFrameBuffer().DrawImage(pixels, CFrameBuffer::kDefaultWidth, CFrameBuffer::kDefaultHeight, x, y, flag == 1,
                               scale);
    ee::RaiseDmacCompletion(ee::kDmacGif);
}

// --- State -------------------------------------------------------------------

void glEnable(GLenum capability)
{
    if (bool* on = Capability(capability)) *on = true;
    else SetGLError(GL_INVALID_ENUM);
}

void glDisable(GLenum capability)
{
    if (bool* on = Capability(capability)) *on = false;
    else SetGLError(GL_INVALID_ENUM);
}

GLboolean glIsEnabled(GLenum capability)
{
    if (const bool* on = Capability(capability)) return *on ? GL_TRUE : GL_FALSE;
    SetGLError(GL_INVALID_ENUM);
    return GL_FALSE;
}

void glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (width < 0 || height < 0) return SetGLError(GL_INVALID_VALUE);
    // Boxes far beyond any display gain nothing and would strain the
    // fixed-point rasteriser.
    constexpr int32_t kLimit = 16384;
    const int32_t box[4] = {std::clamp(x, -kLimit, kLimit), std::clamp(y, -kLimit, kLimit), std::min(width, kLimit),
                            std::min(height, kLimit)};
    std::copy(box, box + 4, g_context.viewport);
}

void glScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    if (width < 0 || height < 0) return SetGLError(GL_INVALID_VALUE);
    const int32_t box[4] = {x, y, width, height};
    std::copy(box, box + 4, g_context.scissor);
}

void glDepthMask(GLboolean write) { g_context.depthWrite = write != GL_FALSE; }

void glDepthFunc(GLenum function)
{
    if (function < GL_NEVER || function > GL_ALWAYS) return SetGLError(GL_INVALID_ENUM);
    g_context.depthFunc = function;
}

void glBlendFunc(GLenum source, GLenum destination)
{
    const auto known = [](GLenum f) {
        return f == GL_ZERO || f == GL_ONE || f == GL_SRC_COLOR || f == GL_SRC_ALPHA || f == GL_ONE_MINUS_SRC_ALPHA ||
               f == GL_DST_COLOR;
    };
    if (!known(source) || !known(destination)) return SetGLError(GL_INVALID_ENUM);
    g_context.blendSource = source;
    g_context.blendDestination = destination;
}

void glCullFace(GLenum face)
{
    if (face != GL_FRONT && face != GL_BACK && face != GL_FRONT_AND_BACK) return SetGLError(GL_INVALID_ENUM);
    g_context.cullMode = face;
}

void glFrontFace(GLenum winding)
{
    if (winding != GL_CW && winding != GL_CCW) return SetGLError(GL_INVALID_ENUM);
    g_context.frontFace = winding;
}

void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha)
{
    glColor4ub(ColourByte(red), ColourByte(green), ColourByte(blue), ColourByte(alpha));
}

void glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha)
{
    g_context.arrays.colourWord = CFrameBuffer::MakePixel(red, green, blue, alpha);
}

// --- Matrices ----------------------------------------------------------------

void glMatrixMode(GLenum mode)
{
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) return SetGLError(GL_INVALID_ENUM);
    g_context.matrixMode = mode;
}

void glLoadIdentity() { CurrentMatrix() = SGLMatrix{}; }

void glLoadMatrixf(const GLfloat* matrix)
{
    if (!matrix) return SetGLError(GL_INVALID_VALUE);
    std::copy(matrix, matrix + 16, CurrentMatrix().m);
}

void glMultMatrixf(const GLfloat* matrix)
{
    if (!matrix) return SetGLError(GL_INVALID_VALUE);
    SGLMatrix by;
    std::copy(matrix, matrix + 16, by.m);
    MultiplyCurrent(by);
}

void glPushMatrix()
{
    SGLContext& gl = g_context;
    if (gl.matrixMode == GL_MODELVIEW) {
        if (gl.modelviewTop + 1 >= SGLContext::kModelviewDepth) return SetGLError(GL_STACK_OVERFLOW);
        gl.modelview[gl.modelviewTop + 1] = gl.modelview[gl.modelviewTop];
        ++gl.modelviewTop;
    } else {
        if (gl.projectionTop + 1 >= SGLContext::kProjectionDepth) return SetGLError(GL_STACK_OVERFLOW);
        gl.projection[gl.projectionTop + 1] = gl.projection[gl.projectionTop];
        ++gl.projectionTop;
    }
}

void glPopMatrix()
{
    uint32_t& top = g_context.matrixMode == GL_MODELVIEW ? g_context.modelviewTop : g_context.projectionTop;
    if (top == 0) return SetGLError(GL_STACK_UNDERFLOW);
    --top;
}

void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    if (!FiniteBox(left, right, bottom, top, zNear, zFar) || left == right || bottom == top || zNear == zFar)
        return SetGLError(GL_INVALID_VALUE);
    SGLMatrix m;
    m.m[0] = float(2.0 / (right - left));
    m.m[5] = float(2.0 / (top - bottom));
    m.m[10] = float(-2.0 / (zFar - zNear));
    m.m[12] = float(-(right + left) / (right - left));
    m.m[13] = float(-(top + bottom) / (top - bottom));
    m.m[14] = float(-(zFar + zNear) / (zFar - zNear));
    MultiplyCurrent(m);
}

void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar)
{
    if (!FiniteBox(left, right, bottom, top, zNear, zFar) || zNear <= 0 || zFar <= 0 || left == right ||
        bottom == top || zNear == zFar)
        return SetGLError(GL_INVALID_VALUE);
    SGLMatrix m;
    m.m[0] = float(2.0 * zNear / (right - left));
    m.m[5] = float(2.0 * zNear / (top - bottom));
    m.m[8] = float((right + left) / (right - left));
    m.m[9] = float((top + bottom) / (top - bottom));
    m.m[10] = float(-(zFar + zNear) / (zFar - zNear));
    m.m[11] = -1.0f;
    m.m[14] = float(-2.0 * zFar * zNear / (zFar - zNear));
    m.m[15] = 0.0f;
    MultiplyCurrent(m);
}

// --- Arrays ------------------------------------------------------------------

void glEnableClientState(GLenum array)
{
    if (SGLArray* a = ClientArray(array)) a->enabled = true;
    else SetGLError(GL_INVALID_ENUM);
}

void glDisableClientState(GLenum array)
{
    if (SGLArray* a = ClientArray(array)) a->enabled = false;
    else SetGLError(GL_INVALID_ENUM);
}

void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    if (type != GL_FLOAT) return SetGLError(GL_INVALID_ENUM);
    if (size < 2 || size > 4) return SetGLError(GL_INVALID_VALUE);
    SetArray(g_context.arrays.position, size, stride, pointer, uint32_t(size) * sizeof(float));
}

void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    if (type != GL_UNSIGNED_BYTE) return SetGLError(GL_INVALID_ENUM);
    if (size != 4) return SetGLError(GL_INVALID_VALUE);
    SetArray(g_context.arrays.colour, size, stride, pointer, 4);
}

void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer)
{
    if (type != GL_FLOAT) return SetGLError(GL_INVALID_ENUM);
    if (size != 2) return SetGLError(GL_INVALID_VALUE);
    SetArray(g_context.arrays.texCoord, size, stride, pointer, 2 * sizeof(float));
}

void glNormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer)
{
    if (type != GL_FLOAT) return SetGLError(GL_INVALID_ENUM);
    SetArray(g_context.arrays.normal, 3, stride, pointer, 3 * sizeof(float));
}

void zglPointSizePointer(GLenum type, GLsizei stride, const GLvoid* pointer)
{
    if (type != GL_FLOAT) return SetGLError(GL_INVALID_ENUM);
    SetArray(g_context.arrays.pointSize, 2, stride, pointer, 2 * sizeof(float));
}

void glPointSize(GLfloat size)
{
    if (!(size > 0.0f) || !std::isfinite(size)) return SetGLError(GL_INVALID_VALUE);
    g_context.pointSize = size;
}

void zglSpriteMode(GLboolean on) { g_context.spriteMode = on != GL_FALSE; }

void glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (mode != GL_POINTS && mode != GL_LINES && mode != GL_TRIANGLES) return SetGLError(GL_INVALID_ENUM);
    if (first < 0 || count < 0 || int64_t(first) + count > 65536) return SetGLError(GL_INVALID_VALUE);
    if (!ArraysUsable()) return;
    if (g_context.compilingList) return RecordListDraw(g_context.arrays, mode, uint32_t(first), uint32_t(count), nullptr);
    DrawVertices(g_context.arrays, mode, uint32_t(first), uint32_t(count), nullptr);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices)
{
    if (mode != GL_POINTS && mode != GL_LINES && mode != GL_TRIANGLES) return SetGLError(GL_INVALID_ENUM);
    if (type != GL_UNSIGNED_SHORT) return SetGLError(GL_INVALID_ENUM);
    if (count < 0) return SetGLError(GL_INVALID_VALUE);
    if (count > 0 && !indices) return SetGLError(GL_INVALID_VALUE);
    if (!ArraysUsable()) return;
    const auto* list = static_cast<const uint16_t*>(indices);
    if (g_context.compilingList) return RecordListDraw(g_context.arrays, mode, 0, uint32_t(count), list);
    DrawVertices(g_context.arrays, mode, 0, uint32_t(count), list);
}

// --- Lights and fog ----------------------------------------------------------

void glLightfv(GLenum light, GLenum parameter, const GLfloat* values)
{
    SGLLight* l = Light(light);
    if (!l) return SetGLError(GL_INVALID_ENUM);
    if (!values) return SetGLError(GL_INVALID_VALUE);
    switch (parameter) {
    case GL_AMBIENT: std::copy(values, values + 4, l->ambient); break;
    case GL_DIFFUSE: std::copy(values, values + 4, l->diffuse); break;
    case GL_POSITION: ToEye(values, l->position); break;
    case GL_SPOT_DIRECTION: {
        const float direction[4] = {values[0], values[1], values[2], 0.0f};
        float eye[4];
        ToEye(direction, eye);
        std::copy(eye, eye + 3, l->direction);
        break;
    }
    case GL_SPOT_CUTOFF:
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION: glLightf(light, parameter, values[0]); break;
    default: SetGLError(GL_INVALID_ENUM);
    }
}

void glLightf(GLenum light, GLenum parameter, GLfloat value)
{
    SGLLight* l = Light(light);
    if (!l) return SetGLError(GL_INVALID_ENUM);
    switch (parameter) {
    case GL_SPOT_CUTOFF:
        if (!((value >= 0.0f && value <= 90.0f) || value == 180.0f)) return SetGLError(GL_INVALID_VALUE);
        l->cutoff = value;
        break;
    case GL_CONSTANT_ATTENUATION:
    case GL_LINEAR_ATTENUATION:
    case GL_QUADRATIC_ATTENUATION:
        if (!(value >= 0.0f) || !std::isfinite(value)) return SetGLError(GL_INVALID_VALUE);
        l->attenuation[parameter - GL_CONSTANT_ATTENUATION] = value;
        break;
    default: SetGLError(GL_INVALID_ENUM);
    }
}

void glLightModelfv(GLenum parameter, const GLfloat* values)
{
    if (parameter != GL_LIGHT_MODEL_AMBIENT) return SetGLError(GL_INVALID_ENUM);
    if (!values) return SetGLError(GL_INVALID_VALUE);
    std::copy(values, values + 4, g_context.ambientModel);
}

void glFogi(GLenum parameter, GLint value)
{
    if (parameter == GL_FOG_MODE) {
        if (value != GL_LINEAR && value != GL_EXP && value != GL_EXP2) return SetGLError(GL_INVALID_ENUM);
        g_context.fogMode = GLenum(value);
        return;
    }
    glFogf(parameter, float(value));
}

void glFogf(GLenum parameter, GLfloat value)
{
    SGLContext& gl = g_context;
    if (parameter == GL_FOG_MODE) return glFogi(parameter, GLint(value));
    if (!std::isfinite(value)) return SetGLError(GL_INVALID_VALUE);
    switch (parameter) {
    case GL_FOG_DENSITY:
        if (value < 0.0f) return SetGLError(GL_INVALID_VALUE);
        gl.fogDensity = value;
        break;
    case GL_FOG_START: gl.fogStart = value; break;
    case GL_FOG_END: gl.fogEnd = value; break;
    default: SetGLError(GL_INVALID_ENUM);
    }
}

void glFogfv(GLenum parameter, const GLfloat* values)
{
    if (!values) return SetGLError(GL_INVALID_VALUE);
    if (parameter != GL_FOG_COLOR) return glFogf(parameter, values[0]);
    for (int i = 0; i < 4; ++i) g_context.fogColour[i] = Clamp01(values[i]);
}
