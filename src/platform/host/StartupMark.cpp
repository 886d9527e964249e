#include "platform/host/StartupMark.h"

#include "platform/host/DescriptorSetting.h"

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

// Writes the prefix and the monotonic time of the call, in nanoseconds, as
// one line on the descriptor the setting names.
void WriteMark(std::string_view prefix)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::string problem;
    const int fd = ReadDescriptorSetting(kSetting, problem);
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
    std::string problem;
    ReadDescriptorSetting(kSetting, problem);
    return problem;
}

}  // namespace host
