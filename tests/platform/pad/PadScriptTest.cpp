#include "platform/pad/PadScript.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>
#include <string>
#include <utility>

#include "input/ps2/PadData.h"
#include "input/ps2/PadPort.h"
#include "platform/host/FrameClock.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadButtons.h"
#include "support/TempDir.h"
#include "support/VirtualInput.h"

TEST(PadScript, RefusesABadLineNamingTheFileAndLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"120 press btn_q\n", "s.pad:1: unknown button \"btn_q\""},
        {"120 press btn_x\n\n100 release btn_x\n", "s.pad:3: frame 100 comes before frame 120 of an earlier line"},
        {"# c\n300 stick left 256 0\n", "s.pad:2: stick x \"256\" is not 0 to 255"},
        {"300 stick left 0 -1\n", "s.pad:1: stick y \"-1\" is not 0 to 255"},
        {"300 stick middle 0 0\n", "s.pad:1: unknown stick \"middle\""},
        {"300 stick left 1\n", "s.pad:1: stick takes left or right, x and y"},
        {"12x press btn_x\n", "s.pad:1: \"12x\" is not a frame number"},
        {"-1 press btn_x\n", "s.pad:1: \"-1\" is not a frame number"},
        {"5\n", "s.pad:1: an action (press, release or stick) must follow the frame"},
        {"5 hold btn_x\n", "s.pad:1: unknown action \"hold\""},
        {"5 press btn_x btn_o\n", "s.pad:1: press takes one button"},
        {"5 press BTN_X\n", "s.pad:1: unknown button \"BTN_X\""},
        // A word is the script's to choose: shown escaped, it starts no line.
        {"5 press X\x1b[31mred\xff\x7f\n", "s.pad:1: unknown button \"X\\x1b[31mred\\xff\\x7f\""},
        {"5\x0bpress btn_x\n", "s.pad:1: \"5\\x0bpress\" is not a frame number"},
    };
    for (const auto& c : cases) {
        CPadScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, "s.pad", error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_TRUE(script.GetActions().empty());
    }
    // A word of many megabytes is named by its start and the count left out,
    // not echoed whole.
    CPadScript script;
    std::string error;
    const std::string huge(15u << 20, '7');
    EXPECT_FALSE(script.Parse("5 press " + huge + "\n", "s.pad", error));
    EXPECT_EQ(error, "s.pad:1: unknown button \"" + huge.substr(0, 256) + "...(" + std::to_string(huge.size() - 256) +
                         " more bytes)\"");
}

TEST(PadScript, AcceptsCommentsBlankLinesAndEqualFrames)
{
    CPadScript script;
    std::string error;
    ASSERT_TRUE(script.Parse("# start\n\n  10 press btn_x\r\n10\tpress btn_start\n11 stick right 0 255", "s", error))
        << error;
    ASSERT_EQ(script.GetActions().size(), 3u);
    EXPECT_EQ(script.GetActions()[1].button, uint32_t(FindPadButton("btn_start")));
    EXPECT_EQ(script.GetActions()[2].stick, 1);
    EXPECT_EQ(script.GetActions()[2].y, 255);
}

// The script reaches the game through the pad stand-in: what the input
// layer reads is what the script held at that frame.
TEST(PadScript, FeedsPadOneFromTheFramesShown)
{
    CVirtualInput input;
    host::ResetFrameClock();
    TempDir dir;
    const std::string path = dir.WriteFile("run.pad", "2 press btn_x\n2 press btn_o\n4 release btn_x\n4 stick left 128 0\n");
    setenv("ZOV_PAD_SCRIPT", path.c_str(), 1);
    std::string error;
    ASSERT_TRUE(pad::StartPadScriptFromEnvironment(error)) << error;
    unsetenv("ZOV_PAD_SCRIPT");

    const uint16_t x = 1u << FindPadButton("btn_x");
    const uint16_t o = 1u << FindPadButton("btn_o");
    const uint16_t expected[] = {0, 0, uint16_t(x | o), uint16_t(x | o), o, o};
    for (uint16_t held : expected) {
        host::NotifyFrameShown();
        EXPECT_EQ(GetPadData(0)->GetButtons(), held) << "after frame " << host::CountFramesPassed() - 1;
    }
    EXPECT_EQ(GetPadData(0)->GetStickX(0), 128);
    EXPECT_EQ(GetPadData(0)->GetStickY(0), 0);
    pad::StopPadScript();
    host::NotifyFrameShown();  // no longer fed
    host::ResetFrameClock();
}

