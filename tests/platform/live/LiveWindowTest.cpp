// The window on SDL's dummy video driver: what it shows is read back from
// its renderer and compared with the frame buffer pixel for pixel.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/PlatformStartup.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/host/FrameClock.h"
#include "platform/live/LiveBackend.h"
#include "platform/live/LiveWindow.h"
#include "platform/live/WindowThread.h"
#include "support/SdlAllocationCount.h"
#include "support/XvfbServer.h"

namespace live_window_test {

// A frame whose every pixel differs from its neighbours, so that a pixel
// shown in the wrong place, a row or a column off, is seen.
std::vector<uint32_t> PatternFrame(uint32_t width, uint32_t height)
{
    std::vector<uint32_t> pixels(size_t(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[size_t(y) * width + x] =
                CFrameBuffer::MakePixel(uint8_t(x * 7 + y), uint8_t(y * 13 + x * 3), uint8_t((x ^ y) * 5), uint8_t(x + y));
    return pixels;
}

// What the window shows as 0xAABBGGRR words; alpha is not compared.
std::vector<uint32_t> ReadBack(const live::CLiveWindow& window, int& width, int& height)
{
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(window.ReadBack(pixels, width, height)) << SDL_GetError();
    return pixels;
}

constexpr uint32_t kColour = 0x00FFFFFFu;

class LiveWindow : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override
    {
        window.Close();
        SDL_Quit();
    }
    // Shows the frame in a window of the size given and reads it back.
    std::vector<uint32_t> Show(const std::vector<uint32_t>& frame, uint32_t width, uint32_t height, int windowWidth,
                               int windowHeight, int& outWidth, int& outHeight)
    {
        Resize(windowWidth, windowHeight);
        window.Present(frame.data(), width, height);
        return ReadBack(window, outWidth, outHeight);
    }

    // The window's new size, and the events saying so noted by the window
    // as its thread notes them.
    void Resize(int width, int height)
    {
        SDL_SetWindowSize(window.GetWindow(), width, height);
        SDL_Event event;
        while (SDL_PollEvent(&event)) window.NoteEvent(event);
    }

    live::CLiveWindow window;
};

TEST_F(LiveWindow, OpensCaptionedResizableAtAWholeMultipleWithTheCursorHidden)
{
    std::string error;
    ASSERT_TRUE(window.Open("Caption of the game", 640, 448, error)) << error;
    EXPECT_STREQ(SDL_GetWindowTitle(window.GetWindow()), "Caption of the game");
    EXPECT_NE(SDL_GetWindowFlags(window.GetWindow()) & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    int width = 0, height = 0;
    SDL_GetWindowSize(window.GetWindow(), &width, &height);
    EXPECT_GT(width, 0);
    EXPECT_EQ(width % 640, 0);
    EXPECT_EQ(width / 640 * 448, height);
}

// Whole multiples show each frame pixel as a square of its colour; other
// shapes keep the aspect, centred between black bars.
TEST_F(LiveWindow, ShowsTheFrameScaledWithItsAspectKeptBetweenBlackBars)
{
    std::string error;
    ASSERT_TRUE(window.Open("game", 64, 40, error)) << error;
    const std::vector<uint32_t> frame = PatternFrame(64, 40);
    struct SCase {
        int windowWidth, windowHeight;
        int x, y, scale;  // where the frame lands and its whole scale
    };
    const SCase cases[] = {
        {64, 40, 0, 0, 1}, {128, 80, 0, 0, 2}, {192, 120, 0, 0, 3},
        {228, 80, 50, 0, 2},  // bars left and right
        {128, 110, 0, 15, 2},  // bars above and below
    };
    for (const SCase& c : cases) {
        const std::string label = std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight);
        int outWidth = 0, outHeight = 0;
        const std::vector<uint32_t> shown = Show(frame, 64, 40, c.windowWidth, c.windowHeight, outWidth, outHeight);
        ASSERT_EQ(outWidth, c.windowWidth) << label;
        ASSERT_EQ(outHeight, c.windowHeight) << label;
        const live::CLiveWindow::SRect rect = window.GetFrameRect();
        EXPECT_EQ(rect.x, c.x) << label;
        EXPECT_EQ(rect.y, c.y) << label;
        EXPECT_EQ(rect.width, 64 * c.scale) << label;
        EXPECT_EQ(rect.height, 40 * c.scale) << label;
        size_t wrong = 0, notBlack = 0;
        for (int y = 0; y < outHeight; ++y)
            for (int x = 0; x < outWidth; ++x) {
                const uint32_t pixel = shown[size_t(y) * outWidth + x] & kColour;
                const bool inside = x >= c.x && x < c.x + 64 * c.scale && y >= c.y && y < c.y + 40 * c.scale;
                if (!inside) {
                    notBlack += pixel != 0;
                    continue;
                }
                const uint32_t expected = frame[size_t((y - c.y) / c.scale) * 64 + (x - c.x) / c.scale] & kColour;
                wrong += pixel != expected;
            }
        EXPECT_EQ(wrong, 0u) << label;
        EXPECT_EQ(notBlack, 0u) << label;
    }
}

TEST_F(LiveWindow, FitsOddShapesInsideTheOutputCentred)
{
    struct SCase {
        uint32_t width, height;
        int32_t outWidth, outHeight;
        live::CLiveWindow::SRect rect;
    };
    const SCase cases[] = {
        {640, 448, 1280, 896, {0, 0, 1280, 896}},     {640, 448, 1920, 1080, {189, 0, 1542, 1080}},
        {640, 448, 800, 1000, {0, 220, 800, 560}},     {640, 448, 1, 1, {0, 0, 1, 0}},
        {640, 448, 0, 100, {0, 0, 0, 0}},
    };
    for (const SCase& c : cases) {
        const live::CLiveWindow::SRect r = live::CLiveWindow::FitFrame(c.width, c.height, c.outWidth, c.outHeight);
        EXPECT_EQ(r.x, c.rect.x) << c.outWidth << "x" << c.outHeight;
        EXPECT_EQ(r.y, c.rect.y) << c.outWidth << "x" << c.outHeight;
        EXPECT_EQ(r.width, c.rect.width) << c.outWidth << "x" << c.outHeight;
        EXPECT_EQ(r.height, c.rect.height) << c.outWidth << "x" << c.outHeight;
    }
}

TEST_F(LiveWindow, F11AndAltEnterSwitchFullScreenAndAreNotPassedOn)
{
    std::string error;
    ASSERT_TRUE(window.Open("game", 64, 40, error)) << error;
    auto key = [](Uint32 type, SDL_Keycode sym, Uint16 mod, Uint8 repeat = 0) {
        SDL_Event event{};
        event.type = type;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        event.key.repeat = repeat;
        return event;
    };
    EXPECT_TRUE(window.HandleKey(key(SDL_KEYDOWN, SDLK_F11, KMOD_NONE)));
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_NE(SDL_GetWindowFlags(window.GetWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_TRUE(window.HandleKey(key(SDL_KEYUP, SDLK_F11, KMOD_NONE)));
    // A held key repeating does not switch back and forth.
    EXPECT_TRUE(window.HandleKey(key(SDL_KEYDOWN, SDLK_F11, KMOD_NONE, 1)));
    EXPECT_TRUE(window.IsFullScreen());
    EXPECT_TRUE(window.HandleKey(key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT)));
    EXPECT_FALSE(window.IsFullScreen());
    EXPECT_EQ(SDL_GetWindowFlags(window.GetWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    // Enter alone is the game's (START), as is any other key.
    EXPECT_FALSE(window.HandleKey(key(SDL_KEYDOWN, SDLK_RETURN, KMOD_NONE)));
    EXPECT_FALSE(window.HandleKey(key(SDL_KEYDOWN, SDLK_a, KMOD_NONE)));
    EXPECT_FALSE(window.IsFullScreen());
    // Enter pressed alone and released with Alt held: the release reaches
    // the game, or START would stay held.
    EXPECT_FALSE(window.HandleKey(key(SDL_KEYUP, SDLK_RETURN, KMOD_LALT)));
    EXPECT_FALSE(window.IsFullScreen());
}

TEST_F(LiveWindow, PresentingAFrameAllocatesNothingOnceItsSizeIsKnown)
{
    std::string error;
    ASSERT_TRUE(window.Open("game", 640, 448, error)) << error;
    Resize(1280, 896);
    const std::vector<uint32_t> frame = PatternFrame(640, 448);
    window.Present(frame.data(), 640, 448);
    window.Present(frame.data(), 640, 448);
    EXPECT_EQ(window.GetFrameRect().width, 1280);
    // SDL's own allocations, counted from here on.
    const CSdlAllocationCount sdlAllocations;
    for (int i = 0; i < 50; ++i) window.Present(frame.data(), 640, 448);
    EXPECT_EQ(sdlAllocations.Count(), 0u);
}

// Shows the frame, trying again while the window says it must wait; false
// when it waited more than two seconds.
bool PresentShown(live::CLiveWindow& window, const std::vector<uint32_t>& frame)
{
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
         std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(std::chrono::milliseconds(1)))
        if (window.Present(frame.data(), 640, 448)) return true;
    return false;
}

// The frame read back from the window is the frame given, at 2x.
size_t WrongPixels(const live::CLiveWindow& window, const std::vector<uint32_t>& frame)
{
    int width = 0, height = 0;
    const std::vector<uint32_t> shown = ReadBack(window, width, height);
    if (width < 1280 || height < 896) return SIZE_MAX;
    size_t wrong = 0;
    for (int y = 0; y < 896; ++y)
        for (int x = 0; x < 1280; ++x)
            wrong += (shown[size_t(y) * size_t(width) + size_t(x)] & kColour) !=
                     (frame[size_t(y / 2) * 640 + size_t(x / 2)] & kColour);
    return wrong;
}

// A window on an X display of the test's own (Xvfb, no window manager),
// opened for frames of 640 x 448 at twice their size.
class LiveWindowOnX : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (make test installs it)";
        ASSERT_TRUE(server.Start(xvfb, "1600x1200x24"));
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        sdl = true;
        std::string error;
        ASSERT_TRUE(window.Open("game", 640, 448, error)) << error;
    }
    void TearDown() override
    {
        window.Close();
        if (sdl) SDL_Quit();
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("DISPLAY");
    }

    CXvfb server;
    bool sdl = false;
    live::CLiveWindow window;
};

// The window on an X display of the test's own with no window manager,
// where a full-screen request is never granted though SDL takes the window
// for the display's size: the frame stays fitted to the window's real size,
// in full screen and back, every pixel in its place.
TEST_F(LiveWindowOnX, FullScreenWithoutAWindowManagerKeepsTheFrameFittedToTheRealWindow)
{
    {
        EXPECT_EQ(window.GetRenderer(), nullptr) << "no graphics hardware here: the surface is drawn";
        EXPECT_TRUE(window.UsesOwnSharedMemory()) << "a local X server shares memory with the program";
        const std::vector<uint32_t> frame = PatternFrame(640, 448);
        for (int toggle = 0; toggle < 3; ++toggle) {
            const std::string label = "after " + std::to_string(toggle) + " switches";
            for (int i = 0; i < 30; ++i) {
                SDL_Event event;
                while (SDL_PollEvent(&event)) window.NoteEvent(event);
                SDL_Delay(10);
            }
            int realWidth = 0, realHeight = 0;
            window.GetRealSize(realWidth, realHeight);
            EXPECT_EQ(realWidth, 1280) << label;
            EXPECT_EQ(realHeight, 896) << label;
            EXPECT_TRUE(PresentShown(window, frame)) << label;
            const live::CLiveWindow::SRect rect = window.GetFrameRect();
            EXPECT_EQ(rect.x, 0) << label;
            EXPECT_EQ(rect.y, 0) << label;
            EXPECT_EQ(rect.width, 1280) << label;
            EXPECT_EQ(rect.height, 896) << label;
            EXPECT_EQ(WrongPixels(window, frame), 0u) << label;
            window.ToggleFullScreen();
        }
        EXPECT_EQ(window.CountCallsOffThread(), 0u);
    }
}

// Every allocation of the process, on every thread and in every library
// (SDL's, the X library's): counted by the C library's allocation
// functions below while gCounting is set. The sanitizer tree keeps those
// functions to its run-time.
std::atomic<bool> gCounting{false};
std::atomic<uint64_t> gAllocations{0};
void NoteAllocation()
{
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

// The window's own shared memory on an X display: a frame is never drawn
// over an image the display has not read yet (it waits, and is shown once
// the display has caught up), and showing frames takes nothing from the
// heap anywhere in the process, as no answer comes back from the display.
TEST_F(LiveWindowOnX, AFrameWaitsForTheDisplayToReadTheLastAndShowingAllocatesNothing)
{
    {
        ASSERT_TRUE(window.UsesOwnSharedMemory());
        SDL_Event event;
        for (int i = 0; i < 10; ++i) {
            while (SDL_PollEvent(&event)) window.NoteEvent(event);
            SDL_Delay(10);
        }
        const std::vector<uint32_t> first = PatternFrame(640, 448);
        std::vector<uint32_t> second = first, third = first;
        for (uint32_t& pixel : second) pixel ^= 0x00FF00FFu;
        for (uint32_t& pixel : third) pixel ^= 0x0000FF00u;
        ASSERT_TRUE(PresentShown(window, first));
        ASSERT_EQ(window.GetFrameRect().width, 1280);

#ifndef ZOV_SANITIZED_TESTS
        gAllocations = 0;
        gCounting = true;
        for (int i = 0; i < 60; ++i) {
            EXPECT_TRUE(PresentShown(window, i % 2 ? first : second));
            while (SDL_PollEvent(&event)) window.NoteEvent(event);
        }
        gCounting = false;
        EXPECT_EQ(gAllocations.load(), 0u) << "allocations in 60 frames shown";
#endif

        // The display stopped once it has read the first frame: the second
        // is put, the third waits and draws nothing over it.
        ASSERT_TRUE(PresentShown(window, first));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(server.Pid(), SIGSTOP);
        EXPECT_TRUE(window.Present(second.data(), 640, 448));
        EXPECT_FALSE(window.Present(third.data(), 640, 448));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(window.Present(third.data(), 640, 448));
        EXPECT_EQ(WrongPixels(window, second), 0u) << "the image the display was still to read was drawn over";
        kill(server.Pid(), SIGCONT);
        EXPECT_TRUE(PresentShown(window, third)) << "the display caught up and the frame was still not shown";
        EXPECT_EQ(WrongPixels(window, third), 0u);
        EXPECT_EQ(window.CountCallsOffThread(), 0u);
    }
}

// The program's back end on the dummy driver: every swap shows its frame,
// and closing the window asks the game to end once.
class LiveBackendWindow : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("DISPLAY", ":dummy", 1);
        setenv("ZOV_VIDEO", "window", 1);
        setenv("ZOV_AUDIO", "none", 1);
        GetFrameBuffer().SetPacing(false);
    }
    void TearDown() override
    {
        live::SetLiveCloseHandler(nullptr, nullptr);
        live::StopLiveBackend();
        for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "ZOV_VIDEO", "ZOV_AUDIO"}) unsetenv(name);
    }
};

