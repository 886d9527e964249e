#include "core/AtomicFileWriter.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/ReplaceableOutput.h"
#include "platform/host/ShownText.h"

namespace {

std::atomic<void (*)(const char*)> g_beforeRename{nullptr};

// The target as a message names it: a path from a setting may hold anything.
std::string Shown(const std::filesystem::path& path) { return host::ShownText(path.string()); }

}  // namespace

bool IsAtomicWriterTemporaryName(std::string_view fileName) { return IsOutputTemporaryName(fileName); }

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
    const std::filesystem::path directory = target.parent_path().empty() ? "." : target.parent_path();
    m_dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0) {
        const int code = errno;
        return Fail(error, "cannot create a temporary file beside " + target.string(), code);
    }
    const std::string name = target.filename().string();
    // What a run killed outright left of this target's temporaries goes
    // first (a run writing the same target meanwhile holds its own).
    RemoveAbandonedTemporaries(m_dirFd, [&name](std::string_view file) { return IsOutputTemporaryName(file, name); });
    // Listed for the signals' clean-up: a run stopped mid-write would
    // otherwise leave its hidden file behind (and the disc index would list
    // it).
    char temporary[NAME_MAX + CListedTemporary::kNameExtra + 1];
    const int fd = m_listed.MakeBeside(m_dirFd, name, temporary, sizeof temporary);
    const int code = errno;
    if (fd < 0) return Fail(error, "cannot create a temporary file beside " + target.string(), code);
    m_fd = fd;
    m_temporaryName = temporary;
    m_temporary = directory / temporary;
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
    if (void (*hook)(const char*) = g_beforeRename.load()) hook(m_temporary.c_str());
    // Asked again: the target may have changed while the output was made.
    std::string refused;
    if (!IsReplaceableOutput(m_target, &refused)) return Fail(error, "cannot write " + refused, 0);
    // Renamed while it is still held (a run starting meanwhile leaves a held
    // temporary be); its bytes are on the disk already.
    const std::string name = m_target.filename().string();
    if (::renameat(m_dirFd, m_temporaryName.c_str(), m_dirFd, name.c_str()) != 0) {
        const int code = errno;
        return Fail(error, "cannot replace " + Shown(m_target), code);
    }
    m_temporary.clear();
    m_temporaryName.clear();
    m_listed.Unlist();
    const int fd = std::exchange(m_fd, -1);
    const bool closed = ::close(fd) == 0;
    const int code = errno;
    // The rename itself reaches the disc with the directory.
    ::fsync(m_dirFd);
    ::close(std::exchange(m_dirFd, -1));
    if (!closed) return Fail(error, "cannot write " + Shown(m_target), code);
    return true;
}

void CAtomicFileWriter::Abandon()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporaryName.empty()) {
        ::unlinkat(m_dirFd, m_temporaryName.c_str(), 0);
        m_temporaryName.clear();
    }
    m_temporary.clear();
    m_listed.Unlist();
    if (m_dirFd >= 0) ::close(std::exchange(m_dirFd, -1));
}

bool WriteFileAtomically(const std::filesystem::path& target, const void* data, size_t size, std::string* error)
{
    CAtomicFileWriter writer;
    return writer.Open(target, error) && writer.Write(data, size, error) && writer.Commit(error);
}
