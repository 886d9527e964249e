// flightgame played live, as a player plays it: in a window on a display of
// the test's own (Xvfb), its keys typed into the window with xdotool, and
// its sound on SDL's file-writing sound driver. What the window shows is
// read from the display and compared with the game's own screen shot of the
// same frame; the sound device's file is compared with the WAV file. What
// the keys did is read from the log (hits on a craft sitting ahead) and
// from the craft trace (the player's craft turning).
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/PlatformStartup.h"
#include "e2e/LiveDisplay.h"
#include "gameflow/MemCard.h"
#include "e2e/MissionLog.h"
#include "e2e/StillTarget.h"
#include "support/RunProgram.h"
#include "support/SampleDiscCopy.h"
#include "support/SkipPolicy.h"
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
// mission has loaded, R1 fires at a craft sitting still ahead, and the left
// stick, pushed left for half a second, turns the craft left.
struct SPress {
    uint32_t frame;
    const char* down;  // the pad script's words, then the key's name
    const char* up;
    const char* key;
    uint32_t held = 6;  // frames
};
const SPress kPresses[] = {
    {480, "press btn_triangle", "release btn_triangle", "v"},
    {500, "press btn_triangle", "release btn_triangle", "v"},
    {520, "press btn_triangle", "release btn_triangle", "v"},
    {540, "press btn_triangle", "release btn_triangle", "v"},
    {560, "press btn_start", "release btn_start", "Return"},
    {760, "press btn_x", "release btn_x", "space"},
    {860, "press btn_r1", "release btn_r1", "e"},
    {890, "press btn_r1", "release btn_r1", "e"},
    {920, "press btn_r1", "release btn_r1", "e"},
    {950, "stick left 0 128", "stick left 128 128", "Left", 30},
};

// The target the shots are fired at, 700 units ahead of the player's start
// (stilltarget::TargetLines), and the line each hit logs.
const char* const kTargetHit = "Player's bolt hit the target.";
void AddTarget(const std::filesystem::path& root)
{
    SampleDiscCopy disc(root);
    const std::string mission = disc.PackItem("m01_informant.wrl");
    disc.SetPackItem("m01_informant.wrl", mission + stilltarget::TargetLines(mission, 0.0, 700.0, kTargetHit));
    disc.WriteIndex();
}

// The frames a running game's craft trace has reached, read as it grows.
class CTraceFollower {
public:
    explicit CTraceFollower(const std::filesystem::path& path) : mIn(path, std::ios::binary) {}
    // Whether the trace reaches the frame within two minutes.
    bool WaitForFrame(uint64_t frame)
    {
        const auto end = Clock::now() + std::chrono::minutes(2);
        while (mFrame < frame || !mSeen) {
            if (!Read() && Clock::now() > end) return false;
            if (mFrame < frame || !mSeen) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    // Whether anything new was read.
    bool Read()
    {
        char buffer[4096];
        mIn.clear();
        mIn.read(buffer, sizeof buffer);
        const std::streamsize got = mIn.gcount();
        for (std::streamsize i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                mLine += buffer[i];
                continue;
            }
            if (mLine.rfind("frame ", 0) == 0) {
                mFrame = std::strtoull(mLine.c_str() + 6, nullptr, 10);
                mSeen = true;
            }
            mLine.clear();
        }
        return got > 0;
    }

    std::ifstream mIn;
    std::string mLine;
    uint64_t mFrame = 0;
    bool mSeen = false;
};

// The furthest the player's craft turned left: the least x of its forward
// axis (it starts facing north, x 0) over the frames of a craft trace.
double FurthestLeft(const std::filesystem::path& trace)
{
    std::ifstream in(trace);
    double least = 1.0;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, name;
        double position[3] = {}, forwardX = 1.0;
        if (!(words >> kind >> name) || kind != "craft" || name != "pilot") continue;
        if (words >> position[0] >> position[1] >> position[2] >> forwardX) least = std::min(least, forwardX);
    }
    return least;
}

class LivePlay : public testing::Test {};

