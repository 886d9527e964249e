#pragma once
// A recording of the GL calls a program makes to the GL library, and its
// replay on the library or on Mesa's OpenGL. The recorder stands between the
// program and the library's entry points (the linker sends every call of
// GLEntryPoints.inc to it: see GLWrap.cpp) and, once installed:
// - always keeps the library's live textures (their pixels copied at each
//   upload) and display lists (their draws copied as compiled);
// - asked to record, gathers the state the next frame sets (the lead-in
//   frame), then records the frames after it call by call, with the vertex,
//   index, texture and palette data each call points to copied there, and
//   the picture each frame showed.
// A recording starts with the calls that rebuild the live textures, lists
// and the gathered state in a fresh context (its set-up), then holds the
// frames, each ending with its swap. Names of textures and lists are the
// recorded program's; a replay maps them to the ones its GL hands out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "gl/GL.h"

// A GL's entry points, as a replay calls them. For the library: its own
// functions; for Mesa: the entry points of its context, with SwapBuffers
// ending the frame by glFinish and the library's own calls left out.
struct SGLTable {
#define ZGL_ENTRY(ret, mangled, name, params, args) ret(*name) params = nullptr;
#include "glrecord/GLEntryPoints.inc"
#undef ZGL_ENTRY
};

// The library's functions themselves, past the recorder.
SGLTable ZglTable();

enum class EGLOp : uint8_t {
    kClearColor, kClear, kSwap, kEnable, kDisable, kViewport, kScissor, kDepthMask, kDepthFunc, kBlendFunc,
    kCullFace, kFrontFace, kColor, kMatrixMode, kLoadIdentity, kLoadMatrix, kMultMatrix, kPushMatrix, kPopMatrix,
    kOrtho, kFrustum, kEnableClient, kDisableClient, kPointSize, kSpriteMode, kDraw, kGenTexture, kDeleteTexture,
    kBindTexture, kTexImage, kTexPalette, kTexParameter, kTexEnv, kLightv, kLight, kLightModel, kFogi, kFogf,
    kFogv, kGenLists, kCompileList, kCallList, kDeleteLists, kDisplaySize, kDrawImage,
};

// The arrays a draw reads, as bits of SGLCall::u[3].
enum : uint32_t {
    kGLPositions = 1, kGLColours = 2, kGLTexCoords = 4, kGLNormals = 8, kGLSizes = 16,
    kGLIndexed = 1u << 16,   // drawn through 16-bit indices
};

// One call. Enums, names and counts in u, floats in f; bulk data (matrices,
// the six planes of a projection, pixels, vertices) at `data` in the
// recording's bytes. A draw: u[0] mode, u[1] count, u[2] vertices copied,
// u[3] arrays and kGLIndexed, u[4] floats a position, u[5] the current
// colour; its data holds the indices (rebased to the vertices copied,
// padded to 4 bytes), then each array in bit order, packed.
struct SGLCall {
    EGLOp op = EGLOp::kClear;
    uint32_t u[6] = {};
    float f[4] = {};
    size_t data = 0;
};

struct SGLRecording {
    std::vector<SGLCall> calls;
    std::vector<SGLCall> listDraws;   // kCompileList: u[1] the first, u[2] how many
    std::vector<uint8_t> bytes;
    size_t setupEnd = 0;              // calls[0, setupEnd) rebuild the context
    std::vector<size_t> frameEnds;    // after each frame's kSwap
    std::vector<std::vector<uint32_t>> pictures;   // each frame as the library showed it
    uint32_t width = 0, height = 0;

    // Copies size bytes in, 16-byte aligned; their offset.
    size_t Append(const void* source, size_t size);
    const uint8_t* At(size_t offset) const { return bytes.data() + offset; }
};

// What a replay's GL named each recorded texture and list.
struct SGLNames {
    std::vector<GLuint> textures, lists;
};

// Replays calls[begin, end) on gl.
void ReplayCalls(const SGLRecording& recording, size_t begin, size_t end, const SGLTable& gl, SGLNames& names);

// What a replay on OpenGL cannot draw as the library does; counted.
struct SGLConversion {
    uint32_t sprites = 0;         // sprite draws turned into triangles
    uint32_t unsupported = 0;     // calls left out (images drawn, other display sizes, sprites in lists)
};

