#include "platform/host/StartupMark.h"

#include "platform/host/DescriptorSetting.h"

#include <fcntl.h>
#include <sys/stat.h>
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
    // A descriptor that took no more ended the marks (said once): the first
    // frame's mark does not try it again.
    static struct stat ended {};
    struct stat named {};
    if (::fstat(fd, &named) == 0 && ended.st_ino != 0 && named.st_dev == ended.st_dev && named.st_ino == ended.st_ino)
        return;
    char line[48];
    prefix.copy(line, prefix.size());
    const long long nanos = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    auto written = std::to_chars(line + prefix.size(), line + sizeof line - 1, nanos);
    *written.ptr++ = '\n';
    // A descriptor that takes no more only loses the mark: the timer
    // reports a run without one.
    static SDescriptorOutput mark{kSetting, "the start-up mark"};
    if (!WriteToDescriptor(fd, std::string_view(line, size_t(written.ptr - line)), mark)) ended = named;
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
