#include "platform/live/LiveWindow.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace live {

namespace {
// Room the window leaves on the display for its frame and the desktop's
// panels, so that the chosen multiple does not fill it edge to edge.
constexpr double kUsableShare = 0.92;

std::atomic<bool> g_displayLost{false};
// The connection itself is gone: nothing may be asked of it any more.
std::atomic<bool> g_connectionLost{false};

void SayDisplayLost(const char* why)
{
    if (g_displayLost.exchange(true, std::memory_order_acq_rel)) return;
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "flightgame: the display %s was lost (%s): the game ends as when its window is closed\n",
                 name && *name ? name : "(unnamed)", why);
    std::fflush(stderr);
}

#ifdef SDL_VIDEO_DRIVER_X11
// Xlib as SDL loaded it: the program does not link the X library itself.
struct SXlib {
    using IoHandler = int (*)(Display*);
    using ErrorHandler = int (*)(Display*, XErrorEvent*);
    IoHandler (*setIoErrorHandler)(IoHandler) = nullptr;
    ErrorHandler (*setErrorHandler)(ErrorHandler) = nullptr;
    Status (*getGeometry)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*,
                          unsigned*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    ErrorHandler previousErrorHandler = nullptr;
    std::atomic<Window> window{0};
    bool installed = false;
};
SXlib g_xlib;

// Xlib's own handler ends the process when the connection breaks, mid-frame
// and under every other thread; returning from this one would too. The
// window's thread stays here instead, and the game ends as when the window
// is closed.
int OnConnectionLost(Display*)
{
    g_connectionLost.store(true, std::memory_order_release);
    SayDisplayLost("the X server closed the connection");
    for (;;) pause();
}

// The window destroyed by another client (xkill's window-only form, a
// window manager gone wrong): every request on it fails from then on.
int OnRequestFailed(Display* display, XErrorEvent* error)
{
    const bool ours = error->resourceid == g_xlib.window.load(std::memory_order_relaxed);
    if (ours && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        SayDisplayLost("its window was destroyed from outside");
        return 0;
    }
    if (g_displayLost.load(std::memory_order_acquire)) return 0;
    return g_xlib.previousErrorHandler ? g_xlib.previousErrorHandler(display, error) : 0;
}
#endif

// Whether the machine has graphics hardware a renderer could use.
bool HasRenderNode()
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec))
        if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
}

// OpenGL drawn by the processor: Mesa's software rasterisers and the like.
bool IsSoftwareGl()
{
    using GetString = const unsigned char* (*)(unsigned);
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* text = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!text) return true;
    const std::string renderer(reinterpret_cast<const char*>(text));
    for (const char* software : {"llvmpipe", "softpipe", "Software", "software", "SWR", "swrast", "lavapipe"})
        if (renderer.find(software) != std::string::npos) return true;
    return false;
}
}  // namespace

bool CLiveWindow::IsDisplayLost() { return g_displayLost.load(std::memory_order_acquire); }
bool CLiveWindow::IsConnectionLost() { return g_connectionLost.load(std::memory_order_acquire); }

CLiveWindow::SRect CLiveWindow::FitFrame(uint32_t width, uint32_t height, int32_t outWidth, int32_t outHeight)
{
    SRect rect;
    if (width == 0 || height == 0 || outWidth <= 0 || outHeight <= 0) return rect;
    // The frame's width over its height against the output's, compared in
    // whole numbers: the side that fills is the one whose share is smaller.
    if (int64_t(outWidth) * height <= int64_t(outHeight) * width) {
        rect.width = outWidth;
        rect.height = int32_t(int64_t(outWidth) * height / width);
    } else {
        rect.height = outHeight;
        rect.width = int32_t(int64_t(outHeight) * width / height);
    }
    rect.x = (outWidth - rect.width) / 2;
    rect.y = (outHeight - rect.height) / 2;
    return rect;
}

