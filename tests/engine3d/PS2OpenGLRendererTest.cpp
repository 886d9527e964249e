// The platform renderer drawing the engine's frames into the software frame
// buffer; pixels of the shown frame are probed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/PlatformStartup.h"
#include "core/ProgramClasses.h"
#include "engine3d/CameraNode.h"
#include "engine3d/LightNode.h"
#include "engine3d/MeshNode.h"
#include "engine3d/PS2OpenGLRenderer.h"
#include "engine3d/Texture.h"
#include "engine3d/Voskar3DEngine.h"
#include "support/GameEngineFixture.h"
#include "geometry/Material.h"
#include "gl/GL.h"
#include "god/GameObjectDB.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/host/HostFileIo.h"
#include "script/ScriptEngine.h"
#include "storage/ResourceManager.h"
#include "support/EngineName.h"
#include "support/LogRecorder.h"
#include "support/TempDir.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr int kCentreX = 320, kCentreY = 224;

constexpr uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return r | g << 8 | b << 16 | a << 24;
}

std::string Hex(uint32_t word) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(word));
    return text;
}

// Each colour channel within tolerance (alpha is not compared).
testing::AssertionResult Near(uint32_t actual, uint32_t expected, int tolerance = 2) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = int((actual >> shift) & 0xFF), e = int((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance)
            return testing::AssertionFailure() << "pixel " << Hex(actual) << ", expected " << Hex(expected);
    }
    return testing::AssertionSuccess();
}

uint32_t Pixel(int x, int y) { return GetFrameBuffer().GetFrontPixel(uint32_t(x), uint32_t(y)) | 0xFF000000u; }

CDisplayMode Mode(uint32_t width, uint32_t height, uint8_t format = kVideoNTSC) {
    CDisplayMode mode;
    mode.width = width;
    mode.height = height;
    mode.colorDepth = 32;
    mode.videoFormat = format;
    mode.bufferValue = 2;
    return mode;
}

// A texture of one colour (depth 32), or an 8-bit one whose palette entry 1
// is the colour.
CTexture* SolidTexture(const std::string& name, uint32_t colour, uint32_t width = 2, uint32_t height = 2,
                       uint8_t depth = 32) {
    auto* texture = new CTexture;
    texture->Allocate(width, height, depth);
    texture->SetName(name);
    if (depth == 32) {
        auto* pixels = static_cast<uint32_t*>(texture->pixels);
        std::fill(pixels, pixels + width * height, colour);
    } else {
        std::fill(static_cast<uint8_t*>(texture->pixels), static_cast<uint8_t*>(texture->pixels) + width * height, 1);
        texture->palette[1] = colour;
    }
    return texture;
}

CMaterial* MakeMaterial(uint32_t flags, std::vector<CTextureLayer> layers = {}) {
    auto* material = new CMaterial;
    material->SetFlags(flags);
    for (const CTextureLayer& layer : layers) material->AddLayer(layer);
    material->UpdateRenderSetup();
    return material;
}

CTextureLayer Layer(CTexture* texture, uint8_t kind = kLayerBase, uint8_t channel = 0) {
    CTextureLayer layer;
    layer.texture = texture;
    layer.name = texture->GetNameText();
    layer.kind = kind;
    layer.channel = channel;
    return layer;
}

