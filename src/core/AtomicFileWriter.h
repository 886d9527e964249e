#pragma once
// All-or-nothing output for the tools and for the program's own output
// files (the sound's WAV file): the bytes go to a temporary file
// beside the target, every write and the close are checked, the file is
// flushed to disk, and only then renamed over the target. On any failure
// (a full disc, a file-size limit, a directory where the file should be)
// the target keeps what it held, the temporary file is removed, and the
// caller gets a message naming the file. A target that exists and is not
// a regular file (a link, a device, a directory) is refused and left as it
// is. A run stopped by SIGINT, SIGTERM, SIGHUP or SIGQUIT removes its
// temporary files first; what a run killed outright left of a target's
// temporaries goes when the target is next opened for writing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/ListedTemporary.h"

class CAtomicFileWriter {
public:
    CAtomicFileWriter() = default;
    // Removes the temporary file unless Commit succeeded.
    ~CAtomicFileWriter();
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    // Creates the temporary file in the target's directory (which must
    // exist). False with a message when it cannot.
    bool Open(const std::filesystem::path& target, std::string* error);
    // Appends bytes; false (and the writer failed for good) when a write
    // fails.
    bool Write(const void* data, size_t size, std::string* error);
    bool Write(std::string_view text, std::string* error) { return Write(text.data(), text.size(), error); }
    // Writes bytes at an offset from the file's start (a header completed
    // once the rest is known), leaving the appending place where it was.
    bool WriteAt(uint64_t offset, const void* data, size_t size, std::string* error);
    // Flushes to disk, closes, renames over the target. False when any of it
    // fails, or when a write failed before.
    bool Commit(std::string* error);
    // Drops the temporary file; the target stays as it was.
    void Abandon();

private:
    bool Fail(std::string* error, const std::string& what, int code);
    // Appends (offset null) or writes at the offset, which moves on.
    bool WriteBytes(uint64_t* offset, const void* data, size_t size, std::string* error);

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;  // its path, for messages and the test hook
    std::string m_temporaryName;        // in the target's directory
    int m_dirFd = -1;                   // the target's directory
    int m_fd = -1;
    CListedTemporary m_listed;  // the temporary, for the signals' clean-up
    bool m_failed = false;
    std::string m_error;
};

// The whole of bytes as the target's new contents, all or nothing.
bool WriteFileAtomically(const std::filesystem::path& target, const void* data, size_t size, std::string* error);
inline bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text, std::string* error)
{
    return WriteFileAtomically(target, text.data(), text.size(), error);
}
inline bool WriteFileAtomically(const std::filesystem::path& target, const std::vector<uint8_t>& bytes,
                                std::string* error)
{
    return WriteFileAtomically(target, bytes.data(), bytes.size(), error);
}

// Whether a file name is one of the writer's temporary names
// (".<name>.<16 hexadecimal digits>.tmp", the outputs' naming of
// ListedTemporary.h): what a run killed without a chance to clean up
// (SIGKILL, a power cut) leaves behind.
bool IsAtomicWriterTemporaryName(std::string_view fileName);

// Tests only: called with the temporary file's path when it is complete and
// about to be renamed over the target (null: nothing is called), so a test
// can stop a run mid-write.
void SetAtomicWriterPauseBeforeRenameForTests(void (*hook)(const char* temporary));
