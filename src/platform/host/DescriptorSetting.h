#pragma once
// Settings that name an open file descriptor (ZOV_STARTUP_MARK_FD,
// ZOV_PAD_FEED_FD, ZOV_CRAFT_TRACE_FD): a whole non-negative number naming
// a descriptor the program was started with; set but empty, unset.
#include <chrono>
#include <string>
#include <string_view>

namespace host {

// The descriptor the setting names; -1 when it is unset or refused, with
// problem then "" (unset) or a line naming the setting, its value and why
// (not a whole descriptor number, or no descriptor open by that number).
int ReadDescriptorSetting(const char* name, std::string& problem);

// Writes the whole text, going on after a partial write or an interrupted
// one; false when the descriptor takes no more (full, closed by its reader;
// a caller that has not set SIGPIPE aside is ended by the signal first).
bool WriteWhole(int fd, std::string_view text);

// An output the program writes on such a descriptor (the craft trace, the
// start-up mark), named in the lines said about it.
struct SDescriptorOutput {
    const char* setting;  // "ZOV_CRAFT_TRACE_FD"
    const char* output;   // "the trace"
    bool waitSaid = false;
};

// How long a write waits on a reader that takes nothing before the wait is
// said on the error stream.
inline constexpr std::chrono::milliseconds kReaderWaitNotice{5000};

// Writes the whole text to fd, going on after a partial or an interrupted
// write. A reader that closed its end neither kills the program (SIGPIPE is
// held back for the write and taken away) nor gets a second try: false when
// the descriptor takes no more (a reader gone, a full disk, a file-size
// limit), said in one line on the error stream
// ("flightgame: SETTING=FD: OUTPUT stops: why; the game plays on"). A
// reader that keeps its end open and takes nothing is waited for, as the
// output's reader asks, and after kReaderWaitNotice without progress one
// line says that the game waits on it ("... the game waits on OUTPUT's
// reader ..."), once for the output.
bool WriteToDescriptor(int fd, std::string_view text, SDescriptorOutput& output);

// Tests only: the wait before the notice (zero: kReaderWaitNotice again).
void SetReaderWaitNoticeForTests(std::chrono::milliseconds wait);

}  // namespace host
