// Drawing through the whole pipeline into the 640 x 448 display, probed
// pixel by pixel against values worked out by hand. Object coordinates are
// pixels (x right, y down) under an orthographic projection unless a test
// says otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gl/GL.h"
#include "gl/TgaWriter.h"
#include "gl/GLInit.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/host/HostFileIo.h"
#include "support/GLPixelView.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {
constexpr uint32_t kBlack = 0xFF000000u;

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) { return r | g << 8 | b << 16 | a << 24; }

struct GLDraw : testing::Test {
    std::vector<float> positions;
    std::vector<uint32_t> colours;
    std::vector<float> texCoords;
    std::vector<float> normals;

    void SetUp() override
    {
        zglInit();
        for (GLenum capability : {GL_DEPTH_TEST, GL_BLEND, GL_CULL_FACE, GL_LIGHTING, GL_FOG, GL_TEXTURE_2D, GL_SCISSOR_TEST})
            glDisable(capability);
        // The winding the library starts with, whatever an earlier test chose.
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        LoadPixelView();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override { EXPECT_EQ(glGetError(), GL_NO_ERROR); }

    // A vertex at pixel (x, y), depth z (eye z is -z's sign as OpenGL has it).
    void Vertex(float x, float y, float z = 0, uint32_t colour = 0xFFFFFFFF, float u = 0, float v = 0)
    {
        positions.insert(positions.end(), {x, y, z});
        colours.push_back(colour);
        texCoords.insert(texCoords.end(), {u, v});
        normals.insert(normals.end(), {0, 0, 1});
    }
    // Two triangles covering [x0, x1) x [y0, y1); texture coordinates 0..s, 0..t.
    void Quad(float x0, float y0, float x1, float y1, float z = 0, uint32_t colour = 0xFFFFFFFF, float s = 1, float t = 1)
    {
        Vertex(x0, y0, z, colour, 0, 0);
        Vertex(x0, y1, z, colour, 0, t);
        Vertex(x1, y1, z, colour, s, t);
        Vertex(x0, y0, z, colour, 0, 0);
        Vertex(x1, y1, z, colour, s, t);
        Vertex(x1, y0, z, colour, s, 0);
    }
    // Draws what was added as triangles, with the arrays named on.
    void Draw(bool withColours = true, bool withTexCoords = false, bool withNormals = false, GLenum mode = GL_TRIANGLES)
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        (withColours ? glEnableClientState : glDisableClientState)(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
        (withTexCoords ? glEnableClientState : glDisableClientState)(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
        (withNormals ? glEnableClientState : glDisableClientState)(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, normals.data());
        glDrawArrays(mode, 0, GLsizei(positions.size() / 3));
        positions.clear();
        colours.clear();
        texCoords.clear();
        normals.clear();
    }
    static uint32_t Pixel(uint32_t x, uint32_t y) { return GetFrameBuffer().GetBackPixel(x, y); }

    static GLuint Texture(GLsizei w, GLsizei h, const void* texels, bool indexed = false)
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, indexed ? GL_COLOR_INDEX8_EXT : GL_RGBA, w, h, 0, indexed ? GL_COLOR_INDEX : GL_RGBA,
                     GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return name;
    }
};
}  // namespace