bool CLiveWindow::Open(const std::string& caption, uint32_t width, uint32_t height, std::string& error)
{
    Close();
    m_owner = std::this_thread::get_id();
    g_displayLost = false;
    g_connectionLost = false;
    uint32_t scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && width > 0 && height > 0) {
        while (double((scale + 1) * width) <= usable.w * kUsableShare &&
               double((scale + 1) * height) <= usable.h * kUsableShare)
            ++scale;
    }
    // Nearest sampling: a whole multiple shows every pixel as a square of
    // the same colour.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    m_window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, int(width * scale),
                                int(height * scale), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
        error = std::string("the window cannot be made: ") + SDL_GetError();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    WatchDisplay();
    // Black until the first frame.
    if (UseRendererIfAccelerated()) {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderPresent(m_renderer);
        return true;
    }
    // On X11 the window's own shared memory, black until the first frame;
    // SDL's surface is then never made.
    std::string shmError;
    if (m_xDisplay && m_shm.Open(m_xDisplay, m_xWindow, shmError)) {
        int realWidth = 0, realHeight = 0;
        GetRealSize(realWidth, realHeight);
        if (m_shm.Size(realWidth, realHeight)) {
            m_shm.Put();
            return true;
        }
        m_shm.Close();
    }
    // SDL would otherwise try OpenGL behind the surface where it finds it,
    // which is what is being avoided.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) {
        error = std::string("the window can be drawn neither by a renderer nor on its surface: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_FillRect(surface, nullptr, 0);
    SDL_UpdateWindowSurface(m_window);
    return true;
}

bool CLiveWindow::UseRendererIfAccelerated()
{
    // Without a render node there is no graphics hardware to ask for: no
    // OpenGL library is loaded to find that out.
    if (!HasRenderNode()) return false;
    // No vertical sync: the frame buffer paces the swaps itself.
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
    if (!m_renderer) return false;
    SDL_RendererInfo info{};
    const bool accelerated = SDL_GetRendererInfo(m_renderer, &info) == 0 &&
                             (info.flags & SDL_RENDERER_ACCELERATED) != 0 &&
                             (std::strncmp(info.name, "opengl", 6) != 0 || !IsSoftwareGl());
    if (accelerated) return true;
    SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
    return false;
}

void CLiveWindow::WatchDisplay()
{
#ifdef SDL_VIDEO_DRIVER_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(m_window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    m_xDisplay = info.info.x11.display;
    m_xWindow = info.info.x11.window;
    g_xlib.window = info.info.x11.window;
    if (g_xlib.installed) return;
    void* library = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return;
    g_xlib.setIoErrorHandler = reinterpret_cast<decltype(g_xlib.setIoErrorHandler)>(dlsym(library, "XSetIOErrorHandler"));
    g_xlib.setErrorHandler = reinterpret_cast<decltype(g_xlib.setErrorHandler)>(dlsym(library, "XSetErrorHandler"));
    g_xlib.getGeometry = reinterpret_cast<decltype(g_xlib.getGeometry)>(dlsym(library, "XGetGeometry"));
    g_xlib.sync = reinterpret_cast<decltype(g_xlib.sync)>(dlsym(library, "XSync"));
    // Kept loaded: SDL holds it too, and the handlers stay in place.
    if (!g_xlib.setIoErrorHandler || !g_xlib.setErrorHandler) return;
    g_xlib.setIoErrorHandler(OnConnectionLost);
    g_xlib.previousErrorHandler = g_xlib.setErrorHandler(OnRequestFailed);
    g_xlib.installed = true;
#endif
}

void CLiveWindow::GetRealSize(int& width, int& height)
{
    width = height = 0;
    if (!m_window) return;
    if (m_realSizeKnown) {
        width = m_realWidth;
        height = m_realHeight;
        return;
    }
    m_realSizeKnown = true;
#ifdef SDL_VIDEO_DRIVER_X11
    if (m_xDisplay && g_xlib.getGeometry && !g_displayLost.load(std::memory_order_acquire)) {
        Window root = 0;
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        if (g_xlib.getGeometry(static_cast<Display*>(m_xDisplay), Window(m_xWindow), &root, &x, &y, &w, &h, &border,
                               &depth)) {
            width = m_realWidth = int(w);
            height = m_realHeight = int(h);
            return;
        }
    }
#endif
    SDL_GetWindowSizeInPixels(m_window, &width, &height);
    m_realWidth = width;
    m_realHeight = height;
}

void CLiveWindow::NoteEvent(const SDL_Event& event)
{
    NoteThread();
    if (event.type != SDL_WINDOWEVENT) return;
    switch (event.window.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: m_realSizeKnown = false; break;
    default: break;
    }
}

