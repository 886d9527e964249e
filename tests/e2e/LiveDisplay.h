#pragma once
// The end-to-end tests' side of an X display: a window's pixels read back,
// and a window asked to close as a window manager asks. Xlib's own names
// stay in LiveDisplay.cpp (its macros clash with the test framework's).
#include <cstdint>
#include <string>
#include <vector>

// The pixels of a window, 0x00RRGGBB, rows from the top.
struct SWindowImage {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;
};

class CLiveDisplay {
public:
    CLiveDisplay() = default;
    ~CLiveDisplay();
    CLiveDisplay(const CLiveDisplay&) = delete;
    CLiveDisplay& operator=(const CLiveDisplay&) = delete;

    bool Open(const std::string& name);
    // Empty when the window cannot be read.
    SWindowImage ReadWindow(unsigned long window) const;
    // WM_DELETE_WINDOW, as the close button of a window manager sends it.
    void AskToClose(unsigned long window) const;
    // Destroys another program's window from outside.
    void Destroy(unsigned long window) const;

private:
    void* m_display = nullptr;
};
