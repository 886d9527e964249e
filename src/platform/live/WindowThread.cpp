#include "platform/live/WindowThread.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstring>
#include <utility>

#include "platform/live/VideoDriver.h"

namespace live {

bool CWindowThread::Start(const std::string& caption, uint32_t width, uint32_t height, SHandlers handlers,
                          std::string& error)
{
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_handlers = std::move(handlers);
        m_stop = m_started = m_ok = m_ended = m_closeAsked = m_fresh = m_readAsked = m_closeUnheededRun = false;
    }
    m_thread = std::thread([this, caption, width, height] { Run(caption, width, height); });
    std::unique_lock<std::mutex> lock(m_mu);
    m_done.wait(lock, [&] { return m_started; });
    if (m_ok) return true;
    error = m_error;
    lock.unlock();
    m_thread.join();
    return false;
}

void CWindowThread::Run(std::string caption, uint32_t width, uint32_t height)
{
    std::string error;
    bool ok = StartWindowVideo(WindowVideoDrivers(), error);
    if (ok) {
        ok = m_window.Open(caption, width, height, error);
        if (ok && m_handlers.started && !m_handlers.started(m_window, error)) {
            ok = false;
            m_window.Close();
        }
        if (!ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_started = true;
        m_ok = ok;
        m_error = error;
    }
    m_done.notify_all();
    if (!ok) {
        SDL_TLSCleanup();
        return;
    }

    using Clock = std::chrono::steady_clock;
    Clock::time_point lastPass = Clock::now();
    // A frame taken that the window could not show yet (the display had not
    // read the last one): shown at the next turn, soon.
    bool waiting = false;
    for (;;) {
        bool present = false;
        {
            std::unique_lock<std::mutex> lock(m_mu);
            const auto wait = waiting ? std::chrono::milliseconds(kRetryMs) : std::chrono::milliseconds(kPumpMs);
            m_wake.wait_for(lock, wait, [&] { return m_stop || m_fresh || m_readAsked; });
            if (m_stop) break;
            if (m_fresh) {
                std::swap(m_newest, m_shown);
                m_fresh = false;
                present = true;
            }
        }
        if (present || waiting) {
            waiting = !m_window.Present(m_shown.pixels.data(), m_shown.width, m_shown.height);
            if (!waiting) m_shownCount.fetch_add(1, std::memory_order_release);
        }
        Pump();
        CheckCloseHeard();
        const Clock::time_point now = Clock::now();
        if (present || now - lastPass >= std::chrono::milliseconds(kPassMs)) {
            if (m_handlers.passEnd) m_handlers.passEnd();
            lastPass = now;
        }
        std::lock_guard<std::mutex> lock(m_mu);
        if (m_readAsked && !m_fresh && !waiting) {
            m_readOk = m_window.ReadBack(*m_readPixels, m_readWidth, m_readHeight);
            m_readAsked = false;
            m_done.notify_all();
        }
    }
    if (m_handlers.stopping) m_handlers.stopping();
    m_window.Close();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // What SDL keeps for this thread (its error text) goes with it: SDL
    // frees it by itself only for the threads it made.
    SDL_TLSCleanup();
    {
        std::lock_guard<std::mutex> lock(m_mu);
        m_ended = true;
    }
    m_done.notify_all();
}

void CWindowThread::Pump()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            std::lock_guard<std::mutex> lock(m_mu);
            if (!m_closeAsked) {
                m_closeSeenAt = std::chrono::steady_clock::now();
                m_handedAtClose = m_handedCount;
            }
            m_closeAsked = true;
            continue;
        }
        if (m_window.HandleKey(event)) continue;
        m_window.NoteEvent(event);
        if (m_handlers.event) m_handlers.event(event);
    }
}

void CWindowThread::CheckCloseHeard()
{
    {
        std::lock_guard<std::mutex> lock(m_mu);
        if (!m_closeAsked || m_closeUnheededRun || m_handedCount != m_handedAtClose) return;
        if (std::chrono::steady_clock::now() - m_closeSeenAt < std::chrono::milliseconds(kCloseGraceMs)) return;
        m_closeUnheededRun = true;
    }
    if (m_handlers.closeUnheeded) m_handlers.closeUnheeded();
}

void CWindowThread::Stop()
{
    if (!m_thread.joinable()) return;
    std::unique_lock<std::mutex> lock(m_mu);
    m_stop = true;
    m_wake.notify_all();
    // A thread whose X connection broke stays in Xlib's handler for good.
    while (!m_ended && !CLiveWindow::IsConnectionLost())
        m_done.wait_for(lock, std::chrono::milliseconds(kPumpMs));
    const bool ended = m_ended;
    lock.unlock();
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
}

void CWindowThread::Hand(const uint32_t* pixels, uint32_t width, uint32_t height)
{
    std::lock_guard<std::mutex> filling(m_fillMu);
    const size_t count = size_t(width) * height;
    // The buffers grow to the frame's size once; later frames reuse them.
    if (m_filling.pixels.size() != count) m_filling.pixels.resize(count);
    std::memcpy(m_filling.pixels.data(), pixels, count * sizeof(uint32_t));
    m_filling.width = width;
    m_filling.height = height;
    {
        std::lock_guard<std::mutex> lock(m_mu);
        std::swap(m_filling, m_newest);
        m_fresh = true;
        ++m_handedCount;
    }
    m_wake.notify_one();
}

bool CWindowThread::IsCloseAsked() const
{
    std::lock_guard<std::mutex> lock(m_mu);
    return m_closeAsked || CLiveWindow::IsDisplayLost();
}

bool CWindowThread::ReadBack(std::vector<uint32_t>& pixels, int& width, int& height)
{
    std::unique_lock<std::mutex> lock(m_mu);
    if (!m_thread.joinable() || m_ended) return false;
    m_readPixels = &pixels;
    m_readAsked = true;
    m_wake.notify_all();
    while (m_readAsked && !m_ended && !CLiveWindow::IsConnectionLost())
        m_done.wait_for(lock, std::chrono::milliseconds(kPumpMs));
    width = m_readWidth;
    height = m_readHeight;
    return m_readOk && !m_readAsked;
}

CLiveWindow::SRect CWindowThread::GetFrameRect()
{
    std::vector<uint32_t> ignored;
    int width = 0, height = 0;
    ReadBack(ignored, width, height);  // once the newest frame is shown
    std::lock_guard<std::mutex> lock(m_mu);
    return m_window.GetFrameRect();
}

}  // namespace live