// The depth buffer is filled for a clear only once a depth-tested draw uses
// it: clears with nothing depth-tested after them (a second clear, a draw
// without the test) fill nothing, and what is read back is the clear's value.
TEST_F(GLDraw, ADepthClearIsFilledOnlyForTheDepthTestedDrawThatReadsIt)
{
    CFrameBuffer& frame = GetFrameBuffer();
    glEnable(GL_DEPTH_TEST);
    Quad(0, 0, 8, 8, -0.5f);
    Draw();
    ASSERT_FLOAT_EQ(frame.GetDepth(4, 4), 0.75f);
    const uint32_t fills = frame.GetDepthFillCount();

    glDisable(GL_DEPTH_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Quad(0, 0, 40, 40, 0.5f, Rgba(0, 0, 255));
    Draw();
    EXPECT_EQ(frame.GetDepthFillCount(), fills);
    EXPECT_EQ(frame.GetDepth(4, 4), 1.0f);
    EXPECT_EQ(Pixel(30, 30), Rgba(0, 0, 255));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    Quad(20, 20, 60, 60, -0.5f, Rgba(0, 255, 0));
    Draw();
    EXPECT_EQ(frame.GetDepthFillCount(), fills + 1);
    EXPECT_EQ(Pixel(30, 30), Rgba(0, 255, 0));  // passed against the clear's 1.0
    EXPECT_FLOAT_EQ(frame.GetDepth(30, 30), 0.75f);
    EXPECT_EQ(frame.GetDepth(4, 4), 1.0f);
    EXPECT_EQ(frame.GetDepth(639, 447), 1.0f);
}

TEST_F(GLDraw, SharedEdgesNeitherGapNorBlendTwice)
{
    // A quad cut along a slanted diagonal and a fan of thin triangles around
    // a point, blended at half alpha over black: every covered pixel is
    // blended exactly once.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const uint32_t half = Rgba(255, 255, 255, 128);
    Vertex(10.3f, 10.6f, 0, half);
    Vertex(20.2f, 90.1f, 0, half);
    Vertex(95.7f, 80.4f, 0, half);
    Vertex(10.3f, 10.6f, 0, half);
    Vertex(95.7f, 80.4f, 0, half);
    Vertex(90.9f, 5.2f, 0, half);
    const float cx = 300.25f, cy = 200.5f;
    for (int k = 0; k < 16; ++k) {
        const float a0 = float(k) * 0.3926991f, a1 = float(k + 1) * 0.3926991f;
        Vertex(cx, cy, 0, half);
        Vertex(cx + 60 * std::cos(a0), cy + 60 * std::sin(a0), 0, half);
        Vertex(cx + 60 * std::cos(a1), cy + 60 * std::sin(a1), 0, half);
    }
    Draw();
    // 128/255 of white over black, alpha 128/255 * 128/255 + 1 * (1 - 128/255).
    const uint32_t once = Rgba(128, 128, 128, 191);
    for (uint32_t y = 0; y < 448; ++y)
        for (uint32_t x = 0; x < 640; ++x) {
            const uint32_t p = Pixel(x, y);
            ASSERT_TRUE(p == once || p == kBlack) << x << "," << y << " " << std::hex << p;
        }
    // Inside and outside the quad's corners and the fan's centre.
    EXPECT_EQ(Pixel(50, 50), once);
    EXPECT_EQ(Pixel(300, 200), once);
    EXPECT_EQ(Pixel(299, 200), once);
    EXPECT_EQ(Pixel(300, 201), once);
    EXPECT_EQ(Pixel(9, 10), kBlack);
    EXPECT_EQ(Pixel(100, 50), kBlack);
    // The interior of the fan's disc has no hole.
    for (uint32_t y = 150; y < 250; ++y)
        for (uint32_t x = 250; x < 350; ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            if (dx * dx + dy * dy < 55 * 55) {
                ASSERT_EQ(Pixel(x, y), once) << x << "," << y;
            }
        }
}

TEST_F(GLDraw, TopLeftRuleOwnsPixelCentresOnEdges)
{
    // A quad on whole pixel boundaries: [10, 20) x [30, 40) exactly.
    Quad(10, 30, 20, 40, 0, Rgba(255, 0, 0));
    Draw();
    EXPECT_EQ(Pixel(10, 30), Rgba(255, 0, 0));
    EXPECT_EQ(Pixel(19, 39), Rgba(255, 0, 0));
    EXPECT_EQ(Pixel(9, 35), kBlack);
    EXPECT_EQ(Pixel(20, 35), kBlack);
    EXPECT_EQ(Pixel(15, 29), kBlack);
    EXPECT_EQ(Pixel(15, 40), kBlack);
}

// A pixel is covered when its centre lies inside the triangle; a centre
// exactly on an edge belongs to the triangle only when that edge is a left
// or a top one, and an edge a fiftieth of a pixel beside the centre is not
// moved onto it.
TEST_F(GLDraw, PixelCentresOnAndBesideEdgesFollowTheTopLeftRule)
{
    enum EEdge { kLeft, kRight, kTop, kBottom };
    const struct {
        EEdge edge;
        float at;   // the edge's x (left, right) or y (top, bottom)
        bool covered;   // pixel 10's centre, 10.5, in that direction
    } cases[] = {
        {kLeft, 10.5f, true},     {kRight, 10.5f, false},   {kTop, 10.5f, true},      {kBottom, 10.5f, false},
        {kLeft, 10.52f, false},   {kLeft, 10.48f, true},    {kRight, 10.52f, true},   {kRight, 10.48f, false},
        {kTop, 10.52f, false},    {kTop, 10.48f, true},     {kBottom, 10.52f, true},  {kBottom, 10.48f, false},
    };
    for (const auto& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        // A right triangle whose one axis-aligned leg is the edge, the
        // probed pixel halfway along it.
        switch (c.edge) {
        case kLeft: Vertex(c.at, 0), Vertex(c.at, 21), Vertex(c.at + 30, 21); break;
        case kRight: Vertex(c.at, 0), Vertex(c.at - 30, 21), Vertex(c.at, 21); break;
        case kTop: Vertex(0, c.at), Vertex(21, c.at), Vertex(21, c.at + 30); break;
        case kBottom: Vertex(0, c.at), Vertex(21, c.at - 30), Vertex(21, c.at); break;
        }
        Draw();
        const bool horizontal = c.edge == kTop || c.edge == kBottom;
        EXPECT_EQ(Pixel(horizontal ? 15 : 10, horizontal ? 10 : 15) == 0xFFFFFFFFu, c.covered)
            << "edge " << c.edge << " at " << c.at;
    }
}

// Two triangles sharing a slanted edge that runs through pixel centres:
// each centre on it is drawn once, by the triangle for which the edge is a
// left one.
TEST_F(GLDraw, CentresOnASharedSlantedEdgeBelongToTheTriangleOnItsRight)
{
    const uint32_t red = Rgba(255, 0, 0), green = Rgba(0, 255, 0);
    // Down to the right from (10, 10) to (20, 20): green lies to its right.
    Vertex(10, 10, 0, red), Vertex(10, 20, 0, red), Vertex(20, 20, 0, red);
    Vertex(10, 10, 0, green), Vertex(20, 20, 0, green), Vertex(20, 10, 0, green);
    // Up to the right from (30, 20) to (40, 10): green lies to its right.
    Vertex(30, 10, 0, red), Vertex(30, 20, 0, red), Vertex(40, 10, 0, red);
    Vertex(40, 10, 0, green), Vertex(30, 20, 0, green), Vertex(40, 20, 0, green);
    Draw();
    for (uint32_t k = 0; k < 10; ++k) {
        EXPECT_EQ(Pixel(10 + k, 10 + k), green) << k;
        EXPECT_EQ(Pixel(39 - k, 10 + k), green) << k;
        if (k > 0 && k < 9) {
            EXPECT_EQ(Pixel(10 + k - 1, 10 + k), red) << k;
            EXPECT_EQ(Pixel(39 - k - 1, 10 + k), red) << k;
        }
    }
}

// Texels are squares with their centres at half-integer texel coordinates,
// and the coordinate of a pixel is the one at its centre, worked out from
// the vertex positions as given: bilinear filtering on a texel centre gives
// that texel alone, halfway between two centres their mean, and nearest
// filtering picks the texel the centre falls in.
TEST_F(GLDraw, TexelsAreSampledAtThePixelCentresCoordinate)
{
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const uint32_t texels[4] = {Rgba(200, 0, 0), Rgba(0, 100, 0), Rgba(0, 0, 50), Rgba(255, 255, 255)};
    Texture(4, 1, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    const struct {
        GLint filter;
        float left;   // the quad spans [left, left + 4): one texel a pixel
        uint32_t x;
        uint32_t expected;
    } cases[] = {
        {GL_LINEAR, 100.0f, 101, texels[1]},                // centre 101.5 on texel 1's centre
        {GL_LINEAR, 100.5f, 101, Rgba(100, 50, 0)},         // halfway between texels 0 and 1
        {GL_LINEAR, 100.0f, 102, texels[2]},
        {GL_NEAREST, 99.52f, 100, texels[0]},               // coordinate 0.98
        {GL_NEAREST, 99.48f, 100, texels[1]},               // coordinate 1.02
        {GL_NEAREST, 100.02f, 102, texels[2]},              // coordinate 2.48
    };
    for (const auto& c : cases) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, c.filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, c.filter);
        Quad(c.left, 50, c.left + 4, 60);
        Draw(true, true);
        EXPECT_EQ(Pixel(c.x, 55), c.expected) << (c.filter == GL_LINEAR ? "linear " : "nearest ") << c.left;
    }
}

