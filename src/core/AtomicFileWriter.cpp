#include "core/AtomicFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/ReplaceableOutput.h"
#include "platform/host/ShownText.h"

namespace {

std::atomic<void (*)(const char*)> g_beforeRename{nullptr};

// The target as a message names it: a path from a setting may hold anything.
std::string Shown(const std::filesystem::path& path) { return host::ShownText(path.string()); }

bool IsTemporarySuffixCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool IsAtomicWriterTemporaryName(std::string_view fileName)
{
    // ".<name>.XXXXXX", as Open makes them.
    constexpr size_t kSuffix = 6;
    if (fileName.size() < 2 + 1 + kSuffix || fileName[0] != '.') return false;
    if (fileName[fileName.size() - kSuffix - 1] != '.') return false;
    for (size_t i = fileName.size() - kSuffix; i < fileName.size(); ++i)
        if (!IsTemporarySuffixCharacter(fileName[i])) return false;
    return true;
}

void SetAtomicWriterPauseBeforeRenameForTests(void (*hook)(const char* temporary)) { g_beforeRename.store(hook); }

CAtomicFileWriter::~CAtomicFileWriter() { Abandon(); }

bool CAtomicFileWriter::Fail(std::string* error, const std::string& what, int code)
{
    // A later call after a failure reports the first failure.
    if (!m_failed) m_error = what + (code ? std::string(": ") + std::strerror(code) : std::string());
    if (error) *error = m_error;
    m_failed = true;
    Abandon();
    return false;
}

bool CAtomicFileWriter::Open(const std::filesystem::path& target, std::string* error)
{
    Abandon();
    m_failed = false;
    m_error.clear();
    m_target = target;
    std::string refused;
    if (!IsReplaceableOutput(target, &refused)) return Fail(error, "cannot write " + refused, 0);
    // Beside the target, so the rename stays on one file system.
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    const std::string pattern =
        (target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path()) / hidden;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // Listed for the signals' clean-up: a run stopped mid-write would
    // otherwise leave its hidden file behind (and the disc index would list
    // it).
    const int fd = m_listed.Make(AT_FDCWD, name.data(), [&name] { return ::mkstemp(name.data()); });
    const int code = errno;
    if (fd < 0) return Fail(error, "cannot create a temporary file beside " + target.string(), code);
    m_fd = fd;
    m_temporary = name.data();
    // mkstemp makes the file private; the output gets the usual mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
    return true;
}

bool CAtomicFileWriter::Write(const void* data, size_t size, std::string* error)
{
    return WriteBytes(nullptr, data, size, error);
}

bool CAtomicFileWriter::WriteAt(uint64_t offset, const void* data, size_t size, std::string* error)
{
    return WriteBytes(&offset, data, size, error);
}

bool CAtomicFileWriter::WriteBytes(uint64_t* offset, const void* data, size_t size, std::string* error)
{
    if (m_fd < 0) return Fail(error, "cannot write " + Shown(m_target) + ": not open", 0);
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written =
            offset ? ::pwrite(m_fd, bytes, size, off_t(*offset)) : ::write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            const int code = errno;
            return Fail(error, "cannot write " + Shown(m_target), code);
        }
        if (written == 0) return Fail(error, "cannot write " + Shown(m_target), ENOSPC);
        bytes += written;
        size -= size_t(written);
        if (offset) *offset += uint64_t(written);
    }
    return true;
}

bool CAtomicFileWriter::Commit(std::string* error)
{
    if (m_fd < 0) return Fail(error, "cannot write " + Shown(m_target) + ": not open", 0);
    if (::fsync(m_fd) != 0) {
        const int code = errno;
        return Fail(error, "cannot write " + Shown(m_target), code);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) {
        const int code = errno;
        return Fail(error, "cannot write " + Shown(m_target), code);
    }
    if (void (*hook)(const char*) = g_beforeRename.load()) hook(m_temporary.c_str());
    // Asked again: the target may have changed while the output was made.
    std::string refused;
    if (!IsReplaceableOutput(m_target, &refused)) return Fail(error, "cannot write " + refused, 0);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        const int code = errno;
        return Fail(error, "cannot replace " + m_target.string(), code);
    }
    m_temporary.clear();
    m_listed.Unlist();
    // The rename itself reaches the disc with the directory.
    const std::filesystem::path directory = m_target.parent_path().empty() ? "." : m_target.parent_path();
    const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

void CAtomicFileWriter::Abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    m_listed.Unlist();
}

bool WriteFileAtomically(const std::filesystem::path& target, const void* data, size_t size, std::string* error)
{
    CAtomicFileWriter writer;
    return writer.Open(target, error) && writer.Write(data, size, error) && writer.Commit(error);
}
