#include <gtest/gtest.h>

#include <vector>

#include "core/Log.h"
#include "support/CaptureStdout.h"

namespace {
struct RecordingConsole : CLogConsoleOutput {
    std::vector<std::pair<std::string, uint8_t>> lines, direct;
    void OutputLine(const std::string& line, uint8_t level) override { lines.emplace_back(line, level); }
    void OutputLineDirect(const std::string& line, uint8_t level) override { direct.emplace_back(line, level); }
};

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
    EXPECT_DEATH(ReportAssertion("p != 0", "Foo", 12),
                 "ASSERT: \"p != 0\", Filename: Foo, Line No\\.: 12");
    int* p = nullptr;
    EXPECT_DEATH(ZOV_ASSERT(p != nullptr, "LogTest"), "Filename: LogTest");
}
