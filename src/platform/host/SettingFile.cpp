#include "platform/host/SettingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/ReplaceableOutput.h"

namespace host {

bool ReadSettingFile(const std::string& path, size_t maxBytes, std::string& text, std::string& error)
{
    text.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    struct SCloser {
        int fd;
        ~SCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + ": " + DescribeFileKind(info.st_mode) + ", not a regular file";
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = path + ": could not be read: " + std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        text.append(buffer, size_t(got));
        if (text.size() > maxBytes) {
            error = path + ": larger than " + std::to_string(maxBytes >> 20) + " MB";
            return false;
        }
    }
    return true;
}

}  // namespace host