class PlatformRendererTest : public GameEngineFixture {
protected:
    void SetUp() override {
        GameEngineFixture::SetUp();
        CZOVObject* object = GetClassManager()->CreateObject(CPS2OpenGLRenderer::kClassID, nullptr);
        renderer = dynamic_cast<CPS2OpenGLRenderer*>(object);
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->Initialize(), 0);
        ASSERT_EQ(renderer->SetDisplayMode(Mode(640, 448)), 0);
        engine->SetRenderer(renderer);
        camera = new CCameraNode; // at the origin looking along +Y, 70 degrees
        engine->SetViewportCamera(camera, 0);
    }
    void TearDown() override {
        engine->ClearRenderer();
        if (renderer) {
            renderer->Shutdown();
            GetClassManager()->DestroyObject(renderer);
        }
        GameEngineFixture::TearDown();
    }

    // A square of side 2 * half at `at`, facing the camera (or away), with
    // vertex colours, normals towards the camera and texture coordinates
    // 0..1 in set 0 and 0..2 in set 1.
    CMeshNode* Quad(CSGNode* parent, const CVector3& at, float half, uint32_t colour = kWhite,
                    CMaterial* material = nullptr, bool facingAway = false) {
        auto* place = new CWorldNode;
        place->SetLocalPosition(at);
        parent->AddChild(place);
        auto* node = new CMeshNode;
        CAbsSubMesh* s = node->GetMesh()->AddSubMesh(material);
        s->SetVertexCapacity(4);
        s->EnableVertexColors(true);
        s->SetHasNormals(true);
        s->AddTexCoordSet();
        s->AddTexCoordSet();
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (uint32_t i = 0; i < 4; ++i) {
            s->AddVertex(corners[i][0] * half, 0.0f, corners[i][1] * half);
            s->SetVertexColor(i, colour);
            s->SetNormal(i, CVector3(0, -1, 0));
            s->SetTexCoord(i, 0, (corners[i][0] + 1) / 2, (1 - corners[i][1]) / 2);
            s->SetTexCoord(i, 1, corners[i][0] + 1, 1 - corners[i][1]);
        }
        if (facingAway) {
            s->AddTriangle(0, 2, 1);
            s->AddTriangle(0, 3, 2);
        } else {
            s->AddTriangle(0, 1, 2);
            s->AddTriangle(0, 2, 3);
        }
        if (colour >> 24 != 0xFF) s->SetVertexAlpha(true);
        node->UpdateRadiusFromMesh();
        place->AddChild(node);
        return node;
    }
    // The quad's place scaled uniformly.
    static void Scaled(CMeshNode* quad, float scale) {
        static_cast<CWorldNode*>(quad->GetParent())->SetScale(CVector3(scale, scale, scale));
    }
    CLightNode* Light(uint32_t colour) {
        auto* light = new CLightNode; // directional along +Y, away from the camera
        light->SetColor(colour);
        EXPECT_EQ(engine->EnableLight(light, true), 0);
        return light;
    }
    void Frame() { engine->Execute(0, 0); }
    // Takes the world graph's nodes and the lights away.
    void ClearScene() {
        for (int slot = 0; slot < CLightSlots::kNumSlots; ++slot)
            if (CLightNode* light = renderer->GetLightSlots().GetLight(slot)) engine->EnableLight(light, false);
        engine->GetWorldRootNode()->ReleaseAllChildren();
        renderer->RemoveAllProperties();
    }

    CPS2OpenGLRenderer* renderer = nullptr;
    CCameraNode* camera = nullptr;
};

TEST_F(PlatformRendererTest, DisplayModesOutsideFormatsAndSizesAreRefusedAndChangeNothing) {
    EXPECT_EQ(renderer->GetWindow(), nullptr);
    CDisplayMode pal = Mode(320, 224, kVideoPAL);
    pal.interlaced = 1;
    pal.xOffset = -3;
    pal.yOffset = 7;
    pal.bufferValue = 9;
    ASSERT_EQ(renderer->SetDisplayMode(pal), 0);
    EXPECT_EQ(GetFrameBuffer().GetWidth(), 320u);
    EXPECT_EQ(GetFrameBuffer().GetRefreshRate(), 50u);
    EXPECT_EQ(renderer->GetDisplayMode().interlaced, 1);
    EXPECT_EQ(renderer->GetDisplayMode().xOffset, -3);
    EXPECT_EQ(renderer->GetDisplayMode().yOffset, 7);
    EXPECT_EQ(renderer->GetDisplayMode().bufferValue, 9u);

    const CDisplayMode refused[] = {Mode(640, 448, kVideoNotGiven), Mode(5000, 448), Mode(640, 5000),
                                    Mode(0, 448), Mode(640, 0), Mode(4097, 16)};
    for (const CDisplayMode& mode : refused) {
        SCOPED_TRACE(std::to_string(mode.width) + "x" + std::to_string(mode.height));
        EXPECT_EQ(renderer->SetDisplayMode(mode), 1);
        EXPECT_EQ(renderer->GetDisplayMode().width, 320u);
        EXPECT_EQ(GetFrameBuffer().GetWidth(), 320u);
        EXPECT_EQ(GetFrameBuffer().GetHeight(), 224u);
        EXPECT_EQ(GetFrameBuffer().GetRefreshRate(), 50u);
    }
    ASSERT_EQ(renderer->SetDisplayMode(Mode(4096, 8)), 0);
    EXPECT_EQ(GetFrameBuffer().GetWidth(), 4096u);
    EXPECT_EQ(GetFrameBuffer().GetRefreshRate(), 60u);
}

