// The full-screen panel drawn by the platform renderer: a page shown on it
// covers both halves of a split screen; overlay items are drawn from the
// largest z, so the nearer one (smaller z) ends on top.
#include <gtest/gtest.h>

#include <utility>

#include "hud/PanelRendererFixture.h"

namespace {

class FullScreenPanelTest : public PanelRendererFixture<> {};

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
