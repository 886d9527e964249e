#include "platform/boot/PlatformCallLog.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "platform/host/Settings.h"

namespace {

// A start-up that retries without end would otherwise grow the log forever.
constexpr size_t kMaxLines = 4096;

struct SCallLog {
    std::mutex mu;
    std::vector<std::string> lines;
    std::map<std::string, int32_t> failures;
};

// Never destroyed: the shut-down still records after static destructors
// may have begun.
SCallLog& CallLog()
{
    static SCallLog* log = new SCallLog;
    return *log;
}

}  // namespace

bool PlatformTraceRequested()
{
    return host::IsSettingOn("ZOV_TRACE_PLATFORM");
}

void RecordPlatformCall(const std::string& line)
{
    SCallLog& log = CallLog();
    {
        std::lock_guard<std::mutex> lock(log.mu);
        if (log.lines.size() < kMaxLines) log.lines.push_back(line);
    }
    if (PlatformTraceRequested()) {
        std::fprintf(stderr, "platform: %s\n", line.c_str());
        std::fflush(stderr);
    }
}

std::vector<std::string> GetPlatformCallLog()
{
    SCallLog& log = CallLog();
    std::lock_guard<std::mutex> lock(log.mu);
    return log.lines;
}

void ClearPlatformCallLog()
{
    SCallLog& log = CallLog();
    std::lock_guard<std::mutex> lock(log.mu);
    log.lines.clear();
    log.failures.clear();
}

void FailPlatformCall(const std::string& name, int32_t times)
{
    SCallLog& log = CallLog();
    std::lock_guard<std::mutex> lock(log.mu);
    if (times > 0) log.failures[name] = times;
    else log.failures.erase(name);
}

bool TakePlatformCallFailure(const std::string& name)
{
    SCallLog& log = CallLog();
    std::lock_guard<std::mutex> lock(log.mu);
    auto it = log.failures.find(name);
    if (it == log.failures.end()) return false;
    if (--it->second <= 0) log.failures.erase(it);
    return true;
}
