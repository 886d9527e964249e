#pragma once
// The game's window (SDL2): shows the frame buffer's front buffer at each
// swap, scaled to the window with its aspect kept (black bars beside or
// above and below), nearest-neighbour so that an integer scale shows every
// pixel exactly. Resizable; F11 or Alt+Enter switch to full screen and
// back; the mouse cursor is hidden over it. Presenting allocates nothing
// unless the frame's or the window's size changed.
//
// With an accelerated renderer the frame is a texture the graphics hardware
// scales. Without one the window's own surface is drawn directly: rows of
// the frame scaled once and copied where the scale repeats them, only the
// bars cleared, which costs the game thread far less than SDL's software
// renderer stretching and clearing the whole window.
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace live {

class CLiveWindow {
public:
    CLiveWindow() = default;
    ~CLiveWindow() { Close(); }
    CLiveWindow(const CLiveWindow&) = delete;
    CLiveWindow& operator=(const CLiveWindow&) = delete;

    // Opens the window captioned caption, for frames of width x height, at
    // the largest whole multiple of that size that fits the display's
    // usable area (at least 1). SDL's video must be initialised. False,
    // with the reason in error, when the window or its renderer cannot be
    // made.
    bool Open(const std::string& caption, uint32_t width, uint32_t height, std::string& error);
    void Close();
    bool IsOpen() const { return m_window != nullptr; }

    // Shows a frame: pixels 0xAABBGGRR, rows from the top, width a row.
    void Present(const uint32_t* pixels, uint32_t width, uint32_t height);

    // A key event the window answers itself (the full-screen switches):
    // true when it took the event, which then goes no further.
    bool HandleKey(const SDL_Event& event);
    void ToggleFullScreen();
    bool IsFullScreen() const { return m_fullScreen; }

    // Where the last frame went in the renderer's output (pixels).
    struct SRect {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    SRect GetFrameRect() const { return m_frameRect; }
    SDL_Window* GetWindow() const { return m_window; }
    // Null when the window's surface is drawn directly.
    SDL_Renderer* GetRenderer() const { return m_renderer; }
    // What the window shows, as 0xAABBGGRR words (tests, the benchmark).
    bool ReadBack(std::vector<uint32_t>& pixels, int& width, int& height) const;

    // The part of an output of outWidth x outHeight that a frame of width x
    // height fills with its aspect kept, centred.
    static SRect FitFrame(uint32_t width, uint32_t height, int32_t outWidth, int32_t outHeight);

private:
    void PresentOnSurface(const uint32_t* pixels, uint32_t width, uint32_t height);

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_Texture* m_texture = nullptr;
    uint32_t m_textureWidth = 0;
    uint32_t m_textureHeight = 0;
    bool m_fullScreen = false;
    SRect m_frameRect{};
    // The surface path: the frame column each window column shows, for the
    // frame and window sizes they were made for.
    std::vector<uint32_t> m_columns;
    uint32_t m_columnsFor[2] = {0, 0};
};

}  // namespace live
