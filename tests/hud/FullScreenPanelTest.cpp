// The full-screen panel drawn by the platform renderer: a page shown on it
// covers both halves of a split screen; overlay items are drawn from the
// largest z, so the nearer one (smaller z) ends on top.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine3d/MeshNode.h"
#include "engine3d/PS2OpenGLRenderer.h"
#include "engine3d/WorldNode.h"
#include "hud/HudFixture.h"
#include "platform/graphics/FrameBuffer.h"

namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16 | 0xFF000000u; }

// A rectangle of one colour in overlay coordinates (pixels, y down) at z.
CWorldNode* Rectangle(float x, float y, float width, float height, float z, uint32_t colour) {
    auto* place = new CWorldNode;
    place->SetLocalPosition(x, y, z);
    auto* node = new CMeshNode;
    CAbsSubMesh* s = node->GetMesh()->AddSubMesh();
    for (const auto& [u, v] : {std::pair{0.f, 0.f}, {width, 0.f}, {width, height}, {0.f, height}}) s->AddVertex(u, v, 0);
    s->EnableVertexColors(true);
    for (uint32_t i = 0; i < 4; ++i) s->SetVertexColor(i, colour);
    s->AddTriangle(0, 1, 2);
    s->AddTriangle(0, 2, 3);
    node->UpdateRadiusFromMesh();
    place->AddChild(node);
    return place;
}

class FullScreenPanelTest : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        renderer = dynamic_cast<CPS2OpenGLRenderer*>(GetClassManager()->CreateObject(CPS2OpenGLRenderer::kClassID,
                                                                                      nullptr));
        ASSERT_NE(renderer, nullptr);
        ASSERT_EQ(renderer->Initialize(), 0);
        CDisplayMode mode;
        mode.width = 640;
        mode.height = 448;
        mode.colorDepth = 32;
        mode.videoFormat = kVideoNTSC;
        mode.bufferValue = 2;
        ASSERT_EQ(renderer->SetDisplayMode(mode), 0);
        engine->SetRenderer(renderer);
    }
    void TearDown() override {
        engine->ClearRenderer();
        if (renderer) {
            renderer->Shutdown();
            GetClassManager()->DestroyObject(renderer);
        }
        HudFixture::TearDown();
    }
    static testing::AssertionResult Near(int x, int y, uint32_t expected) {
        const uint32_t actual = GetFrameBuffer().GetFrontPixel(uint32_t(x), uint32_t(y)) | 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 2)
                return testing::AssertionFailure() << x << "," << y << ": " << std::hex << actual << " not " << expected;
        return testing::AssertionSuccess();
    }

    CPS2OpenGLRenderer* renderer = nullptr;
};

TEST_F(FullScreenPanelTest, PageOnTheFullScreenPanelCoversBothHalvesOfASplitScreen) {
    auto* cover = new CModel(CModel::kResTypePackedModel);
    cover->SetName("cover.pmdl");
    cover->SetRoot(Rectangle(0, 0, 640, 448, 0, Rgb(255, 0, 0)));
    ASSERT_EQ(resources->AddResource(cover), 0);
    ASSERT_EQ(Run("SetNumPanels 2"), 0);
    int32_t result = 0;
    CPage* page = Read("page cover\nproperty geo = cover.pmdl\n", "cover.page", nullptr, 2, &result);
    ASSERT_NE(page, nullptr) << result;
    page->ShowOnPanel(2);
    engine->Execute(0, 0);
    for (const auto& [x, y] : {std::pair{1, 1}, {320, 112}, {320, 223}, {320, 224}, {320, 336}, {638, 446}})
        EXPECT_TRUE(Near(x, y, Rgb(255, 0, 0)));
    EXPECT_EQ(engine->CountActiveViewports(), 2u);

    // Hidden again, the players' panels show through.
    page->HideFromPanel(2);
    engine->Execute(0, 0);
    EXPECT_FALSE(Near(320, 112, Rgb(255, 0, 0)));
}

TEST_F(FullScreenPanelTest, NearerOverlayItemIsDrawnOverTheFartherOne) {
    engine->GetPanelOverlayRoot(0)->AddChild(Rectangle(100, 100, 40, 40, 1, Rgb(0, 255, 0)));
    engine->GetPanelOverlayRoot(0)->AddChild(Rectangle(120, 120, 40, 40, 5, Rgb(0, 0, 255)));
    engine->Execute(0, 0);
    EXPECT_TRUE(Near(130, 130, Rgb(0, 255, 0))); // where they overlap
    EXPECT_TRUE(Near(150, 150, Rgb(0, 0, 255)));
    EXPECT_TRUE(Near(105, 105, Rgb(0, 255, 0)));
}

} // namespace