TEST_F(PlatformRendererTest, MaterialFlagsGiveTheirPixels) {
    struct SCase {
        const char* name;
        std::function<void()> scene;
        uint32_t expected;
    };
    CSGNode* world = engine->GetWorldRootNode();
    const CVector3 ahead(0, 10, 0);
    const SCase cases[] = {
        {"lit", [&] { Light(Rgba(0, 255, 0)); Quad(world, ahead, 1, kWhite, MakeMaterial(0)); }, Rgba(0, 255, 0)},
        {"unlit", [&] { Light(Rgba(0, 255, 0)); Quad(world, ahead, 1, kWhite, MakeMaterial(kMaterialUnlit)); },
         kWhite},
        {"lit with ambient",
         [&] {
             Light(Rgba(0, 200, 0));
             ASSERT_EQ(Run("ropt ambient, 1"), 0);
             ASSERT_EQ(Run("ropt ambcolor, 0, 0, 80"), 0);
             Quad(world, ahead, 1, kWhite, MakeMaterial(0));
         },
         Rgba(0, 200, 80)},
        {"lit, scaled twice, normals not renormalised",
         [&] {
             Light(Rgba(0, 255, 0));
             Scaled(Quad(world, ahead, 0.5f, kWhite, MakeMaterial(0)), 2.0f);
         },
         Rgba(0, 128, 0)},
        {"lit, scaled twice, normalize on",
         [&] {
             Light(Rgba(0, 255, 0));
             ASSERT_EQ(Run("ropt normalize, 1"), 0);
             Scaled(Quad(world, ahead, 0.5f, kWhite, MakeMaterial(0)), 2.0f);
         },
         Rgba(0, 255, 0)},
        {"back face culled", [&] { Quad(world, ahead, 1, kWhite, MakeMaterial(0), true); }, Rgba(0, 0, 0)},
        {"two-sided", [&] { Quad(world, ahead, 1, kWhite, MakeMaterial(kMaterialTwoSided), true); }, kWhite},
        {"additive",
         [&] {
             renderer->SetProperty("bgcolor", CValue(Rgba(100, 0, 0)));
             Quad(world, ahead, 1, Rgba(0, 0, 100), MakeMaterial(kMaterialAdditive));
         },
         Rgba(100, 0, 100)},
        {"alpha-blended",
         [&] {
             renderer->SetProperty("bgcolor", CValue(Rgba(255, 0, 0)));
             Quad(world, ahead, 1, Rgba(0, 0, 255, 128), MakeMaterial(kMaterialAlphaBlended));
         },
         Rgba(127, 0, 128)},
        {"opacity below 255 blends",
         [&] {
             renderer->SetProperty("bgcolor", CValue(Rgba(255, 0, 0)));
             Quad(world, ahead, 1, Rgba(0, 0, 255), MakeMaterial(0))->GetMesh()->SetAlpha(128);
         },
         Rgba(127, 0, 128)},
        {"additive opacity is intensity",
         [&] {
             renderer->SetProperty("bgcolor", CValue(Rgba(100, 0, 0)));
             Quad(world, ahead, 1, Rgba(0, 0, 100), MakeMaterial(kMaterialAdditive))->GetMesh()->SetAlpha(128);
         },
         Rgba(100, 0, 50)},
        {"fogged",
         [&] {
             ASSERT_EQ(Run("ropt fogenable, 1"), 0);
             ASSERT_EQ(Run("ropt fogmode, 0"), 0);
             ASSERT_EQ(Run("ropt fogstart, 0"), 0);
             ASSERT_EQ(Run("ropt fogend, 20"), 0);
             ASSERT_EQ(Run("ropt fogcolor, 0, 255, 0"), 0);
             Quad(world, ahead, 1, kWhite, MakeMaterial(kMaterialFogged));
         },
         Rgba(128, 255, 128)},
        {"fog off for a material without the flag",
         [&] {
             ASSERT_EQ(Run("ropt fogenable, 1"), 0);
             ASSERT_EQ(Run("ropt fogend, 20"), 0);
             ASSERT_EQ(Run("ropt fogcolor, 0, 255, 0"), 0);
             Quad(world, ahead, 1, kWhite, MakeMaterial(0));
         },
         kWhite},
        {"depth-tested behind a nearer quad",
         [&] {
             Quad(world, CVector3(0, 5, 0), 1, Rgba(255, 0, 0), MakeMaterial(0));
             Quad(world, ahead, 4, Rgba(0, 0, 255), MakeMaterial(0));
         },
         Rgba(255, 0, 0)},
        {"no depth test",
         [&] {
             Quad(world, CVector3(0, 5, 0), 1, Rgba(255, 0, 0), MakeMaterial(0));
             Quad(world, ahead, 4, Rgba(0, 0, 255), MakeMaterial(kMaterialNoDepthTest));
         },
         Rgba(0, 0, 255)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.scene();
        Frame();
        EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), c.expected));
        ClearScene();
    }
}

