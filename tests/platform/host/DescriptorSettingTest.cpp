// The outputs written on a descriptor a setting names (the craft trace, the
// start-up mark): a reader that closes its end, a full disk, or a reader
// that stops reading never end or freeze the game without a word.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "platform/host/DescriptorSetting.h"
#include "support/FreshProcess.h"

namespace descriptorsettingtest {

// A descriptor that takes no more ends the output with one line naming the
// setting, the descriptor and why, and the program goes on: a reader that
// closed its end raises no SIGPIPE, which would end the program there.
TEST(DescriptorOutput, ADescriptorThatTakesNoMoreEndsTheOutputWithOneLineAndTheProgramGoesOn)
{
    const struct {
        const char* label;
        const char* why;
    } cases[] = {{"a reader that closed its end", "its reader closed its end"},
                 {"a full disk", "No space left on device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectPassesInFreshProcess([&c] {
            std::signal(SIGPIPE, SIG_DFL);
            int fd = -1;
            if (std::string(c.label) == "a full disk") {
                fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
            } else {
                int ends[2];
                ASSERT_EQ(::pipe(ends), 0);
                ::close(ends[0]);
                fd = ends[1];
            }
            ASSERT_GE(fd, 0);
            host::SDescriptorOutput output{"ZOV_CRAFT_TRACE_FD", "the trace"};
            testing::internal::CaptureStderr();
            EXPECT_FALSE(host::WriteToDescriptor(fd, "frame 0\nend\n", output));
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "flightgame: ZOV_CRAFT_TRACE_FD=" + std::to_string(fd) + ": the trace stops: " + c.why +
                          "; the game plays on\n");
            sigset_t pending;
            sigemptyset(&pending);
            ::sigpending(&pending);
            EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "a SIGPIPE left to end the program later";
        });
    }
}

// A reader that keeps its end open and takes nothing is waited for, as it
// asks; the wait is said once, and the whole text arrives when the reader
// reads again.
// Fills the pipe as a reader that stopped leaves it; answers the bytes.
size_t FillPipe(int fd)
{
    size_t filled = 0;
    const std::string chunk(4096, 'f');
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::write(fd, chunk.data(), chunk.size())) > 0;) filled += size_t(n);
    ::fcntl(fd, F_SETFL, 0);
    return filled;
}

// Reads n bytes after a pause; answers what it read.
size_t DrainAfterPause(int fd, size_t n)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    size_t drained = 0;
    char buffer[4096];
    while (drained < n) {
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, n - drained));
        if (got <= 0) break;
        drained += size_t(got);
    }
    return drained;
}

// A reader that keeps its end open and takes nothing is waited for, as it
// asks; the wait is said once for the output, however often it comes, and
// the whole text arrives when the reader reads again.
TEST(DescriptorOutput, AReaderThatStopsReadingIsWaitedForAndTheWaitIsSaidOnce)
{
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    host::SetReaderWaitNoticeForTests(std::chrono::milliseconds(100));
    host::SDescriptorOutput output{"ZOV_CRAFT_TRACE_FD", "the trace"};
    const std::string text(3 * 4096 + 10, 't');
    testing::internal::CaptureStderr();
    for (int stall = 0; stall < 2; ++stall) {
        const size_t filled = FillPipe(ends[1]);
        auto reader = std::async(std::launch::async, DrainAfterPause, ends[0], filled + text.size());
        EXPECT_TRUE(host::WriteToDescriptor(ends[1], text, output));
        EXPECT_EQ(reader.get(), filled + text.size());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    host::SetReaderWaitNoticeForTests(std::chrono::milliseconds(0));
    EXPECT_EQ(said, "flightgame: ZOV_CRAFT_TRACE_FD=" + std::to_string(ends[1]) +
                        ": the game waits on the trace's reader, which has taken nothing for 0.1 s\n");
    ::close(ends[0]);
    ::close(ends[1]);
}

}  // namespace descriptorsettingtest
