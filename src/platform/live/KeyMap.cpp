#include "platform/live/KeyMap.h"

#include <SDL2/SDL.h>

#include <cstdlib>

#include "platform/host/SettingFile.h"
#include "platform/host/ShownText.h"
#include "platform/live/DefaultKeyMap.h"
#include "platform/pad/PadButtons.h"

namespace {

constexpr size_t kMaxMapBytes = 1u << 20;

constexpr const char* kDirectionNames[] = {"up", "down", "left", "right"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A button name, or "stick_<left|right>_<direction>".
bool ParseTarget(std::string_view word, CKeyMap::STarget& target)
{
    const int32_t button = FindPadButton(word);
    if (button >= 0) {
        target.kind = CKeyMap::EKind::kButton;
        target.button = uint8_t(button);
        return true;
    }
    constexpr std::string_view kSticks[] = {"stick_left_", "stick_right_"};
    for (uint8_t stick = 0; stick < 2; ++stick) {
        if (!word.starts_with(kSticks[stick])) continue;
        const std::string_view direction = word.substr(kSticks[stick].size());
        for (uint8_t d = 0; d < 4; ++d) {
            if (direction != kDirectionNames[d]) continue;
            target.kind = CKeyMap::EKind::kStick;
            target.stick = stick;
            target.direction = d;
            return true;
        }
    }
    return false;
}

}  // namespace

bool CKeyMap::Parse(std::string_view text, const std::string& name, std::string& error)
{
    CKeyMap map;
    uint32_t lineNumber = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == '#') continue;
        auto fail = [&](const std::string& why) {
            error = host::ShownText(name) + ":" + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        size_t split = 0;
        while (split < line.size() && !IsBlank(line[split])) ++split;
        const std::string_view targetName = line.substr(0, split);
        const std::string keyName(Trim(line.substr(split)));
        STarget target;
        if (!ParseTarget(targetName, target))
            return fail("'" + host::ShownText(targetName) + "' is neither a pad button (btn_x, btn_start, ...) nor a stick "
                        "direction (stick_left_up, ..., stick_right_right)");
        if (keyName.empty()) return fail("no key after '" + host::ShownText(targetName) + "'");
        // SDL reads a name up to its first zero byte: "A\0junk" would be A.
        const SDL_Scancode key = keyName.find('\0') == std::string::npos ? SDL_GetScancodeFromName(keyName.c_str())
                                                                          : SDL_SCANCODE_UNKNOWN;
        if (key == SDL_SCANCODE_UNKNOWN || uint32_t(key) >= kKeyCount) return fail("no key is named '" + host::ShownText(keyName) + "'");
        if (map.mTargets[key].kind != EKind::kNone)
            return fail("the key '" + host::ShownText(keyName) + "' is mapped already on line " + std::to_string(map.mLines[key]));
        map.mTargets[key] = target;
        map.mLines[key] = lineNumber;
        ++map.mMapped;
    }
    // A map that binds nothing would leave the keyboard dead without a word.
    if (map.mMapped == 0) {
        error = host::ShownText(name) + ": no key bound";
        return false;
    }
    *this = map;
    return true;
}

bool CKeyMap::Load(const std::string& path, std::string& error)
{
    std::string text;
    if (!host::ReadSettingFile(path, kMaxMapBytes, text, error)) return false;
    return Parse(text, path, error);
}

bool CKeyMap::LoadFromEnvironment(std::string& error)
{
    const char* path = std::getenv(kPathSetting);
    if (path && *path) return Load(path, error);
    return Parse(DefaultMap(), kDefaultMapName, error);
}

std::string_view CKeyMap::DefaultMap() { return {kDefaultKeyMap, sizeof kDefaultKeyMap - 1}; }
