#include "platform/graphics/DebugScreen.h"

#include <algorithm>

#include "platform/graphics/BitmapFont.h"
#include "platform/graphics/FrameBuffer.h"

namespace {
// The graphics unit counts 16 steps a pixel.
constexpr int32_t kStepsPerPixel = 16;

int32_t FloorDiv(int32_t value, int32_t by)
{
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}
}  // namespace

uint32_t CDebugScreen::GetColour(uint32_t attribute)
{
    static constexpr uint32_t kColours[kNumColours] = {
        CFrameBuffer::MakePixel(0, 0, 0, 255),     CFrameBuffer::MakePixel(255, 64, 64, 255),
        CFrameBuffer::MakePixel(64, 255, 64, 255), CFrameBuffer::MakePixel(255, 255, 64, 255),
        CFrameBuffer::MakePixel(64, 96, 255, 255), CFrameBuffer::MakePixel(255, 64, 255, 255),
        CFrameBuffer::MakePixel(64, 255, 255, 255), CFrameBuffer::MakePixel(255, 255, 255, 255)};
    return kColours[attribute % kNumColours];
}

void CDebugScreen::Init() { mGrids.clear(); }

uint32_t CDebugScreen::Open(int32_t x, int32_t y, uint32_t columns, uint32_t lines)
{
    if (columns == 0 || lines == 0 || columns > kMaxColumns || lines > kMaxLines) return 0;
    auto grid = std::make_unique<SGrid>();
    grid->pixelX = FloorDiv(x - kOriginX, kStepsPerPixel);
    grid->pixelY = FloorDiv(y - kOriginY, kStepsPerPixel);
    grid->columns = columns;
    grid->lines = lines;
    grid->characters.assign(size_t(columns) * lines, ' ');
    grid->colours.assign(size_t(columns) * lines, 7);
    mGrids.push_back(std::move(grid));
    return static_cast<uint32_t>(mGrids.size());
}

CDebugScreen::SGrid* CDebugScreen::Find(uint32_t handle) const
{
    return handle == 0 || handle > mGrids.size() ? nullptr : mGrids[handle - 1].get();
}

void CDebugScreen::Clear(uint32_t handle)
{
    SGrid* grid = Find(handle);
    if (!grid) return;
    std::fill(grid->characters.begin(), grid->characters.end(), ' ');
    std::fill(grid->colours.begin(), grid->colours.end(), grid->colour);
    grid->column = 0;
    grid->line = 0;
}

bool CDebugScreen::SetColour(uint32_t handle, uint32_t attribute)
{
    SGrid* grid = Find(handle);
    if (!grid || attribute >= kNumColours) return false;
    grid->colour = static_cast<uint8_t>(attribute);
    return true;
}

void CDebugScreen::NewLine(SGrid& grid)
{
    grid.column = 0;
    if (grid.line + 1 < grid.lines) {
        ++grid.line;
        return;
    }
    // Past the last line: everything moves up one line.
    const size_t row = grid.columns;
    std::move(grid.characters.begin() + row, grid.characters.end(), grid.characters.begin());
    std::move(grid.colours.begin() + row, grid.colours.end(), grid.colours.begin());
    std::fill(grid.characters.end() - row, grid.characters.end(), ' ');
    std::fill(grid.colours.end() - row, grid.colours.end(), grid.colour);
}

void CDebugScreen::Print(uint32_t handle, const std::string& text)
{
    SGrid* grid = Find(handle);
    if (!grid) return;
    for (unsigned char c : text) {
        if (c == '\n') {
            NewLine(*grid);
            continue;
        }
        if (c == '\r') {
            grid->column = 0;
            continue;
        }
        if (grid->column == grid->columns) NewLine(*grid);
        const size_t cell = size_t(grid->line) * grid->columns + grid->column;
        grid->characters[cell] = c >= BitmapFont::kFirstCode && c <= BitmapFont::kLastCode ? char(c) : '?';
        grid->colours[cell] = grid->colour;
        ++grid->column;
    }
}

void CDebugScreen::Draw(uint32_t handle, CFrameBuffer& frameBuffer) const
{
    const SGrid* grid = Find(handle);
    if (!grid) return;
    const int64_t width = frameBuffer.GetWidth();
    const int64_t height = frameBuffer.GetHeight();
    uint32_t* pixels = frameBuffer.GetBackBuffer();
    for (uint32_t line = 0; line < grid->lines; ++line) {
        for (uint32_t column = 0; column < grid->columns; ++column) {
            const size_t cell = size_t(line) * grid->columns + column;
            const char c = grid->characters[cell];
            if (c == ' ') continue;
            const uint8_t* rows = BitmapFont::GetGlyphRows(static_cast<unsigned char>(c));
            if (!rows) continue;
            const uint32_t colour = GetColour(grid->colours[cell]);
            const int64_t left = grid->pixelX + int64_t(column) * BitmapFont::kCellWidth;
            const int64_t top = grid->pixelY + int64_t(line) * BitmapFont::kCellHeight;
            for (uint32_t y = 0; y < BitmapFont::kCellHeight; ++y) {
                const int64_t py = top + y;
                if (py < 0 || py >= height || rows[y] == 0) continue;
                for (uint32_t x = 0; x < BitmapFont::kCellWidth; ++x) {
                    const int64_t px = left + x;
                    if (px < 0 || px >= width || !(rows[y] & (0x80u >> x))) continue;
                    pixels[py * width + px] = colour;
                }
            }
        }
    }
}

std::string CDebugScreen::GetLine(uint32_t handle, uint32_t line) const
{
    const SGrid* grid = Find(handle);
    if (!grid || line >= grid->lines) return {};
    const auto begin = grid->characters.begin() + size_t(line) * grid->columns;
    std::string text(begin, begin + grid->columns);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

bool CDebugScreen::GetPixelOrigin(uint32_t handle, int32_t& x, int32_t& y) const
{
    const SGrid* grid = Find(handle);
    if (!grid) return false;
    x = grid->pixelX;
    y = grid->pixelY;
    return true;
}

CDebugScreen& GetDebugScreen()
{
    static CDebugScreen screen;
    return screen;
}