namespace {
// A frame pixel (0xAABBGGRR) in the window surface's format: the same, or
// red and blue changing places.
inline uint32_t SwapRedBlue(uint32_t pixel)
{
    return (pixel & 0xFF00FF00u) | (pixel & 0xFFu) << 16 | (pixel >> 16 & 0xFFu);
}
}  // namespace

bool CLiveWindow::PresentOnSurface(const uint32_t* pixels, uint32_t width, uint32_t height)
{
    int realWidth = 0, realHeight = 0;
    GetRealSize(realWidth, realHeight);
    if (m_shm.IsOpen()) {
        if (!m_shm.Size(realWidth, realHeight)) return true;
        // The display has not read the last frame yet: drawing over it
        // would show parts of two frames.
        if (!m_shm.IsFree()) return false;
        DrawFitted(pixels, width, height, m_shm.GetPixels(), m_shm.GetPitch(), m_shm.GetWidth(), m_shm.GetHeight(),
                   m_shm.SwapsRedBlue());
        m_shm.Put();
        return true;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface || surface->format->BytesPerPixel != 4 || surface->pitch % 4 != 0) return true;
    const uint32_t format = surface->format->format;
    const bool same = format == SDL_PIXELFORMAT_ABGR8888 || format == SDL_PIXELFORMAT_XBGR8888;
    const bool swapped = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_XRGB8888;
    if (!same && !swapped) return true;
    // SDL's surface takes the size SDL believes the window has; what is
    // shown is its top-left part, the window's real size.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return true;
    DrawFitted(pixels, width, height, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4,
               std::min(surface->w, realWidth), std::min(surface->h, realHeight), swapped);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(m_window);
    return true;
}

void CLiveWindow::DrawFitted(const uint32_t* pixels, uint32_t width, uint32_t height, uint32_t* image, int pitch,
                             int outWidth, int outHeight, bool swapRedBlue)
{
    m_frameRect = FitFrame(width, height, outWidth, outHeight);
    const SRect r = m_frameRect;
    if (r.width <= 0 || r.height <= 0) return;
    if (m_columnsFor[0] != width || m_columnsFor[1] != uint32_t(r.width) || m_columns.size() != size_t(r.width)) {
        m_columns.resize(size_t(r.width));
        for (int32_t x = 0; x < r.width; ++x) m_columns[size_t(x)] = uint32_t(int64_t(x) * width / r.width);
        m_columnsFor[0] = width;
        m_columnsFor[1] = uint32_t(r.width);
    }
    auto row = [&](int32_t y) { return image + size_t(y) * size_t(pitch); };
    // The bars only: the frame covers the rest.
    for (int32_t y = 0; y < outHeight; ++y) {
        if (y < r.y || y >= r.y + r.height) {
            std::memset(row(y), 0, size_t(outWidth) * sizeof(uint32_t));
            continue;
        }
        std::memset(row(y), 0, size_t(r.x) * sizeof(uint32_t));
        std::memset(row(y) + r.x + r.width, 0, size_t(outWidth - r.x - r.width) * sizeof(uint32_t));
    }
    int64_t previousRow = -1;
    uint32_t* previous = nullptr;
    for (int32_t y = 0; y < r.height; ++y) {
        uint32_t* target = row(r.y + y) + r.x;
        const int64_t frameRow = int64_t(y) * height / r.height;
        if (frameRow == previousRow) {
            std::memcpy(target, previous, size_t(r.width) * sizeof(uint32_t));
            continue;
        }
        const uint32_t* source = pixels + size_t(frameRow) * width;
        if (uint32_t(r.width) == 2 * width) {
            // Twice the frame's width, the usual window: each pixel twice,
            // with no column table.
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t pixel = swapRedBlue ? SwapRedBlue(source[x]) : source[x];
                target[2 * x] = target[2 * x + 1] = pixel;
            }
        } else if (!swapRedBlue) {
            for (int32_t x = 0; x < r.width; ++x) target[x] = source[m_columns[size_t(x)]];
        } else {
            for (int32_t x = 0; x < r.width; ++x) target[x] = SwapRedBlue(source[m_columns[size_t(x)]]);
        }
        previousRow = frameRow;
        previous = target;
    }
}

