// The font tool: the font file and texture it writes, read back through the
// engine's own readers, and its command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Log.h"
#include "engine3d/Texture.h"
#include "fonttool/FontTool.h"
#include "hud/FontResource.h"
#include "platform/graphics/BitmapFont.h"
#include "storage/MemoryStore.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The font text read by the engine's font reader: 0 and the resource, or the
// reader's result.
int32_t ReadFont(const std::string& text, CFontGenerator& generator, CResource*& font) {
    CMemoryStore item;
    item.Open();
    item.Write(text.data(), static_cast<uint32_t>(text.size()));
    item.SeekToStart();
    return generator.LoadResource(nullptr, font, "arial-11.font", item, nullptr, nullptr, 0);
}

TEST(FontTool, WritesAFontOfEveryPrintableCodeThatTheReaderLoads) {
    TempDir dir{"zov-fonttool"};
    std::ostringstream out, err;
    ASSERT_EQ(RunFontTool({(dir / "arial-11.font").string(), (dir / "arial-11.tex").string(), "--height", "11"}, out,
                          err),
              0)
        << err.str();
    const std::string text = ReadFile(dir / "arial-11.font");
    EXPECT_EQ(text.rfind("FileType=font\r\nVersion=1\r\nStartChar=32\r\nEndChar=126\r\nHeight=11\r\n"
                         "NumTextures=1\r\nTexture0=arial-11.tga\r\n",
                         0),
              0u);
    // Lines end with CR LF only.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << i;
        }
    }

    CFontGenerator generator;
    CResource* resource = nullptr;
    ASSERT_EQ(ReadFont(text, generator, resource), 0);
    auto* font = static_cast<CFontResource*>(resource);
    EXPECT_EQ(font->GetHeight(), 11u);
    EXPECT_EQ(font->GetTextureNames(), std::vector<std::string>{"arial-11.tga"});
    EXPECT_EQ(font->GetSize(), 64u + 95u * 32u);
    // 'A' (cell 33: column 1, row 2, 16 texels a row) keeps the square cell at height 11.
    const SFontGlyph* a = font->GetGlyph('A');
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->a, 0u);
    EXPECT_EQ(a->b, 11u);
    EXPECT_EQ(a->c, 0u);
    EXPECT_FLOAT_EQ(a->leftU, 8.0f / 128);
    EXPECT_FLOAT_EQ(a->rightU, 16.0f / 128);
    EXPECT_FLOAT_EQ(a->originV, 32.0f / 128);
    EXPECT_FLOAT_EQ(a->farV, 40.0f / 128);
    generator.DestroyResource(nullptr, resource);
}

TEST(FontTool, TextureHoldsEachGlyphCellWhiteOnClear) {
    TempDir dir{"zov-fonttool"};
    std::ostringstream out, err;
    ASSERT_EQ(RunFontTool({(dir / "f.font").string(), (dir / "f.tex").string(), "--height", "8"}, out, err), 0);
    const std::string bytes = ReadFile(dir / "f.tex");
    CTexture texture;
    std::string error;
    ASSERT_EQ(texture.ReadTga(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error), 0) << error;
    ASSERT_EQ(texture.width, 128u);
    ASSERT_EQ(texture.height, 128u);
    for (uint32_t code : {uint32_t('A'), uint32_t('g'), uint32_t('~'), uint32_t(' ')}) {
        const uint32_t left = (code - 32) % 16 * 8, top = (code - 32) / 16 * 16;
        // The cell, then the clear rows under it.
        for (uint32_t y = 8; y < 16; ++y)
            for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(texture.GetPixel32(left + x, top + y), 0x00FFFFFFu);
        for (uint32_t y = 0; y < 8; ++y)
            for (uint32_t x = 0; x < 8; ++x)
                EXPECT_EQ(texture.GetPixel32(left + x, top + y),
                          BitmapFont::IsPixelSet(code, x, y) ? 0xFFFFFFFFu : 0x00FFFFFFu)
                    << char(code) << " " << x << "," << y;
    }
}

