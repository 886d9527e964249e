// The back end's choices before the game starts: which display makes a
// window, and what a refused key map says. SDL's own drivers stand in for
// the devices: dummy video, dummy sound.
#include "platform/live/LiveBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/PlatformStartup.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/host/FrameClock.h"
#include "support/TempDir.h"

namespace live_backend_test {

// An X display number no server listens on, by a socket file or an
// abstract socket.
std::string AbsentDisplay()
{
    std::ifstream in("/proc/net/unix");
    const std::string sockets((std::istreambuf_iterator<char>(in)), {});
    for (int number = 4242;; ++number) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (!std::filesystem::exists(socket) && sockets.find(socket + "\n") == std::string::npos)
            return ":" + std::to_string(number);
    }
}

size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

class LiveBackendStart : public testing::Test {
protected:
    static constexpr const char* kSettings[] = {"SDL_VIDEODRIVER", "SDL_AUDIODRIVER", "DISPLAY", "WAYLAND_DISPLAY",
                                                "ZOV_VIDEO", "ZOV_AUDIO", "ZOV_KEY_MAP"};
    void SetUp() override
    {
        for (const char* name : kSettings) unsetenv(name);
        GetFrameBuffer().SetPacing(false);
    }
    void TearDown() override
    {
        live::StopLiveBackend();
        for (const char* name : kSettings) unsetenv(name);
    }
    // The back end started; what it said on the error stream.
    static std::string Start(int& code)
    {
        testing::internal::CaptureStderr();
        code = live::StartLiveBackend("game");
        return testing::internal::GetCapturedStderr();
    }
};

// A display that is not there makes no window, whatever driver SDL would
// fall back on (its "offscreen" one shows nothing): ZOV_VIDEO=window ends
// the program unavailable, the automatic choice plays headless, each with
// one line.
TEST_F(LiveBackendStart, ADisplayThatIsNotThereMakesNoWindow)
{
    const std::string display = AbsentDisplay();
    setenv("DISPLAY", display.c_str(), 1);
    setenv("ZOV_AUDIO", "none", 1);
    setenv("ZOV_VIDEO", "window", 1);
    int code = 0;
    std::string said = Start(code);
    EXPECT_EQ(code, kExitCodeUnavailable) << said;
    EXPECT_FALSE(live::HasLiveWindow());
    EXPECT_EQ(said.rfind("flightgame: ZOV_VIDEO=window: no window on DISPLAY=" + display + " (x11: ", 0), 0u) << said;
    EXPECT_EQ(Lines(said), 1u) << said;
    live::StopLiveBackend();

    setenv("ZOV_VIDEO", "auto", 1);
    said = Start(code);
    EXPECT_EQ(code, -1) << said;
    EXPECT_FALSE(live::HasLiveWindow());
    EXPECT_EQ(said.rfind("flightgame: no window on DISPLAY=" + display + " (x11: ", 0), 0u) << said;
    EXPECT_NE(said.find("; playing headless\n"), std::string::npos) << said;
    EXPECT_EQ(Lines(said), 1u) << said;
}

// The driver the user names counts as showing a window: SDL's dummy one
// here, as the in-process tests use it.
TEST_F(LiveBackendStart, TheDriverTheUserNamesMakesTheWindow)
{
    setenv("DISPLAY", AbsentDisplay().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("ZOV_AUDIO", "none", 1);
    setenv("ZOV_VIDEO", "window", 1);
    int code = 0;
    const std::string said = Start(code);
    EXPECT_EQ(code, -1) << said;
    EXPECT_TRUE(live::HasLiveWindow());
    EXPECT_EQ(said, "");
}

// A refused key map is the run's one line, ahead of anything else the back
// end would say: without a display, in real time, with no pad script, the
// headless line (which says the game plays on) never comes.
TEST_F(LiveBackendStart, ARefusedKeyMapIsTheOnlyLine)
{
    TempDir dir("zov-live-backend");
    setenv("ZOV_KEY_MAP", dir.WriteFile("empty.keys", "# nothing bound\n").c_str(), 1);
    setenv("ZOV_AUDIO", "device", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::StartFrameStepClock(0);
    int code = 0;
    const std::string said = Start(code);
    EXPECT_EQ(code, kExitCodeRefused) << said;
    EXPECT_EQ(said, "flightgame: ZOV_KEY_MAP " + (dir / "empty.keys").string() + ": no key bound\n");
    EXPECT_FALSE(live::HasLiveSound());
}

}  // namespace live_backend_test