TEST(PadScript, AMissingFileIsNamed)
{
    setenv("ZOV_PAD_SCRIPT", "/nonexistent/run.pad", 1);
    std::string error;
    EXPECT_FALSE(pad::StartPadScriptFromEnvironment(error));
    unsetenv("ZOV_PAD_SCRIPT");
    EXPECT_EQ(error, "ZOV_PAD_SCRIPT /nonexistent/run.pad: No such file or directory");
}

// A named pipe with no writer would hold the boot for good; a device or a
// directory is no script either. Each is refused at once, named with what
// it is.
TEST(PadScript, RefusesWhatIsNotARegularFileWithoutWaiting)
{
    TempDir dir;
    const std::string fifo = (dir / "fifo.pad").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    dir.MakeDir("dir.pad");
    const struct {
        std::string path;
        const char* what;
    } cases[] = {
        {fifo, "a named pipe"},
        {(dir / "dir.pad").string(), "a directory"},
        {"/dev/null", "a character device"},
    };
    for (const auto& c : cases) {
        auto load = std::async(std::launch::async, [&] {
            CPadScript script;
            std::string error;
            const bool loaded = script.Load(c.path, error);
            return std::make_pair(loaded, error);
        });
        if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << c.path << " is still being opened";
            // A writer that comes and goes lets the waiting open end.
            const int writer = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        const auto [loaded, error] = load.get();
        EXPECT_FALSE(loaded) << c.path;
        EXPECT_EQ(error, c.path + ": " + c.what + ", not a regular file");
    }
}

// Starts a pad feed on a fresh pipe; pipe[1] is the end a test writes to.
static void StartFeed(int (&pipe)[2])
{
    host::ResetFrameClock();
    ASSERT_EQ(::pipe(pipe), 0);
    setenv("ZOV_PAD_FEED_FD", std::to_string(pipe[0]).c_str(), 1);
    std::string error;
    ASSERT_TRUE(pad::StartPadScriptFromEnvironment(error)) << error;
    unsetenv("ZOV_PAD_FEED_FD");
}

// A feed on a descriptor: each frame waits for its sync line, the
// lines before it act from their frame on, and a sync of a later frame lets
// the frames up to it pass without a word.
TEST(PadScript, AFeedWaitsForEachFramesSyncAndActsOnItsLines)
{
    CVirtualInput input;
    int pipe[2];
    ASSERT_NO_FATAL_FAILURE(StartFeed(pipe));

    const uint16_t x = 1u << FindPadButton("btn_x");
    const auto feed = [&](const std::string& text) { ASSERT_EQ(::write(pipe[1], text.data(), text.size()), ssize_t(text.size())); };
    feed("0 sync\n1 press btn_x\n1 sync\n");
    host::NotifyFrameShown();
    EXPECT_EQ(GetPadData(0)->GetButtons(), 0);
    host::NotifyFrameShown();
    EXPECT_EQ(GetPadData(0)->GetButtons(), x);
    // Frame 2 waits for its line: it comes from another thread later.
    auto late = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        feed("2 release btn_x\n4 sync\n");
    });
    host::NotifyFrameShown();
    EXPECT_EQ(GetPadData(0)->GetButtons(), 0);
    late.get();
    host::NotifyFrameShown();  // frames 3 and 4 pass on the sync of 4
    host::NotifyFrameShown();
    ::close(pipe[1]);
    host::NotifyFrameShown();  // the feed's end: the pad keeps what it had
    EXPECT_EQ(GetPadData(0)->GetButtons(), 0);
    pad::StopPadScript();
    host::ResetFrameClock();
}

// A refused line ends the feed, named on the error stream; the frames go on.
TEST(PadScript, AFeedStopsAtALineForAFrameAlreadyShown)
{
    CVirtualInput input;
    int pipe[2];
    ASSERT_NO_FATAL_FAILURE(StartFeed(pipe));
    const std::string text = "0 sync\n0 press btn_x\n";
    ASSERT_EQ(::write(pipe[1], text.data(), text.size()), ssize_t(text.size()));
    host::NotifyFrameShown();
    testing::internal::CaptureStderr();
    host::NotifyFrameShown();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "flightgame: ZOV_PAD_FEED_FD line 2: frame 0 has been shown already (the feed is at frame 1); the feed "
              "stops\n");
    EXPECT_EQ(GetPadData(0)->GetButtons(), 0);
    ::close(pipe[1]);
    pad::StopPadScript();
    host::ResetFrameClock();
}