TEST_F(LivePlay, KeysInTheWindowPlayAsThePadDoesAndTheWindowShowsTheFrameAndClosesWithFive)
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) ZOV_SKIP_OR_FAIL_IN_CI() << "Xvfb is not installed (make test installs it): no display to open the window on";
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
        int trace = -1;  // the craft trace's descriptor, closed when the run has ended
        SProgramRun Finish()
        {
            SProgramRun ended = running.get();
            if (trace >= 0) ::close(trace);
            trace = -1;
            return ended;
        }
    };
    TempDir discs("zov-live-disc");
    const std::filesystem::path disc = discs / "target";
    AddTarget(disc);
    if (HasFatalFailure()) return;
    auto launch = [&](SLiveRun& run) {
        run.dir = std::make_unique<TempDir>("zov-live");
        const TempDir& dir = *run.dir;
        dir.MakeDir("host");
        dir.MakeDir("cards");
        // Left open across the fork and exec: the game writes to it.
        run.trace = ::open((dir / "trace.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(run.trace, 0);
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
        options.environment["ZOV_CRAFT_TRACE_FD"] = std::to_string(run.trace);
        options.environment["ASAN_OPTIONS"] = LiveSanitizerOptions();
        run.running = std::async(std::launch::async, [options, disc] { return RunFlightgame(disc, options); });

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
        run.Finish();
        run = SLiveRun{};
        launch(run);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(run.wrong, 0u) << "pixels of the window unlike the screen shot's at " << run.scale << "x";
    const unsigned long id = run.id;

    // The keys, down and up at the pad script's frames as the craft trace
    // shows the game reaching them: a game that draws slower than the
    // display (the sanitizer tree) meets them where the script has them.
    RunWithDisplay(server.Display(), "xdotool windowfocus --sync " + std::to_string(id) + " mousemove --window " +
                                         std::to_string(id) + " 10 10");
    CTraceFollower trace(run.dir->Path() / "trace.txt");
    for (const SPress& press : kPresses) {
        ASSERT_TRUE(trace.WaitForFrame(press.frame)) << "the game never reached frame " << press.frame;
        RunWithDisplay(server.Display(), std::string("xdotool keydown ") + press.key);
        ASSERT_TRUE(trace.WaitForFrame(press.frame + press.held)) << "the game never reached frame " << press.frame + press.held;
        RunWithDisplay(server.Display(), std::string("xdotool keyup ") + press.key);
    }
    EXPECT_TRUE(trace.WaitForFrame(kPresses[std::size(kPresses) - 1].frame + 60));
    display.AskToClose(id);
    const SProgramRun live = run.Finish();
    EXPECT_EQ(live.exitCode, 5) << live.err;
    EXPECT_FALSE(live.timedOut);

    // The same buttons from a pad script, headless, then select.
    std::string script;
    for (const SPress& press : kPresses)
        script += std::to_string(press.frame) + " " + press.down + "\n" + std::to_string(press.frame + press.held) +
                  " " + press.up + "\n";
    script += "1060 press btn_select\n1066 release btn_select\n";
    TempDir scripted("zov-live-pad");
    SFlightgameOptions padOptions;
    padOptions.workingDirectory = scripted.Path();
    padOptions.hostRoot = scripted.MakeDir("host");
    padOptions.timeoutSeconds = 300.0;
    padOptions.environment["ZOV_FRAME_STEP_MS"] = "16";
    padOptions.environment["ZOV_CARD_ROOT"] = scripted.MakeDir("cards").string();
    padOptions.environment["ZOV_PAD_SCRIPT"] = scripted.WriteFile("fight.pad", script).string();
    const int padTrace = ::open((scripted / "trace.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(padTrace, 0);
    padOptions.environment["ZOV_CRAFT_TRACE_FD"] = std::to_string(padTrace);
    const SProgramRun pad = RunFlightgame(disc, padOptions);
    ::close(padTrace);
    EXPECT_EQ(pad.exitCode, 5) << pad.err;
    // E fires (its bolts hit the craft ahead) and the left arrow turns the
    // craft left, as R1 and the stick do.
    EXPECT_GE(Occurrences(pad.out, kTargetHit), 1u) << "pad script";
    EXPECT_GE(Occurrences(live.out, kTargetHit), 1u) << "keys: E fired no bolt that hit the craft ahead";
    EXPECT_LT(FurthestLeft(scripted / "trace.txt"), -0.2) << "pad script";
    EXPECT_LT(FurthestLeft(run.dir->Path() / "trace.txt"), -0.2) << "keys: the left arrow did not turn the craft";
    // The mission's load, counted with the target's resources.
    const size_t loadedAt = pad.out.find("INFO: Overseer: The mission loaded ");
    ASSERT_NE(loadedAt, std::string::npos) << "pad script: the mission's load";
    const std::string loaded = pad.out.substr(loadedAt, pad.out.find('\n', loadedAt) - loadedAt);
    for (const std::string& line : {std::string("INFO: Loading start page"),
                                    std::string("INFO: Loading mission resource m01_informant.wrl..."),
                                    std::string("INFO: Craft \"pilot\" is now player #1."), loaded}) {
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

// A paced run in a window on the display given, without sound, in a
// directory of its own.
SFlightgameOptions WindowedWithoutSound(const std::string& display, const TempDir& dir, double timeoutSeconds)
{
    SFlightgameOptions options;
    options.workingDirectory = dir.Path();
    options.hostRoot = dir.MakeDir("host");
    options.paced = true;
    options.timeoutSeconds = timeoutSeconds;
    options.environment["DISPLAY"] = display;
    options.environment["WAYLAND_DISPLAY"] = std::nullopt;
    options.environment["ZOV_VIDEO"] = "window";
    options.environment["ZOV_AUDIO"] = "none";
    options.environment["ZOV_CARD_ROOT"] = dir.MakeDir("cards").string();
    options.environment["ASAN_OPTIONS"] = LiveSanitizerOptions();
    return options;
}

// The window closed while the game's thread is held without showing a
// frame, as a long load holds it (here by the pad feed, whose first line
// never comes): the game ends within a tenth of a second of the close, not
// when the thread is free again, as a close ends it otherwise: exit 5 and
// the closing line last. Timed from the close's sending to the program's
// end as the test sees it; the margin is the test's own share of that (its
// X request, the X server's turn, waking on the program's end), a loaded
// machine's late wake-ups, and the sanitizer tree's slower teardown of the
// process.
TEST_F(LivePlay, ClosingTheWindowWhileTheGameShowsNoFramesEndsItWithinATenthOfASecond)
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) ZOV_SKIP_OR_FAIL_IN_CI() << "Xvfb is not installed (make test installs it): no display to open the window on";
    ASSERT_FALSE(FindProgram("xdotool").empty()) << "xdotool is not installed (make test installs it)";
    const bool sanitized = missionlog::RunsOfAScenario() == 1;
    TempDir dir("zov-live-held");
    // Left open across the fork and exec, and never written to.
    int feed[2] = {-1, -1};
    ASSERT_EQ(::pipe(feed), 0);
    CXvfb server;
    ASSERT_TRUE(server.Start(xvfb)) << "Xvfb did not start";
    CLiveDisplay display;
    ASSERT_TRUE(display.Open(server.Display())) << server.Display();
    SFlightgameOptions options = WindowedWithoutSound(server.Display(), dir, 60.0);
    options.environment["ZOV_PAD_FEED_FD"] = std::to_string(feed[0]);
    std::future<SProgramRun> running =
        std::async(std::launch::async, [options] { return RunFlightgame(SourceDir() / "data/disc", options); });
    const std::string window = WaitForGameWindow(server.Display());
    if (window.empty()) {
        const SProgramRun run = running.get();
        FAIL() << "no window captioned \"Project Voskar\" (exit " << run.exitCode << "): " << run.err;
    }
    // The boot done, the game's first frame waiting for its line.
    std::this_thread::sleep_for(std::chrono::seconds(sanitized ? 5 : 2));
    ASSERT_EQ(running.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    const auto closed = Clock::now();
    display.AskToClose(std::stoul(window));
    running.wait();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - closed).count();
    const SProgramRun run = running.get();
    ::close(feed[0]);
    ::close(feed[1]);
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.exitCode, 5) << run.err;
    std::string last = run.out;
    while (!last.empty() && last.back() == '\n') last.pop_back();
    last = last.substr(last.rfind('\n') + 1);
    EXPECT_EQ(last, "flightgame: ended with 5") << run.out.substr(run.out.size() - std::min<size_t>(run.out.size(), 2000));
    // 50 to 60 ms end to end on a quiet machine; the margin takes a busy
    // machine's late wake-ups of the program's threads and the test's.
    const double marginMs = sanitized ? 150.0 : 60.0;
    std::printf("the program ended %.1f ms after the close\n", ms);
    EXPECT_LT(ms, 100.0 + marginMs) << "the close waited for the game's thread";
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
        const SFlightgameOptions options = WindowedWithoutSound(server.Display(), dir, 120.0);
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

// A memory-card file of the sample's slots is whole when its check word
// is its data's CRC: a write cut short leaves the placeholder word there.
bool WholeCardFile(const std::string& file)
{
    if (file.size() != 4100) return false;
    uint32_t word = 0;
    for (int i = 3; i >= 0; --i) word = word << 8 | uint8_t(file[size_t(i)]);
    return word == CardFileCrc32(reinterpret_cast<const uint8_t*>(file.data() + 4), uint32_t(file.size() - 4));
}

// A save of the campaign in use with the next mission to play.
bool IsCampaignSave(const std::string& file)
{
    return WholeCardFile(file) && uint8_t(file[5]) == 1 && file.find(std::string("m02\0", 4)) != std::string::npos;
}

std::string ReadCardFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The display going away while the game writes the save the mission's
// success makes: the game is held the moment the save's first card file is
// begun, the display taken away (its X server killed, or the window
// destroyed from outside), and the game let go. The run ends as any lost
// display ends it, with 5 and one line, and the card keeps a whole save in
// slot 1 or its backup, the new one or the old one as it was, never a cut
// one: the next boot reads it without a word of damage.
TEST_F(LivePlay, ADisplayLostWhileTheSaveIsWrittenEndsWithFiveAndLeavesTheSaveWhole)
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) ZOV_SKIP_OR_FAIL_IN_CI() << "Xvfb is not installed (make test installs it): no display to open the window on";
    ASSERT_FALSE(FindProgram("xdotool").empty()) << "xdotool is not installed (make test installs it)";
    TempDir dir("zov-live-save");
    const std::filesystem::path disc = SourceDir() / "data/disc";
    const std::string noSave = "INFO: Slot 1 of the memory card holds no save: the game starts new.";
    const std::string readBack = "INFO: The campaign was read back from the save in slot 1 of the memory card.";
    const std::string unreadable = "INFO: Slot 1 of the memory card cannot be read";
    // A headless boot on the card, quitting from the start page: the card
    // set up as every boot finds it from then on, with slot 1 blank.
    const std::filesystem::path quit = dir.WriteFile(
        "quit.pad", "560 press btn_select\n566 release btn_select\n660 press btn_select\n666 release btn_select\n");
    const auto boot = [&](const std::filesystem::path& cards) {
        SFlightgameOptions options;
        options.workingDirectory = dir.Path();
        options.hostRoot = dir / "host";
        options.timeoutSeconds = 300.0;
        options.environment["ZOV_FRAME_STEP_MS"] = "16";
        options.environment["ZOV_PAD_SCRIPT"] = quit.string();
        options.environment["ZOV_CARD_ROOT"] = cards.string();
        return RunFlightgame(disc, options);
    };
    const std::filesystem::path setUp = dir / "set-up";
    const SProgramRun first = boot(setUp);
    ASSERT_EQ(first.exitCode, 5) << first.err;
    ASSERT_EQ(Occurrences(first.out, noSave), 1u);
    const std::filesystem::path slot = "port0/BASLUS-47719/BASLUS-47719", backup = "port0/BASLUS-47719/BASLUS-47719_BU";
    const std::string oldSlot = ReadCardFile(setUp / slot), oldBackup = ReadCardFile(setUp / backup);
    ASSERT_TRUE(WholeCardFile(oldSlot) && WholeCardFile(oldBackup) && !IsCampaignSave(oldSlot));
    // The success script without the success menu's quit (its last two
    // presses): only the lost display ends the run with 5.
    std::ifstream success(SourceDir() / "data/pad/m01_informant-success.pad");
    std::string fight, line;
    while (std::getline(success, line))
        if (line.empty() || line[0] == '#' || std::strtoul(line.c_str(), nullptr, 10) < 3700) fight += line + "\n";
    const std::filesystem::path script = dir.WriteFile("fight.pad", fight);

    for (const std::string way : {"the X server ends", "destroyed from outside"}) {
        SCOPED_TRACE(way);
        // Held too late (a loaded machine let the save end first), the run
        // is tried once more.
        bool held = false;
        for (int attempt = 0; attempt < 2 && !held; ++attempt) {
            const std::filesystem::path cards = dir / (way + " " + std::to_string(attempt));
            std::filesystem::copy(setUp, cards, std::filesystem::copy_options::recursive);
            const int inotify = inotify_init1(IN_CLOEXEC);
            ASSERT_GE(inotify_add_watch(inotify, (cards / ".tmp").c_str(), IN_CREATE), 0);
            CXvfb server;
            ASSERT_TRUE(server.Start(xvfb)) << "Xvfb did not start";
            SFlightgameOptions options;
            options.workingDirectory = dir.Path();
            options.hostRoot = dir / "host";
            options.timeoutSeconds = 600.0;
            options.environment["DISPLAY"] = server.Display();
            options.environment["WAYLAND_DISPLAY"] = std::nullopt;
            options.environment["ZOV_VIDEO"] = "window";
            options.environment["ZOV_AUDIO"] = "none";
            options.environment["ZOV_FRAME_STEP_MS"] = "16";
            options.environment["ZOV_PAD_SCRIPT"] = script.string();
            options.environment["ZOV_CARD_ROOT"] = cards.string();
            options.environment["ASAN_OPTIONS"] = LiveSanitizerOptions();
            std::future<SProgramRun> running =
                std::async(std::launch::async, [options, disc] { return RunFlightgame(disc, options); });
            const std::string window = WaitForGameWindow(server.Display());
            if (window.empty()) {
                const SProgramRun run = running.get();
                FAIL() << "no window captioned \"Project Voskar\" (exit " << run.exitCode << "): " << run.err;
            }
            const pid_t pid = pid_t(std::stol(RunWithDisplay(server.Display(), "xdotool getwindowpid " + window)));
            ASSERT_GT(pid, 0);
            // The save's first file begun in the card's temporaries: nothing
            // before it writes to a card set up already.
            const bool begun = WaitForFile(inotify, "w.", std::chrono::seconds(500));
            kill(pid, SIGSTOP);
            close(inotify);
            held = begun && ReadCardFile(cards / backup) == oldBackup;
            if (way == "destroyed from outside") {
                CLiveDisplay display;
                ASSERT_TRUE(display.Open(server.Display())) << server.Display();
                display.Destroy(std::stoul(window));
            } else {
                server.Stop(SIGKILL);
            }
            kill(pid, SIGCONT);
            const SProgramRun run = running.get();
            ASSERT_TRUE(begun) << "the save never began (exit " << run.exitCode << "): " << run.err;
            if (!held) {
                std::printf("%s: the save had ended before the game was held: once more\n", way.c_str());
                continue;
            }
            EXPECT_FALSE(run.timedOut);
            EXPECT_EQ(run.signal, 0) << run.err;
            EXPECT_EQ(run.exitCode, 5) << run.err;
            EXPECT_EQ(Occurrences(run.err, "flightgame: the display " + server.Display() + " was lost ("), 1u)
                << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            EXPECT_EQ(Occurrences(run.out, "INFO: Lowest incomplete mission is m02."), 1u) << "the save";

            // Each copy is the old one or the new save, whole, or (one of
            // them at most) a write cut short whose placeholder the loader
            // refuses; the one the loader takes is whole.
            const std::string newSlot = ReadCardFile(cards / slot), newBackup = ReadCardFile(cards / backup);
            for (const std::string* copy : {&newSlot, &newBackup})
                EXPECT_TRUE(!WholeCardFile(*copy) || *copy == oldSlot || IsCampaignSave(*copy))
                    << (copy == &newSlot ? "slot 1" : "its backup") << ": whole, but neither the old nor the new save";
            ASSERT_TRUE(WholeCardFile(newSlot) || WholeCardFile(newBackup)) << "slot 1 and its backup both cut";
            const bool saved = IsCampaignSave(WholeCardFile(newSlot) ? newSlot : newBackup);
            std::printf("%s: slot 1 %s, its backup %s\n", way.c_str(),
                        IsCampaignSave(newSlot) ? "saved" : newSlot == oldSlot ? "old" : "cut",
                        IsCampaignSave(newBackup) ? "saved" : newBackup == oldBackup ? "old" : "cut");
            const SProgramRun next = boot(cards);
            EXPECT_EQ(next.exitCode, 5) << next.err;
            EXPECT_EQ(Occurrences(next.out, unreadable), 0u) << "the next boot";
            EXPECT_EQ(Occurrences(next.out, saved ? readBack : noSave), 1u) << "the next boot";
        }
        EXPECT_TRUE(held) << "the game was never held while the save was written";
    }
}

}  // namespace live_play_test
