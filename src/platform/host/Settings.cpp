#include "platform/host/Settings.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/host/FrameClock.h"
#include "platform/host/ShownText.h"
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

namespace {
// The index of the setting's value among the names (unset and empty are the
// first, "auto"); nullopt for any other value.
std::optional<uint8_t> ReadChoice(const char* setting, const char* const (&names)[3])
{
    const char* value = std::getenv(setting);
    if (!value || !*value) return 0;
    for (uint8_t i = 0; i < 3; ++i)
        if (std::strcmp(value, names[i]) == 0) return i;
    return std::nullopt;
}

constexpr const char* kVideoNames[3] = {"auto", "window", "none"};
constexpr const char* kAudioNames[3] = {"auto", "device", "none"};
}  // namespace

std::optional<EVideoMode> ReadVideoMode()
{
    const auto choice = ReadChoice(kVideoSetting, kVideoNames);
    return choice ? std::optional<EVideoMode>(EVideoMode(*choice)) : std::nullopt;
}

std::optional<EAudioMode> ReadAudioMode()
{
    const auto choice = ReadChoice(kAudioSetting, kAudioNames);
    return choice ? std::optional<EAudioMode>(EAudioMode(*choice)) : std::nullopt;
}

namespace {
// A refused setting as its line names it: the value as the user set it,
// through the escaper, since it may hold anything.
std::string Refused(const char* name, const std::string& why)
{
    return std::string(name) + "=\"" + ShownText(std::getenv(name)) + "\": " + why;
}
}  // namespace

std::string CheckSettings()
{
    for (const char* name : kOnOffSettings) {
        if (ReadOnOffSetting(name)) continue;
        return Refused(name, "not an on/off value (1 is on; 0, empty or unset is off)");
    }
    if (!ReadSoundTailMs())
        return Refused(kSoundTailSetting,
                       "not a whole number of milliseconds from 0 to " + std::to_string(kMaxSoundTailMs));
    if (!ReadFrameStepMs())
        return Refused(kFrameStepSetting,
                       "not a whole number of milliseconds from 1 to " + std::to_string(kMaxFrameStepMs));
    if (!ReadVideoMode()) return Refused(kVideoSetting, "not auto, window or none");
    if (!ReadAudioMode()) return Refused(kAudioSetting, "not auto, device or none");
    return CheckStartupMarkSetting();
}

}  // namespace host
