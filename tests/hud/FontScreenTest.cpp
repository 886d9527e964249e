// Text items drawn by the platform renderer on the full-screen panel, in a
// font whose glyph texture is solid white: each glyph quad shows the item's
// colour, the gaps between them the background.
#include <gtest/gtest.h>

#include <utility>

#include "gl/TgaWriter.h"
#include "fonttool/FontTool.h"
#include "hud/FontFixture.h"
#include "hud/PanelRendererFixture.h"
#include "hud/TextList.h"
#include "hud/TextWidgetFixture.h"

namespace {

class FontScreenTest : public PanelRendererFixture<FontManagerFixture> {
protected:
    void SetUp() override {
        PanelRendererFixture<FontManagerFixture>::SetUp();
        // 'A' and 'C' 16 wide with 2 before and 4 after, 20 high.
        std::vector<std::string> lines = With(SmallFontLines(), "Height", "Height=20");
        lines = With(lines, "Char65", "Char65=0,2,16,4,0,0,1,1");
        lines = With(lines, "Char67", "Char67=0,2,16,4,0,0,1,1");
        LoadPack({{"big-44.font", FontText(lines)}});
        key = Register("big");
    }
    static uint32_t Background() { return GetFrameBuffer().GetFrontPixel(5, 5) | 0xFF000000u; }

    std::string key;
};

TEST_F(FontScreenTest, ColouredTextShowsInsideEachGlyphAndNotBetween) {
    Create("AC", key, CVector3(100, 100, 0), Rgb(255, 0, 0));
    engine->Execute(0, 0);
    for (const auto& [x, y] : {std::pair{110, 110}, {103, 102}, {132, 117}}) EXPECT_TRUE(Near(x, y, Rgb(255, 0, 0)));
    for (const auto& [x, y] : {std::pair{121, 110}, {110, 125}, {145, 110}}) EXPECT_TRUE(Near(x, y, Background()));
}

TEST_F(FontScreenTest, HiddenItemShowsNothing) {
    const uint32_t handle = Create("AC", key, CVector3(100, 100, 0), Rgb(255, 0, 0));
    fonts->SetTextItemHidden(handle, true);
    engine->Execute(0, 0);
    for (const auto& [x, y] : {std::pair{110, 110}, {132, 117}}) EXPECT_TRUE(Near(x, y, Background()));
}

TEST_F(FontScreenTest, HalfAlphaBlendsTheColourWithTheBackground) {
    const uint32_t handle = Create("A", key, CVector3(100, 100, 0), Rgb(255, 0, 0));
    engine->Execute(0, 0);
    const uint32_t background = Background();
    fonts->SetTextItemColor(handle, 0, 0, 0x800000FFu);
    engine->Execute(0, 0);
    const uint32_t r = (255 * 128 + (background & 0xFF) * 127) / 255;
    const uint32_t g = ((background >> 8) & 0xFF) * 127 / 255;
    const uint32_t b = ((background >> 16) & 0xFF) * 127 / 255;
    EXPECT_TRUE(Near(110, 110, Rgb(r, g, b)));
}

TEST_F(FontScreenTest, FontOfTheFontToolDrawsItsGlyphCells) {
    // 32 units high: each cell pixel is 4 x 4 on screen.
    const fonttool::SFontImage image = fonttool::MakeFont(32, "tool.tga");
    const std::vector<uint8_t> tga =
        TgaWriter::Encode32(fonttool::kTextureWidth, fonttool::kTextureHeight, image.pixels.data());
    auto* texture = new CTexture;
    std::string error;
    ASSERT_EQ(texture->ReadTga(tga.data(), tga.size(), error), 0) << error;
    texture->SetName("tool.tga");
    ASSERT_EQ(resources->AddResource(texture), 0);
    LoadPack({{"tool-32.font", image.fontText}});
    const std::string tool = Register("tool", 14);
    ASSERT_EQ(tool, "tool-32.font");
    Create("L", tool, CVector3(100, 100, 0), Rgb(0, 255, 0));
    // The blank's cell lies above '0''s: its filtered edge shows nothing of it.
    Create(" ", tool, CVector3(200, 100, 0), Rgb(0, 255, 0));
    engine->Execute(0, 0);
    for (int y = 98; y < 134; ++y)
        for (int x = 198; x < 234; ++x) ASSERT_TRUE(Near(x, y, Background()));
    // 'L': its left column (cell x 1) down the glyph, its bar along cell row
    // 6. The texture is filtered, so a one-texel stroke is mostly, not
    // wholly, opaque on screen.
    auto green = [](int x, int y) { return (GetFrameBuffer().GetFrontPixel(uint32_t(x), uint32_t(y)) >> 8) & 0xFF; };
    for (const auto& [x, y] : {std::pair{106, 102}, {106, 118}, {118, 126}}) EXPECT_GE(green(x, y), 0xC0u) << x << "," << y;
    for (const auto& [x, y] : {std::pair{114, 110}, {122, 102}, {106, 130}}) EXPECT_TRUE(Near(x, y, Background()));
}

class TextListScreenTest : public PanelRendererFixture<TextWidgetFixture> {};

TEST_F(TextListScreenTest, ListFadedToHalfAlphaBlendsItsTextWithTheBackground) {
    std::vector<std::string> lines = With(SmallFontLines(), "Height", "Height=20");
    lines = With(lines, "Char65", "Char65=0,2,16,4,0,0,1,1");
    LoadPack({{"big-44.font", FontText(lines)}});
    auto* list = Make<CTextList>();
    list->Show(2);
    ASSERT_EQ(list->SetProperty("font", CValue("big, 10")), 0);
    list->SetPosition(100, 100);
    list->SetProperty("clearonfade", CValue(false));
    list->SetProperty("persisttime", CValue(0u));
    list->SetProperty("autofade", CValue(true));
    list->AddTextBottom("A");
    engine->Execute(0, 0);
    const uint32_t background = GetFrameBuffer().GetFrontPixel(5, 5) | 0xFF000000u;
    EXPECT_TRUE(Near(110, 110, 0xFFFFFFFFu));
    Advance(1);
    list->Update(0, 0);
    AdvanceFloatMs(1500);
    list->Update(0, 0);  // alpha 127
    engine->Execute(0, 0);
    auto blend = [&](int shift) { return (255 * 127 + ((background >> shift) & 0xFF) * 128) / 255; };
    EXPECT_TRUE(Near(110, 110, Rgb(blend(0), blend(8), blend(16))));
}

} // namespace
