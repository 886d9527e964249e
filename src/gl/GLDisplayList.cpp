// Display lists: copies of the draw calls made while a list is compiled,
// replayed with the state current at the call, and read back triangle by
// triangle (the collision shapes of listed meshes). Every list's copies
// live in the context's list store (GLContext.h).
#include <algorithm>
#include <new>

#include "core/KeptList.h"
#include "gl/GLContext.h"
#include "gl/GLInit.h"

namespace {
// Ids beyond this are refused: a caller asking for more has lost count.
constexpr uint64_t kMaxListIds = 1u << 20;
// Room for ids before the first ones are generated, so that a few more
// ids later (a mesh drawn for the first time) find it there.
constexpr size_t kFirstListIds = 64;
// Room for draws before the first list is compiled, for the same reason: a
// mission's meshes and texts compile a few dozen before play, and the lists
// compiled in play (a mesh drawn for the first time) find room after them.
constexpr size_t kFirstListDraws = 128;
// The store packs its live draws down at a compile once they hold less
// than half of its floats and the rest is more than this.
constexpr size_t kPackAfterFloats = 4096;

SGLListStore& Store() { return GetGLContext().listStore; }

const SGLDisplayList* List(GLuint id)
{
    const auto& lists = GetGLContext().lists;
    return id < lists.size() && lists[id].live ? &lists[id] : nullptr;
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

// The floats a vertex of the source takes in the store.
size_t FloatsPerVertex(const SGLVertexSource& source)
{
    return 4 + (source.texCoord.enabled ? 2 : 0) + (source.normal.enabled ? 3 : 0) +
           (source.pointSize.enabled ? 2 : 0);
}

// Room for count entries in one of the store's arrays; growing, room for
// twice as many, so that after the lists a mesh load compiles there is room
// for as much again (a text changed, a mesh shown for the first time).
template <class T>
void MakeStoreRoom(std::vector<T>& array, size_t count)
{
    if (count > array.capacity()) MakeListRoom(array, 2 * count);
}

// Room in the store for one more draw of that many vertices and indices. A
// draw copied from the store itself makes its room first, so that the copy
// does not move what it reads.
void MakeDrawRoom(SGLListStore& store, uint32_t vertices, size_t floatsPerVertex, uint32_t indices)
{
    MakeStoreRoom(store.floats, store.floats.size() + size_t(vertices) * floatsPerVertex);
    MakeStoreRoom(store.colours, store.colours.size() + vertices);
    MakeStoreRoom(store.indices, store.indices.size() + indices);
    MakeStoreRoom(store.draws, store.draws.size() + 1);
}

// The vertex source that replays a recorded draw.
SGLVertexSource ReplaySource(const SGLListStore& store, const SGLListDraw& draw)
{
    const auto at = [&store](int64_t offset) { return reinterpret_cast<const uint8_t*>(store.floats.data() + offset); };
    SGLVertexSource source;
    source.position = {at(int64_t(draw.positionOffset)), 4 * sizeof(float), 4, true};
    if (draw.colourOffset >= 0)
        source.colour = {reinterpret_cast<const uint8_t*>(store.colours.data() + draw.colourOffset), sizeof(uint32_t),
                         4, true};
    source.colourWord = draw.colourWord;
    if (draw.texCoordOffset >= 0) source.texCoord = {at(draw.texCoordOffset), 2 * sizeof(float), 2, true};
    if (draw.normalOffset >= 0) source.normal = {at(draw.normalOffset), 3 * sizeof(float), 3, true};
    if (draw.sizeOffset >= 0) source.pointSize = {at(draw.sizeOffset), 2 * sizeof(float), 2, true};
    return source;
}

uint32_t DrawLength(const SGLListDraw& draw)
{
    return draw.indexCount == 0 ? draw.vertexCount : draw.indexCount;
}

const uint16_t* DrawIndices(const SGLListStore& store, const SGLListDraw& draw)
{
    return draw.indexCount == 0 ? nullptr : store.indices.data() + draw.indexOffset;
}

// The array's dead part (past the live lists' share) would free more than
// the room it has left: packing serves where growing would.
template <class T>
bool PackingServes(const std::vector<T>& array, size_t live)
{
    const size_t dead = array.size() > live ? array.size() - live : 0;
    return dead > 0 && dead >= array.capacity() - array.size();
}

// The live lists' share of a list's arrays added (sign 1) or taken (-1).
void CountLive(SGLListStore& store, const SGLDisplayList& list, int sign)
{
    const auto add = [sign](size_t& live, size_t share) { live = sign > 0 ? live + share : live - share; };
    add(store.liveFloats, list.floats);
    add(store.liveColours, list.colours);
    add(store.liveIndices, list.indices);
    add(store.liveDraws, list.drawCount);
}

// Moves count items at from down to to (to <= from) in v.
template <class T>
void MoveDown(std::vector<T>& v, size_t from, size_t to, size_t count)
{
    if (from != to) std::copy(v.begin() + from, v.begin() + from + count, v.begin() + to);
}

// The live lists' draws packed down to the front of the store, in the
// order they stand, and the rest dropped; the store keeps its room.
void PackStore(SGLListStore& store, std::vector<SGLDisplayList>& lists)
{
    size_t floats = 0, colours = 0, indices = 0, draws = 0;
    const auto moveFloats = [&](int64_t& offset, size_t count) {
        if (offset < 0) return;
        MoveDown(store.floats, size_t(offset), floats, count);
        offset = int64_t(floats);
        floats += count;
    };
    for (size_t k = 0; k < store.draws.size();) {
        const uint32_t id = store.draws[k].list;
        // A list's draws stand together; a draw that does not start a live
        // list's run belongs to none any more.
        if (id >= lists.size() || !lists[id].live || lists[id].drawCount == 0 || lists[id].firstDraw != k) {
            ++k;
            continue;
        }
        SGLDisplayList& list = lists[id];
        list.firstDraw = uint32_t(draws);
        for (uint32_t n = 0; n < list.drawCount; ++n, ++k, ++draws) {
            SGLListDraw draw = store.draws[k];
            int64_t position = int64_t(draw.positionOffset);
            moveFloats(position, size_t(draw.vertexCount) * 4);
            draw.positionOffset = size_t(position);
            moveFloats(draw.texCoordOffset, size_t(draw.vertexCount) * 2);
            moveFloats(draw.normalOffset, size_t(draw.vertexCount) * 3);
            moveFloats(draw.sizeOffset, size_t(draw.vertexCount) * 2);
            if (draw.colourOffset >= 0) {
                MoveDown(store.colours, size_t(draw.colourOffset), colours, draw.vertexCount);
                draw.colourOffset = int64_t(colours);
                colours += draw.vertexCount;
            }
            MoveDown(store.indices, draw.indexOffset, indices, draw.indexCount);
            draw.indexOffset = indices;
            indices += draw.indexCount;
            store.draws[draws] = draw;
        }
    }
    store.floats.resize(floats);
    store.colours.resize(colours);
    store.indices.resize(indices);
    store.draws.resize(draws);
}

// The triangles of the cursor's list from its position on.
bool ReadTriangle(ZglListCursor* cursor, const GLfloat** a, const GLfloat** b, const GLfloat** c)
{
    const SGLDisplayList* list = List(cursor->list);
    if (!list) return false;
    const SGLListStore& store = Store();
    for (; cursor->draw < list->drawCount; ++cursor->draw, cursor->triangle = 0) {
        const SGLListDraw& draw = store.draws[list->firstDraw + cursor->draw];
        if (draw.mode != GL_TRIANGLES || cursor->triangle >= DrawLength(draw) / 3) continue;
        const uint32_t first = cursor->triangle * 3;
        const uint16_t* indices = DrawIndices(store, draw);
        const GLfloat** out[3] = {a, b, c};
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t vertex = indices ? indices[first + k] : first + k;
            *out[k] = store.floats.data() + draw.positionOffset + size_t(vertex) * 4;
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
    SGLContext& gl = GetGLContext();
    SGLListStore& store = gl.listStore;
    uint32_t low = first, high = first + count - 1;
    if (indices) {
        const auto [lowest, highest] = std::minmax_element(indices, indices + count);
        low = *lowest;
        high = *highest;
    }
    try {
        MakeDrawRoom(store, high - low + 1, FloatsPerVertex(source), indices ? count : 0);
    } catch (const std::bad_alloc&) {
        return SetGLError(GL_OUT_OF_MEMORY);
    }
    // The room is there: nothing below allocates.
    SGLListDraw draw;
    draw.mode = mode;
    draw.list = gl.compilingList;
    draw.vertexCount = high - low + 1;
    draw.positionOffset = store.floats.size();
    for (uint32_t v = low; v <= high; ++v) {
        const float* in = Floats(source.position, v);
        const float position[4] = {in[0], in[1], source.position.size > 2 ? in[2] : 0.0f,
                                   source.position.size > 3 ? in[3] : 1.0f};
        store.floats.insert(store.floats.end(), position, position + 4);
    }
    draw.texCoordOffset = CopyAttribute(store.floats, source.texCoord, low, high, 2);
    draw.normalOffset = CopyAttribute(store.floats, source.normal, low, high, 3);
    draw.sizeOffset = CopyAttribute(store.floats, source.pointSize, low, high, 2);
    draw.colourWord = source.colourWord;
    if (source.colour.enabled) {
        draw.colourOffset = int64_t(store.colours.size());
        for (uint32_t v = low; v <= high; ++v)
            store.colours.push_back(
                *reinterpret_cast<const uint32_t*>(source.colour.data + size_t(v) * source.colour.stride));
    }
    if (indices) {
        draw.indexOffset = store.indices.size();
        draw.indexCount = count;
        for (uint32_t i = 0; i < count; ++i) store.indices.push_back(uint16_t(indices[i] - low));
    }
    store.draws.push_back(draw);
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
        if (lists[id].live) run = 0, first = id + 1;
        else ++run;
    }
    if (first + range > kMaxListIds) {
        SetGLError(GL_OUT_OF_MEMORY);
        return 0;
    }
    try {
        MakeListRoom(lists, std::max(first + range, kFirstListIds));
        if (lists.size() < first + range) lists.resize(first + range);
    } catch (const std::bad_alloc&) {
        SetGLError(GL_OUT_OF_MEMORY);
        return 0;
    }
    for (size_t id = first; id < first + range; ++id) lists[id] = SGLDisplayList{true, 0, 0, 0};
    return GLuint(first);
}

void glNewList(GLuint list, GLenum mode)
{
    SGLContext& gl = GetGLContext();
    if (mode != GL_COMPILE) return SetGLError(GL_INVALID_ENUM);
    if (gl.compilingList) return SetGLError(GL_INVALID_OPERATION);
    if (!List(list)) return SetGLError(GL_INVALID_VALUE);
    SGLListStore& store = gl.listStore;
    // Packed once the dead draws hold most of the floats, or once an
    // array's dead part would free more than the room it has left: lists
    // compiled again and again (a mesh whose colours a fade rewrites) then
    // use the room the store has rather than grow it.
    if (store.floats.size() > kPackAfterFloats + 2 * store.liveFloats || PackingServes(store.floats, store.liveFloats) ||
        PackingServes(store.colours, store.liveColours) || PackingServes(store.indices, store.liveIndices) ||
        PackingServes(store.draws, store.liveDraws))
        PackStore(store, gl.lists);
    try {
        MakeListRoom(store.floats, zglGetPoolSize(kZglPoolCommand) / sizeof(float));
        MakeListRoom(store.draws, kFirstListDraws);
    } catch (const std::bad_alloc&) {
        return SetGLError(GL_OUT_OF_MEMORY);
    }
    gl.compilingList = list;
    gl.recordingFirstDraw = uint32_t(store.draws.size());
    gl.recordingFirstFloat = store.floats.size();
    gl.recordingFirstColour = store.colours.size();
    gl.recordingFirstIndex = store.indices.size();
}

void glEndList()
{
    SGLContext& gl = GetGLContext();
    if (!gl.compilingList) return SetGLError(GL_INVALID_OPERATION);
    SGLListStore& store = gl.listStore;
    // The id may have been deleted while compiling; the list takes it again.
    SGLDisplayList& list = gl.lists[gl.compilingList];
    if (list.live) CountLive(store, list, -1);
    list = SGLDisplayList{true,
                          gl.recordingFirstDraw,
                          uint32_t(store.draws.size() - gl.recordingFirstDraw),
                          store.floats.size() - gl.recordingFirstFloat,
                          store.colours.size() - gl.recordingFirstColour,
                          store.indices.size() - gl.recordingFirstIndex};
    CountLive(store, list, 1);
    gl.compilingList = 0;
}

void glCallList(GLuint list)
{
    SGLContext& gl = GetGLContext();
    const SGLDisplayList* called = List(list);
    if (!called) return SetGLError(GL_INVALID_VALUE);
    SGLListStore& store = gl.listStore;
    // By index: a list called while compiling is copied into the same store.
    const uint32_t firstDraw = called->firstDraw, drawCount = called->drawCount;
    for (uint32_t n = 0; n < drawCount; ++n) {
        if (gl.compilingList) {
            const SGLListDraw& draw = store.draws[firstDraw + n];
            try {
                MakeDrawRoom(store, draw.vertexCount, FloatsPerVertex(ReplaySource(store, draw)), draw.indexCount);
            } catch (const std::bad_alloc&) {
                return SetGLError(GL_OUT_OF_MEMORY);
            }
        }
        const SGLListDraw draw = store.draws[firstDraw + n];
        const SGLVertexSource source = ReplaySource(store, draw);
        if (gl.compilingList) RecordListDraw(source, draw.mode, 0, DrawLength(draw), DrawIndices(store, draw));
        else DrawVertices(source, draw.mode, 0, DrawLength(draw), DrawIndices(store, draw));
    }
}

void glDeleteLists(GLuint list, GLsizei range)
{
    if (range < 0) return SetGLError(GL_INVALID_VALUE);
    SGLContext& gl = GetGLContext();
    for (uint64_t id = list; id < uint64_t(list) + range && id < gl.lists.size(); ++id) {
        SGLDisplayList& gone = gl.lists[id];
        if (gone.live) CountLive(gl.listStore, gone, -1);
        gone = SGLDisplayList{};
    }
}

GLboolean glIsList(GLuint list) { return List(list) ? GL_TRUE : GL_FALSE; }

void zglReserveListRoom(const ZglListRoom* room)
{
    if (!room) return SetGLError(GL_INVALID_VALUE);
    SGLContext& gl = GetGLContext();
    SGLListStore& store = gl.listStore;
    // Free ids are taken first: as many more as asked is room enough.
    if (gl.lists.size() + room->lists > kMaxListIds) return SetGLError(GL_OUT_OF_MEMORY);
    try {
        MakeListRoom(gl.lists, std::max(gl.lists.size() + room->lists, kFirstListIds));
        MakeListRoom(store.floats, store.floats.size() + room->floats);
        MakeListRoom(store.colours, store.colours.size() + room->colours);
        MakeListRoom(store.indices, store.indices.size() + room->indices);
        MakeListRoom(store.draws, store.draws.size() + room->draws);
    } catch (const std::bad_alloc&) {
        SetGLError(GL_OUT_OF_MEMORY);
    }
}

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
