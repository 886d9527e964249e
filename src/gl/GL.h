#pragma once
// The GL library: one context drawing into the graphics stand-in's frame
// buffer with a software pipeline (vertex arrays, clipping, perspective-
// correct rasterisation, depth, blending, lights, fog, textures, display
// lists). Names and enum values are those of OpenGL 1.x; the zgl calls are
// the platform's own. Bad arguments set the error glGetError reports and
// draw nothing; they never crash. The clear and swap calls keep to static
// state and never allocate, so they also serve the memory manager's halt
// screens.
#include <cstdint>
#include <string>

using GLenum = uint32_t;
using GLbitfield = uint32_t;
using GLboolean = uint8_t;
using GLint = int32_t;
using GLsizei = int32_t;
using GLuint = uint32_t;
using GLubyte = uint8_t;
using GLushort = uint16_t;
using GLfloat = float;
using GLclampf = float;
using GLdouble = double;
using GLvoid = void;

enum : GLbitfield {
    GL_DEPTH_BUFFER_BIT = 0x00000100,
    GL_COLOR_BUFFER_BIT = 0x00004000,
};

enum : GLenum {
    GL_FALSE = 0,
    GL_TRUE = 1,
    // Errors.
    GL_NO_ERROR = 0,
    GL_INVALID_ENUM = 0x0500,
    GL_INVALID_VALUE = 0x0501,
    GL_INVALID_OPERATION = 0x0502,
    GL_STACK_OVERFLOW = 0x0503,
    GL_STACK_UNDERFLOW = 0x0504,
    GL_OUT_OF_MEMORY = 0x0505,
    // Primitives.
    GL_POINTS = 0x0000,
    GL_LINES = 0x0001,
    GL_TRIANGLES = 0x0004,
    // Depth functions.
    GL_NEVER = 0x0200,
    GL_LESS = 0x0201,
    GL_EQUAL = 0x0202,
    GL_LEQUAL = 0x0203,
    GL_GREATER = 0x0204,
    GL_NOTEQUAL = 0x0205,
    GL_GEQUAL = 0x0206,
    GL_ALWAYS = 0x0207,
    // Blend factors.
    GL_ZERO = 0,
    GL_ONE = 1,
    GL_SRC_COLOR = 0x0300,
    GL_SRC_ALPHA = 0x0302,
    GL_ONE_MINUS_SRC_ALPHA = 0x0303,
    GL_DST_COLOR = 0x0306,
    // Faces and winding.
    GL_FRONT = 0x0404,
    GL_BACK = 0x0405,
    GL_FRONT_AND_BACK = 0x0408,
    GL_CW = 0x0900,
    GL_CCW = 0x0901,
    // Capabilities.
    GL_CULL_FACE = 0x0B44,
    GL_LIGHTING = 0x0B50,
    GL_FOG = 0x0B60,
    GL_DEPTH_TEST = 0x0B71,
    GL_NORMALIZE = 0x0BA1,
    GL_BLEND = 0x0BE2,
    GL_SCISSOR_TEST = 0x0C11,
    GL_TEXTURE_2D = 0x0DE1,
    GL_LIGHT0 = 0x4000,
    GL_LIGHT1 = 0x4001,
    GL_LIGHT2 = 0x4002,
    GL_LIGHT3 = 0x4003,
    GL_LIGHT4 = 0x4004,
    GL_LIGHT5 = 0x4005,
    GL_LIGHT6 = 0x4006,
    GL_LIGHT7 = 0x4007,
    // Matrices.
    GL_MODELVIEW = 0x1700,
    GL_PROJECTION = 0x1701,
    // Client arrays.
    GL_VERTEX_ARRAY = 0x8074,
    GL_NORMAL_ARRAY = 0x8075,
    GL_COLOR_ARRAY = 0x8076,
    GL_TEXTURE_COORD_ARRAY = 0x8078,
    ZGL_POINT_SIZE_ARRAY = 0x8B9C,
    // Data types.
    GL_UNSIGNED_BYTE = 0x1401,
    GL_UNSIGNED_SHORT = 0x1403,
    GL_FLOAT = 0x1406,
    // Textures.
    GL_TEXTURE_ENV_MODE = 0x2200,
    GL_TEXTURE_ENV = 0x2300,
    GL_MODULATE = 0x2100,
    GL_REPLACE = 0x1E01,
    GL_NEAREST = 0x2600,
    GL_LINEAR = 0x2601,
    GL_TEXTURE_MAG_FILTER = 0x2800,
    GL_TEXTURE_MIN_FILTER = 0x2801,
    GL_TEXTURE_WRAP_S = 0x2802,
    GL_TEXTURE_WRAP_T = 0x2803,
    GL_CLAMP = 0x2900,
    GL_REPEAT = 0x2901,
    GL_CLAMP_TO_EDGE = 0x812F,
    GL_COLOR_INDEX = 0x1900,
    GL_RGBA = 0x1908,
    GL_COLOR_INDEX8_EXT = 0x80E5,
    // Lights.
    GL_AMBIENT = 0x1200,
    GL_DIFFUSE = 0x1201,
    GL_POSITION = 0x1203,
    GL_SPOT_DIRECTION = 0x1204,
    GL_SPOT_CUTOFF = 0x1206,
    GL_CONSTANT_ATTENUATION = 0x1207,
    GL_LINEAR_ATTENUATION = 0x1208,
    GL_QUADRATIC_ATTENUATION = 0x1209,
    GL_LIGHT_MODEL_AMBIENT = 0x0B53,
    // Fog (GL_LINEAR above is also a fog mode).
    GL_EXP = 0x0800,
    GL_EXP2 = 0x0801,
    GL_FOG_DENSITY = 0x0B62,
    GL_FOG_START = 0x0B63,
    GL_FOG_END = 0x0B64,
    GL_FOG_MODE = 0x0B65,
    GL_FOG_COLOR = 0x0B66,
    // Display lists.
    GL_COMPILE = 0x1300,
};

