#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gl/GL.h"
#include "gl/GLContext.h"
#include "gl/GLInit.h"
#include "platform/graphics/FrameBuffer.h"
#include "support/GLPixelView.h"

namespace {
using Triangle = std::vector<float>;   // nine floats

std::vector<Triangle> ReadBack(GLuint list)
{
    std::vector<Triangle> out;
    ZglListCursor cursor;
    const GLfloat *a, *b, *c;
    for (bool more = zglFirstListTriangle(list, &cursor, &a, &b, &c); more; more = zglNextListTriangle(&cursor, &a, &b, &c))
        out.push_back({a[0], a[1], a[2], b[0], b[1], b[2], c[0], c[1], c[2]});
    return out;
}
}  // namespace

TEST(GLDisplayList, ReadBackGivesExactlyTheCapturedTriangles)
{
    zglSetPoolSize(kZglPoolCommand, 2048);
    std::vector<float> positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 5, 5};
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    const GLuint list = glGenLists(2);
    ASSERT_NE(list, 0u);
    glNewList(list, GL_COMPILE);
    const uint16_t indices[6] = {1, 2, 3, 3, 2, 1};
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
    glDrawArrays(GL_LINES, 0, 2);        // not a triangle
    glDrawArrays(GL_TRIANGLES, 2, 3);
    glDrawArrays(GL_TRIANGLES, 0, 2);    // too few for a triangle
    glEndList();
    // The list holds copies: changing the arrays afterwards changes nothing.
    positions.assign(positions.size(), -9.0f);

    const std::vector<Triangle> expected = {
        {1, 0, 0, 1, 1, 0, 0, 1, 0},
        {0, 1, 0, 1, 1, 0, 1, 0, 0},
        {1, 1, 0, 0, 1, 0, 5, 5, 5},
    };
    EXPECT_EQ(ReadBack(list), expected);
    // The second id is a list without triangles; the read-back restarts.
    EXPECT_TRUE(ReadBack(list + 1).empty());
    EXPECT_EQ(ReadBack(list), expected);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);

    // Unknown and deleted lists answer false with an error.
    glDeleteLists(list, 2);
    EXPECT_FALSE(glIsList(list));
    ZglListCursor cursor;
    const GLfloat *a, *b, *c;
    EXPECT_FALSE(zglFirstListTriangle(list, &cursor, &a, &b, &c));
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
    EXPECT_FALSE(zglFirstListTriangle(12345678, &cursor, &a, &b, &c));
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_VALUE));
}

TEST(GLDisplayList, ReplayUsesTheStateCurrentAtTheCall)
{
    zglInit();
    LoadPixelView();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const float positions[9] = {0, 0, 0, 0, 20, 0, 20, 20, 0};
    glEnableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions);
    glColor4ub(0, 0, 255, 255);   // recorded with the draw
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glEndList();
    glColor4ub(255, 0, 0, 255);
    CFrameBuffer& frame = GetFrameBuffer();
    EXPECT_EQ(frame.GetBackPixel(2, 15), 0xFF000000u);

    glCallList(list);
    EXPECT_EQ(frame.GetBackPixel(2, 15), 0xFFFF0000u);
    // The modelview at the call moves it.
    const float right100[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 0, 0, 1};
    glLoadMatrixf(right100);
    glCallList(list);
    EXPECT_EQ(frame.GetBackPixel(102, 15), 0xFFFF0000u);
    glLoadIdentity();
    // A list called while compiling another is copied into it.
    const GLuint outer = glGenLists(1);
    glNewList(outer, GL_COMPILE);
    glCallList(list);
    glEndList();
    ZglListCursor cursor;
    const GLfloat *a, *b, *c;
    EXPECT_TRUE(zglFirstListTriangle(outer, &cursor, &a, &b, &c));
    EXPECT_EQ(b[1], 20.0f);
    EXPECT_FALSE(zglNextListTriangle(&cursor, &a, &b, &c));
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

