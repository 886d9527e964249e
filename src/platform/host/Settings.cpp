#include "platform/host/Settings.h"

#include <cstdlib>
#include <cstring>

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

std::string CheckSettings()
{
    for (const char* name : kOnOffSettings) {
        if (ReadOnOffSetting(name)) continue;
        return std::string(name) + "=\"" + std::getenv(name) + "\": not an on/off value (1 is on; 0, empty or unset is off)";
    }
    return CheckStartupMarkSetting();
}

}  // namespace host
