#pragma once
// Stand-in for the kernel's two ways out of the program: executing another
// program (the disc launcher that started the game) and plain exit. The
// process is the console here, so both end it: the launcher stand-in ends it
// with the exit code the launcher would read from its tenth argument, plain
// exit with the status given. The I/O processor's threads are ended and
// joined and standard streams flushed first, and the calls are recorded in
// the platform call log. Neither returns.
#include <cstdint>
#include <string>
#include <vector>

// "LoadExecPS2 <program> <argc>": argv[9], when present and a decimal
// number, is the process's exit status; otherwise it is 0.
[[noreturn]] void LoadExecPS2(const char* program, int32_t argc, char** argv);
// "Exit <status>".
[[noreturn]] void ExitProgram(int32_t status);
// The end for a run whose game cannot be stopped in order, as it is busy on
// another thread (a long load): from any thread, the memory cards' request
// in flight is finished and no other begun, every output's temporary is
// removed (the outputs keep what they held), the closing line is written
// as the last line, and the process ends with the status at once: none of
// the static objects the game still uses is destroyed under it.
[[noreturn]] void EndProcessAtOnce(int32_t status);

// The status LoadExecPS2 ends with for a given vector (kept apart for tests).
int32_t LauncherExitStatus(int32_t argc, char** argv);

// The launch vector a disc launcher passes, as flightgame takes it after
// "--": eight whole numbers from 0 to 65535 (the game reads the third as
// its play mode, the fourth and fifth as its inactivity and total-play
// time-outs in seconds, 0 keeping its own), then, when the launcher wants
// the exit code back, a ninth argument of digits, the slot it is written
// into. An empty text when the arguments (those after "--") follow that
// rule; otherwise what is wrong with the first that does not.
inline constexpr uint32_t kLaunchVectorNumbers = 8;
std::string CheckLaunchVector(const std::vector<std::string>& arguments);

// The closing line: once a program names itself here, both ways out write
// "<program>: ended with <status>" on the output stream, then "; " and the
// note when one is set, as the very last line, after every other thread
// has ended. Any other end through exit (a memory-manager halt, a return
// from main) writes "<program>: ended before the game's own end; no outcome
// is told" in its place. Whatever a script printed, then, is never the
// output's last line: a reader that takes that line, whole, hears the
// program alone (a run a signal stops writes none). Both take text that
// lives as long as the process (a literal): setting them takes nothing
// from the heap, in play or not.
void SetClosingLineProgram(const char* program);
void SetClosingNote(const char* note);
