#pragma once
// A small text file a setting names (a pad script, a key map), read whole
// at the start. Only a regular file is read: it is opened without waiting,
// so a named pipe with no writer cannot hold the start-up.
#include <cstddef>
#include <string>

namespace host {

// The file's text; false with "<path>: <what is wrong>" in error (missing,
// not a regular file, unreadable, or larger than maxBytes, a whole number
// of megabytes).
bool ReadSettingFile(const std::string& path, size_t maxBytes, std::string& text, std::string& error);

}  // namespace host
