// Font files read through the font generator: keys, the glyph table, the
// refusals with their messages, the texture slots and the sizes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "hud/FontFixture.h"
#include "support/LogRecorder.h"

namespace {

class FontResourceTest : public FontFixture {};

TEST_F(FontResourceTest, ReadsLowerCaseKeysIntoTheGlyphTable) {
    AddTexture("glyphs.tga");
    std::vector<std::string> lines = SmallFontLines();
    for (std::string& line : lines) {
        const size_t eq = line.find('=');
        for (size_t i = 0; i < eq; ++i) line[i] = char(std::tolower(static_cast<unsigned char>(line[i])));
    }
    CFontResource* font = nullptr;
    ASSERT_EQ(ReadFont(FontText(lines), font), 0);
    EXPECT_EQ(font->GetHeight(), 10u);
    EXPECT_EQ(font->GetSize(), 64u + 3 * 32u);
    ASSERT_EQ(font->GetNumTextures(), 1u);
    ASSERT_NE(font->GetTexture(0), nullptr);
    EXPECT_EQ(font->GetTexture(0)->GetNameText(), "glyphs.tga");
    EXPECT_EQ(font->GetTexture(1), nullptr);
    const SFontGlyph* c = font->GetGlyph('C');
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->texture, 0u);
    EXPECT_EQ(c->a, 2u);
    EXPECT_EQ(c->b, 4u);
    EXPECT_EQ(c->c, 1u);
    EXPECT_FLOAT_EQ(c->leftU, 0.5f);
    EXPECT_FLOAT_EQ(c->originV, 0.0f);
    EXPECT_FLOAT_EQ(c->rightU, 0.75f);
    EXPECT_FLOAT_EQ(c->farV, 1.0f);
    EXPECT_EQ(font->GetGlyph('@'), nullptr);
    EXPECT_EQ(font->GetGlyph('D'), nullptr);
    font->Unload();
    EXPECT_EQ(font->GetGlyph('A'), nullptr);
    EXPECT_EQ(font->GetNumTextures(), 0u);
    DestroyFont(font);
}

struct SFontAcceptedCase {
    const char* name;
    const char* key;
    const char* line;
};
void PrintTo(const SFontAcceptedCase& c, std::ostream* os) { *os << c.name; }

class FontAccepts : public FontResourceTest, public testing::WithParamInterface<SFontAcceptedCase> {};

TEST_P(FontAccepts, LoadsTheFont) {
    CFontResource* font = nullptr;
    ASSERT_EQ(ReadFont(FontText(With(SmallFontLines(), GetParam().key, GetParam().line)), font), 0);
    EXPECT_NE(font->GetGlyph('A'), nullptr);
    DestroyFont(font);
}

