#pragma once
// Which of SDL's video drivers may make the program's window. Only a driver
// that shows a window counts: the ones SDL_VIDEODRIVER names when the user
// sets it, else the desktop's that the environment points to (x11 for
// DISPLAY, wayland for WAYLAND_DISPLAY). Left to itself, SDL falls back on
// drivers that show nothing ("offscreen"), and a window no one sees would
// pass for one.
#include <string>
#include <vector>

namespace live {

struct SVideoDrivers {
    std::vector<std::string> names;  // in the order to try them
    bool named = false;              // the user's SDL_VIDEODRIVER
    std::string where;               // the setting that points at the display, for a failure's line
};

// From the environment: SDL_VIDEODRIVER, else DISPLAY and WAYLAND_DISPLAY.
SVideoDrivers WindowVideoDrivers();

// Starts SDL's video subsystem on the first of the drivers that starts
// (SDL's events must be started); false with what each said in error.
bool StartWindowVideo(const SVideoDrivers& drivers, std::string& error);

}  // namespace live