TEST_F(PlatformRendererTest, DetailLayerDoublesTheFrameByItsTexelsAndTheFlatPathIgnoresLightsAndDepth) {
    CSGNode* world = engine->GetWorldRootNode();
    CTexture* base = SolidTexture("base.tex", Rgba(200, 200, 200));
    CTexture* detail = SolidTexture("detail.tex", Rgba(128, 64, 32));
    Quad(world, CVector3(0, 10, 0), 1, kWhite,
         MakeMaterial(kMaterialUnlit, {Layer(base), Layer(detail, kLayerDetail, 1)}));
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), Rgba(201, 100, 50), 3));

    ClearScene();
    Light(Rgba(0, 255, 0));
    Quad(world, CVector3(0, 5, 0), 1, Rgba(255, 0, 0), MakeMaterial(0));
    CMeshNode* flat = Quad(world, CVector3(0, 10, 0), 4, kWhite, MakeMaterial(0));
    flat->SetFlags(kMeshNodeFlatPath);
    Frame();
    // Drawn over the nearer quad, and white, not lit green.
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), kWhite));
}

TEST_F(PlatformRendererTest, OverlayQuadLandsOnItsPixelOfPanelTwoAndTwoPanelsSplitTheScreen) {
    ASSERT_EQ(Run("SetNumPanels 2"), 0);
    // Panel 2 has no camera of its own: the same view as panel 1 here.
    Quad(engine->GetWorldRootNode(), CVector3(0, 10, 0), 1, Rgba(0, 255, 0));
    // Overlay coordinates are panel pixels, y down: a 4-pixel square at (10, 10).
    auto* place = new CWorldNode;
    place->SetLocalPosition(10, 10, 0);
    engine->GetPanelOverlayRoot(1)->AddChild(place);
    auto* node = new CMeshNode;
    CAbsSubMesh* s = node->GetMesh()->AddSubMesh();
    for (const auto& [x, y] : {std::pair{0.f, 0.f}, {4.f, 0.f}, {4.f, 4.f}, {0.f, 4.f}}) s->AddVertex(x, y, 0);
    s->EnableVertexColors(true);
    for (uint32_t i = 0; i < 4; ++i) s->SetVertexColor(i, Rgba(255, 0, 255));
    s->AddTriangle(0, 1, 2);
    s->AddTriangle(0, 2, 3);
    node->UpdateRadiusFromMesh();
    place->AddChild(node);
    Frame();

    EXPECT_TRUE(Near(Pixel(10, 224 + 10), Rgba(255, 0, 255)));
    EXPECT_TRUE(Near(Pixel(13, 224 + 13), Rgba(255, 0, 255)));
    for (const auto& [x, y] : {std::pair{9, 234}, {10, 233}, {14, 234}, {10, 238}, {10, 10}})
        EXPECT_TRUE(Near(Pixel(x, y), Rgba(0, 0, 0))) << x << "," << y;
    // The quad in the middle of each half, not across the line between.
    EXPECT_TRUE(Near(Pixel(320, 112), Rgba(0, 255, 0)));
    EXPECT_TRUE(Near(Pixel(320, 336), Rgba(0, 255, 0)));
    EXPECT_TRUE(Near(Pixel(320, 224), Rgba(0, 0, 0)));
    EXPECT_TRUE(Near(Pixel(320, 223), Rgba(0, 0, 0)));
    // Clears after the frame (halt screens, black frames) fill the screen.
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
}

TEST_F(PlatformRendererTest, InfiniteGraphDoesNotMoveWithTheCameraPosition) {
    Quad(engine->GetEnvironmentRoot(), CVector3(0, 10, 0), 1, Rgba(0, 0, 255));
    Quad(engine->GetWorldRootNode(), CVector3(0, 10, 0), 1, Rgba(255, 0, 0));
    Frame();
    // The world quad is nearer in depth order only by draw order: the
    // environment comes first and the world quad covers it.
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), Rgba(255, 0, 0)));
    camera->SetLocalPosition(0, -500, 0);
    Frame();
    // The world quad is far away now, the environment stays where it was.
    EXPECT_TRUE(Near(Pixel(kCentreX + 40, kCentreY), Rgba(0, 0, 255)));
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY + 40), Rgba(0, 0, 255)));
    EXPECT_TRUE(Near(Pixel(kCentreX + 50, kCentreY), Rgba(0, 0, 0)));
}

