#pragma once
// The moment the platform start-up ended, for the start-up timer
// (bench/boottime). The program is linked statically where it can be, so
// the timer cannot learn that moment from outside (no preloaded library
// sees a static program's calls); the program tells it instead. With
// ZOV_STARTUP_MARK_FD naming an open descriptor (a whole number), the
// monotonic clock's time in nanoseconds and a newline are written there,
// once; without it, or with anything else in it, nothing happens.
//
// The first frame shown is marked on the same descriptor as "frame ", the
// time and a newline, so a timer that knows only the bare start-up mark
// still finds it first.
#include <string>

namespace host {

void MarkStartupEnd();
void MarkFirstFrame();

// Empty when ZOV_STARTUP_MARK_FD is unset or names an open descriptor;
// otherwise a line naming the setting, its value and why it is refused (not
// a whole descriptor number, or no descriptor open by that number).
std::string CheckStartupMarkSetting();

}  // namespace host
