#pragma once
// The platform's console: the screen console plus the debug screen's text
// grid, which shows direct lines (assertion reports) at once, drawn over
// the back buffer and swapped to the display, even when nothing else draws.
// Before CreatePage opens the grid, direct lines go to the streams only.
// It belongs to the HUD, beside the screen console it extends.
#include <cstdint>

#include "hud/ScreenConsole.h"

class CPS2Console : public CScreenConsole {
public:
    static constexpr uint32_t kClassID = 24006;
    // The grid: 75 columns of 50 lines at (27904, 29568) in sixteenths of a
    // pixel, colour attribute 6.
    static constexpr uint32_t kColumns = 75;
    static constexpr uint32_t kLines = 50;
    static constexpr int32_t kGridX = 27904;
    static constexpr int32_t kGridY = 29568;
    static constexpr uint32_t kColour = 6;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CScreenConsole::IsKindOf(classID); }

    // Opens the debug screen's grid, then the screen console's page.
    void CreatePage() override;
    // The screen console's direct line, then the line on the grid, drawn
    // and shown at once.
    int32_t OutputLineDirect(const std::string& line, uint8_t level) override;

    // The grid's handle (0 before CreatePage).
    uint32_t GetDebugScreenHandle() const { return mDebugScreen; }

private:
    uint32_t mDebugScreen = 0;
};