// Triangles of one colour without fog take shorter paths to their pixels
// (a fill, one blend for the whole triangle, texel coordinates in fixed
// point). Fog that changes nothing (factor 1) sends the same triangles down
// the general path: the pictures agree to a level.
TEST_F(GLDraw, ShortcutsDrawWhatTheGeneralPathDraws)
{
    std::vector<uint32_t> texels(8 * 8);
    std::vector<uint8_t> indices(8 * 8);
    std::vector<GLuint> palette(256);
    for (uint32_t i = 0; i < texels.size(); ++i) {
        texels[i] = Rgba(i * 37 % 256, i * 91 % 256, i * 13 % 256, 128 + i % 128);
        indices[i] = uint8_t(i * 7 % 256);
    }
    for (uint32_t i = 0; i < 256; ++i) palette[i] = Rgba(i, 255 - i, i * 3 % 256, 200);
    const struct {
        const char* name;
        bool textured, indexed, linear, repeat, replace, blend, depth, perspective;
    } cases[] = {
        {"filled", false, false, false, false, false, false, true, false},
        {"blended", false, false, false, false, false, true, true, false},
        {"blended without depth", false, false, false, false, false, true, false, false},
        {"bilinear repeated", true, false, true, true, false, false, true, false},
        {"bilinear clamped", true, false, true, false, false, false, false, false},
        {"nearest repeated", true, false, false, true, false, false, true, false},
        {"palette bilinear", true, true, true, true, false, false, true, false},
        {"replace clamped", true, false, true, false, true, false, true, false},
        {"perspective bilinear repeated", true, false, true, true, false, false, true, true},
        {"perspective palette nearest clamped", true, true, false, false, false, false, true, true},
    };
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1e9f);   // a factor of 1 to float precision at any distance here
    for (const auto& c : cases) {
        (c.textured ? glEnable : glDisable)(GL_TEXTURE_2D);
        if (c.textured) {
            if (c.indexed) {
                Texture(8, 8, indices.data(), true);
                zglTexPalette(palette.data());
            } else {
                Texture(8, 8, texels.data());
            }
            const GLint filter = c.linear ? GL_LINEAR : GL_NEAREST, wrap = c.repeat ? GL_REPEAT : GL_CLAMP;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.replace ? GL_REPLACE : GL_MODULATE);
        }
        (c.blend ? glEnable : glDisable)(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        (c.depth ? glEnable : glDisable)(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        std::vector<uint32_t> pictures[2];
        for (int fogged = 0; fogged < 2; ++fogged) {
            (fogged ? glEnable : glDisable)(GL_FOG);
            glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            // Slanted, stretched one way and squeezed the other, the
            // texture repeated and reaching past its edges.
            // In perspective the same corners lie at eye depths 1.5 to 4.
            const uint32_t colour = Rgba(200, 150, 100, 160);
            const float corners[3][5] = {
                {10.3f, 5.7f, 1.5f, -0.4f, -0.2f}, {30.9f, 70.2f, 4.0f, 1.3f, 2.6f}, {90.4f, 20.6f, 2.5f, 3.1f, -0.7f}};
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            if (c.perspective) glFrustum(-1, 1, -0.7, 0.7, 1, 10);
            else glOrtho(0, 640, 448, 0, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            for (const auto& k : corners) {
                if (!c.perspective) {
                    Vertex(k[0], k[1], 0, colour, k[3], k[4]);
                    continue;
                }
                // The eye point that lands on pixel (x, y) at that depth.
                const float ex = (k[0] / 320.0f - 1.0f) * k[2], ey = (1.0f - k[1] / 224.0f) * 0.7f * k[2];
                Vertex(ex, ey, -k[2], colour, k[3], k[4]);
            }
            Draw(true, c.textured);
            for (uint32_t y = 0; y < 80; ++y)
                for (uint32_t x = 0; x < 100; ++x) pictures[fogged].push_back(Pixel(x, y));
        }
        // A nearest texel may flip where a pixel centre falls on a texel
        // edge, the two paths' coordinates a hair apart.
        int differing = 0;
        for (size_t i = 0; i < pictures[0].size(); ++i)
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(int((pictures[0][i] >> shift) & 0xFF) - int((pictures[1][i] >> shift) & 0xFF)) > 1) {
                    ++differing;
                    break;
                }
        EXPECT_LE(differing, 2) << c.name;
    }
    LoadPixelView();
    glDisable(GL_FOG);
    glClearColor(0, 0, 0, 1);
}

TEST_F(GLDraw, BlendFunctionsAndDepthTest)
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Eye z 0.5 is nearer than eye z -0.5 (window depth 0.25 against 0.75).
    Quad(0, 0, 40, 40, 0.5f, Rgba(255, 0, 0));
    Quad(20, 20, 60, 60, -0.5f, Rgba(0, 255, 0));
    Draw();
    EXPECT_EQ(Pixel(30, 30), Rgba(255, 0, 0));   // the far quad lost
    EXPECT_EQ(Pixel(50, 50), Rgba(0, 255, 0));
    EXPECT_FLOAT_EQ(GetFrameBuffer().GetDepth(30, 30), 0.25f);
    EXPECT_FLOAT_EQ(GetFrameBuffer().GetDepth(50, 50), 0.75f);

    // Depth writes off: a far quad drawn with GL_ALWAYS leaves the depth.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    Quad(0, 0, 10, 10, -0.9f, Rgba(0, 0, 255));
    Draw();
    EXPECT_EQ(Pixel(5, 5), Rgba(0, 0, 255));
    EXPECT_FLOAT_EQ(GetFrameBuffer().GetDepth(5, 5), 0.25f);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);

    // Each blend pair over a known destination (0, 0, 255, 255), source
    // (255, 0, 0, 128) or (128, 64, 0, 255).
    glEnable(GL_BLEND);
    const struct {
        GLenum source, destination;
        uint32_t colour, expected;
    } cases[] = {
        {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, Rgba(255, 0, 0, 128), Rgba(128, 0, 127, 191)},
        {GL_ONE, GL_ONE, Rgba(255, 0, 0, 128), Rgba(255, 0, 255, 255)},
        {GL_SRC_ALPHA, GL_ONE, Rgba(255, 0, 0, 128), Rgba(128, 0, 255, 255)},
        {GL_DST_COLOR, GL_SRC_COLOR, Rgba(128, 64, 0, 255), Rgba(0, 0, 0, 255)},
        {GL_ZERO, GL_SRC_COLOR, Rgba(128, 64, 255, 128), Rgba(0, 0, 255, 128)},
        {GL_ONE, GL_ZERO, Rgba(128, 64, 0, 255), Rgba(128, 64, 0, 255)},
    };
    for (const auto& c : cases) {
        glDisable(GL_BLEND);
        Quad(100, 100, 110, 110, 0, Rgba(0, 0, 255));
        Draw();
        glEnable(GL_BLEND);
        glBlendFunc(c.source, c.destination);
        Quad(100, 100, 110, 110, 0, c.colour);
        Draw();
        EXPECT_EQ(Pixel(105, 105), c.expected) << std::hex << c.source << " " << c.destination;
    }
}

