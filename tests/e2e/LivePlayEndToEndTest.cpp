// flightgame played live, as a player plays it: in a window on a display of
// the test's own (Xvfb), its keys typed into the window with xdotool, and
// its sound on SDL's file-writing sound driver. What the window shows is
// read from the display and compared with the game's own screen shot of the
// same frame; the sound device's file is compared with the WAV file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/PlatformStartup.h"
#include "e2e/LiveDisplay.h"
#include "e2e/MissionLog.h"
#include "support/RunProgram.h"
#include "support/SampleDiscCopy.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace live_play_test {

using missionlog::Occurrences;
using Clock = std::chrono::steady_clock;

// Runs a command with DISPLAY set; its standard output.
std::string RunWithDisplay(const std::string& display, const std::string& command)
{
    std::string out;
    FILE* pipe = popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

// The game's window on the display (its id, as xdotool gives it), once it
// is there; empty when it does not come within a minute.
std::string WaitForGameWindow(const std::string& display)
{
    std::string window;
    for (auto end = Clock::now() + std::chrono::seconds(60); window.empty() && Clock::now() < end;) {
        window = RunWithDisplay(display, "xdotool search --name '^Project Voskar$'");
        if (window.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return window;
}

// Waits until a file appears in dir (its name starting with stem), up to
// the time given.
bool WaitForFile(int inotify, const std::string& stem, std::chrono::seconds limit)
{
    const auto end = Clock::now() + limit;
    alignas(inotify_event) char buffer[4096];
    while (Clock::now() < end) {
        pollfd wait{inotify, POLLIN, 0};
        if (poll(&wait, 1, 200) != 1) continue;
        const ssize_t got = read(inotify, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::string(event->name).find(stem) != std::string::npos) return true;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
    return false;
}

// The sanitizers' settings for a live run: the display's, the GL driver's
// and the message bus's libraries that SDL loads keep allocations to the
// process's end (some in a driver unloaded by then), which the leak check
// would take for the program's; every headless run still checks the
// program's own.
std::string LiveSanitizerOptions()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    return std::string(options ? options : "") + ":detect_leaks=0";
}

// The sample mission's buttons up to play, then a short fight: the same in a
// pad script (frames) and as keys (the default key map's). Triangle skips
// the intro movie, START leaves the start page, cross starts play once the
// mission has loaded, R1 fires and the stick turns.
struct SPress {
    uint32_t frame;
    const char* button;
    const char* key;
};
const SPress kPresses[] = {
    {480, "btn_triangle", "v"}, {500, "btn_triangle", "v"}, {520, "btn_triangle", "v"}, {540, "btn_triangle", "v"},
    {560, "btn_start", "Return"}, {760, "btn_x", "space"},   {860, "btn_r1", "e"},        {890, "btn_r1", "e"},
    {920, "btn_r1", "e"},
};

class LivePlay : public testing::Test {};

TEST_F(LivePlay, KeysInTheWindowPlayAsThePadDoesAndTheWindowShowsTheFrameAndClosesWithFive)
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (make test installs it): no display to open the window on";
    ASSERT_FALSE(FindProgram("xdotool").empty()) << "xdotool is not installed (make test installs it)";
    CXvfb server;
    ASSERT_TRUE(server.Start(xvfb)) << "Xvfb did not start";
    CLiveDisplay display;
    ASSERT_TRUE(display.Open(server.Display())) << server.Display();

    // A run of its own for each try: the program is held as the start-up's
    // screen shot is begun, right after the frame it holds was shown, and
    // the window read then. A machine so loaded that the test woke only
    // after the next frame was shown is told by the pixels, and tried once
    // more.
    struct SLiveRun {
        std::unique_ptr<TempDir> dir;
        std::future<SProgramRun> running;
        unsigned long id = 0;
        size_t wrong = 0;
        int scale = 0;
    };
    auto launch = [&](SLiveRun& run) {
        run.dir = std::make_unique<TempDir>("zov-live");
        const TempDir& dir = *run.dir;
        dir.MakeDir("host");
        dir.MakeDir("cards");
        const int inotify = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(inotify_add_watch(inotify, (dir / "host").c_str(), IN_CREATE | IN_MOVED_TO), 0);
        SFlightgameOptions options;
        options.workingDirectory = dir.Path();
        options.hostRoot = dir / "host";
        options.paced = true;
        options.timeoutSeconds = 300.0;
        options.environment["DISPLAY"] = server.Display();
        options.environment["WAYLAND_DISPLAY"] = std::nullopt;
        options.environment["ZOV_VIDEO"] = "window";
        options.environment["ZOV_FRAME_STEP_MS"] = "16";
        options.environment["ZOV_CARD_ROOT"] = (dir / "cards").string();
        options.environment["ZOV_KEY_MAP"] = std::nullopt;
        options.environment["ASAN_OPTIONS"] = LiveSanitizerOptions();
        run.running = std::async(std::launch::async, [options] { return RunFlightgame(SourceDir() / "data/disc", options); });

        // The window, captioned with the game's caption, and its program.
        const std::string window = WaitForGameWindow(server.Display());
        ASSERT_FALSE(window.empty()) << "no window captioned \"Project Voskar\"";
        run.id = std::stoul(window);
        const pid_t pid = pid_t(std::stol(RunWithDisplay(server.Display(), "xdotool getwindowpid " + window)));
        ASSERT_GT(pid, 0);

        ASSERT_TRUE(WaitForFile(inotify, "screen.tga", std::chrono::seconds(120))) << "no screen shot";
        // The window's own thread shows a frame a moment after its swap: a
        // few looks, the program held for each, while the shot is written.
        std::vector<SWindowImage> looks;
        for (int look = 0; look < 5; ++look) {
            if (look > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kill(pid, SIGSTOP);
            looks.push_back(display.ReadWindow(run.id));
            kill(pid, SIGCONT);
        }
        close(inotify);
        SScreenShot shot;
        for (auto end = Clock::now() + std::chrono::seconds(30); shot.Empty() && Clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            shot = ReadScreenShot(dir / "host/screen.tga");
        }
        ASSERT_FALSE(shot.Empty());
        ASSERT_GT(shot.width, 0u);
        // The look that shows the shot's frame, if one does: the fewest
        // pixels unlike it.
        run.wrong = SIZE_MAX;
        for (const SWindowImage& shown : looks) {
            run.scale = shown.width / int(shot.width);
            ASSERT_GE(run.scale, 1);
            ASSERT_EQ(shown.width, int(shot.width) * run.scale);
            ASSERT_EQ(shown.height, int(shot.height) * run.scale);
            size_t wrong = 0;
            for (int y = 0; y < shown.height; ++y)
                for (int x = 0; x < shown.width; ++x) {
                    const auto rgb = shot.Rgb(uint32_t(x / run.scale), uint32_t(y / run.scale));
                    const uint32_t expected = uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | uint32_t(rgb[2]);
                    wrong += shown.rgb[size_t(y) * shown.width + x] != expected;
                }
            run.wrong = std::min(run.wrong, wrong);
        }
    };
    SLiveRun run;
    launch(run);
    if (HasFatalFailure()) return;
    if (run.wrong != 0) {
        std::printf("the window had moved on from the screen shot's frame (%zu pixels): once more\n", run.wrong);
        display.AskToClose(run.id);
        run.running.get();
        run = SLiveRun{};
        launch(run);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(run.wrong, 0u) << "pixels of the window unlike the screen shot's at " << run.scale << "x";
    const unsigned long id = run.id;

    // The keys, at the pad script's frames (paced, a frame is a 60th of a
    // second), counted from the screen shot's frame.
    RunWithDisplay(server.Display(), "xdotool windowfocus --sync " + std::to_string(id) + " mousemove --window " +
                                         std::to_string(id) + " 10 10");
    const auto start = Clock::now();
    const uint32_t shotFrame = kPresses[0].frame - 100;
    for (const SPress& press : kPresses) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds((press.frame - shotFrame) * 1000 / 60));
        RunWithDisplay(server.Display(), std::string("xdotool keydown ") + press.key + " sleep 0.1 keyup " + press.key);
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    display.AskToClose(id);
    const SProgramRun live = run.running.get();
    EXPECT_EQ(live.exitCode, 5) << live.err;
    EXPECT_FALSE(live.timedOut);

    // The same buttons from a pad script, headless, then select.
    std::string script;
    for (const SPress& press : kPresses)
        script += std::to_string(press.frame) + " press " + press.button + "\n" + std::to_string(press.frame + 6) +
                  " release " + press.button + "\n";
    script += "1060 press btn_select\n1066 release btn_select\n";
    TempDir scripted("zov-live-pad");
    SFlightgameOptions padOptions;
    padOptions.workingDirectory = scripted.Path();
    padOptions.hostRoot = scripted.MakeDir("host");
    padOptions.timeoutSeconds = 300.0;
    padOptions.environment["ZOV_FRAME_STEP_MS"] = "16";
    padOptions.environment["ZOV_CARD_ROOT"] = scripted.MakeDir("cards").string();
    padOptions.environment["ZOV_PAD_SCRIPT"] = scripted.WriteFile("fight.pad", script).string();
    const SProgramRun pad = RunFlightgame(SourceDir() / "data/disc", padOptions);
    EXPECT_EQ(pad.exitCode, 5) << pad.err;
    for (const char* line : {"INFO: Loading start page", "INFO: Loading mission resource m01_informant.wrl...",
                             "INFO: Craft \"pilot\" is now player #1.",
                             "INFO: Overseer: The mission loaded 119 resources. 119 were expected."}) {
        EXPECT_EQ(Occurrences(pad.out, line), 1u) << "pad script: " << line;
        EXPECT_EQ(Occurrences(live.out, line), Occurrences(pad.out, line)) << "keys: " << line;
    }
}

// The interleaved 16-bit samples of a file from byte skip on.
std::vector<int16_t> ReadSamples(const std::filesystem::path& file, size_t skip)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples(bytes.size() > skip ? (bytes.size() - skip) / 2 : 0);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint8_t(bytes[skip + 2 * i]) | uint16_t(uint8_t(bytes[skip + 2 * i + 1])) << 8);
    return samples;
}

size_t FirstSoundFrame(const std::vector<int16_t>& samples)
{
    size_t at = 0;
    while (at + 1 < samples.size() && samples[at] == 0 && samples[at + 1] == 0) at += 2;
    return at / 2;
}

// The machine's load over the last minute against its processors.
bool MachineIsLoaded()
{
    std::ifstream in("/proc/loadavg");
    double load = 0.0;
    in >> load;
    return load > double(std::thread::hardware_concurrency()) / 2.0;
}

// Real-time play with the sound on the device (SDL's file-writing driver)
// and in the WAV file at once: from the first sound on, the device receives
// the same samples as the file for ten seconds, with nothing between them
// but the silence of an underrun, whatever the machine's load (nothing is
// dropped: sound time follows the device's clock), and in a minute of play
// at the machine's normal load it never runs dry. Run alone: a loaded
// machine holds the mixing thread back past what the device has queued.
TEST_F(LivePlay, TheSoundDeviceReceivesTheWavFilesSamplesWithoutUnderruns)
{
    const bool sanitized = missionlog::RunsOfAScenario() == 1;
    const uint32_t seconds = sanitized ? 12 : 60;
    TempDir dir("zov-live-sound");
    const std::filesystem::path disc = dir / "quitting";
    {
        SampleDiscCopy copy(disc);
        copy.AddAutoExecLines("");
        copy.WriteIndex();
    }
    SFlightgameOptions options;
    options.workingDirectory = dir.Path();
    options.hostRoot = dir.MakeDir("host");
    options.paced = true;
    options.timeoutSeconds = 300.0;
    options.environment["ZOV_VIDEO"] = "none";
    options.environment["ZOV_AUDIO"] = "device";
    options.environment["SDL_AUDIODRIVER"] = "disk";
    options.environment["ASAN_OPTIONS"] = LiveSanitizerOptions();
    options.environment["SDL_DISKAUDIOFILE"] = (dir / "device.raw").string();
    options.environment["ZOV_SOUND_WAV"] = (dir / "out.wav").string();
    options.environment["ZOV_SOUND_TAIL_MS"] = std::to_string(seconds * 1000);
    options.environment["ZOV_CARD_ROOT"] = dir.MakeDir("cards").string();
    const bool loadedBefore = MachineIsLoaded();
    const SProgramRun run = RunFlightgame(disc, options);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("no sound device"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("too late"), std::string::npos) << run.err;
    const bool dry = run.err.find("ran dry") != std::string::npos;
    if (loadedBefore || MachineIsLoaded())
        std::printf("the machine was loaded: underruns not checked (%s)\n", dry ? "some counted" : "none counted");
    else
        EXPECT_FALSE(dry) << run.err;

    const std::vector<int16_t> wav = ReadSamples(dir / "out.wav", 44), device = ReadSamples(dir / "device.raw", 0);
    const size_t wavFirst = FirstSoundFrame(wav), deviceFirst = FirstSoundFrame(device);
    constexpr size_t kTenSeconds = 480000;
    ASSERT_GE(wav.size() / 2, wavFirst + kTenSeconds);
    ASSERT_GE(device.size() / 2, deviceFirst + kTenSeconds) << "the device played less than ten seconds of sound";
    // Frame by frame, an underrun's silence skipped.
    size_t next = wavFirst * 2, at = deviceFirst * 2;
    const size_t end = (wavFirst + kTenSeconds) * 2;
    for (; next < end && at + 1 < device.size(); at += 2) {
        if (device[at] == wav[next] && device[at + 1] == wav[next + 1])
            next += 2;
        else if (device[at] != 0 || device[at + 1] != 0)
            break;
    }
    EXPECT_EQ(next, end) << "the device differs from the file at frame " << (next / 2 - wavFirst) << " of the sound";
}

// The display going away under a windowed game, each way it can: the X
// server ending, the program's connection killed (xkill), the window
// destroyed by another program. The game ends as when its window is closed,
// every time: exit 5, one line naming the display, no crash.
TEST_F(LivePlay, ALostDisplayEndsTheGameWithFiveAndOneLine)
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed (make test installs it): no display to open the window on";
    ASSERT_FALSE(FindProgram("xdotool").empty()) << "xdotool is not installed (make test installs it)";
    for (const char* way : {"the X server ends", "xkill", "destroyed from outside"}) {
        CXvfb server;
        ASSERT_TRUE(server.Start(xvfb)) << "Xvfb did not start";
        TempDir dir("zov-live-lost");
        SFlightgameOptions options;
        options.workingDirectory = dir.Path();
        options.hostRoot = dir.MakeDir("host");
        options.paced = true;
        options.timeoutSeconds = 120.0;
        options.environment["DISPLAY"] = server.Display();
        options.environment["WAYLAND_DISPLAY"] = std::nullopt;
        options.environment["ZOV_VIDEO"] = "window";
        options.environment["ZOV_AUDIO"] = "none";
        options.environment["ZOV_CARD_ROOT"] = dir.MakeDir("cards").string();
        options.environment["ASAN_OPTIONS"] = LiveSanitizerOptions();
        std::future<SProgramRun> running =
            std::async(std::launch::async, [options] { return RunFlightgame(SourceDir() / "data/disc", options); });
        const std::string window = WaitForGameWindow(server.Display());
        if (window.empty()) {
            const SProgramRun run = running.get();
            FAIL() << way << ": no window captioned \"Project Voskar\" (exit " << run.exitCode << "): " << run.err;
        }
        // Into the intro movie, frames coming from its decoder.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const std::string way_ = way;
        if (way_ == "xkill")
            RunWithDisplay(server.Display(), "xdotool windowkill " + window);
        else if (way_ == "destroyed from outside") {
            // The test's own connection ends before any server does.
            CLiveDisplay display;
            ASSERT_TRUE(display.Open(server.Display())) << server.Display();
            display.Destroy(std::stoul(window));
        } else
            server.Stop(SIGKILL);
        const SProgramRun run = running.get();
        EXPECT_FALSE(run.timedOut) << way;
        EXPECT_EQ(run.signal, 0) << way << ": " << run.err;
        EXPECT_EQ(run.exitCode, 5) << way << ": " << run.err;
        EXPECT_EQ(Occurrences(run.err, "flightgame: the display " + server.Display() + " was lost ("), 1u)
            << way << ": " << run.err;
    }
}

}  // namespace live_play_test