// The lists share one store: lists compiled again and deleted many times
// over leave their draws behind until a compile packs the live ones down;
// the others keep their triangles and colours through it, and a list
// called while another is compiled is copied whole even when the store
// grows under the copy.
TEST(GLDisplayList, ListsStayWholeWhileOthersAreCompiledAgainAndDeleted)
{
    zglInit();
    LoadPixelView();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // A triangle whose corners carry its number; coloured from an array.
    const auto compile = [](GLuint list, float n, uint32_t colour, int copies) {
        std::vector<float> positions;
        for (int k = 0; k < copies; ++k) positions.insert(positions.end(), {0, 0, n, 0, 20, n, 20, 20, n});
        const std::vector<uint32_t> colours(positions.size() / 3, colour);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
        glNewList(list, GL_COMPILE);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(positions.size() / 3));
        glEndList();
        glDisableClientState(GL_COLOR_ARRAY);
    };
    const auto triangles = [](float n, int copies) {
        return std::vector<Triangle>(size_t(copies), Triangle{0, 0, n, 0, 20, n, 20, 20, n});
    };
    // The kept list stands after the first copies of the changed one, so
    // that packing moves it.
    const GLuint kept = glGenLists(1), changed = glGenLists(1);
    compile(changed, 0.5f, 0xFF00FF00u, 1);
    compile(kept, 0.25f, 0xFF0000FFu, 2);   // red
    for (int round = 1; round <= 300; ++round) {
        compile(changed, 0.5f, 0xFF00FF00u, 1 + round % 7);
        const GLuint passing = glGenLists(1);
        compile(passing, 0.75f, 0xFFFF0000u, 5);
        glDeleteLists(passing, 1);
        ASSERT_EQ(ReadBack(kept), triangles(0.25f, 2)) << "round " << round;
        ASSERT_EQ(ReadBack(changed), triangles(0.5f, 1 + round % 7)) << "round " << round;
    }
    CFrameBuffer& frame = GetFrameBuffer();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glCallList(kept);
    EXPECT_EQ(frame.GetBackPixel(2, 15), 0xFF0000FFu);

    // Copied while compiling: every draw of both, in call order.
    const GLuint outer = glGenLists(1);
    glNewList(outer, GL_COMPILE);
    for (int k = 0; k < 400; ++k) glCallList(k % 2 ? changed : kept);
    glEndList();
    std::vector<Triangle> expected;
    for (int k = 0; k < 400; ++k) {
        const std::vector<Triangle> part = k % 2 ? triangles(0.5f, 1 + 300 % 7) : triangles(0.25f, 2);
        expected.insert(expected.end(), part.begin(), part.end());
    }
    EXPECT_EQ(ReadBack(outer), expected);
    glDeleteLists(kept, 1);
    glDeleteLists(changed, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glCallList(outer);
    EXPECT_EQ(frame.GetBackPixel(2, 15), 0xFF00FF00u);   // the last drawn
    glDeleteLists(outer, 1);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

// Room reserved for lists to come serves them: compiling them, and
// capturing one of them again and again (a mesh whose colours a fade
// rewrites), leaves the store's room as it was, the dead draws packed down
// rather than the store grown, and every list whole.
TEST(GLDisplayList, ReservedRoomServesItsListsCompiledOnceAndAgain)
{
    zglInit();
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // A list of that many triangles at depth n, coloured and indexed.
    const auto compile = [](GLuint list, float n, uint16_t triangles) {
        std::vector<float> positions;
        std::vector<uint16_t> indices;
        for (uint16_t k = 0; k < triangles; ++k) {
            positions.insert(positions.end(), {0, 0, n, 0, 20, n, 20, 20, n});
            indices.insert(indices.end(), {uint16_t(3 * k), uint16_t(3 * k + 1), uint16_t(3 * k + 2)});
        }
        const std::vector<uint32_t> colours(positions.size() / 3, 0xFF00FF00u);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
        glNewList(list, GL_COMPILE);
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, indices.data());
        glEndList();
        glDisableClientState(GL_COLOR_ARRAY);
    };
    const auto rooms = [] {
        const SGLListStore& store = GetGLContext().listStore;
        return std::array<size_t, 4>{store.floats.capacity(), store.colours.capacity(), store.indices.capacity(),
                                     store.draws.capacity()};
    };
    // Far more than the lists of the tests before hold, so that the room
    // is this test's: the kept list most of it, the changed one a little.
    constexpr uint16_t kKept = 6000, kChanged = 40;
    // The store's first room, which every compile makes, made before.
    const GLuint first = glGenLists(1);
    glNewList(first, GL_COMPILE);
    glEndList();
    glDeleteLists(first, 1);
    ZglListRoom room;
    room.lists = 2;
    room.draws = 2;
    room.floats = size_t(kKept + kChanged) * 3 * 4;
    room.colours = size_t(kKept + kChanged) * 3;
    room.indices = size_t(kKept + kChanged) * 3;
    zglReserveListRoom(&room);
    ASSERT_EQ(glGetError(), GL_NO_ERROR);
    const std::array<size_t, 4> reserved = rooms();

    const GLuint kept = glGenLists(1);
    GLuint changed = glGenLists(1);
    compile(kept, 0.25f, kKept);
    compile(changed, 0.5f, kChanged);
    // As a renderer captures a changed mesh again: the old list deleted,
    // a new one compiled.
    for (int round = 0; round < 200; ++round) {
        glDeleteLists(changed, 1);
        changed = glGenLists(1);
        compile(changed, 0.5f, kChanged);
    }
    EXPECT_EQ(rooms(), reserved);
    EXPECT_EQ(ReadBack(kept), std::vector<Triangle>(kKept, Triangle{0, 0, 0.25f, 0, 20, 0.25f, 20, 20, 0.25f}));
    EXPECT_EQ(ReadBack(changed), std::vector<Triangle>(kChanged, Triangle{0, 0, 0.5f, 0, 20, 0.5f, 20, 20, 0.5f}));
    glDeleteLists(kept, 1);
    glDeleteLists(changed, 1);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}