// Each depth function on a run of nine fragments from an odd column, over
// stored depths that are nearer, equal and farther in turn: each fragment
// passes as its own comparison says, writes its depth only with the mask on,
// and nothing beside the run changes. The filled, fogged and fogged textured
// paths draw runs their own ways.
TEST_F(GLDraw, EveryDepthFunctionTestsEachFragmentOfARunOnItsOwn)
{
    const uint32_t red = Rgba(255, 0, 0), green = Rgba(0, 255, 0), white = Rgba(255, 255, 255);
    const float eyeZ[3] = {0.5f, 0.0f, -0.5f};   // stored nearer, equal, farther than the run's eye z 0
    const float stored[3] = {0.25f, 0.5f, 0.75f};
    const struct {
        GLenum function;
        bool nearer, equal, farther;   // passes over a stored depth that is nearer, equal, farther
    } functions[] = {
        {GL_NEVER, false, false, false},  {GL_LESS, false, false, true},    {GL_EQUAL, false, true, false},
        {GL_LEQUAL, false, true, true},   {GL_GREATER, true, false, false}, {GL_NOTEQUAL, true, false, true},
        {GL_GEQUAL, true, true, false},   {GL_ALWAYS, true, true, true},
    };
    const char* const paths[] = {"filled", "fogged", "fogged textured"};
    Texture(1, 1, &white);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1e9f);   // a factor of 1 to float precision
    glEnable(GL_DEPTH_TEST);
    for (int path = 0; path < 3; ++path)
        for (const auto& f : functions)
            for (const bool mask : {true, false}) {
                glDisable(GL_FOG);
                glDisable(GL_TEXTURE_2D);
                glDepthMask(GL_TRUE);
                glDepthFunc(GL_ALWAYS);
                for (int x = 0; x < 11; ++x) Quad(float(x), 0, float(x + 1), 3, eyeZ[x % 3], red);
                Draw();
                (path > 0 ? glEnable : glDisable)(GL_FOG);
                (path == 2 ? glEnable : glDisable)(GL_TEXTURE_2D);
                glDepthMask(mask ? GL_TRUE : GL_FALSE);
                glDepthFunc(f.function);
                Quad(1, 0, 10, 3, 0, green);
                Draw(true, path == 2);
                for (uint32_t y = 0; y < 3; ++y)
                    for (uint32_t x = 0; x < 11; ++x) {
                        const int k = int(x % 3);
                        const bool inside = x >= 1 && x < 10;
                        const bool pass = inside && (k == 0 ? f.nearer : (k == 1 ? f.equal : f.farther));
                        EXPECT_EQ(Pixel(x, y), pass ? green : red)
                            << paths[path] << " function 0x" << std::hex << f.function << std::dec << " mask " << mask
                            << " at " << x << "," << y;
                        EXPECT_EQ(GetFrameBuffer().GetDepth(x, y), pass && mask ? 0.5f : stored[k])
                            << paths[path] << " function 0x" << std::hex << f.function << std::dec << " mask " << mask
                            << " at " << x << "," << y;
                    }
            }
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
}

