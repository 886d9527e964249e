#include "platform/host/Settings.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/host/FrameClock.h"
#include "platform/host/StartupMark.h"

namespace host {

std::optional<bool> ReadOnOffSetting(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value || std::strcmp(value, "0") == 0) return false;
    if (std::strcmp(value, "1") == 0) return true;
    return std::nullopt;
}

bool IsSettingOn(const char* name) { return ReadOnOffSetting(name).value_or(false); }

std::optional<uint32_t> ReadSoundTailMs()
{
    const char* value = std::getenv(kSoundTailSetting);
    if (!value || !*value) return 0u;
    const char* end = value + std::strlen(value);
    uint32_t ms = 0;
    const auto parsed = std::from_chars(value, end, ms);
    if (parsed.ec != std::errc() || parsed.ptr != end || ms > kMaxSoundTailMs) return std::nullopt;
    return ms;
}

std::string CheckSettings()
{
    for (const char* name : kOnOffSettings) {
        if (ReadOnOffSetting(name)) continue;
        return std::string(name) + "=\"" + std::getenv(name) + "\": not an on/off value (1 is on; 0, empty or unset is off)";
    }
    if (!ReadSoundTailMs())
        return std::string(kSoundTailSetting) + "=\"" + std::getenv(kSoundTailSetting) +
               "\": not a whole number of milliseconds from 0 to " + std::to_string(kMaxSoundTailMs);
    if (!ReadFrameStepMs())
        return std::string(kFrameStepSetting) + "=\"" + std::getenv(kFrameStepSetting) +
               "\": not a whole number of milliseconds from 1 to " + std::to_string(kMaxFrameStepMs);
    return CheckStartupMarkSetting();
}

}  // namespace host
