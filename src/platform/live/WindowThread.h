#pragma once
// The window's own thread: SDL's video, the window and every event are
// made, drawn and pumped there and nowhere else, whichever thread swaps the
// frames (the game's, or the movie decoder's). A swap hands its frame over
// (Hand: a copy into the newest of three buffers and a wake-up) and goes on
// without waiting for the display; the thread shows the newest frame it was
// handed and pumps the events at least every kPumpMs whether or not frames
// come, so that a close or a focus change is seen during a long load.
//
// A close is heard by the game at its next swap. A game that hands no frame
// for kCloseGraceMs after the close (it is busy without showing anything: a
// long load) would not hear of it until it is done; the close-unheeded
// handler then runs on the window's thread instead, once.
//
// The events go to the window itself first (the full-screen keys), then to
// the handler given. A pass of events ends (the pass-end handler) when a
// new frame arrives, as a pad is read once a frame, or after kPassMs
// without one.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/LiveWindow.h"

union SDL_Event;

namespace live {

class CWindowThread {
public:
    static constexpr uint32_t kPumpMs = 8;
    static constexpr uint32_t kPassMs = 16;
    // How soon a frame the window could not show yet is tried again.
    static constexpr uint32_t kRetryMs = 1;
    // Longer than the gap between two frames at the slowest rate the game
    // shows (a loading screen's), well inside the tenth of a second a close
    // is to be acted on in.
    static constexpr uint32_t kCloseGraceMs = 40;

    struct SHandlers {
        // On the window's thread once the window is open; false (with the
        // message in error) ends the start.
        std::function<bool(CLiveWindow& window, std::string& error)> started;
        std::function<void(const SDL_Event&)> event;
        std::function<void()> passEnd;
        // On the window's thread before the window closes.
        std::function<void()> stopping;
        // On the window's thread, once, when a close was asked and no frame
        // was handed over for kCloseGraceMs since.
        std::function<void()> closeUnheeded;
    };

    CWindowThread() = default;
    ~CWindowThread() { Stop(); }
    CWindowThread(const CWindowThread&) = delete;
    CWindowThread& operator=(const CWindowThread&) = delete;

    // Starts the thread, which initialises SDL's video and opens the
    // window captioned caption for frames of width x height. False, with
    // the reason in error, when either fails or the started handler refuses
    // (the thread has then ended and SDL's video is shut down again).
    bool Start(const std::string& caption, uint32_t width, uint32_t height, SHandlers handlers, std::string& error);
    // Closes the window, shuts SDL's video down and ends the thread. A
    // thread held by a display that went away is left where it is (it calls
    // into nothing any more). Idempotent.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    // From any thread: the frame to show next (0xAABBGGRR, rows from the
    // top). Waits for nothing but a copy.
    void Hand(const uint32_t* pixels, uint32_t width, uint32_t height);

    // The window was asked to close (its close button, the system's quit),
    // or its display went away.
    bool IsCloseAsked() const;

    // On the window's thread, once the newest frame handed over is shown:
    // what the window shows (tests). False when it cannot be read.
    bool ReadBack(std::vector<uint32_t>& pixels, int& width, int& height);
    // Where the newest frame went (tests).
    CLiveWindow::SRect GetFrameRect();
    // Calls to the window made off the thread that opened it: none by
    // design, whichever thread swaps (tests).
    uint32_t CountCallsOffThread() const { return m_window.CountCallsOffThread(); }
    // Frames shown so far, and the thread (the benchmark times both).
    uint64_t CountShown() const { return m_shownCount.load(std::memory_order_acquire); }
    std::thread::native_handle_type GetNativeHandle() { return m_thread.native_handle(); }

private:
    struct SFrame {
        std::vector<uint32_t> pixels;
        uint32_t width = 0, height = 0;
    };
    void Run(std::string caption, uint32_t width, uint32_t height);
    void Pump();
    void CheckCloseHeard();

    CLiveWindow m_window;
    SHandlers m_handlers;
    std::thread m_thread;
    mutable std::mutex m_mu;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    // Three frames: the one a swap fills, the newest filled, the one shown.
    SFrame m_filling, m_newest, m_shown;
    std::mutex m_fillMu;  // one swap at a time (two threads may swap)
    bool m_fresh = false;
    std::atomic<uint64_t> m_shownCount{0};
    bool m_stop = false;
    bool m_started = false;  // the start has been decided (ok or not)
    bool m_ok = false;
    bool m_ended = false;  // the thread has left its loop and closed the window
    bool m_closeAsked = false;
    // When the close was seen, and the frames handed over until then.
    std::chrono::steady_clock::time_point m_closeSeenAt;
    uint64_t m_handedAtClose = 0;
    uint64_t m_handedCount = 0;
    bool m_closeUnheededRun = false;
    std::string m_error;
    // A read back asked for, and its answer.
    bool m_readAsked = false;
    bool m_readOk = false;
    std::vector<uint32_t>* m_readPixels = nullptr;
    int m_readWidth = 0, m_readHeight = 0;
};

}  // namespace live