// The window's calls all on its own thread, whichever thread swaps (the
// movie decoder swaps from its own): every swap's frame is shown, and a
// close is seen while nothing swaps and acted on, once, at the next swap.
TEST_F(LiveBackendWindow, EverySwapShowsTheFrontBufferOnTheWindowsThreadAndClosingAsksOnce)
{
    ASSERT_EQ(live::StartLiveBackend("game"), -1);
    ASSERT_TRUE(live::HasLiveWindow());
    EXPECT_FALSE(live::HasLiveSound());
    int closes = 0;
    live::SetLiveCloseHandler([](void* count) { ++*static_cast<int*>(count); }, &closes);
    CFrameBuffer& frame = GetFrameBuffer();
    const uint32_t pixels[] = {CFrameBuffer::MakePixel(200, 10, 30, 255), CFrameBuffer::MakePixel(1, 2, 250, 255),
                               CFrameBuffer::MakePixel(9, 99, 199, 255)};
    for (size_t i = 0; i < std::size(pixels); ++i) {
        // The last from another thread, as the movie decoder swaps.
        auto swap = [&] {
            frame.FillBack(pixels[i]);
            frame.Swap();
        };
        if (i + 1 == std::size(pixels))
            std::thread(swap).join();
        else
            swap();
        int width = 0, height = 0;
        std::vector<uint32_t> shown;
        ASSERT_TRUE(live::ReadLiveWindow(shown, width, height));
        // The window opens at the frame's size on the dummy driver's display.
        ASSERT_EQ(width, int(frame.GetWidth()));
        ASSERT_EQ(height, int(frame.GetHeight()));
        size_t wrong = 0;
        for (size_t at = 0; at < shown.size(); ++at) wrong += (shown[at] & kColour) != (pixels[i] & kColour);
        EXPECT_EQ(wrong, 0u) << "frame " << i;
    }
    EXPECT_EQ(live::CountLiveWindowCallsOffThread(), 0u);
    for (int i = 0; i < 2; ++i) {
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = 1;
        SDL_PushEvent(&close);
        // Pumped on the window's thread within its period, with no swap.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * live::CWindowThread::kPumpMs));
        EXPECT_EQ(closes, i);
        frame.Swap();
        EXPECT_EQ(closes, 1);
    }
}

