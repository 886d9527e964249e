#pragma once
// The process-wide log: every diagnostic line goes through LogString, which
// hands it to the console (when one is connected), echoes it while echo is 1
// (warnings and errors on the error stream, the rest on the standard
// output), and sends it to the IEEE 1394 host log when files
// come from there. Beside it: the assertion reporter (never returns) and the
// two message boxes, which on this platform only log.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>

// Levels in use; any other level is echoed without a prefix.
enum : uint8_t {
    kLogDebug = 2,
    kLogHelp = 3,
    kLogInfo = 4,
    kLogWarning = 5,
    kLogError = 6,
};

// Message-box kinds for ShowMessage and AskMessage.
enum : int32_t { kMessageInfo = 1, kMessageWarning = 2, kMessageError = 3 };

// What the log needs of the console singleton. The console connects itself
// with SetLogConsole when it comes into being and disconnects when it goes.
class CLogConsoleOutput {
public:
    virtual ~CLogConsoleOutput() = default;
    virtual void OutputLine(const std::string& line, uint8_t level) = 0;
    // Writes to the standard output whatever the echo flag says.
    virtual void OutputLineDirect(const std::string& line, uint8_t level) = 0;
    // Whether OutputLine puts its lines on the streams the log's echo uses,
    // so that an error needs no echo of its own to be seen.
    virtual bool WritesLinesToStreams() const { return false; }
};

void SetLogConsole(CLogConsoleOutput* console);
CLogConsoleOutput* GetLogConsole();

// The IEEE 1394 host log; installed by the host-link client.
using PFNHostLog = void (*)(const char* line);
void SetHostLogHook(PFNHostLog pfnHostLog);

void LogString(const std::string& line, uint8_t level);
void Log(uint8_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogV(uint8_t level, const char* format, va_list args);
void LogDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogDebugString(const std::string& line);
// The echo of the log on the program's streams; errors are echoed whatever
// the flag.
void SetLogEcho(uint8_t flag);
uint8_t GetLogEcho();
// The echo puts warnings and errors on the error stream, the rest on the
// output stream. For tests that read the whole log in order from one
// stream: the stream warnings and errors go to instead (null: the error
// stream again).
void SetLogWarningStream(std::FILE* stream);
// Where the echo puts warnings and errors now: that stream, or the error
// stream.
std::FILE* GetLogWarningStream();

// The warnings and errors logged so far (a count that only grows) and the
// text of the last of them, so that a caller can tell whether what it ran
// said why it failed, and say it again where the failure is reported.
uint64_t GetLoggedProblemCount();
std::string GetLastLoggedProblem();

// The echo prefix of a level ("" for a level outside 2 to 6).
const char* GetLogPrefix(uint8_t level);

[[noreturn]] void ReportAssertion(const std::string& expression, const std::string& file, uint32_t line);
// The report line alone, as ReportAssertion prints it.
std::string FormatAssertionLine(const std::string& expression, const std::string& file, uint32_t line);

void ShowMessage(int32_t kind, const std::string& caption, const std::string& text);
int32_t AskMessage(int32_t kind, const std::string& caption, const std::string& text);

void MissionStartLogHook();
void MissionEndLogHook();
void ShutdownLogHook();

// ZOV_ASSERT(expr, "FileName"): reports the expression, the file's name
// without extension and the line, then stops the program.
#define ZOV_ASSERT(expr, file)                                   \
    do {                                                         \
        if (!(expr)) ReportAssertion(#expr, file, __LINE__);     \
    } while (0)