TEST_F(PlatformRendererTest, LightsAreReadFromTheirSlotsEveryFrame) {
    Quad(engine->GetWorldRootNode(), CVector3(0, 10, 0), 1, kWhite, MakeMaterial(0));
    CLightNode* light = Light(Rgba(0, 255, 0));
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), Rgba(0, 255, 0)));
    // No update call: the slot is read again.
    light->SetColor(Rgba(255, 0, 0));
    light->SetIntensity(0.5f);
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), Rgba(128, 0, 0)));
    // Turned away from the quad, it lights nothing.
    CMatrix3 back;
    CMatrix3::SetAxisAngle(back, CVector3(0, 0, 1), 3.14159265f);
    light->SetLocalRotation(back);
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), Rgba(0, 0, 0)));
    // A spot light at the eye, pointing at the quad (its corners ~8 degrees
    // off the axis).
    auto* spot = new CLightNode;
    spot->SetLightType(kLightSpot);
    spot->SetSpotCutoff(0.5f);
    spot->SetColor(Rgba(0, 0, 255));
    ASSERT_EQ(engine->EnableLight(spot, true), 0);
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), Rgba(0, 0, 252)));
    spot->SetSpotCutoff(0.1f);
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), Rgba(0, 0, 0)));
    // No light in a slot: lighting is off and the vertex colour shows.
    engine->EnableLight(light, false);
    engine->EnableLight(spot, false);
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), kWhite));
}

TEST_F(PlatformRendererTest, ReflexBlurMixesInTheSharedPartOfThePreviousFrame) {
    ASSERT_EQ(Run("ropt bgcolor, 255, 0, 0"), 0);
    Frame();
    ASSERT_EQ(Run("ropt bgcolor, 0, 0, 255"), 0);
    ASSERT_EQ(Run("ropt reflexblur, 0.5"), 0);
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), Rgba(128, 0, 128), 1));
    ASSERT_EQ(Run("ropt reflexblur, 0"), 0);
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), Rgba(0, 0, 255), 0));
}

TEST_F(PlatformRendererTest, ReflexZoomEnlargesThePreviousFrameAboutTheCentre) {
    // A square of 20 pixels around the centre...
    Quad(engine->GetWorldRootNode(), CVector3(0, 10, 0), 0.2f, kWhite);
    Frame();
    ASSERT_TRUE(Near(Pixel(kCentreX + 8, kCentreY), kWhite));
    ASSERT_TRUE(Near(Pixel(kCentreX + 12, kCentreY), Rgba(0, 0, 0)));
    engine->GetWorldRootNode()->ReleaseAllChildren();
    // ... fed back alone, twice as large.
    renderer->SetProperty("reflexblur", CValue(1.0f));
    renderer->SetProperty("reflexzoom", CValue(100.0f));
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX + 16, kCentreY), kWhite));
    EXPECT_TRUE(Near(Pixel(kCentreX + 22, kCentreY), Rgba(0, 0, 0)));
}

TEST_F(PlatformRendererTest, TextureListingAndStatisticsDescribeTheNextFrame) {
    CTexture* palettised = SolidTexture("stripes.tex", Rgba(0, 255, 0), 16, 8, 8);
    CTexture* colour = SolidTexture("plain.tex", Rgba(255, 0, 0), 4, 4);
    Quad(engine->GetWorldRootNode(), CVector3(-2, 10, 0), 1, kWhite, MakeMaterial(kMaterialUnlit, {Layer(palettised)}));
    Quad(engine->GetWorldRootNode(), CVector3(2, 10, 0), 1, kWhite, MakeMaterial(kMaterialUnlit, {Layer(colour)}));
    CLogRecorder log;
    renderer->ListFrameTextures();
    EXPECT_TRUE(log.lines.empty());
    Frame();
    const std::vector<std::pair<uint8_t, std::string>> expected = {{kLogInfo, "***Frame 1 textures:"},
                                                                   {kLogInfo, "stripes.tex (128 bytes)"},
                                                                   {kLogInfo, "plain.tex (64 bytes)"},
                                                                   {kLogInfo, "Total 2 textures, 192 bytes"}};
    EXPECT_EQ(log.lines, expected);
    SRenderStatistics s = renderer->GetStatistics();
    EXPECT_EQ(s.meshes, 2u);
    EXPECT_EQ(s.subMeshes, 2u);
    EXPECT_EQ(s.vertices, 8u);
    EXPECT_EQ(s.triangles, 4u);
    EXPECT_EQ(s.textures8, 1u);
    EXPECT_EQ(s.texturesOther, 1u);
    EXPECT_EQ(s.uploads8, 1u);
    EXPECT_EQ(s.uploadsOther, 1u);
    // Both drawn through their palette or texels.
    const int left = kCentreX - int(std::lround(2.0f / (10.0f * std::tan(0.6108652f)) * 320.0f));
    EXPECT_TRUE(Near(Pixel(left, kCentreY), Rgba(0, 255, 0)));
    EXPECT_TRUE(Near(Pixel(2 * kCentreX - left, kCentreY), Rgba(255, 0, 0)));

    log.lines.clear();
    Frame();
    EXPECT_TRUE(log.lines.empty());
    s = renderer->GetStatistics();
    EXPECT_EQ(s.textures8 + s.texturesOther, 2u);
    EXPECT_EQ(s.uploads8 + s.uploadsOther, 0u);
}