// Runs of 1 to 9 fragments from odd and even columns, over pixels and
// depths that differ column by column, against the same fragments drawn one
// at a time (each a run of one): every lane of a step takes its own texel,
// pixel and depth, blended by each pair of factors or written over (fogged,
// by a factor of 1, to keep to the general path), with replace or modulate,
// either filter, and the depth test and its write on or off.
TEST_F(GLDraw, RunsMatchTheirFragmentsDrawnOneByOne)
{
    constexpr int kColumns = 16, kLongest = 9;
    constexpr int kStarts[] = {1, 3, 6};
    constexpr int kRows = kLongest * 3;
    std::vector<uint32_t> texels(kColumns);
    for (uint32_t i = 0; i < texels.size(); ++i) texels[i] = Rgba(i * 15, 255 - i * 13, i * 29 % 256, 20 + i * 14);
    const struct {
        const char* name;
        bool blend;
        GLenum source, destination;
        bool replace, linear, depth, write;
    } cases[] = {
        {"alpha", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false, false, false},
        {"additive", true, GL_ONE, GL_ONE, false, false, true, true},
        {"alpha additive", true, GL_SRC_ALPHA, GL_ONE, true, false, true, false},
        {"detail", true, GL_DST_COLOR, GL_SRC_COLOR, false, true, false, false},
        {"zero and source colour", true, GL_ZERO, GL_SRC_COLOR, true, true, true, true},
        {"one less alpha and destination colour", true, GL_ONE_MINUS_SRC_ALPHA, GL_DST_COLOR, false, false, true, true},
        {"one and zero", true, GL_ONE, GL_ZERO, false, true, true, false},
        {"unblended", false, GL_ONE, GL_ZERO, false, false, false, false},
        {"unblended depth-tested", false, GL_ONE, GL_ZERO, true, true, true, true},
        {"unblended depth-tested without its write", false, GL_ONE, GL_ZERO, false, false, true, false},
    };
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0.0f);
    glFogf(GL_FOG_END, 1e9f);   // a factor of 1 to float precision
    // Columns k0 to k0 + n - 1 of row y, each pixel's centre on its own texel.
    const auto run = [this](int x0, int y, int k0, int n) {
        const float left = float(x0 + k0), right = float(x0 + k0 + n), top = float(y), bottom = float(y + 1);
        const float u0 = float(k0) / kColumns, u1 = float(k0 + n) / kColumns;
        Vertex(left, top, 0, 0xFFFFFFFF, u0, 0);
        Vertex(left, bottom, 0, 0xFFFFFFFF, u0, 1);
        Vertex(right, bottom, 0, 0xFFFFFFFF, u1, 1);
        Vertex(left, top, 0, 0xFFFFFFFF, u0, 0);
        Vertex(right, bottom, 0, 0xFFFFFFFF, u1, 1);
        Vertex(right, top, 0, 0xFFFFFFFF, u1, 0);
    };
    Texture(kColumns, 1, texels.data());
    for (const auto& c : cases) {
        std::vector<uint32_t> pictures[2];
        std::vector<float> depths[2];
        for (int oneByOne = 0; oneByOne < 2; ++oneByOne) {
            // Each column its own colour; every third nearer than the runs.
            glDisable(GL_BLEND);
            glDisable(GL_FOG);
            glDisable(GL_TEXTURE_2D);
            glEnable(GL_DEPTH_TEST);
            glDepthMask(GL_TRUE);
            glDepthFunc(GL_ALWAYS);
            for (int x = 0; x < kColumns; ++x)
                Quad(float(x), 0, float(x + 1), kRows, x % 3 == 1 ? 0.5f : -0.5f,
                     Rgba(uint32_t(x) * 16, 200 - uint32_t(x) * 9, 60 + uint32_t(x) * 11, 90 + uint32_t(x) * 10));
            Draw();
            (c.depth ? glEnable : glDisable)(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(c.write ? GL_TRUE : GL_FALSE);
            (c.blend ? glEnable : glDisable)(GL_BLEND);
            (c.blend ? glDisable : glEnable)(GL_FOG);
            glBlendFunc(c.source, c.destination);
            glEnable(GL_TEXTURE_2D);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c.replace ? GL_REPLACE : GL_MODULATE);
            const GLint filter = c.linear ? GL_LINEAR : GL_NEAREST;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
            for (int start = 0; start < 3; ++start)
                for (int n = 1; n <= kLongest; ++n) {
                    const int y = start * kLongest + n - 1;
                    if (oneByOne)
                        for (int k = 0; k < n; ++k) run(kStarts[start], y, k, 1);
                    else
                        run(kStarts[start], y, 0, n);
                }
            Draw(true, true);
            for (uint32_t y = 0; y < kRows; ++y)
                for (uint32_t x = 0; x < kColumns; ++x) {
                    pictures[oneByOne].push_back(Pixel(x, y));
                    depths[oneByOne].push_back(GetFrameBuffer().GetDepth(x, y));
                }
        }
        for (size_t i = 0; i < pictures[0].size(); ++i) {
            EXPECT_EQ(pictures[0][i], pictures[1][i]) << c.name << " at " << i % kColumns << "," << i / kColumns;
            EXPECT_EQ(depths[0][i], depths[1][i]) << c.name << " at " << i % kColumns << "," << i / kColumns;
        }
    }
    glDisable(GL_BLEND);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
}


TEST_F(GLDraw, FogReachesItsColourByDistance)
{
    glEnable(GL_FOG);
    const float blue[4] = {0, 0, 1, 1};
    glFogfv(GL_FOG_COLOR, blue);
    const struct {
        GLenum mode;
        float density, eyeZ;
        uint32_t expected;
    } cases[] = {
        // linear 0..1 at distance 0.5: half white, half blue.
        {GL_LINEAR, 1.0f, -0.5f, Rgba(128, 128, 255)},
        {GL_LINEAR, 1.0f, 0.0f, Rgba(255, 255, 255)},
        // exp(-2 * 0.5) = 0.3679 of white.
        {GL_EXP, 2.0f, -0.5f, Rgba(94, 94, 255)},
        // exp(-(2 * 0.5)^2) as well; at distance 0.25 exp(-0.25) = 0.7788.
        {GL_EXP2, 2.0f, -0.25f, Rgba(199, 199, 255)},
    };
    for (const auto& c : cases) {
        glFogi(GL_FOG_MODE, GLint(c.mode));
        glFogf(GL_FOG_DENSITY, c.density);
        glFogf(GL_FOG_START, 0.0f);
        glFogf(GL_FOG_END, 1.0f);
        // Eye z is the object z: the modelview is the identity.
        Quad(0, 0, 20, 20, c.eyeZ);
        Draw();
        EXPECT_EQ(Pixel(10, 10), c.expected) << c.mode;
    }
}

