#include "platform/host/StartupMark.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace host {
namespace {

constexpr const char* kSetting = "ZOV_STARTUP_MARK_FD";

// The descriptor the setting names, or -1 for a text that is not a whole
// non-negative number.
int MarkDescriptor(const char* text)
{
    int fd = -1;
    const char* end = text + std::strlen(text);
    const auto parsed = std::from_chars(text, end, fd);
    if (parsed.ec != std::errc() || parsed.ptr != end || fd < 0) return -1;
    return fd;
}

// Writes the prefix and the monotonic time of the call, in nanoseconds, as
// one line on the descriptor the setting names.
void WriteMark(std::string_view prefix)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* text = std::getenv(kSetting);
    if (!text || !*text) return;
    const int fd = MarkDescriptor(text);
    if (fd < 0) return;
    char line[48];
    prefix.copy(line, prefix.size());
    const long long nanos = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    auto written = std::to_chars(line + prefix.size(), line + sizeof line - 1, nanos);
    *written.ptr++ = '\n';
    // A descriptor that is full, or closed since the start's check, only
    // loses the mark: the timer reports a run without one.
    if (write(fd, line, size_t(written.ptr - line)) < 0) return;
}

}  // namespace

void MarkStartupEnd() { WriteMark(""); }

void MarkFirstFrame() { WriteMark("frame "); }

std::string CheckStartupMarkSetting()
{
    const char* text = std::getenv(kSetting);
    // Empty is unset, as for every other setting.
    if (!text || !*text) return std::string();
    const std::string named = std::string(kSetting) + "=\"" + text + "\": ";
    const int fd = MarkDescriptor(text);
    if (fd < 0) return named + "not a descriptor number";
    if (fcntl(fd, F_GETFD) < 0) return named + "no descriptor " + std::to_string(fd) + " is open";
    return std::string();
}

}  // namespace host