// A mission's textures get their device copies as it loads: the frame that
// first draws them uploads nothing and draws what it would have drawn.
TEST_F(PlatformRendererTest, ResidentTexturesUploadedAheadDrawAsIfUploadedAtTheirFirstDraw) {
    auto* resources = new CResourceManager(0);
    CTexture* palettised = SolidTexture("stripes.tex", Rgba(0, 255, 0), 16, 8, 8);
    CTexture* colour = SolidTexture("plain.tex", Rgba(255, 0, 0), 4, 4);
    ASSERT_EQ(resources->AddResource(palettised), 0);
    ASSERT_EQ(resources->AddResource(colour), 0);
    EXPECT_EQ(engine->UploadResidentTextures(*resources), 2u);
    EXPECT_EQ(palettised->GetDeviceOwner(), renderer);
    EXPECT_EQ(colour->GetDeviceOwner(), renderer);
    EXPECT_EQ(engine->UploadResidentTextures(*resources), 0u);  // each once
    const uint32_t handles[] = {palettised->GetDeviceHandle(), colour->GetDeviceHandle()};

    Quad(engine->GetWorldRootNode(), CVector3(-2, 10, 0), 1, kWhite, MakeMaterial(kMaterialUnlit, {Layer(palettised)}));
    Quad(engine->GetWorldRootNode(), CVector3(2, 10, 0), 1, kWhite, MakeMaterial(kMaterialUnlit, {Layer(colour)}));
    Frame();
    const SRenderStatistics s = renderer->GetStatistics();
    EXPECT_EQ(s.textures8, 1u);
    EXPECT_EQ(s.texturesOther, 1u);
    // The copies made ahead are the ones drawn from (the frame's statistics
    // still count uploads made since the last frame).
    EXPECT_EQ(palettised->GetDeviceHandle(), handles[0]);
    EXPECT_EQ(colour->GetDeviceHandle(), handles[1]);
    const int left = kCentreX - int(std::lround(2.0f / (10.0f * std::tan(0.6108652f)) * 320.0f));
    EXPECT_TRUE(Near(Pixel(left, kCentreY), Rgba(0, 255, 0)));
    EXPECT_TRUE(Near(Pixel(2 * kCentreX - left, kCentreY), Rgba(255, 0, 0)));
    engine->GetWorldRootNode()->ReleaseAllChildren();
    delete resources;
}

TEST_F(PlatformRendererTest, CapturedDisplayListIsReplayedAndCapturedAgainAfterADrop) {
    CMeshNode* node = Quad(engine->GetWorldRootNode(), CVector3(0, 10, 0), 1, kWhite, MakeMaterial(kMaterialUnlit));
    CAbsSubMesh* s = node->GetMesh()->GetSubMesh(0);
    s->SetDisplayListEnabled(true);
    Frame();
    const uint32_t first = s->GetDisplayList();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(renderer->CountDisplayLists(), 1u);
    // Moved aside without telling anyone: the list still draws the old square.
    for (uint32_t i = 0; i < 4; ++i) s->GetVertexPosition(i)[0] += 5.0f;
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), kWhite));
    EXPECT_EQ(s->GetDisplayList(), first);
    // Dropped: captured again from the arrays as they are now.
    s->DropDisplayList();
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), Rgba(0, 0, 0)));
    EXPECT_NE(s->GetDisplayList(), 0u);
    EXPECT_EQ(renderer->CountDisplayLists(), 1u);
    // A sub-mesh with a dynamic stream is drawn from its arrays every frame.
    s->AddFlags(kSubMeshDynamicPositions);
    for (uint32_t i = 0; i < 4; ++i) s->GetVertexPosition(i)[0] -= 5.0f;
    Frame();
    EXPECT_EQ(s->GetDisplayList(), 0u);
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), kWhite));
    // Shut-down gives every list back.
    renderer->Shutdown();
    EXPECT_EQ(renderer->CountDisplayLists(), 0u);
}