// More than the feed's limits, a line that never ends or actions that never
// meet their sync, is refused before it takes more memory: one line naming
// the feed, which stops, and the frame goes on. A feed that keeps its lines
// synced goes on for as long as it likes: what it keeps is what still
// waits for its frame.
TEST(PadScript, AFeedRefusesALineOrABacklogBeyondItsLimitsAndKeepsOnlyWhatWaits)
{
    std::string backlog;
    for (int i = 0; i <= 65536; ++i) backlog += "1 press btn_x\n";
    const struct {
        const char* label;
        std::string text;
        const char* said;
    } cases[] = {
        {"a line that never ends", std::string(17u << 20, 'y'),
         "flightgame: ZOV_PAD_FEED_FD line 1: a line longer than 65536 bytes; the feed stops\n"},
        {"lines never synced", backlog,
         "flightgame: ZOV_PAD_FEED_FD line 65537: more than 65536 actions wait for their frames; the feed "
         "stops\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CVirtualInput input;
        host::ResetFrameClock();
        int ends[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        setenv("ZOV_PAD_FEED_FD", std::to_string(ends[0]).c_str(), 1);
        std::string error;
        ASSERT_TRUE(pad::StartPadScriptFromEnvironment(error)) << error;
        unsetenv("ZOV_PAD_FEED_FD");
        // The writer goes on until it is done or the feed closes its end.
        auto writer = std::async(std::launch::async, [&] {
            for (size_t at = 0; at < c.text.size();) {
                const ssize_t sent = ::send(ends[1], c.text.data() + at, c.text.size() - at, MSG_NOSIGNAL);
                if (sent <= 0) break;
                at += size_t(sent);
            }
            ::shutdown(ends[1], SHUT_WR);
        });
        testing::internal::CaptureStderr();
        host::NotifyFrameShown();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        writer.get();
        host::NotifyFrameShown();
        EXPECT_EQ(host::CountFramesPassed(), 2u);
        pad::StopPadScript();
        ::close(ends[1]);
    }

    // Ten thousand frames of a feed that syncs each: what it keeps stays small.
    CPadScript script;
    for (uint64_t frame = 0; frame < 10000; ++frame) {
        ASSERT_EQ(script.AppendLine(std::to_string(frame) + " press btn_x"), "");
        ASSERT_EQ(script.AppendLine(std::to_string(frame) + " release btn_x"), "");
        script.ApplyUpTo(frame);
        EXPECT_LE(script.GetActions().size(), 4u);
    }
    EXPECT_EQ(script.CountWaiting(), 0u);
    host::ResetFrameClock();
}

// A sync line's word is the feed's text: its line shows it through the
// escaper, so a word of terminal codes cannot end the line or colour it.
TEST(PadScript, AFeedShowsTheWordOfABadSyncLineEscaped)
{
    CVirtualInput input;
    int pipe[2];
    ASSERT_NO_FATAL_FAILURE(StartFeed(pipe));
    const std::string text = "\x1b[31m\xff\x07 sync\n";
    ASSERT_EQ(::write(pipe[1], text.data(), text.size()), ssize_t(text.size()));
    testing::internal::CaptureStderr();
    host::NotifyFrameShown();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "flightgame: ZOV_PAD_FEED_FD line 1: \"\\x1b[31m\\xff\\x07\" is not a frame number; the feed stops\n");
    ::close(pipe[1]);
    pad::StopPadScript();
    host::ResetFrameClock();
}

TEST(PadScript, RefusesAFeedSettingThatNamesNoOpenDescriptorOrComesWithAScript)
{
    TempDir dir;
    const std::string path = dir.WriteFile("run.pad", "2 press btn_x\n");
    const struct {
        const char* script;
        const char* feed;
        const char* error;
    } cases[] = {
        {nullptr, "x3", "ZOV_PAD_FEED_FD=\"x3\": not a descriptor number"},
        {nullptr, "999", "ZOV_PAD_FEED_FD=\"999\": no descriptor 999 is open"},
        {nullptr, "3\n\x1b[31mFAKE", "ZOV_PAD_FEED_FD=\"3\\n\\x1b[31mFAKE\": not a descriptor number"},
        {"", "2", "ZOV_PAD_SCRIPT and ZOV_PAD_FEED_FD both feed pad 1: set one of them"},
    };
    for (const auto& c : cases) {
        if (c.script) setenv("ZOV_PAD_SCRIPT", path.c_str(), 1);
        setenv("ZOV_PAD_FEED_FD", c.feed, 1);
        std::string error;
        EXPECT_FALSE(pad::StartPadScriptFromEnvironment(error)) << c.feed;
        EXPECT_EQ(error, c.error);
        unsetenv("ZOV_PAD_SCRIPT");
        unsetenv("ZOV_PAD_FEED_FD");
    }
}
