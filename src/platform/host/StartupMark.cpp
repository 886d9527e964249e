#include "platform/host/StartupMark.h"

#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace host {

void MarkStartupEnd()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* text = std::getenv("ZOV_STARTUP_MARK_FD");
    if (!text) return;
    int fd = -1;
    const char* end = text + std::strlen(text);
    const auto parsed = std::from_chars(text, end, fd);
    if (parsed.ec != std::errc() || parsed.ptr != end || fd < 0) return;
    char line[32];
    const long long nanos = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    auto written = std::to_chars(line, line + sizeof line - 1, nanos);
    *written.ptr++ = '\n';
    // A descriptor that is not open, or full, only loses the mark: the timer
    // reports a run without one.
    if (write(fd, line, size_t(written.ptr - line)) < 0) return;
}

}  // namespace host
