#include "platform/cdvd/CdClock.h"

#include <ctime>

namespace {
std::function<int32_t(CdClockBytes&)>& Source()
{
    static std::function<int32_t(CdClockBytes&)> source;
    return source;
}

uint8_t ToBcd(int value) { return static_cast<uint8_t>(((value / 10) % 10) << 4 | (value % 10)); }
}  // namespace

int32_t CdReadClock(CdClockBytes& bytes)
{
    if (Source()) return Source()(bytes);
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (!localtime_r(&now, &parts)) return 0;
    bytes = {ToBcd(parts.tm_sec), ToBcd(parts.tm_min), ToBcd(parts.tm_hour),
             ToBcd(parts.tm_mday), ToBcd(parts.tm_mon + 1), ToBcd(parts.tm_year % 100)};
    return 1;
}

void SetCdClockSource(std::function<int32_t(CdClockBytes&)> source) { Source() = std::move(source); }