INSTANTIATE_TEST_SUITE_P(FontFiles, FontAccepts,
                         testing::Values(SFontAcceptedCase{"VersionWrittenAsDecimal", "Version", "Version=1.0"},
                                         SFontAcceptedCase{"NineFieldsWithTheNinthIgnored", "Char65",
                                                       "Char65=0,1,6,2,0.0,0.0,0.25,1.0,junk"},
                                         SFontAcceptedCase{"TallestLine", "Height", "Height=1024"},
                                         SFontAcceptedCase{"TextureCountAtTheLimit", "NumTextures", "NumTextures=65536"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SFontRefusedCase {
    const char* name;
    const char* key;
    const char* line;  // empty: the key's line removed
    const char* message;
};
void PrintTo(const SFontRefusedCase& c, std::ostream* os) { *os << c.name; }

class FontRefuses : public FontResourceTest, public testing::WithParamInterface<SFontRefusedCase> {};

TEST_P(FontRefuses, WithTheMessageNamingTheFont) {
    CLogRecorder log;
    CFontResource* font = nullptr;
    EXPECT_EQ(ReadFont(FontText(With(SmallFontLines(), GetParam().key, GetParam().line)), font, "fonts\\x.font"), 1);
    EXPECT_EQ(font, nullptr);
    EXPECT_TRUE(log.Has(6, GetParam().message)) << (log.lines.empty() ? "" : log.lines.back().second);
}

INSTANTIATE_TEST_SUITE_P(
    FontFiles, FontRefuses,
    testing::Values(
        SFontRefusedCase{"FileTypeWithACapital", "FileType", "FileType=Font", "\"fonts\\x.font\" is not a font file."},
        SFontRefusedCase{"VersionTwo", "Version", "Version=2", "\"fonts\\x.font\" is not a font file."},
        SFontRefusedCase{"EndBelowStart", "EndChar", "EndChar=64",
                     "Illegal character range 65 to 64 in font file \"fonts\\x.font\"."},
        SFontRefusedCase{"MissingCharEntry", "Char65", "", "Missing entry for character 65 in font \"fonts\\x.font\"."},
        SFontRefusedCase{"SevenFields", "Char66", "Char66=0,0,8,0,0.25,0.0,0.5",
                     "Bad entry for character 66 in font \"fonts\\x.font\"."},
        SFontRefusedCase{"CoordinateThatIsNoNumber", "Char66", "Char66=0,0,8,0,nan,0.0,0.5,1.0",
                     "Bad entry for character 66 in font \"fonts\\x.font\"."},
        SFontRefusedCase{"CoordinateOutOfFloatRange", "Char67", "Char67=0,2,4,1,0.5,0.0,1e39,1.0",
                     "Bad entry for character 67 in font \"fonts\\x.font\"."},
        SFontRefusedCase{"TextureIndexPastTheNames", "Char67", "Char67=1,2,4,1,0.5,0.0,0.75,1.0",
                     "Texture index out of range for character 67 in font \"fonts\\x.font\"."},
        SFontRefusedCase{"HeightBeyondAnyScreen", "Height", "Height=4294967295",
                     "Font file \"fonts\\x.font\": Height=4294967295 is beyond the font format's 1024."},
        SFontRefusedCase{"NegativeHeight", "Height", "Height=-1",
                     "Font file \"fonts\\x.font\": Height=-1 is beyond the font format's 1024."},
        SFontRefusedCase{"HugeTextureCount", "NumTextures", "NumTextures=4294967295",
                     "Font file \"fonts\\x.font\": NumTextures=4294967295 is beyond the font format's 65536."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontResourceTest, RefusesARangeOf65537CodesBeforeAnyGlyphIsRead) {
    CLogRecorder log;
    CFontResource* font = nullptr;
    std::vector<std::string> lines = With(With(SmallFontLines(), "StartChar", "StartChar=0"), "EndChar", "EndChar=65536");
    EXPECT_EQ(ReadFont(FontText(lines), font), 1);
    EXPECT_TRUE(log.Has(6, "Illegal character range 0 to 65536 in font file \"test.font\"."));
    EXPECT_FALSE(log.Has(6, "Missing entry"));
}

TEST_F(FontResourceTest, AnAbsentTextureNameMovesTheNextDown) {
    CTexture* second = AddTexture("second.tga");
    std::vector<std::string> lines = With(With(SmallFontLines(), "NumTextures", "NumTextures=2"), "Texture0", "");
    lines.push_back("Texture1=second.tga");
    CFontResource* font = nullptr;
    ASSERT_EQ(ReadFont(FontText(lines), font), 0);
    ASSERT_EQ(font->GetNumTextures(), 1u);
    EXPECT_EQ(font->GetTexture(0), second);

    CLogRecorder log;
    CFontResource* refused = nullptr;
    EXPECT_EQ(ReadFont(FontText(With(lines, "Char65", "Char65=1,1,6,2,0,0,0.25,1")), refused), 1);
    EXPECT_TRUE(log.Has(6, "Texture index out of range for character 65"));
    DestroyFont(font);
}

TEST_F(FontResourceTest, OneGlyphFontMeasures96AndAnEmptyOne64) {
    CFontResource* font = nullptr;
    ASSERT_EQ(ReadFont(FontText(With(SmallFontLines(), "EndChar", "EndChar=65")), font), 0);
    EXPECT_EQ(font->GetSize(), 96u);
    DestroyFont(font);

    CResource* empty = nullptr;
    ASSERT_EQ(fontGenerator.CreateResource(resources, empty, "empty.font", nullptr), 0);
    EXPECT_EQ(empty->GetSize(), 64u);
    EXPECT_EQ(static_cast<CFontResource*>(empty)->GetGlyph(1), nullptr);
    fontGenerator.DestroyResource(resources, empty);
}

TEST_F(FontResourceTest, ResourceManagerLoadsFontFilesByTheirExtension) {
    AddTexture("glyphs.tga");
    LoadPack({{"small.font", FontText(SmallFontLines())}});
    CResource* resource = nullptr;
    ASSERT_EQ(resources->GetResource("small.font", resource, nullptr, nullptr), 0);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetResTypeID(), CFontResource::kResTypeID);
    auto* font = static_cast<CFontResource*>(resource);
    EXPECT_NE(font->GetTexture(0), nullptr);
    // Dependencies are given back and taken again by name.
    EXPECT_TRUE(font->ReleaseDependencies());
    EXPECT_EQ(font->GetTexture(0), nullptr);
    font->LoadDependencies(nullptr);
    EXPECT_NE(font->GetTexture(0), nullptr);
    resources->ReleaseResource(resource);
}

} // namespace
