#pragma once
// Command-line handling shared by the tools: "--help"/"-h", unknown
// options, whole-number options with ranges, and a guard that keeps every
// exception inside main. A tool's main looks like:
//
//   int main(int argc, char** argv)
//   {
//       return RunTool("mytool", kUsage, [&] { return Run(argc, argv); });
//   }
//
// and answers its usage on the output stream with 0 for a help request,
// its usage on the error stream with 64 for a wrong command line (unknown
// option, missing or extra argument, bad number), and for a failure of the
// work itself a message naming the file and the sysexits.h code that says
// what failed (below), as flightgame's own failures take them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Exit codes.
constexpr int kToolOK = 0;
// A refused command line (EX_USAGE), as flightgame's refused arguments and
// settings.
constexpr int kToolUsage = 64;
// An input whose data is not of its kind: damaged, or not what the command
// reads (EX_DATAERR).
constexpr int kToolDataError = 65;
// An input that is missing or cannot be read (EX_NOINPUT).
constexpr int kToolNoInput = 66;
// The tool itself failed: out of memory, or an unexpected error (EX_SOFTWARE).
constexpr int kToolSoftware = 70;
// An output that cannot be written (EX_CANTCREAT).
constexpr int kToolCannotCreate = 73;

// "--help" or "-h".
bool IsHelpArgument(std::string_view arg);
// Anything starting with '-' but a lone "-" (which some tools take as a
// name): options the tool does not know are refused, never taken as names.
bool LooksLikeOption(std::string_view arg);

// Decimal digits only (or, with hexadecimal, also "0x" and hexadecimal
// digits), the whole text, within [min, max]. False, with a message naming
// the option and its range, otherwise; value is then left as it was.
bool ParseWholeNumber(std::string_view option, std::string_view text, uint64_t min, uint64_t max, uint64_t& value,
                      std::string* error, bool hexadecimal = false);
// A finite decimal number ("440", "0.25", "1e3"), the whole text, within
// [min, max]. False, with a message naming the option and its range,
// otherwise; value is then left as it was.
bool ParseRealNumber(std::string_view option, std::string_view text, double min, double max, double& value,
                     std::string* error);

// Thrown by a tool's body for a wrong command line: RunTool prints the
// message (if any) and the usage on the error stream and answers 64.
struct SToolUsageError {
    std::string message;
};

// The command line of a tool that takes one optional name and no options:
// the name given, or fallback without one. Anything else is a usage error
// ("unknown option ...", "one <what> at most").
std::string OptionalSingleArgument(int argc, char** argv, const std::string& fallback, const char* what);

// Runs body: prints the usage and answers 0 when any argument asks for
// help (before any work, in argv[1..argc)), otherwise answers what body
// answers. A usage error gives 64; any other exception a message and 70.
int RunTool(const char* toolName, const char* usage, int argc, char** argv, const std::function<int()>& body);
