#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/StorageMedium.h"
#include "support/CaptureStdout.h"

namespace {
struct RecordingConsole : CLogConsoleOutput {
    std::vector<std::pair<std::string, uint8_t>> lines, direct;
    void OutputLine(const std::string& line, uint8_t level) override { lines.emplace_back(line, level); }
    void OutputLineDirect(const std::string& line, uint8_t level) override { direct.emplace_back(line, level); }
};

// Where each output of a line went, in the order the log used them; each
// with the bytes the (captured) standard output held then, which places
// the echo among them.
std::vector<std::string> g_outputs;

std::string EchoedSoFar()
{
    std::fflush(stdout);
    return " @" + std::to_string(::lseek(STDOUT_FILENO, 0, SEEK_CUR));
}

struct SequencingConsole : CLogConsoleOutput {
    void OutputLine(const std::string& line, uint8_t level) override
    {
        g_outputs.push_back("console " + std::to_string(level) + " " + line + EchoedSoFar());
    }
    void OutputLineDirect(const std::string& line, uint8_t level) override
    {
        // Seen by the death test's parent through the error stream.
        std::fprintf(stderr, "direct(%d): %s\n", level, line.c_str());
    }
};

void RecordHostLog(const char* line) { g_outputs.push_back(std::string("host ") + line + EchoedSoFar()); }

struct LogFixture : testing::Test {
    RecordingConsole console;
    void SetUp() override { SetLogConsole(&console); SetLogEcho(1); }
    void TearDown() override { SetLogConsole(nullptr); SetLogEcho(1); }
};
}  // namespace

TEST_F(LogFixture, EchoesWithLevelPrefixAndHandsLineToConsole)
{
    CaptureStdout out;
    Log(4, "x=%d", 5);
    EXPECT_EQ(out.Take(), "INFO:  x=5\n");
    ASSERT_EQ(console.lines.size(), 1u);
    EXPECT_EQ(console.lines[0].first, "x=5");
    EXPECT_EQ(console.lines[0].second, 4);
}

// A console that logs while it takes a line: both lines reach the console
// and the echo whole, the inner one first.
TEST_F(LogFixture, ALineLoggedWhileAnotherIsWrittenLeavesTheOuterLineWhole)
{
    struct NestingConsole : RecordingConsole {
        bool nested = false;
        void OutputLine(const std::string& line, uint8_t level) override
        {
            if (!nested) {
                nested = true;
                Log(4, "the inner line, longer than the outer one: %d", 2);
            }
            RecordingConsole::OutputLine(line, level);
        }
    } nesting;
    SetLogConsole(&nesting);
    CaptureStdout out;
    Log(4, "outer %d", 1);
    Log(4, "after");
    EXPECT_EQ(out.Take(), "INFO:  the inner line, longer than the outer one: 2\nINFO:  outer 1\nINFO:  after\n");
    using Line = std::pair<std::string, uint8_t>;
    EXPECT_EQ(nesting.lines, (std::vector<Line>{
                                 {"the inner line, longer than the outer one: 2", 4}, {"outer 1", 4}, {"after", 4}}));
}

TEST_F(LogFixture, PrefixesByLevel)
{
    const struct { uint8_t level; const char* expected; } cases[] = {
        {2, "DEBUG: a\n"}, {3, "HELP:  a\n"}, {4, "INFO:  a\n"}, {5, "WARN:  a\n"},
        {6, "ERR:   a\n"}, {7, "a\n"},         {1, "a\n"},
    };
    for (const auto& c : cases) {
        CaptureStdout out;
        LogString("a", c.level);
        EXPECT_EQ(out.Take(), c.expected) << int(c.level);
    }
}

TEST_F(LogFixture, EchoOnlyWhenFlagIsExactlyOne)
{
    SetLogEcho(2);
    CaptureStdout out;
    LogInfo("hidden");
    EXPECT_EQ(out.Take(), "");
    EXPECT_EQ(console.lines.size(), 1u);
}

