#include <gtest/gtest.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/StartupMark.h"

namespace {

std::string Drain(int fd)
{
    std::string text;
    char buffer[64];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
}

long long NowNanos()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

}  // namespace

// The mark is the monotonic time of the call, one line on the descriptor the
// setting names; without the setting, or with anything but a whole
// descriptor number in it, nothing is written anywhere.
TEST(StartupMark, WritesTheTimeToTheNamedDescriptorOnly)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    const std::string fd = std::to_string(fds[1]);
    for (const std::string& bad : std::vector<std::string>{"", "x", fd + "x", " " + fd, "-1", "99999999999999999999"}) {
        setenv("ZOV_STARTUP_MARK_FD", bad.c_str(), 1);
        host::MarkStartupEnd();
    }
    unsetenv("ZOV_STARTUP_MARK_FD");
    host::MarkStartupEnd();
    EXPECT_EQ(Drain(fds[0]), "");

    setenv("ZOV_STARTUP_MARK_FD", fd.c_str(), 1);
    const long long before = NowNanos();
    host::MarkStartupEnd();
    const long long after = NowNanos();
    unsetenv("ZOV_STARTUP_MARK_FD");
    const std::string line = Drain(fds[0]);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    const long long mark = std::stoll(line);
    EXPECT_GE(mark, before);
    EXPECT_LE(mark, after);
    close(fds[0]);
    close(fds[1]);
}

// The first frame's mark follows on the same descriptor, on a line of its
// own that says what it marks, so a timer that reads only the bare start-up
// mark still finds that first.
TEST(StartupMark, TheFirstFrameIsMarkedOnATaggedLineAfterTheStartUp)
{
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    setenv("ZOV_STARTUP_MARK_FD", std::to_string(fds[1]).c_str(), 1);
    host::MarkStartupEnd();
    host::MarkFirstFrame();
    unsetenv("ZOV_STARTUP_MARK_FD");
    const std::string text = Drain(fds[0]);
    close(fds[0]);
    close(fds[1]);
    const size_t newline = text.find('\n');
    ASSERT_NE(newline, std::string::npos) << text;
    const std::string frame = text.substr(newline + 1);
    ASSERT_EQ(frame.rfind("frame ", 0), 0u) << text;
    ASSERT_EQ(frame.back(), '\n') << text;
    EXPECT_GE(std::stoll(frame.substr(6)), std::stoll(text.substr(0, newline))) << text;
}