TEST_F(GLDraw, DirectionalAndSpotLights)
{
    glEnable(GL_LIGHTING);
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    const float none[4] = {0, 0, 0, 1}, diffuse[4] = {0.4f, 0.4f, 0.4f, 1};
    // Directional from (0, 0.6, 0.8): n.l = 0.8 on a face turned to +z.
    const float direction[4] = {0, 0.6f, 0.8f, 0};
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    Quad(0, 0, 20, 20);
    Draw(true, false, true);
    // 0.2 + 0.4 * 0.8 = 0.52 of white.
    EXPECT_EQ(Pixel(10, 10), Rgba(133, 133, 133));
    // Vertex colours are the material: a red face reflects red only.
    Quad(30, 0, 50, 20, 0, Rgba(255, 0, 0));
    Draw(true, false, true);
    EXPECT_EQ(Pixel(40, 10), Rgba(133, 0, 0));
    // Without normals nothing is lit.
    Quad(60, 0, 80, 20, 0, Rgba(10, 20, 30));
    Draw(true, false, false);
    EXPECT_EQ(Pixel(70, 10), Rgba(10, 20, 30));
    glDisable(GL_LIGHT0);

    // A spot high above pixel (300, 200) pointing down the eye z axis, cut
    // off at 10 degrees, its strength quartered by a constant attenuation.
    glEnable(GL_LIGHT1);
    const float position[4] = {300.5f, 200.5f, 100, 1}, down[3] = {0, 0, -1}, white[4] = {1, 1, 1, 1};
    glLightfv(GL_LIGHT1, GL_POSITION, position);
    glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, down);
    glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 10.0f);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, white);
    glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 4.0f);
    Quad(300, 200, 301, 201);
    Draw(true, false, true);
    EXPECT_EQ(Pixel(300, 200), Rgba(115, 115, 115));   // 0.2 + 0.25 * n.l (0.99997)
    // Far outside the cone: the ambient light only.
    Quad(400, 300, 420, 320);
    Draw(true, false, true);
    EXPECT_EQ(Pixel(410, 310), Rgba(51, 51, 51));
    glDisable(GL_LIGHT1);

    // A directional light with a spot cone: its direction is the same at
    // every vertex, so the cone holds all of them or none.
    glEnable(GL_LIGHT2);
    const float above[4] = {0, 0, 1, 0}, across[3] = {1, 0, 0};
    glLightfv(GL_LIGHT2, GL_POSITION, above);
    glLightfv(GL_LIGHT2, GL_DIFFUSE, diffuse);
    glLightf(GL_LIGHT2, GL_SPOT_CUTOFF, 10.0f);
    glLightfv(GL_LIGHT2, GL_SPOT_DIRECTION, down);
    Quad(500, 0, 520, 20);
    Draw(true, false, true);
    EXPECT_EQ(Pixel(510, 10), Rgba(153, 153, 153));   // 0.2 + 0.4 * n.l (1)
    glLightfv(GL_LIGHT2, GL_SPOT_DIRECTION, across);
    Quad(540, 0, 560, 20);
    Draw(true, false, true);
    EXPECT_EQ(Pixel(550, 10), Rgba(51, 51, 51));
    glDisable(GL_LIGHT2);
}

TEST_F(GLDraw, TexturesPalettesWrapsAndFilters)
{
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const uint32_t texels[4] = {Rgba(255, 0, 0), Rgba(0, 255, 0), Rgba(0, 0, 255), Rgba(255, 255, 0)};
    Texture(2, 2, texels);
    // Repeat: coordinates 0..2 show the 2 x 2 texture twice across 40 pixels.
    Quad(0, 0, 40, 40, 0, 0xFFFFFFFF, 2, 2);
    Draw(true, true);
    EXPECT_EQ(Pixel(5, 5), texels[0]);
    EXPECT_EQ(Pixel(15, 5), texels[1]);
    EXPECT_EQ(Pixel(25, 5), texels[0]);   // repeated
    EXPECT_EQ(Pixel(35, 35), texels[3]);
    // Clamp: beyond 1 the edge texels stay.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    Quad(50, 0, 90, 40, 0, 0xFFFFFFFF, 2, 2);
    Draw(true, true);
    EXPECT_EQ(Pixel(75, 5), texels[1]);   // clamped, not repeated
    EXPECT_EQ(Pixel(85, 35), texels[3]);

    // Bilinear: halfway between texel centres is the mean.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    Quad(100, 0, 140, 40, 0, 0xFFFFFFFF, 1, 1);
    Draw(true, true);
    // Pixel (119, 5) samples u = 19.5 / 40: 0.475 of the way from the red
    // texel's centre to the green one's; v stays on the clamped first row.
    const uint32_t mid = Pixel(119, 5);
    EXPECT_NEAR(int(mid & 0xFF), 134, 1);
    EXPECT_NEAR(int((mid >> 8) & 0xFF), 121, 1);
    EXPECT_EQ((mid >> 16) & 0xFF, 0u);

    // Modulate: texel times vertex colour.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    Quad(150, 0, 190, 40, 0, Rgba(128, 255, 255, 255), 1, 1);
    Draw(true, true);
    EXPECT_EQ(Pixel(155, 5), Rgba(128, 0, 0));

    // An 8-bit texture goes through its palette.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const uint8_t indices[4] = {7, 200, 200, 7};
    Texture(2, 2, indices, true);
    std::vector<GLuint> palette(256, 0);
    palette[7] = Rgba(10, 20, 30);
    palette[200] = Rgba(200, 100, 50);
    zglTexPalette(palette.data());
    Quad(200, 0, 240, 40, 0, 0xFFFFFFFF, 1, 1);
    Draw(true, true);
    EXPECT_EQ(Pixel(205, 5), Rgba(10, 20, 30));
    EXPECT_EQ(Pixel(235, 5), Rgba(200, 100, 50));
    EXPECT_EQ(Pixel(235, 35), Rgba(10, 20, 30));
}

TEST_F(GLDraw, PerspectiveCorrectTextureCoordinates)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -0.7, 0.7, 1, 10);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const uint32_t texels[2] = {Rgba(255, 0, 0), Rgba(0, 0, 255)};
    Texture(2, 1, texels);
    // A floor strip from eye z -1 to -5 with u running 0..1 along it: u is
    // 0.5 at eye z -3, while an affine interpolation on screen would reach
    // it at eye z -1.67 (the strip's middle row).
    positions = {-0.5f, -0.5f, -1, -0.5f, -0.5f, -5, 0.5f, -0.5f, -5, -0.5f, -0.5f, -1, 0.5f, -0.5f, -5, 0.5f, -0.5f, -1};
    texCoords = {0, 0, 1, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    colours.assign(6, 0xFFFFFFFF);
    normals.assign(18, 0);
    Draw(true, true);
    // The screen row of a point of the strip at eye z, from the top.
    const auto row = [](float z) { return uint32_t((1.0f + 0.5f / (0.7f * -z)) * 224.0f); };
    EXPECT_EQ(Pixel(320, row(-2.5f)), texels[0]);
    EXPECT_EQ(Pixel(320, row(-3.5f)), texels[1]);
}

