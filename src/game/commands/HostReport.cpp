#include "game/commands/HostReport.h"

#include <cstdarg>
#include <cstdio>

#include "core/Log.h"
#include "platform/host/HostFileIo.h"

CHostReport::~CHostReport()
{
    if (mFile >= 0) sceClose(mFile);
}

bool CHostReport::Open(const std::string& name)
{
    if (mFile >= 0) return false;
    mFile = sceOpen(("host0:" + name).c_str(), SCE_RDWR | SCE_CREAT | SCE_TRUNC);
    mbWriteFailed = false;
    return mFile >= 0;
}

void CHostReport::Line(const std::string& text)
{
    const std::string line = text.substr(0, GetLineLimit());
    if (mFile < 0) {
        LogString(line, kLogInfo);
        return;
    }
    const std::string bytes = line + "\r\n";
    const int count = static_cast<int>(bytes.size());
    if (sceWrite(mFile, bytes.data(), count) != count) mbWriteFailed = true;
}

void CHostReport::NamedLine(const std::string& before, const std::string& name, const std::string& after)
{
    const size_t limit = GetLineLimit();
    const size_t fixed = before.size() + after.size();
    const size_t room = fixed < limit ? limit - fixed : 0;
    Line(before + name.substr(0, room) + after);
}

bool CHostReport::Close()
{
    if (mFile < 0) return false;
    const bool closed = sceClose(mFile) == 0;
    mFile = -1;
    return closed && !mbWriteFailed;
}

std::string ReportFields(const char* format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return length < 0 ? std::string() : std::string(buffer);
}
