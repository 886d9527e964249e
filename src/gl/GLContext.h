#pragma once
// The GL library's one context: every piece of state the calls of GL.h read
// and write, and the internal entry points the library's files share. Only
// the library includes this header.
#include <cstdint>
#include <memory>
#include <vector>

#include "gl/GL.h"

struct SGLMatrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // column-major

    float operator[](int i) const { return m[i]; }
};
SGLMatrix Multiply(const SGLMatrix& a, const SGLMatrix& b);

struct SGLLight {
    bool enabled = false;
    float position[4] = {0, 0, 1, 0};   // eye space; w 0 directional
    float direction[3] = {0, 0, -1};    // eye space
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0, 0, 0, 1};
    float cutoff = 180.0f;              // degrees; 180 is no spot
    float attenuation[3] = {1, 0, 0};   // constant, linear, quadratic
};

struct SGLTexture {
    uint32_t width = 0;
    uint32_t height = 0;
    bool indexed = false;
    std::vector<uint32_t> texels;       // 32-bit texels, rows from t = 0
    std::vector<uint8_t> indices;       // 8-bit textures
    uint32_t palette[256] = {};
    bool repeatS = true;
    bool repeatT = true;
    bool minLinear = true;              // filters when minified and magnified
    bool magLinear = true;
};

// One array a draw call reads: data, byte stride, on or off.
struct SGLArray {
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    int32_t size = 0;
    bool enabled = false;
};

// What a draw call reads its vertices from: the client arrays, or a display
// list's copies.
struct SGLVertexSource {
    SGLArray position, colour, texCoord, normal, pointSize;
    uint32_t colourWord = 0xFFFFFFFF;   // without a colour array
};

// One recorded draw call: every attribute of the vertices it uses copied
// into the list store's floats (offsets; -1 for an attribute not recorded),
// their colours and its indices (rebased to those vertices) into the
// store's own arrays.
struct SGLListDraw {
    GLenum mode = GL_TRIANGLES;
    uint32_t list = 0;                  // the id it was recorded for
    uint32_t vertexCount = 0;
    size_t positionOffset = 0;          // 4 floats a vertex
    int64_t texCoordOffset = -1;        // 2 floats a vertex
    int64_t normalOffset = -1;          // 3 floats a vertex
    int64_t sizeOffset = -1;            // 2 floats a vertex
    int64_t colourOffset = -1;          // -1: colourWord for every vertex
    uint32_t colourWord = 0xFFFFFFFF;
    size_t indexOffset = 0;
    uint32_t indexCount = 0;            // 0: the vertices in order
};

// An id: free, or generated with its draws in the store.
struct SGLDisplayList {
    bool live = false;
    uint32_t firstDraw = 0, drawCount = 0;
    // Its draws' shares of the store's floats, colours and indices.
    size_t floats = 0, colours = 0, indices = 0;
};

// The copies of every list in arrays the lists share, so that compiling a
// list takes nothing from the heap once the arrays have grown to what the
// lists need (a text changed, a mesh shown for the first time). A list
// compiled appends its draws; one deleted or compiled again leaves its
// draws behind until a later compile packs the live ones down in place.
struct SGLListStore {
    std::vector<float> floats;          // its first room is the command pool's size
    std::vector<uint32_t> colours;
    std::vector<uint16_t> indices;
    std::vector<SGLListDraw> draws;
    // The live lists' shares of the arrays; the rest is dead draws.
    size_t liveFloats = 0, liveColours = 0, liveIndices = 0, liveDraws = 0;
};

struct SGLContext {
    GLenum error = GL_NO_ERROR;

    // Capabilities.
    bool depthTest = false, blend = false, cullFace = false, lighting = false, fog = false, texture2D = false,
         normalize = false, scissorTest = false;
    bool depthWrite = true;
    GLenum depthFunc = GL_LESS;
    GLenum blendSource = GL_ONE, blendDestination = GL_ZERO;
    GLenum cullMode = GL_BACK, frontFace = GL_CCW;

    // Window rectangles (x, y from the bottom-left corner).
    int32_t viewport[4] = {0, 0, 640, 448};
    int32_t scissor[4] = {0, 0, 640, 448};

    // Matrices.
    static constexpr uint32_t kModelviewDepth = 32, kProjectionDepth = 4;
    SGLMatrix modelview[kModelviewDepth];
    SGLMatrix projection[kProjectionDepth];
    uint32_t modelviewTop = 0, projectionTop = 0;
    GLenum matrixMode = GL_MODELVIEW;

    // Arrays.
    SGLVertexSource arrays;
    float pointSize = 1.0f;
    bool spriteMode = false;

    // Lights and fog.
    SGLLight lights[8];
    float ambientModel[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    GLenum fogMode = GL_EXP;
    float fogDensity = 1.0f, fogStart = 0.0f, fogEnd = 1.0f;
    float fogColour[4] = {0, 0, 0, 0};

    // Textures: index = name; null = free name.
    std::vector<std::unique_ptr<SGLTexture>> textures;
    GLuint boundTexture = 0;
    GLenum textureMode = GL_MODULATE;

    // Display lists: index = id.
    std::vector<SGLDisplayList> lists;
    SGLListStore listStore;
    GLuint compilingList = 0;
    uint32_t recordingFirstDraw = 0;    // of the list being compiled
    size_t recordingFirstFloat = 0, recordingFirstColour = 0, recordingFirstIndex = 0;

    ZglStatistics statistics;
};

SGLContext& GetGLContext();
// The viewport and scissor box become the whole display.
void BindGLContextToDisplay();
// Records the first error until glGetError reads it.
void SetGLError(GLenum error);
SGLMatrix& CurrentMatrix();
SGLMatrix& ModelviewMatrix();
SGLMatrix& ProjectionMatrix();
// Display lists: called by glDrawArrays/glDrawElements while a list is
// being compiled.
void RecordListDraw(const SGLVertexSource& source, GLenum mode, uint32_t first, uint32_t count,
                    const uint16_t* indices);
// The pipeline: draws count vertices from source, in order from first or
// through the indices.
void DrawVertices(const SGLVertexSource& source, GLenum mode, uint32_t first, uint32_t count, const uint16_t* indices);
// The bound texture, or null.
const SGLTexture* BoundTexture();
