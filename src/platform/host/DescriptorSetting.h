#pragma once
// Settings that name an open file descriptor (ZOV_STARTUP_MARK_FD,
// ZOV_PAD_FEED_FD, ZOV_CRAFT_TRACE_FD): a whole non-negative number naming
// a descriptor the program was started with; set but empty, unset.
#include <string>
#include <string_view>

namespace host {

// The descriptor the setting names; -1 when it is unset or refused, with
// problem then "" (unset) or a line naming the setting, its value and why
// (not a whole descriptor number, or no descriptor open by that number).
int ReadDescriptorSetting(const char* name, std::string& problem);

// Writes the whole text, going on after a partial write or an interrupted
// one; false when the descriptor takes no more (full, closed by its reader).
bool WriteWhole(int fd, std::string_view text);

}  // namespace host