// A close the game would hear of at its next swap: while frames come, it
// does, and nothing else runs; when none comes (a long load), the handler
// that ends the run runs instead, on the window's thread, soon after the
// close, and the game is not asked again when it swaps later.
TEST_F(LiveBackendWindow, ACloseWithNoFrameComingEndsTheRunFromTheWindowsThreadAndOnlyThen)
{
    ASSERT_EQ(live::StartLiveBackend("game"), -1);
    struct SCloses {
        std::atomic<int> heard{0}, atOnce{0};
        std::atomic<std::thread::id> atOnceThread{};
        std::chrono::steady_clock::time_point atOnceAt{};
    } closes;
    const live::CloseHandler heard = [](void* c) { ++static_cast<SCloses*>(c)->heard; };
    const live::CloseHandler atOnce = [](void* c) {
        auto* counted = static_cast<SCloses*>(c);
        counted->atOnceAt = std::chrono::steady_clock::now();
        counted->atOnceThread = std::this_thread::get_id();
        ++counted->atOnce;
    };
    live::SetLiveCloseHandler(heard, &closes, atOnce);
    auto close = [] {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        event.window.windowID = 1;
        SDL_PushEvent(&event);
    };
    CFrameBuffer& frame = GetFrameBuffer();
    // Frames every 10 ms: the swap hears of the close.
    close();
    for (int i = 0; i < 20; ++i) {
        frame.Swap();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(closes.heard.load(), 1);
    EXPECT_EQ(closes.atOnce.load(), 0);

    live::StopLiveBackend();
    closes.heard = 0;
    ASSERT_EQ(live::StartLiveBackend("game"), -1);
    live::SetLiveCloseHandler(heard, &closes, atOnce);
    frame.Swap();
    // No frame after the close.
    const auto closedAt = std::chrono::steady_clock::now();
    close();
    for (auto end = closedAt + std::chrono::seconds(2); closes.atOnce == 0 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(closes.atOnce.load(), 1);
    const double ms = std::chrono::duration<double, std::milli>(closes.atOnceAt - closedAt).count();
    EXPECT_GE(ms, double(live::CWindowThread::kCloseGraceMs));
    EXPECT_LT(ms, 100.0) << "the close is to be acted on within a tenth of a second";
    EXPECT_NE(closes.atOnceThread.load(), std::this_thread::get_id());
    frame.Swap();
    EXPECT_EQ(closes.heard.load(), 0) << "both ends ran";
    EXPECT_EQ(closes.atOnce.load(), 1);
}

TEST_F(LiveBackendWindow, NoSoundDeviceIsSaidInOneLineAndTheGamePlaysOn)
{
    setenv("ZOV_AUDIO", "device", 1);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    const int code = live::StartLiveBackend("game");
    const std::string said = testing::internal::GetCapturedStderr();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(code, -1);
    EXPECT_TRUE(live::HasLiveWindow());
    EXPECT_FALSE(live::HasLiveSound());
    EXPECT_EQ(said.rfind("flightgame: no sound device: ", 0), 0u) << said;
    EXPECT_NE(said.find("; playing on without sound\n"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(LiveBackendWindow, AWindowAskedForWithoutADisplayEndsTheProgramUnavailable)
{
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_EQ(live::StartLiveBackend("game"), kExitCodeUnavailable);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "flightgame: ZOV_VIDEO=window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
    EXPECT_FALSE(live::HasLiveWindow());
    // Automatic, without a display: headless. In real time with no pad
    // script nothing can reach the game, which one line says; a fixed-step
    // run is left without a word.
    setenv("ZOV_VIDEO", "auto", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(live::StartLiveBackend("game"), -1);
    const std::string realTime = testing::internal::GetCapturedStderr();
    EXPECT_EQ(realTime.rfind("flightgame: no display (neither DISPLAY nor WAYLAND_DISPLAY is set) and no pad script "
                             "(ZOV_PAD_SCRIPT): playing headless in real time with no input",
                             0),
              0u)
        << realTime;
    EXPECT_EQ(std::count(realTime.begin(), realTime.end(), '\n'), 1) << realTime;
    EXPECT_FALSE(live::HasLiveWindow());
    host::StartFrameStepClock(16);
    testing::internal::CaptureStderr();
    EXPECT_EQ(live::StartLiveBackend("game"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    host::StartFrameStepClock(0);
    EXPECT_FALSE(live::HasLiveWindow());
}

}  // namespace live_window_test

#ifndef ZOV_SANITIZED_TESTS
#include "support/LibraryAllocationCount.h"
void CountLibraryAllocation() { live_window_test::NoteAllocation(); }
#endif
