#include "platform/live/LiveWindow.h"

#include <SDL2/SDL.h>

#include <algorithm>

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
        const double room = kUsableShare;
        while (double((scale + 1) * width) <= usable.w * room && double((scale + 1) * height) <= usable.h * room)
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
    if (!m_renderer) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (!m_renderer) {
        error = std::string("the window's renderer cannot be made: ") + SDL_GetError();
        Close();
        return false;
    }
    SDL_ShowCursor(SDL_DISABLE);
    // Black until the first frame.
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
    SDL_RenderPresent(m_renderer);
    return true;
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
    if (!m_renderer || !pixels || width == 0 || height == 0) return;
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
    if (event.type == SDL_KEYDOWN && !event.key.repeat) ToggleFullScreen();
    return true;
}

void CLiveWindow::ToggleFullScreen()
{
    if (!m_window) return;
    const bool full = !m_fullScreen;
    if (SDL_SetWindowFullscreen(m_window, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) m_fullScreen = full;
}

}  // namespace live