TEST_F(PlatformRendererTest, ListsReleasedAllAtOnceAreNoLongerTheSubMeshesWhenTheirIdsComeBack) {
    CMeshNode* node = Quad(engine->GetWorldRootNode(), CVector3(0, 10, 0), 1, kWhite, MakeMaterial(kMaterialUnlit));
    CAbsSubMesh* s = node->GetMesh()->GetSubMesh(0);
    s->SetDisplayListEnabled(true);
    Frame();
    const uint32_t first = s->GetDisplayList();
    ASSERT_NE(first, 0u);
    renderer->Shutdown();
    // The GL gives the freed id to the next list, someone else's.
    const GLuint reused = glGenLists(1);
    ASSERT_EQ(reused, first);
    EXPECT_EQ(s->GetDisplayList(), 0u) << "the sub-mesh still named a list that is not its own";
    glDeleteLists(reused, 1);
    // Drawn again, it captures a list of its own.
    Frame();
    EXPECT_NE(s->GetDisplayList(), 0u);
    EXPECT_EQ(renderer->CountDisplayLists(), 1u);
}

TEST_F(PlatformRendererTest, PointsUseTheSpriteRecordAndSpritesTheirFirstTextureCoordinates) {
    // Width 2 and height 1 world units at distance 10: about 46 x 23 pixels
    // either side of the centre.
    CPointSprite record;
    record.width = 1.0f;
    record.height = 0.5f;
    record.factor = 2.0f;
    record.colour = Rgba(0, 255, 0);
    for (const uint8_t kind : {kPrimPoints, kPrimSprites}) {
        SCOPED_TRACE(int(kind));
        auto* node = new CMeshNode;
        CAbsSubMesh* s = node->GetMesh()->AddSubMesh(MakeMaterial(kMaterialUnlit));
        s->SetPrimitiveType(kind);
        s->AddVertex(0, 10, 0);
        s->SetNumActivePrimitives(1);
        if (kind == kPrimPoints) {
            s->SetPointSprite(&record);
        } else {
            s->AddTexCoordSet();
            s->SetTexCoord(0, 0, 2.0f, 1.0f);
            s->EnableVertexColors(true);
            s->SetVertexColor(0, Rgba(0, 255, 0));
        }
        node->UpdateRadiusFromMesh();
        engine->GetWorldRootNode()->AddChild(node);
        Frame();
        EXPECT_TRUE(Near(Pixel(kCentreX + 40, kCentreY), Rgba(0, 255, 0)));
        EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY + 18), Rgba(0, 255, 0)));
        EXPECT_TRUE(Near(Pixel(kCentreX + 52, kCentreY), Rgba(0, 0, 0)));
        EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY + 30), Rgba(0, 0, 0)));
        ClearScene();
    }
}

TEST_F(PlatformRendererTest, TexturesTheDeviceCannotTakeAreRefusedAndDrawnUntextured) {
    uint32_t small[4] = {};
    uint8_t indices[4] = {};
    struct SBad {
        const char* name;
        uint32_t width, height;
        uint8_t depth;
        void* pixels;
        uint32_t* palette;
    };
    const SBad bad[] = {{"5000 wide", 5000, 1, 32, small, nullptr}, {"no pixels", 2, 2, 32, nullptr, nullptr},
                        {"16 bits", 2, 2, 16, small, nullptr},       {"no palette", 2, 2, 8, indices, nullptr},
                        {"no size", 0, 2, 32, small, nullptr}};
    for (const SBad& b : bad) {
        SCOPED_TRACE(b.name);
        CTexture texture;
        texture.width = b.width;
        texture.height = b.height;
        texture.depth = b.depth;
        ZOVBitmap::SetBuffers(texture, b.pixels, b.palette);
        uint32_t bytes = 7;
        EXPECT_EQ(renderer->CreateDeviceTexture(&texture, bytes), 1);
        EXPECT_EQ(bytes, 0u);
        EXPECT_EQ(texture.GetDeviceHandle(), 0u);
        ZOVBitmap::SetBuffers(texture, nullptr, nullptr);
    }
    EXPECT_EQ(renderer->CountDeviceTextures(), 0u);

    // Drawn with the vertex colour alone.
    auto* wide = new CTexture;
    wide->width = 5000;
    wide->height = 1;
    wide->depth = 32;
    ZOVBitmap::SetBuffers(*wide, small, nullptr);
    Quad(engine->GetWorldRootNode(), CVector3(0, 10, 0), 1, Rgba(0, 0, 255), MakeMaterial(kMaterialUnlit, {Layer(wide)}));
    Frame();
    EXPECT_TRUE(Near(Pixel(kCentreX, kCentreY), Rgba(0, 0, 255)));
    engine->GetWorldRootNode()->ReleaseAllChildren();

    // A good texture: its copy is made once, given back when the texture
    // drops it or goes, and at shut-down.
    CTexture* good = SolidTexture("good.tex", kWhite, 8, 4);
    uint32_t bytes = 0;
    ASSERT_EQ(renderer->CreateDeviceTexture(good, bytes), 0);
    EXPECT_EQ(bytes, 128u);
    ASSERT_EQ(renderer->CreateDeviceTexture(good, bytes), 0);
    EXPECT_EQ(bytes, 128u);
    EXPECT_EQ(renderer->CountDeviceTextures(), 1u);
    EXPECT_EQ(good->GetDeviceOwner(), renderer);
    good->ReleaseDeviceData();
    EXPECT_EQ(renderer->CountDeviceTextures(), 0u);
    EXPECT_EQ(good->GetDeviceHandle(), 0u);
    ASSERT_EQ(renderer->CreateDeviceTexture(good, bytes), 0);
    delete good;
    EXPECT_EQ(renderer->CountDeviceTextures(), 0u);
    CTexture* kept = SolidTexture("kept.tex", kWhite);
    ASSERT_EQ(renderer->CreateDeviceTexture(kept, bytes), 0);
    renderer->Shutdown();
    EXPECT_EQ(kept->GetDeviceHandle(), 0u);
    EXPECT_EQ(kept->GetDeviceOwner(), nullptr);
    delete kept;
}

