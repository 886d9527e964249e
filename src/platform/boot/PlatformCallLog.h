#pragma once
// The record of the boot's platform calls, in the order they were made, and
// the scripted failures tests ask for. Every boot-time platform call (and the
// start-up's own steps between them) appends one line: the call's name, then
// its arguments separated by blanks ("sceSifLoadModule host:SYS\PADMAN.IRX").
// A call that has scripted failures left fails that many times, then goes to
// the stand-in as usual. The log keeps the first 4096 lines. With
// ZOV_TRACE_PLATFORM set to anything but "0" the lines are also printed to
// the standard error as they are recorded.
#include <cstdint>
#include <string>
#include <vector>

void RecordPlatformCall(const std::string& line);
// ZOV_TRACE_PLATFORM is set to anything but "0".
bool PlatformTraceRequested();
std::vector<std::string> GetPlatformCallLog();
void ClearPlatformCallLog();

// The next `times` calls of the named platform call fail.
void FailPlatformCall(const std::string& name, int32_t times);
// True (and one failure used up) when the named call is scripted to fail.
bool TakePlatformCallFailure(const std::string& name);