bool CLiveWindow::ReadBack(std::vector<uint32_t>& pixels, int& width, int& height) const
{
    NoteThread();
    if (!m_window) return false;
    if (m_shm.IsOpen()) return m_shm.ReadBack(pixels, width, height);
    if (m_renderer) {
        if (SDL_GetRendererOutputSize(m_renderer, &width, &height) != 0) return false;
        pixels.resize(size_t(width) * size_t(height));
        return SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ABGR8888, pixels.data(), width * 4) == 0;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface) return false;
    width = surface->w;
    height = surface->h;
    pixels.resize(size_t(width) * size_t(height));
    return SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                             SDL_PIXELFORMAT_ABGR8888, pixels.data(), width * 4) == 0;
}

void CLiveWindow::Close()
{
    // A connection that is gone is asked nothing more: Xlib would only
    // find it gone again.
    m_shm.Close(!g_connectionLost.load(std::memory_order_acquire));
    if (!g_connectionLost.load(std::memory_order_acquire)) {
        if (m_texture) SDL_DestroyTexture(m_texture);
        if (m_renderer) SDL_DestroyRenderer(m_renderer);
        if (m_window) SDL_DestroyWindow(m_window);
#ifdef SDL_VIDEO_DRIVER_X11
        // A window destroyed from outside fails its destruction too: the
        // failure is taken here, by the handler that knows the window is
        // gone, before SDL's video puts Xlib's own back (which ends the
        // process on any failure) and closes the display.
        if (m_xDisplay && g_displayLost.load(std::memory_order_acquire) && g_xlib.sync)
            g_xlib.sync(static_cast<Display*>(m_xDisplay), False);
#endif
    }
#ifdef SDL_VIDEO_DRIVER_X11
    if (m_xWindow != 0 && g_xlib.window == Window(m_xWindow)) g_xlib.window = 0;
#endif
    m_xDisplay = nullptr;
    m_xWindow = 0;
    m_realSizeKnown = false;
    m_texture = nullptr;
    m_renderer = nullptr;
    m_window = nullptr;
    m_textureWidth = m_textureHeight = 0;
    m_fullScreen = false;
}

bool CLiveWindow::Present(const uint32_t* pixels, uint32_t width, uint32_t height)
{
    NoteThread();
    if (!m_window || !pixels || width == 0 || height == 0 || g_displayLost.load(std::memory_order_acquire)) return true;
    if (!m_renderer) return PresentOnSurface(pixels, width, height);
    if (!m_texture || width != m_textureWidth || height != m_textureHeight) {
        if (m_texture) SDL_DestroyTexture(m_texture);
        // 0xAABBGGRR words: SDL's ABGR8888, read without blending (the
        // frame's alpha is not transparency).
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, int(width),
                                      int(height));
        if (!m_texture) return true;
        SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
        m_textureWidth = width;
        m_textureHeight = height;
    }
    SDL_UpdateTexture(m_texture, nullptr, pixels, int(width * sizeof(uint32_t)));
    int outWidth = 0, outHeight = 0, realWidth = 0, realHeight = 0;
    SDL_GetRendererOutputSize(m_renderer, &outWidth, &outHeight);
    GetRealSize(realWidth, realHeight);
    m_frameRect = FitFrame(width, height, std::min(outWidth, realWidth), std::min(outHeight, realHeight));
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    const SDL_Rect target{m_frameRect.x, m_frameRect.y, m_frameRect.width, m_frameRect.height};
    SDL_RenderCopy(m_renderer, m_texture, nullptr, &target);
    SDL_RenderPresent(m_renderer);
    return true;
}

bool CLiveWindow::HandleKey(const SDL_Event& event)
{
    NoteThread();
    if (!m_window || (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)) return false;
    const SDL_Keycode key = event.key.keysym.sym;
    const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
    const bool toggle = key == SDLK_F11 || (alt && (key == SDLK_RETURN || key == SDLK_KP_ENTER));
    if (!toggle) return false;
    // Enter's release always reaches the game: Enter pressed alone (START)
    // and released with Alt held would otherwise leave START held.
    if (event.type == SDL_KEYUP) return key == SDLK_F11;
    if (!event.key.repeat) ToggleFullScreen();
    return true;
}

void CLiveWindow::ToggleFullScreen()
{
    NoteThread();
    if (!m_window) return;
    const bool full = !m_fullScreen;
    if (SDL_SetWindowFullscreen(m_window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) m_fullScreen = full;
    m_realSizeKnown = false;
}

}  // namespace live