TEST_F(GLDraw, CullingByWinding)
{
    glEnable(GL_CULL_FACE);
    // On screen (y down) (0,0) (0,10) (10,10) runs counter-clockwise in
    // window coordinates (y up): a front face.
    Vertex(0, 0);
    Vertex(0, 10);
    Vertex(10, 10);
    Vertex(20, 0);
    Vertex(30, 10);
    Vertex(20, 10);   // clockwise: back face
    Draw();
    EXPECT_EQ(Pixel(2, 8), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(22, 8), kBlack);
    glCullFace(GL_FRONT);
    Vertex(0, 20);
    Vertex(0, 30);
    Vertex(10, 30);
    Draw();
    EXPECT_EQ(Pixel(2, 28), kBlack);
    glFrontFace(GL_CW);
    Vertex(0, 20);
    Vertex(0, 30);
    Vertex(10, 30);
    Draw();
    EXPECT_EQ(Pixel(2, 28), 0xFFFFFFFFu);
}

TEST_F(GLDraw, ClippingKeepsWhatIsInsideTheViewVolume)
{
    // A triangle reaching far beyond the screen on every side: what is on
    // screen is filled, nothing wraps or crashes.
    Vertex(-100000, -100000);
    Vertex(-100000, 300000);
    Vertex(300000, -100000);
    Draw();
    EXPECT_EQ(Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(639, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(0, 447), 0xFFFFFFFFu);
    glClear(GL_COLOR_BUFFER_BIT);
    // Through the near and far planes: object z from -3 at x 400 to 3 at
    // x 600, visible where it lies within -1..1 (x 467..533).
    Vertex(400, 300, -3);
    Vertex(600, 300, 3);
    Vertex(600, 400, 3);
    Draw();
    EXPECT_EQ(Pixel(500, 310), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(450, 310), kBlack);
    EXPECT_EQ(Pixel(560, 310), kBlack);
    glClear(GL_COLOR_BUFFER_BIT);
    // Lines and points outside are dropped; inside they are one pixel.
    glClear(GL_COLOR_BUFFER_BIT);
    Vertex(10.5f, 10.5f);
    Vertex(20.5f, 10.5f);
    Vertex(-50, 5);
    Vertex(-10, 5);
    Draw(true, false, false, GL_LINES);
    EXPECT_EQ(Pixel(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(19, 10), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(20, 10), kBlack);
    EXPECT_EQ(Pixel(15, 11), kBlack);
    EXPECT_EQ(Pixel(0, 5), kBlack);
    Vertex(100.5f, 100.5f);
    Vertex(-3, 100);
    Draw(true, false, false, GL_POINTS);
    EXPECT_EQ(Pixel(100, 100), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(101, 100), kBlack);
    EXPECT_EQ(Pixel(0, 100), kBlack);
}

TEST_F(GLDraw, NonFiniteVerticesAndEmptyViewportsDrawNothing)
{
    const float nan = std::nanf(""), inf = INFINITY;
    Vertex(nan, 0);
    Vertex(0, 100);
    Vertex(100, 100);
    Vertex(0, 0);
    Vertex(inf, 100);
    Vertex(100, 100);
    Vertex(0, 0);
    Vertex(0, 100);
    Vertex(100, 100, nan);
    Draw();
    for (uint32_t y = 0; y < 120; y += 3)
        for (uint32_t x = 0; x < 120; x += 3) ASSERT_EQ(Pixel(x, y), kBlack) << x << "," << y;
    glViewport(0, 0, 0, 448);
    Quad(0, 0, 640, 448);
    Draw();
    EXPECT_EQ(Pixel(320, 200), kBlack);
}

TEST_F(GLDraw, ViewportAndScissorBoundTheFragments)
{
    // The viewport's window y runs up from the bottom: (0, 0, 320, 224) is
    // the bottom-left quarter of the screen.
    glViewport(0, 0, 320, 224);
    Quad(0, 0, 640, 448);
    Draw();
    EXPECT_EQ(Pixel(0, 447), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(319, 224), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(320, 300), kBlack);
    EXPECT_EQ(Pixel(100, 223), kBlack);
    glViewport(0, 0, 640, 448);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 20, 30, 40);   // rows 388..427 from the top, columns 10..39
    Quad(0, 0, 640, 448);
    Draw();
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(Pixel(10, 388), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(39, 427), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(9, 400), kBlack);
    EXPECT_EQ(Pixel(40, 400), kBlack);
    EXPECT_EQ(Pixel(20, 387), kBlack);
    EXPECT_EQ(Pixel(20, 428), kBlack);
}

TEST_F(GLDraw, ScissoredClearTouchesOnlyItsBox)
{
    glClearColor(1, 0, 0, 1);
    glEnable(GL_SCISSOR_TEST);
    glScissor(100, 48, 50, 100);   // columns 100..149, rows 300..399 from the top
    GetFrameBuffer().FillDepth(0.5f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    EXPECT_EQ(Pixel(100, 300), Rgba(255, 0, 0));
    EXPECT_EQ(Pixel(149, 399), Rgba(255, 0, 0));
    EXPECT_EQ(Pixel(99, 300), kBlack);
    EXPECT_EQ(Pixel(150, 399), kBlack);
    EXPECT_EQ(Pixel(120, 299), kBlack);
    EXPECT_EQ(Pixel(120, 400), kBlack);
    EXPECT_EQ(GetFrameBuffer().GetDepth(120, 350), 1.0f);
    EXPECT_EQ(GetFrameBuffer().GetDepth(120, 400), 0.5f);
}

TEST_F(GLDraw, SpritesCoverTheirSizeWithTheWholeTexture)
{
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const uint32_t texels[4] = {Rgba(255, 0, 0), Rgba(0, 255, 0), Rgba(0, 0, 255), Rgba(255, 255, 0)};
    Texture(2, 2, texels);
    zglSpriteMode(GL_TRUE);
    const float sizes[2] = {20, 10};
    glEnableClientState(ZGL_POINT_SIZE_ARRAY);
    zglPointSizePointer(GL_FLOAT, 0, sizes);
    Vertex(100, 100);
    Draw(true, false, false, GL_POINTS);
    glDisableClientState(ZGL_POINT_SIZE_ARRAY);
    zglSpriteMode(GL_FALSE);
    // [90, 110) x [95, 105), the texture's first row at the top.
    EXPECT_EQ(Pixel(90, 95), texels[0]);
    EXPECT_EQ(Pixel(109, 95), texels[1]);
    EXPECT_EQ(Pixel(90, 104), texels[2]);
    EXPECT_EQ(Pixel(109, 104), texels[3]);
    EXPECT_EQ(Pixel(89, 100), kBlack);
    EXPECT_EQ(Pixel(110, 100), kBlack);
    EXPECT_EQ(Pixel(100, 94), kBlack);
    EXPECT_EQ(Pixel(100, 105), kBlack);
}

TEST_F(GLDraw, ElementsShareVerticesAndStatisticsCountTheFrame)
{
    zglResetStatistics();
    positions = {0, 0, 0, 0, 10, 0, 10, 10, 0, 10, 0, 0};
    colours.assign(4, Rgba(0, 255, 0));
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, indices);
    glDrawElements(GL_LINES, 2, GL_UNSIGNED_SHORT, indices);
    EXPECT_EQ(Pixel(5, 5), Rgba(0, 255, 0));
    ZglStatistics statistics;
    zglGetStatistics(&statistics);
    EXPECT_EQ(statistics.drawCalls, 2u);
    EXPECT_EQ(statistics.vertices, 8u);
    EXPECT_EQ(statistics.triangles, 2u);
    EXPECT_EQ(statistics.lines, 1u);
    zglSwapBuffers();
    zglGetStatistics(&statistics);
    EXPECT_EQ(statistics.drawCalls, 0u);
    EXPECT_EQ(statistics.triangles, 0u);
    positions.clear();
    colours.clear();
}

TEST_F(GLDraw, LitFoggedTexturedBlendedSceneWithAListedMeshWritesItsPicture)
{
    TempDir host("zov-gl-scene");
    SetHostRoot(host.Path());
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1}, diffuse[4] = {0.4f, 0.4f, 0.4f, 1}, light[4] = {0, 0.6f, 0.8f, 0};
    const float fogColour[4] = {0, 0, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glFogfv(GL_FOG_COLOR, fogColour);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_START, 0);
    glFogf(GL_FOG_END, 1);
    const uint32_t texel = Rgba(255, 255, 255);
    Texture(1, 1, &texel);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

    // The listed mesh: a red quad, captured once and drawn by the list.
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    Quad(300, 100, 400, 200, 0, Rgba(255, 0, 0));
    Draw();
    glEndList();
    EXPECT_EQ(Pixel(350, 150), kBlack);   // compiling draws nothing

    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_FOG);
    glEnable(GL_TEXTURE_2D);
    // Lit, fogged at distance 0.5, textured: 0.52 of white, then half fog.
    Quad(0, 0, 200, 200, -0.5f);
    Draw(true, true, true);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glDisable(GL_TEXTURE_2D);
    glCallList(list);
    // Half-transparent green over both, nearer.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    Quad(150, 150, 350, 250, 0.5f, Rgba(0, 255, 0, 128));
    Draw();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    zglSwapBuffers();

    const CFrameBuffer& frame = GetFrameBuffer();
    const uint32_t lit = Rgba(66, 66, 194);   // 0.52 * 0.5 = 0.26 white + 0.5 blue
    EXPECT_EQ(frame.GetFrontPixel(100, 100), lit);
    EXPECT_EQ(frame.GetFrontPixel(350, 120), Rgba(255, 0, 0));
    // Green at 128/255 over each: (66, 66, 194) -> (33, 161, 97); red -> (127, 128, 0);
    // alpha 0.502 * 0.502 + 0.498.
    EXPECT_EQ(frame.GetFrontPixel(175, 175), Rgba(33, 161, 97, 191));
    EXPECT_EQ(frame.GetFrontPixel(325, 175), Rgba(127, 128, 0, 191));
    EXPECT_EQ(frame.GetFrontPixel(250, 240), Rgba(0, 128, 0, 191));

    ASSERT_TRUE(zglWriteFrontBuffer("host:shots/../screen.tga") == false);   // leaves nothing outside the root
    ASSERT_TRUE(zglWriteFrontBuffer("host:screen.tga"));
    const std::string tga = host.ReadFile("screen.tga");
    ASSERT_EQ(tga.size(), 18u + 640u * 448u * 4u);
    const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 2, 0xC0, 1, 32, 0x28};
    EXPECT_EQ(std::memcmp(tga.data(), header, 18), 0);
    // Blue, green, red, alpha of pixel (325, 175), rows from the top.
    const size_t at = 18 + (175 * 640 + 325) * 4;
    EXPECT_EQ(uint8_t(tga[at]), 0);
    EXPECT_EQ(uint8_t(tga[at + 1]), 128);
    EXPECT_EQ(uint8_t(tga[at + 2]), 127);
    EXPECT_EQ(uint8_t(tga[at + 3]), 191);
    // Written piece by piece, the file is the whole image's encoding.
    const std::vector<uint8_t> whole = TgaWriter::Encode32(640, 448, frame.GetFrontBuffer());
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), tga.begin(), tga.end(),
                           [](uint8_t a, char b) { return a == uint8_t(b); }));
    EXPECT_EQ(ListTree(host.Path()), std::vector<std::string>{"screen.tga"});
    glDeleteLists(list, 1);
}