// The recording as OpenGL draws what the library draws: the library's
// sprites as eye-space rectangles (two triangles each, with the
// modelview's place taken by the identity), 8-bit textures through their
// palette as 32-bit ones, bilinear filters where the library's defaults
// hold them, colour material on (the vertex colour is the material), no
// lighting for draws without normals, and none of the library's own calls.
SGLRecording ForOpenGL(const SGLRecording& recording, SGLConversion& conversion);

// The matrix stacks a stream of calls leaves (column-major).
struct SGLMatrices {
    using Matrix = std::array<float, 16>;
    GLenum mode = GL_MODELVIEW;
    std::vector<Matrix> modelview{Identity()}, projection{Identity()};

    static Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
    // A matrix call: data is its 16 floats or, for kOrtho and kFrustum, its
    // six doubles.
    void Apply(EGLOp op, const void* data);
    const Matrix& Top(GLenum which) const { return which == GL_PROJECTION ? projection.back() : modelview.back(); }
};

class CGLRecorder {
public:
    explicit CGLRecorder(const SGLTable& library);
    ~CGLRecorder();
    CGLRecorder(const CGLRecorder&) = delete;
    CGLRecorder& operator=(const CGLRecorder&) = delete;

    // Calls reach the recorder from now until it is destroyed.
    void Install();
    // The frame after the next swap is the lead-in; the `frames` after it
    // are recorded.
    void RecordFrames(uint32_t frames);
    bool Recorded() const { return mPhase == kDone; }
    const SGLRecording& Recording() const { return mRecording; }

    // The entry points, each calling the library.
#define ZGL_ENTRY(ret, mangled, name, params, args) ret name params;
#include "glrecord/GLEntryPoints.inc"
#undef ZGL_ENTRY

private:
    enum EPhase { kIdle, kArmed, kLeadIn, kRecording, kDone };
    struct SArray {
        const uint8_t* data = nullptr;
        uint32_t stride = 0, size = 0;
        bool enabled = false;
    };
    struct STexture {
        uint32_t width = 0, height = 0;
        GLenum format = 0;
        std::vector<uint8_t> pixels;
        std::vector<uint32_t> palette;
        std::map<GLenum, GLint> parameters;
    };
    // Every list compiled, in one store kept from the start: a list
    // compiled in a measured frame adds nothing to the frame's allocations
    // (a list deleted or compiled again leaves its copy behind; a run makes
    // few). An id's list is a run of the store's draws.
    struct SListStore {
        std::vector<SGLCall> draws;
        std::vector<uint8_t> bytes;
    };
    struct SList {
        bool live = false;
        uint32_t first = 0, count = 0;
    };

    static constexpr int kArrays = 5;   // in the bits' order
    SArray& Array(GLenum array);
    uint32_t ArrayMask() const;
    // The draw's data copied into bytes; false when the library would draw
    // nothing.
    bool CopyDraw(GLenum mode, uint32_t first, uint32_t count, const uint16_t* indices, std::vector<uint8_t>& bytes,
                  SGLCall& call) const;
    void Note(const SGLCall& call);            // into the state gathered and the recording
    void NoteState(uint64_t key, const SGLCall& call);
    // A matrix call: its matrix or its six planes at data.
    void NoteMatrix(EGLOp op, const void* data, size_t size);
    void BeginRecording();
    SGLCall Call(EGLOp op, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) const;
    SGLCall CallF(EGLOp op, uint32_t a, const float* f, int n) const;

    SGLTable mLibrary;
    EPhase mPhase = kIdle;
    uint32_t mFramesLeft = 0;
    SGLRecording mRecording;

    // Kept from the start.
    SArray mArrays[kArrays];
    uint32_t mColour = 0xFFFFFFFFu;
    GLuint mBoundTexture = 0;
    std::map<GLuint, STexture> mTextures;
    SListStore mListStore;
    std::vector<SList> mLists;         // by id
    GLuint mCompiling = 0;
    size_t mCompiledStoreFirst = 0;    // the list's first draw in the store
    size_t mCompiledFirst = 0;         // the list's first draw in the recording

    // Gathered over the lead-in frame: the last call of each kind of state,
    // the matrices (with the modelview each light was placed through).
    std::map<uint64_t, SGLCall> mState;
    std::map<uint64_t, SGLMatrices::Matrix> mLightPlacement;
    SGLMatrices mMatrices;
};