// --- Frame: clear and swap --------------------------------------------------
// The colour glClear fills with; components are clamped to 0..1.
void glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha);
// Clears the back buffer to the clear colour and/or the depth buffer to 1.0,
// as the mask's bits ask (other bits are ignored), inside the scissor box
// while the scissor test is on.
void glClear(GLbitfield mask);
// Ends the frame and shows it: the back buffer becomes the front buffer
// (paced by the graphics stand-in) and the frame's statistics start again.
void zglSwapBuffers();

// --- State ------------------------------------------------------------------
void glEnable(GLenum capability);
void glDisable(GLenum capability);
GLboolean glIsEnabled(GLenum capability);
// The first error since the last call, then GL_NO_ERROR.
GLenum glGetError();
// In window coordinates: x right, y up from the bottom-left corner.
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height);
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height);
void glDepthMask(GLboolean write);
void glDepthFunc(GLenum function);
// GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA and
// GL_DST_COLOR.
void glBlendFunc(GLenum source, GLenum destination);
void glCullFace(GLenum face);
void glFrontFace(GLenum winding);
// The colour of vertices drawn without a colour array.
void glColor4ub(GLubyte red, GLubyte green, GLubyte blue, GLubyte alpha);
void glColor4f(GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha);

// --- Matrices (column-major, as OpenGL) -------------------------------------
void glMatrixMode(GLenum mode);
void glLoadIdentity();
void glLoadMatrixf(const GLfloat* matrix);
void glMultMatrixf(const GLfloat* matrix);
void glPushMatrix();
void glPopMatrix();
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);
void glFrustum(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar);

// --- Vertex arrays and drawing ----------------------------------------------
void glEnableClientState(GLenum array);
void glDisableClientState(GLenum array);
// 2 to 4 floats a position.
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
// 4 unsigned bytes a colour (red first).
void glColorPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
// 2 floats a texture coordinate.
void glTexCoordPointer(GLint size, GLenum type, GLsizei stride, const GLvoid* pointer);
void glNormalPointer(GLenum type, GLsizei stride, const GLvoid* pointer);
// 2 floats a vertex: a sprite's width and height in eye-space units
// (enabled with ZGL_POINT_SIZE_ARRAY).
void zglPointSizePointer(GLenum type, GLsizei stride, const GLvoid* pointer);
// Points: the side in pixels; sprites without a size array: the side in
// eye-space units.
void glPointSize(GLfloat size);
// On: points are drawn as screen-aligned textured rectangles (sprites).
void zglSpriteMode(GLboolean on);
// At most 65536 vertices a call. Vertices with NaN or infinite coordinates
// drop the primitives they belong to.
void glDrawArrays(GLenum mode, GLint first, GLsizei count);
// 16-bit indices only.
void glDrawElements(GLenum mode, GLsizei count, GLenum type, const GLvoid* indices);