// Links planted where a screen shot's temporary file or the shot itself
// could be looked for lead nowhere: nothing outside the root is written.
TEST(GLScreenShot, PlantedLinksWriteNothingOutsideTheRoot)
{
    TempDir dir("zov-gl-shot");
    const std::filesystem::path root = dir.MakeDir("root");
    SetHostRoot(root);
    zglInit();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    zglSwapBuffers();
    dir.WriteFile("outside.txt", std::string("outside"));
    const std::filesystem::path outside = dir / "outside.txt";
    std::filesystem::create_symlink(outside, root / "screen.tga.tmp");
    std::filesystem::create_symlink(outside, root / "shot.tga");

    std::string error;
    ASSERT_TRUE(zglWriteFrontBuffer("host:screen.tga", &error)) << error;
    EXPECT_EQ(dir.ReadFile("root/screen.tga").size(), 18u + 640u * 448u * 4u);
    EXPECT_FALSE(zglWriteFrontBuffer("host:shot.tga", &error));
    EXPECT_NE(error.find((root / "shot.tga").string()), std::string::npos) << error;
    EXPECT_EQ(dir.ReadFile("outside.txt"), "outside");
    EXPECT_TRUE(std::filesystem::is_symlink(root / "screen.tga.tmp"));
    EXPECT_TRUE(std::filesystem::is_symlink(root / "shot.tga"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"screen.tga", "screen.tga.tmp", "shot.tga"}));
}
