#include "fonttool/FontTool.h"

#include <cstdio>

#include "common/AtomicFileWriter.h"
#include "common/ToolArguments.h"
#include "gl/TgaWriter.h"
#include "platform/graphics/BitmapFont.h"

namespace fonttool {

namespace {

constexpr uint32_t kSetPixel = 0xFFFFFFFFu;
// White, so filtering at a glyph's edge fades its alpha, not its colour.
constexpr uint32_t kClearPixel = 0x00FFFFFFu;

std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", static_cast<double>(value));
    return text;
}

} // namespace

SFontImage MakeFont(uint32_t height, const std::string& textureName)
{
    using namespace BitmapFont;
    SFontImage image;
    image.pixels.assign(size_t(kTextureWidth) * kTextureHeight, kClearPixel);
    // The quad keeps the cell's proportions at the line height.
    const uint32_t width = (height * kCellWidth + kCellHeight / 2) / kCellHeight;
    std::string& text = image.fontText;
    text = "FileType=font\r\nVersion=1\r\n";
    text += "StartChar=" + std::to_string(kFirstCode) + "\r\nEndChar=" + std::to_string(kLastCode) + "\r\n";
    text += "Height=" + std::to_string(height) + "\r\nNumTextures=1\r\nTexture0=" + textureName + "\r\n";
    for (uint32_t code = kFirstCode; code <= kLastCode; ++code) {
        const uint32_t cell = code - kFirstCode;
        const uint32_t left = (cell % kColumns) * kCellWidth;
        const uint32_t top = (cell / kColumns) * kRowPitch;
        for (uint32_t y = 0; y < kCellHeight; ++y)
            for (uint32_t x = 0; x < kCellWidth; ++x)
                if (IsPixelSet(code, x, y)) image.pixels[size_t(top + y) * kTextureWidth + left + x] = kSetPixel;
        const float u0 = float(left) / kTextureWidth;
        const float u1 = float(left + kCellWidth) / kTextureWidth;
        const float v0 = float(top) / kTextureHeight;
        const float v1 = float(top + kCellHeight) / kTextureHeight;
        text += "Char" + std::to_string(code) + "=0,0," + std::to_string(width) + ",0," + Number(u0) + "," +
                Number(v0) + "," + Number(u1) + "," + Number(v1) + "\r\n";
    }
    return image;
}

std::vector<uint32_t> MakeBanner(const std::string& text, std::string& why)
{
    using namespace BitmapFont;
    if (text.empty() || text.size() > kBannerMaxChars) {
        why = "a banner's text takes 1 to " + std::to_string(kBannerMaxChars) + " characters, not " +
              std::to_string(text.size());
        return {};
    }
    for (char c : text)
        if (uint8_t(c) < kFirstCode || uint8_t(c) > kLastCode) {
            why = "a banner's text takes the characters from ' ' to '~' only";
            return {};
        }
    constexpr uint32_t kBackground = 0xFF282828u;
    std::vector<uint32_t> pixels(size_t(kBannerWidth) * kBannerHeight, kBackground);
    const uint32_t left = (kBannerWidth - uint32_t(text.size()) * 2 * kCellWidth) / 2;
    const uint32_t top = (kBannerHeight - 2 * kCellHeight) / 2;
    for (size_t i = 0; i < text.size(); ++i)
        for (uint32_t y = 0; y < 2 * kCellHeight; ++y)
            for (uint32_t x = 0; x < 2 * kCellWidth; ++x)
                if (IsPixelSet(uint8_t(text[i]), x / 2, y / 2))
                    pixels[size_t(top + y) * kBannerWidth + left + uint32_t(i) * 2 * kCellWidth + x] = kSetPixel;
    return pixels;
}

std::string TextureNameFor(const std::filesystem::path& texFile) { return texFile.stem().string() + ".tga"; }

} // namespace fonttool

const char* FontToolUsage()
{
    return "usage: fonttool <out.font> <out.tex> --height <n>\n"
           "       fonttool --banner <out.tex> <text>\n"
           "\n"
           "Writes the engine's 8 x 8 glyph set (codes 32 to 126) as a font file and\n"
           "its texture, a 32-bit TGA. The font names the texture by the .tex file's\n"
           "title with \".tga\"; its lines are <n> units high (1 to 1024).\n"
           "--banner writes a banner's texture, 256 x 64: the text (1 to 16 characters)\n"
           "in white glyphs twice their size, centred on dark grey.\n";
}

int RunFontTool(const std::vector<std::string>& args, std::ostream&, std::ostream& err)
{
    std::vector<std::string> names;
    uint64_t height = 0;
    bool haveHeight = false;
    bool banner = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--banner") {
            banner = true;
        } else if (banner && names.size() == 1) {
            names.push_back(arg);  // the text, whatever it begins with
        } else if (arg == "--height") {
            if (i + 1 >= args.size()) throw SToolUsageError{"--height needs a value"};
            std::string error;
            if (!ParseWholeNumber("--height", args[++i], fonttool::kMinHeight, fonttool::kMaxHeight, height, &error))
                throw SToolUsageError{error};
            haveHeight = true;
        } else if (LooksLikeOption(arg)) {
            throw SToolUsageError{"unknown option " + arg};
        } else {
            names.push_back(arg);
        }
    }
    if (banner) {
        if (haveHeight) throw SToolUsageError{"--height does not apply to --banner"};
        if (names.size() != 2) throw SToolUsageError{"--banner needs a texture file and a text"};
        std::string why;
        const std::vector<uint32_t> pixels = fonttool::MakeBanner(names[1], why);
        if (pixels.empty()) throw SToolUsageError{why};
        const std::vector<uint8_t> tga =
            TgaWriter::Encode32(fonttool::kBannerWidth, fonttool::kBannerHeight, pixels.data());
        std::string error;
        CAtomicFileWriter texture;
        if (!texture.Open(names[0], &error) || !texture.Write(tga.data(), tga.size(), &error) ||
            !texture.Commit(&error)) {
            err << "fonttool: " << error << "\n";
            return kToolCannotCreate;
        }
        return kToolOK;
    }
    if (names.size() != 2) throw SToolUsageError{"a font file and a texture file are needed"};
    if (!haveHeight) throw SToolUsageError{"--height is needed"};

    const std::filesystem::path fontFile = names[0];
    const std::filesystem::path texFile = names[1];
    const fonttool::SFontImage image =
        fonttool::MakeFont(static_cast<uint32_t>(height), fonttool::TextureNameFor(texFile));
    const std::vector<uint8_t> tga =
        TgaWriter::Encode32(fonttool::kTextureWidth, fonttool::kTextureHeight, image.pixels.data());
    // Both are written beside their targets before either takes its place,
    // so a font whose texture (or a texture whose font) cannot be written
    // leaves neither behind.
    std::string error;
    CAtomicFileWriter texture;
    CAtomicFileWriter font;
    if (!texture.Open(texFile, &error) || !font.Open(fontFile, &error) ||
        !texture.Write(tga.data(), tga.size(), &error) || !font.Write(image.fontText, &error) ||
        !texture.Commit(&error) || !font.Commit(&error)) {
        err << "fonttool: " << error << "\n";
        return kToolCannotCreate;
    }
    return kToolOK;
}
