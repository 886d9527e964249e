#pragma once
// The game's window (SDL2): shows frames scaled to the window with their
// aspect kept (black bars beside or above and below), nearest-neighbour so
// that an integer scale shows every pixel exactly. Resizable; F11 or
// Alt+Enter switch to full screen and back; the mouse cursor is hidden over
// it. Presenting allocates nothing unless the frame's or the window's size
// changed. Every call is made on the thread that opened it (SDL promises
// no other use of a window).
//
// Where the machine has graphics hardware the frame is a texture the
// hardware scales. Without it (no render node, or a renderer that is not
// accelerated, or OpenGL drawn in software such as llvmpipe, whose threads
// and copies cost more than the game) an image of the window's size is
// drawn directly: rows of the frame scaled once and copied where the scale
// repeats them, only the bars cleared. On X11 that image is shared memory
// of the window's own (XShmPresenter.h: nothing allocated and no round
// trip a frame); elsewhere, or where the display cannot share memory, it is
// SDL's window surface.
//
// The frame is fitted to the window's real size, which on X11 is asked of
// the display itself: without a window manager a full-screen request is
// never granted, though SDL takes the window for the display's size.
//
// A display that goes away (its X server ends, or the window is destroyed
// from outside) is said in one line and marked lost (IsDisplayLost); the
// window then makes no more calls to it. Xlib would end the process.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/XShmPresenter.h"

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
    // False when the frame must wait, as the display has not yet read the
    // image it would be drawn in: the caller presents it again shortly.
    bool Present(const uint32_t* pixels, uint32_t width, uint32_t height);

    // A key event the window answers itself (the full-screen switches):
    // true when it took the event, which then goes no further.
    bool HandleKey(const SDL_Event& event);
    void ToggleFullScreen();
    // Every other event the window's thread takes: a change to the window
    // (its size, its place, shown again) has its real size asked for again
    // at the next frame, and only then (asking is a round trip to the
    // display, and it allocates).
    void NoteEvent(const SDL_Event& event);
    bool IsFullScreen() const { return m_fullScreen; }

    // Where the last frame went in the window (pixels).
    struct SRect {
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    SRect GetFrameRect() const { return m_frameRect; }
    SDL_Window* GetWindow() const { return m_window; }
    // Null when the window's surface is drawn directly.
    SDL_Renderer* GetRenderer() const { return m_renderer; }
    // Whether the frames go to the display through shared memory of the
    // window's own rather than SDL's surface.
    bool UsesOwnSharedMemory() const { return m_shm.IsOpen(); }
    // The window's size as the display has it (as last asked).
    void GetRealSize(int& width, int& height);
    // What the window shows, as 0xAABBGGRR words (tests, the benchmark).
    bool ReadBack(std::vector<uint32_t>& pixels, int& width, int& height) const;

    // The display went away (said once on the error stream). For the
    // process: there is one window.
    static bool IsDisplayLost();
    // Its connection is gone too (the X server ended): nothing may be
    // asked of SDL's video any more.
    static bool IsConnectionLost();

    // Calls made on another thread than the one that opened the window
    // (tests: there should be none).
    uint32_t CountCallsOffThread() const { return m_callsOffThread.load(std::memory_order_relaxed); }

    // The part of an output of outWidth x outHeight that a frame of width x
    // height fills with its aspect kept, centred.
    static SRect FitFrame(uint32_t width, uint32_t height, int32_t outWidth, int32_t outHeight);

private:
    bool PresentOnSurface(const uint32_t* pixels, uint32_t width, uint32_t height);
    // Draws the frame fitted into an image of outWidth x outHeight (pitch
    // words a row), clearing the bars.
    void DrawFitted(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t* image, int pitch,
                    int outWidth, int outHeight, bool swapRedBlue);
    bool UseRendererIfAccelerated();
    void WatchDisplay();
    void NoteThread() const
    {
        if (std::this_thread::get_id() != m_owner) m_callsOffThread.fetch_add(1, std::memory_order_relaxed);
    }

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
    // X11's display and window, when the window is on one.
    CXShmPresenter m_shm;
    void* m_xDisplay = nullptr;
    unsigned long m_xWindow = 0;
    bool m_realSizeKnown = false;
    int m_realWidth = 0, m_realHeight = 0;
    std::thread::id m_owner;
    mutable std::atomic<uint32_t> m_callsOffThread{0};
};

}  // namespace live
