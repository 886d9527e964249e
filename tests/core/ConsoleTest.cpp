#include "core/Console.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/Log.h"
#include "support/CaptureStdout.h"

namespace {

class RecordingConsole : public CConsole {
public:
    std::vector<std::pair<std::string, uint8_t>> lines;
    bool closed = false;

    void Close() override { closed = true; }
    void Open() override { closed = false; }
    bool IsClosed() const override { return closed; }
    void OutputLine(const std::string& line, uint8_t level) override { lines.emplace_back(line, level); }
    void Printf(uint8_t, const char*, ...) override {}
    void PrintInfo(const char*, ...) override {}
};

}  // namespace

TEST(Console, NewestConsoleIsTheSingletonAndHearsTheLog)
{
    EXPECT_EQ(GetConsole(), nullptr);
    SetLogEcho(0);
    auto first = std::make_unique<RecordingConsole>();
    EXPECT_EQ(GetConsole(), first.get());
    Log(kLogWarning, "one %d", 1);
    ASSERT_EQ(first->lines.size(), 1u);
    EXPECT_EQ(first->lines[0], std::make_pair(std::string("one 1"), uint8_t{5}));

    auto second = std::make_unique<RecordingConsole>();
    EXPECT_EQ(GetConsole(), second.get());
    LogInfo("two");
    EXPECT_EQ(first->lines.size(), 1u);
    ASSERT_EQ(second->lines.size(), 1u);

    // The earlier console going leaves the later one in place.
    first.reset();
    EXPECT_EQ(GetConsole(), second.get());
    LogInfo("three");
    EXPECT_EQ(second->lines.size(), 2u);
    EXPECT_EQ(second->OutputLineDirect("x", 4), 2);

    second.reset();
    EXPECT_EQ(GetConsole(), nullptr);
    EXPECT_EQ(GetLogConsole(), nullptr);
}

TEST(Console, LogWorksWithoutAConsole)
{
    SetLogEcho(1);
    CaptureStdout out;
    { RecordingConsole gone; }
    LogInfo("still here");
    EXPECT_EQ(out.Take(), "INFO:  still here\n");
}
