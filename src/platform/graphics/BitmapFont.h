#pragma once
// The engine's own glyph set: one 8 x 8 cell for every printable code from
// 32 (blank) to 126 ('~'). Each cell is eight rows from the top, one byte a
// row, the leftmost pixel in the highest bit. Glyphs sit in the five middle
// columns; the bottom row carries only the descenders. The font tool draws
// the sample disc's font texture from these cells, and the screen console's
// debug screen draws with them directly.
#include <cstdint>

namespace BitmapFont {

constexpr uint32_t kCellWidth = 8;
constexpr uint32_t kCellHeight = 8;
constexpr uint32_t kFirstCode = 32;
constexpr uint32_t kLastCode = 126;
constexpr uint32_t kNumGlyphs = kLastCode - kFirstCode + 1;

// The eight rows of the code's cell; none for a code outside the set.
const uint8_t* GetGlyphRows(uint32_t code);
// Whether pixel (x, y) of the code's cell is set (y = 0 the top row); false
// outside the set or the cell.
bool IsPixelSet(uint32_t code, uint32_t x, uint32_t y);

} // namespace BitmapFont
