#include "platform/host/DescriptorSetting.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/ShownText.h"

namespace host {
namespace {

std::atomic<long long> g_waitNoticeMs{0};

std::chrono::milliseconds WaitNotice()
{
    const long long ms = g_waitNoticeMs.load(std::memory_order_relaxed);
    return ms > 0 ? std::chrono::milliseconds(ms) : kReaderWaitNotice;
}

// One write of at most a pipe's atomic size (which a pipe that polled
// writable takes without blocking), with SIGPIPE held back for this thread:
// a reader gone answers EPIPE, and the signal the write raised is taken
// away unless one was pending before.
ssize_t WriteHoldingBackSigpipe(int fd, const char* data, size_t size)
{
    sigset_t pipeSignal, previous, pending;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigemptyset(&pending);
    ::sigpending(&pending);
    const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t wrote = ::write(fd, data, size < PIPE_BUF ? size : PIPE_BUF);
    const int code = errno;
    if (wrote < 0 && code == EPIPE && !pendingBefore) {
        const timespec now{};
        while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = code;
    return wrote;
}

bool Stop(int fd, SDescriptorOutput& output, int code)
{
    std::fprintf(stderr, "flightgame: %s=%d: %s stops: %s; the game plays on\n", output.setting, fd, output.output,
                 code == EPIPE ? "its reader closed its end" : std::strerror(code));
    return false;
}

}  // namespace

int ReadDescriptorSetting(const char* name, std::string& problem)
{
    problem.clear();
    const char* text = std::getenv(name);
    if (!text || !*text) return -1;
    int fd = -1;
    const char* end = text + std::strlen(text);
    const auto parsed = std::from_chars(text, end, fd);
    const std::string named = std::string(name) + "=\"" + ShownText(text) + "\": ";
    if (parsed.ec != std::errc() || parsed.ptr != end || fd < 0) {
        problem = named + "not a descriptor number";
        return -1;
    }
    if (::fcntl(fd, F_GETFD) < 0) {
        problem = named + "no descriptor " + std::to_string(fd) + " is open";
        return -1;
    }
    return fd;
}

bool WriteWhole(int fd, std::string_view text)
{
    size_t at = 0;
    while (at < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + at, text.size() - at);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        at += size_t(wrote);
    }
    return true;
}

bool WriteToDescriptor(int fd, std::string_view text, SDescriptorOutput& output)
{
    using Clock = std::chrono::steady_clock;
    size_t at = 0;
    Clock::time_point progress = Clock::now();
    while (at < text.size()) {
        // Wait for room, so that a reader that takes nothing is noticed
        // rather than blocked on without a word.
        pollfd room{fd, POLLOUT, 0};
        int timeout = -1;
        if (!output.waitSaid) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(progress + WaitNotice() - Clock::now());
            timeout = int(std::max<long long>(left.count(), 0));
        }
        const int ready = ::poll(&room, 1, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return Stop(fd, output, errno);
        if (ready == 0) {
            output.waitSaid = true;
            std::fprintf(stderr, "flightgame: %s=%d: the game waits on %s's reader, which has taken nothing for %g s\n",
                         output.setting, fd, output.output, std::chrono::duration<double>(WaitNotice()).count());
            continue;
        }
        if (room.revents & POLLNVAL) return Stop(fd, output, EBADF);
        const ssize_t wrote = WriteHoldingBackSigpipe(fd, text.data() + at, text.size() - at);
        if (wrote < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (wrote < 0) return Stop(fd, output, errno);
        if (wrote == 0) return Stop(fd, output, ENOSPC);
        at += size_t(wrote);
        progress = Clock::now();
    }
    return true;
}

void SetReaderWaitNoticeForTests(std::chrono::milliseconds wait)
{
    g_waitNoticeMs.store(wait.count(), std::memory_order_relaxed);
}

}  // namespace host
