#include "core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "core/StorageMedium.h"
#include "core/Utilities.h"

namespace {
uint8_t g_echo = 1;
CLogConsoleOutput* g_console = nullptr;
// Set by the host-link client; any thread that logs reads it.
std::atomic<PFNHostLog> g_pfnHostLog{nullptr};
std::atomic<std::FILE*> g_warningStream{nullptr};

const char* const kPrefixes[] = {"DEBUG: ", "HELP:  ", "INFO:  ", "WARN:  ", "ERR:   "};

// Room for the longest line LogV writes.
constexpr size_t kLineRoom = 1024;

// The warnings and errors logged so far, and the text of the last: its room
// taken at the start, so that the first warning logged in a frame takes
// nothing from the heap.
std::atomic<uint64_t> g_problemCount{0};
std::mutex g_lastProblemLock;
std::string g_lastProblem = [] {
    std::string text;
    text.reserve(kLineRoom);
    return text;
}();

// Each thread's kept line (see LogV). The flags have no destructor, so they
// can still be read once the string has been destroyed at the thread's end.
thread_local bool t_lineInUse = false;
thread_local bool t_lineGone = false;
struct SKeptLine {
    std::string text;
    ~SKeptLine() { t_lineGone = true; }
};
thread_local SKeptLine t_line;
}  // namespace

uint64_t GetLoggedProblemCount() { return g_problemCount.load(); }

std::string GetLastLoggedProblem()
{
    const std::lock_guard<std::mutex> lock(g_lastProblemLock);
    return g_lastProblem;
}

void SetLogConsole(CLogConsoleOutput* console) { g_console = console; }
CLogConsoleOutput* GetLogConsole() { return g_console; }
void SetHostLogHook(PFNHostLog pfnHostLog) { g_pfnHostLog.store(pfnHostLog); }

const char* GetLogPrefix(uint8_t level)
{
    if (level >= kLogDebug && level <= kLogError) return kPrefixes[level - kLogDebug];
    return "";
}

void LogString(const std::string& line, uint8_t level)
{
    if (level == kLogWarning || level == kLogError) {
        {
            const std::lock_guard<std::mutex> lock(g_lastProblemLock);
            g_lastProblem = line;
        }
        g_problemCount.fetch_add(1);
    }
    bool shown = false;
    if (g_console) {
        g_console->OutputLine(line, level);
        shown = g_console->WritesLinesToStreams();
    }
    // Errors are echoed even when the echo is off (a registry that is
    // missing or empty turns it off): what stops the program is never
    // silent. An open console has already written every line there, and a
    // second copy of it would only mislead.
    if (!shown && (g_echo == 1 || level == kLogError)) {
        // Warnings and errors on the error stream, where a user or a
        // watching process looks for them; the rest on the output stream.
        std::FILE* stream = stdout;
        if (level == kLogWarning || level == kLogError) {
            stream = GetLogWarningStream();
        }
        std::fputs(GetLogPrefix(level), stream);
        std::fputs(line.c_str(), stream);
        std::fputc('\n', stream);
        std::fflush(stream);
    }
    if (GetStorageMedium() == kMediumIEEE1394) {
        if (PFNHostLog pfnHostLog = g_pfnHostLog.load()) pfnHostLog(line.c_str());
    }
}

void LogV(uint8_t level, const char* format, va_list args)
{
    // Longer text is cut to the buffer: the bound is what matters.
    char buffer[kLineRoom];
    int result = FormatString(buffer, sizeof buffer, format, args);
    if (result < 0) {
        buffer[0] = '\0';
        level = kLogError;
    }
    // The line goes out in a string the thread keeps, so that a frame that
    // logs takes nothing from the heap once a line as long has been seen. A
    // line logged while this one is written (a console or hook that logs),
    // or after the thread's kept string is gone (an object destroyed at exit
    // that logs), takes a string of its own.
    if (t_lineInUse || t_lineGone) {
        LogString(std::string(buffer), level);
        return;
    }
    struct SLineUse {
        SLineUse() { t_lineInUse = true; }
        ~SLineUse() { t_lineInUse = false; }
    } use;
    t_line.text.assign(buffer);
    LogString(t_line.text, level);
}

void Log(uint8_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(level, format, args);
    va_end(args);
}

void LogInfo(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogV(kLogInfo, format, args);
    va_end(args);
}

void LogDebug(const char*, ...) {}
void LogDebugString(const std::string&) {}

void SetLogEcho(uint8_t flag) { g_echo = flag; }
void SetLogWarningStream(std::FILE* stream) { g_warningStream.store(stream); }
std::FILE* GetLogWarningStream()
{
    std::FILE* warnings = g_warningStream.load();
    return warnings ? warnings : stderr;
}
uint8_t GetLogEcho() { return g_echo; }

std::string FormatAssertionLine(const std::string& expression, const std::string& file, uint32_t line)
{
    std::string number;
    UnsignedToString(number, line);
    return "ASSERT: \"" + expression + "\", Filename: " + file + ", Line No.: " + number;
}

void ReportAssertion(const std::string& expression, const std::string& file, uint32_t line)
{
    const std::string text = FormatAssertionLine(expression, file, line);
    if (g_console) {
        g_console->OutputLineDirect(text, kLogInfo);
    } else {
        std::fputs(GetLogPrefix(kLogInfo), stdout);
        std::fputs(text.c_str(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
    // Also on the error stream, where a watching process (or a death test)
    // looks for why the program stopped.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    std::abort();
}

namespace {
uint8_t MessageLevel(int32_t kind)
{
    if (kind == kMessageError) return kLogError;
    if (kind == kMessageWarning) return kLogWarning;
    return kLogInfo;
}
}  // namespace

void ShowMessage(int32_t kind, const std::string& caption, const std::string& text)
{
    Log(MessageLevel(kind), "%s: %s", caption.c_str(), text.c_str());
}

int32_t AskMessage(int32_t kind, const std::string& caption, const std::string& text)
{
    ShowMessage(kind, caption, text);
    return 0;
}

void MissionStartLogHook() {}
void MissionEndLogHook() {}
void ShutdownLogHook() {}
