// Display lists: copies of the draw calls made while a list is compiled,
// replayed with the state current at the call, and read back triangle by
// triangle (the collision shapes of listed meshes).
#include <algorithm>
#include <new>

#include "gl/GLContext.h"
#include "gl/GLInit.h"

namespace {
// Ids beyond this are refused: a caller asking for more has lost count.
constexpr uint64_t kMaxListIds = 1u << 20;

SGLDisplayList* List(GLuint id)
{
    auto& lists = GetGLContext().lists;
    return id < lists.size() ? lists[id].get() : nullptr;
}

const float* Floats(const SGLArray& array, uint32_t vertex)
{
    return reinterpret_cast<const float*>(array.data + size_t(vertex) * array.stride);
}

// Appends n floats of each vertex in [low, high] to the store; the offset.
int64_t CopyAttribute(std::vector<float>& store, const SGLArray& array, uint32_t low, uint32_t high, int n)
{
    if (!array.enabled) return -1;
    const size_t offset = store.size();
    for (uint32_t v = low; v <= high; ++v) {
        const float* in = Floats(array, v);
        store.insert(store.end(), in, in + n);
    }
    return int64_t(offset);
}

// The vertex source that replays a recorded draw.
SGLVertexSource ReplaySource(const SGLDisplayList& list, const SGLListDraw& draw)
{
    const auto at = [&list](int64_t offset) { return reinterpret_cast<const uint8_t*>(list.floats.data() + offset); };
    SGLVertexSource source;
    source.position = {at(draw.positionOffset), 4 * sizeof(float), 4, true};
    if (!draw.colours.empty())
        source.colour = {reinterpret_cast<const uint8_t*>(draw.colours.data()), sizeof(uint32_t), 4, true};
    source.colourWord = draw.colourWord;
    if (draw.texCoordOffset >= 0) source.texCoord = {at(draw.texCoordOffset), 2 * sizeof(float), 2, true};
    if (draw.normalOffset >= 0) source.normal = {at(draw.normalOffset), 3 * sizeof(float), 3, true};
    if (draw.sizeOffset >= 0) source.pointSize = {at(draw.sizeOffset), 2 * sizeof(float), 2, true};
    return source;
}

uint32_t DrawLength(const SGLListDraw& draw)
{
    return draw.indices.empty() ? draw.vertexCount : uint32_t(draw.indices.size());
}

// The triangles of the cursor's list from its position on.
bool ReadTriangle(ZglListCursor* cursor, const GLfloat** a, const GLfloat** b, const GLfloat** c)
{
    const SGLDisplayList* list = List(cursor->list);
    if (!list) return false;
    for (; cursor->draw < list->draws.size(); ++cursor->draw, cursor->triangle = 0) {
        const SGLListDraw& draw = list->draws[cursor->draw];
        if (draw.mode != GL_TRIANGLES || cursor->triangle >= DrawLength(draw) / 3) continue;
        const uint32_t first = cursor->triangle * 3;
        const GLfloat** out[3] = {a, b, c};
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t vertex = draw.indices.empty() ? first + k : draw.indices[first + k];
            *out[k] = list->floats.data() + draw.positionOffset + size_t(vertex) * 4;
        }
        ++cursor->triangle;
        return true;
    }
    return false;
}
}  // namespace

void RecordListDraw(const SGLVertexSource& source, GLenum mode, uint32_t first, uint32_t count,
                    const uint16_t* indices)
{
    if (count == 0) return;
    SGLDisplayList& list = *GetGLContext().recording;
    uint32_t low = first, high = first + count - 1;
    if (indices) {
        const auto [lowest, highest] = std::minmax_element(indices, indices + count);
        low = *lowest;
        high = *highest;
    }
    try {
        SGLListDraw draw;
        draw.mode = mode;
        draw.vertexCount = high - low + 1;
        draw.positionOffset = uint32_t(list.floats.size());
        for (uint32_t v = low; v <= high; ++v) {
            const float* in = Floats(source.position, v);
            const float position[4] = {in[0], in[1], source.position.size > 2 ? in[2] : 0.0f,
                                       source.position.size > 3 ? in[3] : 1.0f};
            list.floats.insert(list.floats.end(), position, position + 4);
        }
        draw.texCoordOffset = CopyAttribute(list.floats, source.texCoord, low, high, 2);
        draw.normalOffset = CopyAttribute(list.floats, source.normal, low, high, 3);
        draw.sizeOffset = CopyAttribute(list.floats, source.pointSize, low, high, 2);
        draw.colourWord = source.colourWord;
        if (source.colour.enabled)
            for (uint32_t v = low; v <= high; ++v)
                draw.colours.push_back(*reinterpret_cast<const uint32_t*>(source.colour.data + size_t(v) * source.colour.stride));
        if (indices)
            for (uint32_t i = 0; i < count; ++i) draw.indices.push_back(uint16_t(indices[i] - low));
        list.draws.push_back(std::move(draw));
    } catch (const std::bad_alloc&) {
        SetGLError(GL_OUT_OF_MEMORY);
    }
}

