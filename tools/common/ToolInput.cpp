#include "common/ToolInput.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadInputFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error)
{
    auto fail = [&](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    // Opened without waiting: a named pipe with no writer would hold the
    // tool in the open for good. Only a regular file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail("cannot open " + path + ": " + std::strerror(errno));
    struct SCloser {
        int fd;
        ~SCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail("cannot open " + path + ": " + std::strerror(errno));
    if (S_ISDIR(info.st_mode)) return fail(path + " is a directory, not a file");
    if (!S_ISREG(info.st_mode)) return fail(path + " is not a regular file");
    bytes.clear();
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return fail("cannot read " + path + ": " + std::strerror(errno));
        if (got == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return true;
}

bool ResolvesOutside(const std::filesystem::path& root, const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::path top = std::filesystem::canonical(root, ec);
    if (ec) return true;
    const std::filesystem::path target = std::filesystem::canonical(file, ec);
    if (ec) return true;
    const std::filesystem::path inside = target.lexically_relative(top);
    return inside.empty() || *inside.begin() == "..";
}
