// The font manager: keys, registration, text items as overlay geometry,
// colours, the spare pool, bookmarks and render changes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "core/ClassManager.h"
#include "engine3d/MeshNode.h"
#include "engine3d/ModelNode.h"
#include "geometry/Material.h"
#include "hud/FontFixture.h"
#include "hud/PageManager.h"
#include "support/CountingMemoryHooks.h"

namespace {

class FontManagerTest : public FontManagerFixture {
protected:
    CAbsSubMesh& SubMesh(uint32_t handle, uint32_t i = 0) { return *fonts->GetItemMesh(handle)->GetSubMesh(i); }
    std::vector<uint32_t> Colours(uint32_t handle) {
        CAbsSubMesh& s = SubMesh(handle);
        std::vector<uint32_t> colours;
        for (uint32_t v = 0; v < s.GetNumActiveVertices(); ++v) colours.push_back(s.GetVertexColor(v));
        return colours;
    }
    // Makes three items of one text in the small font on panel 2: the
    // allocations that took.
    uint64_t CreateThreeCounted(uint32_t (&handles)[3]) {
        CCountingMemoryHooks counting;
        for (uint32_t& handle : handles)
            fonts->CreateTextItem("ABCAB", "small-44.font", CVector3(4, 5, 1), 0xFF102030u, handle, 2);
        return counting.Allocations();
    }
};

struct SFontKeyCase {
    const char* name;
    const char* font;
    uint32_t lines;
    uint32_t style;
    const char* key;
};
void PrintTo(const SFontKeyCase& c, std::ostream* os) { *os << c.name; }

class FontKeys : public testing::TestWithParam<SFontKeyCase> {};

TEST_P(FontKeys, AreBuiltFromNameStyleAndLineHeight) {
    EXPECT_EQ(CFontManager::BuildFontKey(GetParam().font, GetParam().lines, GetParam().style), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(FontManager, FontKeys,
                         testing::Values(SFontKeyCase{"Plain", "Arial", 40, 0, "arial-11.font"},
                                         SFontKeyCase{"BoldItalic", "Arial", 28, 3, "arial-bi-16.font"},
                                         SFontKeyCase{"Underlined", "Arial", 40, 4, "arial-u-11.font"},
                                         SFontKeyCase{"PaddedCapitals", "  ARIAL \t", 40, 0, "arial-11.font"},
                                         SFontKeyCase{"NoLines", "Arial", 0, 0, "arial-4294967295.font"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontManagerTest, RegistersAFontOnceUnderItsKey) {
    std::string key;
    EXPECT_EQ(fonts->RegisterFont("Small", 10, key, 0), 0);
    EXPECT_EQ(key, "small-44.font");
    EXPECT_EQ(fonts->RegisterFont(" small ", 10, key, 0), 0);
    EXPECT_EQ(fonts->GetNumFonts(), 1u);
    EXPECT_EQ(fonts->GetCurrentFontKey(), "small-44.font");

    EXPECT_EQ(fonts->RegisterFont("missing", 10, key, 0), 1);
    EXPECT_EQ(key, "missing-44.font");
    EXPECT_FALSE(fonts->IsFontRegistered("missing-44.font"));
    EXPECT_EQ(fonts->RegisterFont("", 10, key, 0), 1);
    EXPECT_EQ(fonts->GetCurrentFontKey(), "small-44.font");
}

TEST_F(FontManagerTest, NothingIsPossibleBeforeAModeChangeCarriesARenderer) {
    CFontManager fresh;
    std::string key = "untouched";
    EXPECT_EQ(fresh.RegisterFont("small", 10, key, 0), 1);
    CRenderChangeEvent selected;
    selected.renderer = &renderer;
    selected.kind = kRenderChangeSelected;
    fresh.HandleEvent(selected, nullptr);
    EXPECT_EQ(fresh.RegisterFont("small", 10, key, 0), 1);
    EXPECT_EQ(key, "untouched");

    // Once registered, a mode change without a renderer stops it again.
    Register();
    float height = 0, width = 0;
    EXPECT_EQ(fonts->MeasureText("A", "small-44.font", height, width), 0);
    CRenderChangeEvent gone;
    gone.kind = kRenderChangeModeChanged;
    fonts->HandleEvent(gone, nullptr);
    uint32_t handle = 0;
    EXPECT_EQ(fonts->CreateTextItem("A", "small-44.font", CVector3(), 0, handle, 2), 1);
    EXPECT_EQ(fonts->MeasureText("A", "small-44.font", height, width), 1);
    EXPECT_EQ(handle, 0u);
}

TEST_F(FontManagerTest, TextItemIsAQuadPerCharacterUnderThePanelOverlay) {
    Register();
    const uint32_t handle = Create("AC", "small-44.font", CVector3(10.4f, 20.6f, 5.0f), 0x80FF0000u);
    ASSERT_TRUE(fonts->IsItemLive(handle));
    CModelNode* node = fonts->GetItemNode(handle);
    EXPECT_EQ(node->GetParent(), engine->GetPanelOverlayRoot(2));
    EXPECT_EQ(node->GetLocalPosition()[0], 10.0f);
    EXPECT_EQ(node->GetLocalPosition()[1], 21.0f);
    EXPECT_EQ(node->GetLocalPosition()[2], 5.0f);
    ASSERT_EQ(node->GetLODs().size(), 1u);
    EXPECT_TRUE(node->GetLODs()[0].node->GetFlags() & kMeshNodeFlatPath);
    EXPECT_FLOAT_EQ(fonts->GetItemWidth(handle), 16.0f);  // 1 + 6 + 2, then 2 + 4 + 1

    ASSERT_EQ(fonts->GetItemMesh(handle)->GetNumSubMeshes(), 1u);
    CAbsSubMesh& s = SubMesh(handle);
    EXPECT_TRUE(s.HasVertexAlpha());
    ASSERT_EQ(s.GetNumActiveVertices(), 8u);
    ASSERT_EQ(s.GetNumActivePrimitives(), 4u);
    // x, y, u, v of each vertex: 'A' spans 1..7 with u 0..0.25, 'C' 11..15 with u 0.5..0.75.
    const float expected[8][4] = {{1, 0, 0.0f, 0}, {1, 10, 0.0f, 1}, {7, 0, 0.25f, 0}, {7, 10, 0.25f, 1},
                                  {11, 0, 0.5f, 0}, {11, 10, 0.5f, 1}, {15, 0, 0.75f, 0}, {15, 10, 0.75f, 1}};
    for (uint32_t v = 0; v < 8; ++v) {
        EXPECT_FLOAT_EQ(s.GetVertexPosition(v)[0], expected[v][0]) << v;
        EXPECT_FLOAT_EQ(s.GetVertexPosition(v)[1], expected[v][1]) << v;
        EXPECT_FLOAT_EQ(s.GetTexCoords(0)[2 * v], expected[v][2]) << v;
        EXPECT_FLOAT_EQ(s.GetTexCoords(0)[2 * v + 1], expected[v][3]) << v;
        EXPECT_EQ(s.GetVertexColor(v), 0x80FF0000u);
    }
    const uint16_t triangles[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(s.GetIndices()[i], triangles[i]) << i;
    const CMaterial* material = s.GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_TRUE(material->GetFlags() & kMaterialUnlit);
    EXPECT_FALSE(material->GetFlags() & kMaterialFogged);
    ASSERT_EQ(material->GetNumLayers(), 1u);
    EXPECT_EQ(material->GetLayer(0)->texture, glyphs);
    EXPECT_EQ(material->GetLayer(0)->kind, kLayerBase2);

    EXPECT_EQ(fonts->SetTextItemPosition(handle, CVector3(10.4f, 20.6f, 5.0f)), 0);
    EXPECT_FLOAT_EQ(node->GetLocalPosition()[0], 10.4f);
    EXPECT_FLOAT_EQ(node->GetLocalPosition()[1], 20.6f);
}

TEST_F(FontManagerTest, PositionsThatAreNoNumbersStayFloats) {
    Register();
    const float inf = std::numeric_limits<float>::infinity();
    const uint32_t huge = Create("A", "small-44.font", CVector3(3e38f, -inf, 0));
    EXPECT_EQ(fonts->GetItemNode(huge)->GetLocalPosition()[0], 3e38f);
    EXPECT_EQ(fonts->GetItemNode(huge)->GetLocalPosition()[1], -inf);
    const uint32_t nan = Create("A", "small-44.font", CVector3(std::nanf(""), 0, 0));
    EXPECT_TRUE(std::isnan(fonts->GetItemNode(nan)->GetLocalPosition()[0]));
}

TEST_F(FontManagerTest, TextThatCannotBeBuiltLeavesNoItem) {
    Register();
    uint32_t handle = 77;
    EXPECT_EQ(fonts->CreateTextItem("", "small-44.font", CVector3(), 0, handle, 2), 1);
    EXPECT_EQ(handle, 77u);
    EXPECT_EQ(fonts->CreateTextItem("A", "none-44.font", CVector3(), 0, handle, 2), 1);
    EXPECT_EQ(handle, 77u);
    EXPECT_EQ(fonts->CreateTextItem("AZ", "small-44.font", CVector3(), 0, handle, 2), 1);
    EXPECT_NE(handle, 77u);
    EXPECT_NE(handle, 0u);
    EXPECT_FALSE(fonts->IsItemLive(handle));
    uint32_t colour = 0;
    EXPECT_EQ(fonts->SetTextItemText("A", handle, 0), 1);
    EXPECT_EQ(fonts->SetTextItemPosition(handle, CVector3()), 1);
    EXPECT_EQ(fonts->SetTextItemHidden(handle, true), 1);
    EXPECT_EQ(fonts->SetTextItemColor(handle, 0, 0, 0), 1);
    EXPECT_EQ(fonts->GetTextItemColor(handle, colour), 1);
    EXPECT_EQ(fonts->ReleaseTextItem(handle), 1);
    EXPECT_EQ(engine->GetPanelOverlayRoot(2)->GetNumChildren(), 0u);
}

TEST_F(FontManagerTest, MeasuresAdvancesOfTheCharactersTheFontHas) {
    Register();
    float height = 0, width = 0;
    EXPECT_EQ(fonts->MeasureText("ABZ", "small-44.font", height, width), 0);
    EXPECT_EQ(height, 10.0f);
    EXPECT_EQ(width, 17.0f);
    EXPECT_EQ(fonts->MeasureText("", "small-44.font", height, width), 1);
    EXPECT_EQ(fonts->MeasureText("A", "none-44.font", height, width), 1);
}

TEST_F(FontManagerTest, ReleasedRecordsWaitInAPoolOfAHundred) {
    Register();
    std::vector<uint32_t> handles;
    for (int i = 0; i < 101; ++i) handles.push_back(Create("A"));
    EXPECT_EQ(fonts->GetNumSpareRecords(), 0u);
    for (uint32_t handle : handles) EXPECT_EQ(fonts->ReleaseTextItem(handle), 0);
    EXPECT_EQ(fonts->GetNumSpareRecords(), 100u);
    EXPECT_EQ(engine->GetPanelOverlayRoot(2)->GetNumChildren(), 0u);
    Create("B");
    EXPECT_EQ(fonts->GetNumSpareRecords(), 99u);
    fonts->FreeItemPool();
    EXPECT_EQ(fonts->GetNumSpareRecords(), 0u);
    fonts->FillItemPool();
    EXPECT_EQ(fonts->GetNumSpareRecords(), 100u);
}

// What the renderer and the layout read of an item: each vertex's corner,
// texture point and colour, the triangles, the bound, the node's place,
// visibility and rank on its panel.
std::vector<float> Drawn(CFontManager& fonts, uint32_t handle, CSGNode& overlay) {
    CModelNode* node = fonts.GetItemNode(handle);
    CAbsMesh* mesh = fonts.GetItemMesh(handle);
    CAbsSubMesh& s = *mesh->GetWritableSubMesh(0);
    std::vector<float> out;
    for (uint32_t v = 0; v < s.GetNumActiveVertices(); ++v) {
        for (int c = 0; c < 3; ++c) out.push_back(s.GetVertexPosition(v)[c]);
        for (int c = 0; c < 2; ++c) out.push_back(s.GetTexCoords(0)[2 * v + c]);
        out.push_back(float(s.GetVertexColor(v) >> 8));
    }
    for (uint32_t i = 0; i < 3 * s.GetNumActivePrimitives(); ++i) out.push_back(s.GetIndices()[i]);
    out.push_back(mesh->GetRadius());
    for (int c = 0; c < 3; ++c) out.push_back(node->GetLocalPosition()[c]);
    out.push_back(node->IsHidden());
    out.push_back(float(overlay.GetChildren()->back() == node));
    out.push_back(fonts.GetItemWidth(handle));
    return out;
}

TEST_F(FontManagerTest, ItemsMadeFromPreparedOrReleasedSparesAllocateNothingAndMatchNewOnes) {
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    Register();
    CSGNode& overlay = *engine->GetPanelOverlayRoot(2);
    overlay.ReserveChildren(8);
    const uint32_t fresh = Create("ABCAB", "small-44.font", CVector3(4, 5, 1), 0xFF102030u);
    const std::vector<float> expected = Drawn(*fonts, fresh, overlay);
    // Hidden, moved, recoloured and given a longer text before it goes.
    fonts->SetTextItemHidden(fresh, true);
    fonts->SetTextItemPosition(fresh, CVector3(40, 50, 2));
    fonts->SetTextItemColor(fresh, 0, 0, 0xFF00FF00u);
    fonts->SetTextItemText("CCCCCCC", fresh, 0xFF00FF00u);
    EXPECT_EQ(fonts->ReleaseTextItem(fresh), 0);
    EXPECT_EQ(fonts->GetNumSpareItems("small-44.font"), 1u);
    EXPECT_EQ(fonts->PrepareTextItems("small-44.font", 2, 12), 0);
    EXPECT_EQ(fonts->GetNumSpareItems("small-44.font"), 3u);
    EXPECT_EQ(fonts->PrepareTextItems("none-44.font", 2, 12), 1);

    uint32_t handles[3] = {};
    const uint64_t allocations = CreateThreeCounted(handles);
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(fonts->GetNumSpareItems("small-44.font"), 0u);
    for (uint32_t handle : handles) {
        ASSERT_TRUE(fonts->IsItemLive(handle));
        EXPECT_EQ(*fonts->GetItemText(handle), "ABCAB");
    }
    EXPECT_EQ(Drawn(*fonts, handles[2], overlay), expected);
    EXPECT_EQ(overlay.GetNumChildren(), 3u);

    // A font that goes takes its spares' nodes; the records stay.
    for (uint32_t handle : handles) fonts->ReleaseTextItem(handle);
    EXPECT_EQ(fonts->UnregisterFont("small-44.font"), 0);
    EXPECT_EQ(fonts->GetNumSpareRecords(), 3u);
    EXPECT_EQ(overlay.GetNumChildren(), 0u);
}

// Text fields shown with a page in play take their items from the spare
// records: the page manager's room on the panels' overlay roots counts
// them, so hanging them there grows no list.
TEST_F(FontManagerTest, ThePagesRoomOnThePanelsHoldsTheSpareTextItems) {
    const bool counted = CCountingMemoryHooks::SeesGlobalAllocation();
    Register();
    fonts->FillItemPool();  // as a mission's load does
    // A text built once, as the load builds its texts.
    fonts->ReleaseTextItem(Create("ABCAB", "small-44.font", CVector3(4, 5, 1), 0xFF102030u));
    EXPECT_EQ(fonts->PrepareTextItems("small-44.font", 3, 12), 0);
    CGOBCreateArgs args("_pagemgr");
    auto* pages = dynamic_cast<CPageManager*>(GetClassManager()->CreateObject(CPageManager::kClassID, &args));
    ASSERT_NE(pages, nullptr);
    ASSERT_GE(fonts->GetNumSpareRecords(), 3u);
    pages->ReserveShowRoom();
    CSGNode& overlay = *engine->GetPanelOverlayRoot(2);
    uint32_t handles[3] = {};
    const uint64_t allocations = CreateThreeCounted(handles);
    if (counted) {
        EXPECT_EQ(allocations, 0u);
    }
    EXPECT_EQ(overlay.GetNumChildren(), 3u);
    for (uint32_t handle : handles) fonts->ReleaseTextItem(handle);
    CAbsGameObjectDB::GetGOD()->DestroyObjectByName("_pagemgr");
}

struct SGlyphColourCase {
    const char* name;
    uint32_t first, last;
    bool coloured[3];
};
void PrintTo(const SGlyphColourCase& c, std::ostream* os) { *os << c.name; }

class FontItemColours : public FontManagerTest, public testing::WithParamInterface<SGlyphColourCase> {};

TEST_P(FontItemColours, ColourTheGlyphsInRangeAndRecordTheColour) {
    Register();
    const uint32_t handle = Create("ABC", "small-44.font", CVector3(), 0xFFFFFFFFu);
    EXPECT_EQ(fonts->SetTextItemColor(handle, GetParam().first, GetParam().last, 0xFF0000FFu), 0);
    const std::vector<uint32_t> colours = Colours(handle);
    for (uint32_t v = 0; v < 12; ++v)
        EXPECT_EQ(colours[v], GetParam().coloured[v / 4] ? 0xFF0000FFu : 0xFFFFFFFFu) << v;
    uint32_t recorded = 0;
    EXPECT_EQ(fonts->GetTextItemColor(handle, recorded), 0);
    EXPECT_EQ(recorded, 0xFF0000FFu);
}

INSTANTIATE_TEST_SUITE_P(FontManager, FontItemColours,
                         testing::Values(SGlyphColourCase{"WholeText", 0, 0, {true, true, true}},
                                         SGlyphColourCase{"MiddleGlyph", 1, 1, {false, true, false}},
                                         SGlyphColourCase{"FromSecondToTheEnd", 1, 0, {false, true, true}},
                                         SGlyphColourCase{"FirstAfterLast", 2, 1, {false, false, false}},
                                         SGlyphColourCase{"PastTheText", 1, 9, {false, true, true}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontManagerTest, RetextingRebuildsWhereTheItemStands) {
    Register();
    const uint32_t handle = Create("ABC", "small-44.font", CVector3(4, 4, 1));
    CModelNode* node = fonts->GetItemNode(handle);
    fonts->SetTextItemHidden(handle, true);
    EXPECT_EQ(fonts->SetTextItemPosition(handle, CVector3(3.25f, 8.5f, 2.0f)), 0);
    EXPECT_EQ(fonts->SetTextItemText("B", handle, 0xFF00FF00u), 0);
    EXPECT_EQ(fonts->GetItemNode(handle), node);
    EXPECT_EQ(*fonts->GetItemText(handle), "B");
    EXPECT_FLOAT_EQ(fonts->GetItemWidth(handle), 8.0f);
    EXPECT_EQ(SubMesh(handle).GetNumActiveVertices(), 4u);
    EXPECT_EQ(SubMesh(handle).GetVertexColor(3), 0xFF00FF00u);
    EXPECT_TRUE(node->IsHidden());
    // Snapped as a build snaps: 3.25 + 0.5 and 8.5 + 0.5 truncated.
    EXPECT_EQ(node->GetLocalPosition()[0], 3.0f);
    EXPECT_EQ(node->GetLocalPosition()[1], 9.0f);
    EXPECT_EQ(fonts->SetTextItemHidden(handle, false), 0);
    EXPECT_FALSE(node->IsHidden());
}

TEST_F(FontManagerTest, ReturningToABookmarkDropsTheFontsRegisteredSince) {
    Register();
    const uint32_t older = Create("A");
    uint32_t mark = 0;
    EXPECT_EQ(fonts->SetBookmark("_Baseline", mark), 0);
    EXPECT_EQ(mark, fonts->GetBookmarkPosition());
    const std::string other = Register("other");
    const uint32_t newer = Create("A", other);
    const uint32_t olderAfter = Create("B");
    EXPECT_EQ(fonts->RevertToBookmark("_baseline"), 0);
    EXPECT_FALSE(fonts->IsFontRegistered(other));
    EXPECT_FALSE(fonts->IsItemLive(newer));
    EXPECT_TRUE(fonts->IsFontRegistered("small-44.font"));
    EXPECT_TRUE(fonts->IsItemLive(older));
    EXPECT_TRUE(fonts->IsItemLive(olderAfter));
}

TEST_F(FontManagerTest, ModeChangeRebuildsItemsInPlaceAndOtherChangesDoNothing) {
    Register();
    const uint32_t handle = Create("AB", "small-44.font", CVector3(5, 6, 7), 0xFF112233u);
    fonts->SetTextItemPosition(handle, CVector3(5.5f, 6.5f, 7.0f));
    fonts->SetTextItemHidden(handle, true);
    SubMesh(handle).SetVertexColor(0, 0);

    ModeChanged(kRenderChangeSelected);
    ModeChanged(kRenderChangeDestroying);
    EXPECT_EQ(SubMesh(handle).GetVertexColor(0), 0u);

    ModeChanged();
    ASSERT_TRUE(fonts->IsItemLive(handle));
    EXPECT_EQ(*fonts->GetItemText(handle), "AB");
    EXPECT_EQ(SubMesh(handle).GetVertexColor(0), 0xFF112233u);
    EXPECT_EQ(SubMesh(handle).GetNumActiveVertices(), 8u);
    EXPECT_TRUE(fonts->GetItemNode(handle)->IsHidden());
    EXPECT_EQ(fonts->GetItemNode(handle)->GetLocalPosition()[0], 6.0f);
    EXPECT_TRUE(fonts->IsFontRegistered("small-44.font"));
}

TEST_F(FontManagerTest, FontThatCannotBeHadAgainGoesWithItsItems) {
    Register();
    const std::string other = Register("other");
    const uint32_t kept = Create("A");
    const uint32_t lost = Create("A", other);
    // The other font's file goes, and nothing keeps it at rest.
    resources->SetCacheLimit(0);
    CResource* small = nullptr;
    ASSERT_EQ(resources->GetResource("small-44.font", small, nullptr, nullptr), 0);
    ASSERT_EQ(resources->UnloadPackage(fontPack), 0);
    ModeChanged();
    EXPECT_FALSE(fonts->IsFontRegistered(other));
    EXPECT_FALSE(fonts->IsItemLive(lost));
    EXPECT_TRUE(fonts->IsFontRegistered("small-44.font"));
    EXPECT_TRUE(fonts->IsItemLive(kept));
    resources->ReleaseResource(small);
}

TEST_F(FontManagerTest, UnregisteringAndCleanupReleaseEverything) {
    Register();
    const std::string other = Register("other");
    const uint32_t a = Create("A");
    const uint32_t b = Create("B", other);
    EXPECT_EQ(fonts->UnregisterFont(other), 0);
    EXPECT_EQ(fonts->UnregisterFont(other), 1);
    EXPECT_FALSE(fonts->IsItemLive(b));
    EXPECT_TRUE(fonts->IsItemLive(a));
    fonts->Cleanup();
    EXPECT_EQ(fonts->GetNumFonts(), 0u);
    EXPECT_EQ(fonts->GetNumItems(), 0u);
    EXPECT_EQ(fonts->GetNumSpareRecords(), 0u);
    EXPECT_EQ(engine->GetPanelOverlayRoot(2)->GetNumChildren(), 0u);
}

} // namespace