GLuint glGenLists(GLsizei range)
{
    if (range < 0) {
        SetGLError(GL_INVALID_VALUE);
        return 0;
    }
    if (range == 0) return 0;
    auto& lists = GetGLContext().lists;
    // Reuse the first free run long enough; else append. Id 0 is never a list.
    size_t first = 1, run = 0;
    for (size_t id = 1; id < lists.size() && run < size_t(range); ++id) {
        if (lists[id]) run = 0, first = id + 1;
        else ++run;
    }
    if (first + range > kMaxListIds) {
        SetGLError(GL_OUT_OF_MEMORY);
        return 0;
    }
    try {
        if (lists.size() < first + range) lists.resize(first + range);
        for (size_t id = first; id < first + range; ++id) lists[id] = std::make_unique<SGLDisplayList>();
    } catch (const std::bad_alloc&) {
        for (size_t id = first; id < std::min(lists.size(), first + range); ++id) lists[id].reset();
        SetGLError(GL_OUT_OF_MEMORY);
        return 0;
    }
    return GLuint(first);
}

void glNewList(GLuint list, GLenum mode)
{
    SGLContext& gl = GetGLContext();
    if (mode != GL_COMPILE) return SetGLError(GL_INVALID_ENUM);
    if (gl.compilingList) return SetGLError(GL_INVALID_OPERATION);
    if (!List(list)) return SetGLError(GL_INVALID_VALUE);
    try {
        auto recording = std::make_unique<SGLDisplayList>();
        recording->floats.reserve(zglGetPoolSize(kZglPoolCommand) / sizeof(float));
        gl.recording = std::move(recording);
    } catch (const std::bad_alloc&) {
        return SetGLError(GL_OUT_OF_MEMORY);
    }
    gl.compilingList = list;
}

void glEndList()
{
    SGLContext& gl = GetGLContext();
    if (!gl.compilingList) return SetGLError(GL_INVALID_OPERATION);
    // The id may have been deleted while compiling; the list takes it again.
    gl.lists[gl.compilingList] = std::move(gl.recording);
    gl.compilingList = 0;
}

void glCallList(GLuint list)
{
    SGLContext& gl = GetGLContext();
    const SGLDisplayList* called = List(list);
    if (!called) return SetGLError(GL_INVALID_VALUE);
    for (const SGLListDraw& draw : called->draws) {
        const SGLVertexSource source = ReplaySource(*called, draw);
        const uint16_t* indices = draw.indices.empty() ? nullptr : draw.indices.data();
        // Called while compiling, the draws are copied into the new list.
        if (gl.compilingList) RecordListDraw(source, draw.mode, 0, DrawLength(draw), indices);
        else DrawVertices(source, draw.mode, 0, DrawLength(draw), indices);
    }
}

void glDeleteLists(GLuint list, GLsizei range)
{
    if (range < 0) return SetGLError(GL_INVALID_VALUE);
    auto& lists = GetGLContext().lists;
    for (uint64_t id = list; id < uint64_t(list) + range && id < lists.size(); ++id) lists[id].reset();
}

GLboolean glIsList(GLuint list) { return List(list) ? GL_TRUE : GL_FALSE; }

bool zglFirstListTriangle(GLuint list, ZglListCursor* cursor, const GLfloat** a, const GLfloat** b,
                          const GLfloat** c)
{
    if (!cursor || !a || !b || !c || !List(list)) {
        SetGLError(GL_INVALID_VALUE);
        return false;
    }
    *cursor = ZglListCursor{list, 0, 0};
    return ReadTriangle(cursor, a, b, c);
}

bool zglNextListTriangle(ZglListCursor* cursor, const GLfloat** a, const GLfloat** b, const GLfloat** c)
{
    if (!cursor || !a || !b || !c) {
        SetGLError(GL_INVALID_VALUE);
        return false;
    }
    return ReadTriangle(cursor, a, b, c);
}