TEST(Log, ReachesStdoutWithoutConsole)
{
    CaptureStdout out;
    LogInfo("alone");
    EXPECT_EQ(out.Take(), "INFO:  alone\n");
}

TEST(Log, OverlongTextIsCutToTheBuffer)
{
    CaptureStdout out;
    LogInfo("%s", std::string(5000, 'a').c_str());
    EXPECT_EQ(out.Take(), "INFO:  " + std::string(1023, 'a') + "\n");
}

TEST_F(LogFixture, MessageBoxesLogByKind)
{
    ShowMessage(3, "A", "B");
    ShowMessage(2, "A", "B");
    ShowMessage(1, "A", "B");
    EXPECT_EQ(AskMessage(9, "A", "B"), 0);
    ASSERT_EQ(console.lines.size(), 4u);
    EXPECT_EQ(console.lines[0], std::make_pair(std::string("A: B"), uint8_t(6)));
    EXPECT_EQ(console.lines[1].second, 5);
    EXPECT_EQ(console.lines[2].second, 4);
    EXPECT_EQ(console.lines[3].second, 4);
}

TEST(Log, AssertionLineFormat)
{
    EXPECT_EQ(FormatAssertionLine("p != 0", "Foo", 12), "ASSERT: \"p != 0\", Filename: Foo, Line No.: 12");
}

TEST(LogDeathTest, AssertionReportsAndStops)
{
    // Without a console the report goes to the output stream with the info
    // prefix (joined to the error stream here, where the death test looks),
    // and its copy, without prefix, to the error stream.
    EXPECT_DEATH(
        {
            SetLogConsole(nullptr);
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            ReportAssertion("p != 0", "Foo", 12);
        },
        "INFO:  ASSERT: \"p != 0\", Filename: Foo, Line No\\.: 12\n"
        "ASSERT: \"p != 0\", Filename: Foo, Line No\\.: 12");
    int* p = nullptr;
    EXPECT_DEATH(ZOV_ASSERT(p != nullptr, "LogTest"), "Filename: LogTest");
}

TEST(Log, SendsToConsoleThenEchoThenHostLogOnlyOverIeee1394)
{
    SequencingConsole console;
    SetLogConsole(&console);
    SetHostLogHook(&RecordHostLog);
    const struct { uint8_t medium; std::vector<std::string> outputs; } cases[] = {
        // The console before the echo (nothing echoed yet), the host after it.
        {kMediumDVD, {"console 5 w @0"}},
        {kMediumHost, {"console 5 w @0"}},
        {kMediumIEEE1394, {"console 5 w @0", "host w @9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.medium));
        SetStorageMedium(c.medium);
        g_outputs.clear();
        CaptureStdout out;
        Log(5, "%c", 'w');
        EXPECT_EQ(out.Take(), "WARN:  w\n");
        EXPECT_EQ(g_outputs, c.outputs);
    }
    SetStorageMedium(kMediumHost);
    SetHostLogHook(nullptr);
    SetLogConsole(nullptr);
}

TEST(Log, FormatErrorStillGivesALineAtErrorLevel)
{
    SequencingConsole console;
    SetLogConsole(&console);
    g_outputs.clear();
    // A wide character the C locale cannot convert makes the formatter fail.
    Log(3, "%ls", L"\u00e9");
    SetLogConsole(nullptr);
    ASSERT_EQ(g_outputs.size(), 1u);
    EXPECT_EQ(g_outputs[0].rfind("console 6 ", 0), 0u) << g_outputs[0];
}

TEST(LogDeathTest, AssertionGoesToTheConsolesDirectOutputAtInfoLevel)
{
    EXPECT_DEATH(
        {
            SequencingConsole console;
            SetLogConsole(&console);
            SetLogEcho(0);
            ReportAssertion("n < 4", "Bar", 7);
        },
        "direct\\(4\\): ASSERT: \"n < 4\", Filename: Bar, Line No\\.: 7");
}