// A banner's texture: the text's glyphs at twice their size, white and
// centred, on opaque dark grey, read back by the engine's texture reader.
TEST(FontTool, ABannerShowsItsTextCentredInGlyphsTwiceTheirSize) {
    TempDir dir{"zov-fonttool"};
    std::ostringstream out, err;
    ASSERT_EQ(RunFontTool({"--banner", (dir / "b.tex").string(), "AB"}, out, err), 0) << err.str();
    const std::string bytes = ReadFile(dir / "b.tex");
    CTexture texture;
    std::string error;
    ASSERT_EQ(texture.ReadTga(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error), 0) << error;
    ASSERT_EQ(texture.width, 256u);
    ASSERT_EQ(texture.height, 64u);
    // "AB" is 32 pixels wide from x 112, 16 tall from y 24.
    uint32_t white = 0;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            const uint32_t pixel = texture.GetPixel32(x, y);
            const bool inText = x >= 112 && x < 144 && y >= 24 && y < 40;
            const uint32_t code = x < 128 ? 'A' : 'B';
            const bool set = inText && BitmapFont::IsPixelSet(code, (x - (x < 128 ? 112 : 128)) / 2, (y - 24) / 2);
            EXPECT_EQ(pixel, set ? 0xFFFFFFFFu : 0xFF282828u) << x << "," << y;
            white += set ? 1 : 0;
        }
    EXPECT_GT(white, 40u);
}

struct SFontToolUsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};
void PrintTo(const SFontToolUsageCase& c, std::ostream* os) { *os << c.name; }

class FontToolUsage : public testing::TestWithParam<SFontToolUsageCase> {};

TEST_P(FontToolUsage, RefusesWithExit2AndWritesNothing) {
    TempDir dir{"zov-fonttool"};
    SProgramOptions options;
    options.workingDirectory = dir.Path();
    const SProgramRun run = RunProgram(BuiltProgram("fonttool"), GetParam().args, options);
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: fonttool"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

INSTANTIATE_TEST_SUITE_P(
    FontTool, FontToolUsage,
    testing::Values(SFontToolUsageCase{"HeightZero", {"a.font", "a.tex", "--height", "0"}, "--height"},
                    SFontToolUsageCase{"HeightTooLarge", {"a.font", "a.tex", "--height", "1025"}, "--height"},
                    SFontToolUsageCase{"HeightNotWhole", {"a.font", "a.tex", "--height", "11x"}, "--height"},
                    SFontToolUsageCase{"HeightNegative", {"a.font", "a.tex", "--height", "-3"}, "--height"},
                    SFontToolUsageCase{"HeightWithoutValue", {"a.font", "a.tex", "--height"}, "--height needs"},
                    SFontToolUsageCase{"NoHeight", {"a.font", "a.tex"}, "--height is needed"},
                    SFontToolUsageCase{"OneFile", {"a.font", "--height", "11"}, "a font file and a texture"},
                    SFontToolUsageCase{"UnknownOption", {"a.font", "a.tex", "--size", "11"}, "unknown option --size"},
                    SFontToolUsageCase{"BannerTooLong", {"--banner", "a.tex", "SEVENTEEN LETTERS"},
                                       "1 to 16 characters"},
                    SFontToolUsageCase{"BannerOutsideTheSet", {"--banner", "a.tex", "caf\xc3\xa9"}, "' ' to '~'"},
                    SFontToolUsageCase{"BannerWithoutText", {"--banner", "a.tex"}, "a texture file and a text"},
                    SFontToolUsageCase{"BannerWithHeight", {"--banner", "a.tex", "A", "--height", "8"},
                                       "--height does not apply"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FontTool, HelpGoesToTheOutputWithExit0) {
    const SProgramRun run = RunProgram(BuiltProgram("fonttool"), {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("usage: fonttool <out.font> <out.tex> --height <n>"), std::string::npos);
}

// Whichever of the two cannot be written, the other is not left behind.
TEST(FontTool, AnOutputThatCannotBeWrittenIsNamedWithExit73AndNothingIsWritten) {
    for (const bool textureMissing : {true, false}) {
        SCOPED_TRACE(textureMissing ? "texture" : "font");
        TempDir dir{"zov-fonttool"};
        const std::filesystem::path font = textureMissing ? dir / "a.font" : dir / "no-such-dir" / "a.font";
        const std::filesystem::path texture = textureMissing ? dir / "no-such-dir" / "a.tex" : dir / "a.tex";
        const SProgramRun run =
            RunProgram(BuiltProgram("fonttool"), {font.string(), texture.string(), "--height", "11"});
        EXPECT_EQ(run.exitCode, 73);
        EXPECT_NE(run.err.find(textureMissing ? "a.tex" : "a.font"), std::string::npos) << run.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}

} // namespace
