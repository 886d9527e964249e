#pragma once
// fonttool: writes a bitmap font of the engine's own glyph set (see
// platform/graphics/BitmapFont.h) as a font file and its texture.
//
//   fonttool <out.font> <out.tex> --height <n>
//   fonttool --banner <out.tex> <text>
//
// The texture is a 32-bit TGA of 16 x 6 cells of 8 x 8 pixels, each row
// of cells followed by 8 clear rows (128 x 128), white where a glyph pixel
// is set and clear elsewhere. The clear rows keep a filtered glyph's edge
// from picking up the top of the glyph below it. The font file names
// it by the .tex file's title with ".tga" (the resource manager's
// alternates find the .tex), covers the codes 32 to 126 at the line height
// asked for, with square glyph quads as the cells are, and ends its lines
// with CR LF.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "hud/FontResource.h"

namespace fonttool {

constexpr uint32_t kMinHeight = 1;
// The tallest line the engine reads.
constexpr uint32_t kMaxHeight = CFontResource::kMaxHeight;
constexpr uint32_t kColumns = 16;
constexpr uint32_t kTextureWidth = 128;
constexpr uint32_t kRowPitch = 16;
constexpr uint32_t kTextureHeight = 128;

struct SFontImage {
    std::string fontText;
    std::vector<uint32_t> pixels;  // kTextureWidth x kTextureHeight, 0xAABBGGRR, row 0 at the top
};

// The font at that line height whose texture is named textureName.
SFontImage MakeFont(uint32_t height, const std::string& textureName);

// A banner's texture: kBannerWidth x kBannerHeight (4 to 1, a banner
// quad's proportions), the text's glyphs drawn twice their size in white,
// centred, on an opaque dark grey that the banner's colour tints as it
// tints the letters. At most kBannerMaxChars characters of the glyph set.
constexpr uint32_t kBannerWidth = 256;
constexpr uint32_t kBannerHeight = 64;
constexpr uint32_t kBannerMaxChars = kBannerWidth / 16;
// The pixels (0xAABBGGRR, row 0 at the top); empty with the reason in why
// for a text too long or outside the set.
std::vector<uint32_t> MakeBanner(const std::string& text, std::string& why);
// The name the font file gives the texture written to texFile.
std::string TextureNameFor(const std::filesystem::path& texFile);

} // namespace fonttool

const char* FontToolUsage();
// The tool on its arguments (without the program name): 0, 73 (EX_CANTCREAT)
// with a message naming the file on err when writing fails; a wrong command
// line throws SToolUsageError.
int RunFontTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
