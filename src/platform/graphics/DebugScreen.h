#pragma once
// The debug-screen text console of the graphics stand-in: grids of
// characters that the program prints plain text into and draws over the
// back buffer with the engine's 8 x 8 glyphs, so that a line can be shown
// even when nothing else draws (assertion reports). Positions are in the
// graphics unit's coordinates, 1/16 pixel, whose display starts at
// (kOriginX, kOriginY): a grid opened at (27904, 29568) has its top-left
// character cell at pixel (16, 24). Text wraps at the last column and the
// grid scrolls up by a line when the last line is passed. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFrameBuffer;

class CDebugScreen {
public:
    static constexpr int32_t kOriginX = 27648;
    static constexpr int32_t kOriginY = 29184;
    static constexpr uint32_t kMaxColumns = 256;
    static constexpr uint32_t kMaxLines = 256;
    static constexpr uint32_t kNumColours = 8;

    // The colours of attributes 0 to 7, as frame-buffer pixels: black, red,
    // green, yellow, blue, magenta, cyan, white.
    static uint32_t GetColour(uint32_t attribute);

    // Closes every grid.
    void Init();
    // A grid of columns x lines with its top-left corner at (x, y) in 1/16
    // pixel, blank, in colour 7: its handle, or 0 when a size is 0 or over
    // the limits.
    uint32_t Open(int32_t x, int32_t y, uint32_t columns, uint32_t lines);
    // Blanks the grid and puts the cursor at the top left.
    void Clear(uint32_t handle);
    // The colour of what is printed next; attributes past 7 are refused
    // (false).
    bool SetColour(uint32_t handle, uint32_t attribute);
    // Prints at the cursor: '\n' ends the line, '\r' returns to its start,
    // codes outside 32..126 print as '?'.
    void Print(uint32_t handle, const std::string& text);
    // Draws the grid's characters over the back buffer, clipped to it.
    void Draw(uint32_t handle, CFrameBuffer& frameBuffer) const;

    // --- Reading back (tests) ---
    bool IsOpen(uint32_t handle) const { return Find(handle) != nullptr; }
    // The line's characters without trailing blanks; empty for a line or
    // grid that does not exist.
    std::string GetLine(uint32_t handle, uint32_t line) const;
    // The pixel of the grid's top-left cell; false for no grid.
    bool GetPixelOrigin(uint32_t handle, int32_t& x, int32_t& y) const;

private:
    struct SGrid {
        int32_t pixelX = 0;
        int32_t pixelY = 0;
        uint32_t columns = 0;
        uint32_t lines = 0;
        uint32_t column = 0;  // cursor
        uint32_t line = 0;
        uint8_t colour = 7;
        std::vector<char> characters;  // lines x columns
        std::vector<uint8_t> colours;
    };

    SGrid* Find(uint32_t handle) const;
    static void NewLine(SGrid& grid);

    std::vector<std::unique_ptr<SGrid>> mGrids;
};

// The one debug screen of the process.
CDebugScreen& GetDebugScreen();