class PlatformRendererScreenShotTest : public PlatformRendererTest {
protected:
    void SetUp() override {
        PlatformRendererTest::SetUp();
        SetHostRoot(host.Path());
    }
    // The screen shot's pixel, read back through the texture reader.
    uint32_t ShotPixel(int x, int y) {
        const std::string bytes = host.ReadFile("screen.tga");
        CTexture shot;
        std::string error;
        EXPECT_EQ(shot.ReadTga(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error), 0) << error;
        return shot.width ? shot.GetPixel32(uint32_t(x), uint32_t(y)) | 0xFF000000u : 0;
    }
    TempDir host{"zov-shot"};
    CLogRecorder log;
};

TEST_F(PlatformRendererScreenShotTest, ARequestIsServedByTheNextFrameOrAtShutDown) {
    ASSERT_EQ(Run("ropt bgcolor, 10, 20, 30"), 0);
    renderer->WriteScreenShot();
    EXPECT_FALSE(host.Exists("screen.tga"));
    Quad(engine->GetWorldRootNode(), CVector3(0, 10, 0), 1, Rgba(200, 100, 0));
    Frame();
    ASSERT_TRUE(host.Exists("screen.tga"));
    EXPECT_TRUE(log.Has(kLogInfo, "Wrote out screen shot"));
    EXPECT_TRUE(Near(ShotPixel(kCentreX, kCentreY), Rgba(200, 100, 0), 0));
    EXPECT_TRUE(Near(ShotPixel(5, 5), Rgba(10, 20, 30), 0));

    // Asked for with no frame to come: written at shut-down.
    ASSERT_EQ(Run("ropt bgcolor, 0, 0, 0"), 0);
    Frame();
    renderer->WriteScreenShot();
    EXPECT_EQ(log.Count(kLogInfo, "Wrote out screen shot"), 1u);
    renderer->Shutdown();
    EXPECT_EQ(log.Count(kLogInfo, "Wrote out screen shot"), 2u);
    EXPECT_TRUE(Near(ShotPixel(5, 5), Rgba(0, 0, 0), 0));
}

// The failure names the host root and why, fails the run's exit code, and
// the frames go on. A second request that fails the same way (a run asks at
// its start-up and in its mission) fails the exit code again but is not
// logged again; a failure for another reason is.
TEST_F(PlatformRendererScreenShotTest, AFailedWriteIsLoggedOnceFailsTheExitCodeAndFramesGoOn) {
    SetExitCode(0);
    const std::filesystem::path file = host.WriteFile("afile", std::string("f"));
    SetHostRoot(file);
    renderer->WriteScreenShot();
    Frame();
    EXPECT_TRUE(log.Has(kLogError, "Writing screen shot failed: " + file.string() +
                                       ": the host root (ZOV_HOST_ROOT) is not a directory"));
    EXPECT_FALSE(log.Has(kLogInfo, "Wrote out screen shot"));
    EXPECT_EQ(GetExitCode(), kExitCodeOutputFailed);
    SetExitCode(0);
    Frame();
    EXPECT_EQ(log.Count(kLogError, "Writing screen shot failed"), 1u);
    EXPECT_EQ(renderer->GetFrameNumber(), 2u);

    renderer->WriteScreenShot();
    Frame();
    EXPECT_EQ(GetExitCode(), kExitCodeOutputFailed);
    EXPECT_EQ(log.Count(kLogError, "Writing screen shot failed"), 1u);
    SetHostRoot(file / "under");
    renderer->WriteScreenShot();
    Frame();
    EXPECT_EQ(log.Count(kLogError, "Writing screen shot failed"), 2u);
    EXPECT_EQ(renderer->GetFrameNumber(), 4u);
}

} // namespace
