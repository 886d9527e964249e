#pragma once
// Outputs written beside their target and renamed over it replace whatever
// the name held. That is right for an older regular file, and wrong for
// anything else: a symbolic link would be replaced instead of what it
// points to, and a device node (/dev/null, /dev/full) by a regular file.
// Part of the host-file stand-in: the whole-file writer (AtomicFileWriter)
// asks it before it renames, for the sound pacer's WAV output and the tools.
#include <sys/types.h>

#include <filesystem>
#include <string>

// What a file of that mode is, for a message: "a named pipe", "a directory",
// "a symbolic link"... ("a regular file" for one).
const char* DescribeFileKind(mode_t mode);

// True when nothing is at target yet, or a regular file is (asked without
// following a link). Otherwise false with "<target>: <what it is>, not a
// regular file; it is left as it is" in error. A target that cannot be
// asked about (a missing or unreadable directory) answers true: creating
// the file beside it then fails with its own reason.
bool IsReplaceableOutput(const std::filesystem::path& target, std::string* error);
