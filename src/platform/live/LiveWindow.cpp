#include "platform/live/LiveWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace live {

namespace {
// Room the window leaves on the display for its frame and the desktop's
// panels, so that the chosen multiple does not fill it edge to edge.
constexpr double kUsableShare = 0.92;
}  // namespace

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
    // No vertical sync: the frame buffer paces the swaps itself.
    m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED);
    SDL_ShowCursor(SDL_DISABLE);
    // Black until the first frame.
    if (m_renderer) {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_RenderPresent(m_renderer);
        return true;
    }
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

namespace {
// A frame pixel (0xAABBGGRR) in the window surface's format: the same, or
// red and blue changing places.
inline uint32_t SwapRedBlue(uint32_t pixel)
{
    return (pixel & 0xFF00FF00u) | (pixel & 0xFFu) << 16 | (pixel >> 16 & 0xFFu);
}
}  // namespace

void CLiveWindow::PresentOnSurface(const uint32_t* pixels, uint32_t width, uint32_t height)
{
    SDL_Surface* surface = SDL_GetWindowSurface(m_window);
    if (!surface || surface->format->BytesPerPixel != 4) return;
    const uint32_t format = surface->format->format;
    const bool same = format == SDL_PIXELFORMAT_ABGR8888 || format == SDL_PIXELFORMAT_XBGR8888;
    const bool swapped = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_XRGB8888;
    if (!same && !swapped) return;
    m_frameRect = FitFrame(width, height, surface->w, surface->h);
    const SRect r = m_frameRect;
    if (r.width <= 0 || r.height <= 0) return;
    if (m_columnsFor[0] != width || m_columnsFor[1] != uint32_t(r.width) || m_columns.size() != size_t(r.width)) {
        m_columns.resize(size_t(r.width));
        for (int32_t x = 0; x < r.width; ++x) m_columns[size_t(x)] = uint32_t(int64_t(x) * width / r.width);
        m_columnsFor[0] = width;
        m_columnsFor[1] = uint32_t(r.width);
    }
    // The bars only: the frame covers the rest.
    const SDL_Rect bars[4] = {{0, 0, surface->w, r.y},
                              {0, r.y + r.height, surface->w, surface->h - r.y - r.height},
                              {0, r.y, r.x, r.height},
                              {r.x + r.width, r.y, surface->w - r.x - r.width, r.height}};
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, 0);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* base = static_cast<uint8_t*>(surface->pixels);
    int64_t previousRow = -1;
    uint32_t* previous = nullptr;
    for (int32_t y = 0; y < r.height; ++y) {
        auto* target = reinterpret_cast<uint32_t*>(base + size_t(r.y + y) * size_t(surface->pitch)) + r.x;
        const int64_t row = int64_t(y) * height / r.height;
        if (row == previousRow) {
            std::memcpy(target, previous, size_t(r.width) * sizeof(uint32_t));
            continue;
        }
        const uint32_t* source = pixels + size_t(row) * width;
        if (same) {
            for (int32_t x = 0; x < r.width; ++x) target[x] = source[m_columns[size_t(x)]];
        } else {
            for (int32_t x = 0; x < r.width; ++x) target[x] = SwapRedBlue(source[m_columns[size_t(x)]]);
        }
        previousRow = row;
        previous = target;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(m_window);
}

bool CLiveWindow::ReadBack(std::vector<uint32_t>& pixels, int& width, int& height) const
{
    if (!m_window) return false;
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
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
    m_texture = nullptr;
    m_renderer = nullptr;
    m_window = nullptr;
    m_textureWidth = m_textureHeight = 0;
    m_fullScreen = false;
}

void CLiveWindow::Present(const uint32_t* pixels, uint32_t width, uint32_t height)
{
    if (!m_window || !pixels || width == 0 || height == 0) return;
    if (!m_renderer) {
        PresentOnSurface(pixels, width, height);
        return;
    }
    if (!m_texture || width != m_textureWidth || height != m_textureHeight) {
        if (m_texture) SDL_DestroyTexture(m_texture);
        // 0xAABBGGRR words: SDL's ABGR8888, read without blending (the
        // frame's alpha is not transparency).
        m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, int(width),
                                      int(height));
        if (!m_texture) return;
        SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
        m_textureWidth = width;
        m_textureHeight = height;
    }
    SDL_UpdateTexture(m_texture, nullptr, pixels, int(width * sizeof(uint32_t)));
    int outWidth = 0, outHeight = 0;
    SDL_GetRendererOutputSize(m_renderer, &outWidth, &outHeight);
    m_frameRect = FitFrame(width, height, outWidth, outHeight);
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    const SDL_Rect target{m_frameRect.x, m_frameRect.y, m_frameRect.width, m_frameRect.height};
    SDL_RenderCopy(m_renderer, m_texture, nullptr, &target);
    SDL_RenderPresent(m_renderer);
}

bool CLiveWindow::HandleKey(const SDL_Event& event)
{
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
    if (!m_window) return;
    const bool full = !m_fullScreen;
    if (SDL_SetWindowFullscreen(m_window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) m_fullScreen = full;
}

}  // namespace live