// --- Textures ---------------------------------------------------------------
void glGenTextures(GLsizei count, GLuint* names);
void glDeleteTextures(GLsizei count, const GLuint* names);
void glBindTexture(GLenum target, GLuint name);
// Level 0 only, 1 to 4096 texels a side: GL_RGBA / GL_UNSIGNED_BYTE (32-bit
// texels) or GL_COLOR_INDEX / GL_UNSIGNED_BYTE (8-bit indices into the
// texture's palette).
void glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const GLvoid* pixels);
// The bound 8-bit texture's 256 palette words (0xAABBGGRR).
void zglTexPalette(const GLuint* palette);
void glTexParameteri(GLenum target, GLenum parameter, GLint value);
void glTexEnvi(GLenum target, GLenum parameter, GLint value);

// --- Lights and fog ---------------------------------------------------------
// Up to eight lights, directional (position w 0) or positional with a spot
// cut-off and attenuation, and the ambient light model; the vertex colour
// is the material's ambient and diffuse colour. Lighting acts on draws with
// a normal array. Positions and directions are taken through the current
// modelview matrix.
void glLightfv(GLenum light, GLenum parameter, const GLfloat* values);
void glLightf(GLenum light, GLenum parameter, GLfloat value);
void glLightModelfv(GLenum parameter, const GLfloat* values);
// Fog blends towards its colour by the eye distance |z|: GL_LINEAR from
// start to end, GL_EXP and GL_EXP2 by the density.
void glFogi(GLenum parameter, GLint value);
void glFogf(GLenum parameter, GLfloat value);
void glFogfv(GLenum parameter, const GLfloat* values);

// --- Display lists ----------------------------------------------------------
// A list records copies of the vertex data, indices and mode of each draw
// call made while it is compiled (with the current colour where no colour
// array is on); other calls act at once. Calling it draws the copies with
// the state current then.
GLuint glGenLists(GLsizei range);
void glNewList(GLuint list, GLenum mode);
void glEndList();
void glCallList(GLuint list);
void glDeleteLists(GLuint list, GLsizei range);
GLboolean glIsList(GLuint list);

// Reading a list's triangles back: each answer is three object-space
// positions (3 floats each) that stay valid until a list is compiled or
// the list is deleted (the lists share their storage, which a compile may
// move); false when no triangle is left.
struct ZglListCursor {
    GLuint list = 0;
    uint32_t draw = 0;
    uint32_t triangle = 0;
};
bool zglFirstListTriangle(GLuint list, ZglListCursor* cursor, const GLfloat** a, const GLfloat** b,
                          const GLfloat** c);
bool zglNextListTriangle(ZglListCursor* cursor, const GLfloat** a, const GLfloat** b, const GLfloat** c);

// Room for lists still to be compiled, taken now so that compiling them
// takes nothing from the heap: ids for that many lists, and room for their
// draws, their vertices' floats (4 a position, 2 a texture coordinate, 3 a
// normal, 2 a point size), the colours of draws with a colour array and
// their indices. GL_OUT_OF_MEMORY when the room cannot be had.
struct ZglListRoom {
    size_t lists = 0;
    size_t draws = 0;
    size_t floats = 0;
    size_t colours = 0;
    size_t indices = 0;
};
void zglReserveListRoom(const ZglListRoom* room);

// --- Display, images and statistics -----------------------------------------
// 1 to 4096 pixels a side; refused (GL_INVALID_VALUE, false) otherwise or
// when the buffers cannot be had, keeping the old size. The viewport and
// scissor box become the whole display.
bool zglSetDisplaySize(GLsizei width, GLsizei height);
// The shown pixels (0xAABBGGRR, rows from the top) and their size.
const uint32_t* zglGetFrontBuffer(GLsizei* width, GLsizei* height);
// Draws a 640 x 448 image into the back buffer at (x, y) from the top-left
// corner, clipped: flag 0 copies, 1 blends by the image's alpha; scale 1.0
// is one pixel a pixel, other scales sample the nearest pixel.
void zglDrawImage(const uint32_t* pixels, GLint x, GLint y, GLint flag, GLfloat scale);
// Writes the front buffer as a 32-bit TGA under the host root ("host:" and
// "host0:" prefixes allowed). false when the name leaves the root or the
// file cannot be written, with the full path and why in error when given.
bool zglWriteFrontBuffer(const char* hostName, std::string* error = nullptr);

struct ZglStatistics {
    uint32_t vertices = 0;
    uint32_t triangles = 0;
    uint32_t lines = 0;
    uint32_t points = 0;
    uint32_t drawCalls = 0;
    uint32_t textureBinds = 0;
    uint32_t uploads8 = 0;
    uint32_t uploadsOther = 0;
    uint32_t bytesUploaded = 0;
};
// Counts since the last swap or reset.
void zglGetStatistics(ZglStatistics* statistics);
void zglResetStatistics();
