#include "platform/host/DescriptorSetting.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/host/ShownText.h"

namespace host {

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

}  // namespace host
