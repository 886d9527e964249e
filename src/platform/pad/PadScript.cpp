#include "platform/pad/PadScript.h"

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <memory>

#include "platform/host/FrameClock.h"
#include "platform/host/SettingFile.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadButtons.h"

namespace {

constexpr size_t kMaxScriptBytes = 16u << 20;

std::vector<std::string_view> SplitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')) ++at;
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

template <typename T>
bool ParseWhole(std::string_view word, T& value)
{
    const auto parsed = std::from_chars(word.data(), word.data() + word.size(), value);
    return parsed.ec == std::errc() && parsed.ptr == word.data() + word.size();
}

// The reason a line is refused, or "" when it was read into action.
std::string ReadLine(const std::vector<std::string_view>& words, CPadScript::SAction& action)
{
    if (!ParseWhole(words[0], action.frame)) return "\"" + std::string(words[0]) + "\" is not a frame number";
    if (words.size() < 2) return "an action (press, release or stick) must follow the frame";
    const std::string_view verb = words[1];
    if (verb == "press" || verb == "release") {
        action.action = verb == "press" ? CPadScript::EAction::kPress : CPadScript::EAction::kRelease;
        if (words.size() != 3) return std::string(verb) + " takes one button";
        const int32_t bit = FindPadButton(words[2]);
        if (bit < 0) return "unknown button \"" + std::string(words[2]) + "\"";
        action.button = uint32_t(bit);
        return "";
    }
    if (verb == "stick") {
        action.action = CPadScript::EAction::kStick;
        if (words.size() != 5) return "stick takes left or right, x and y";
        if (words[2] != "left" && words[2] != "right") return "unknown stick \"" + std::string(words[2]) + "\"";
        action.stick = words[2] == "left" ? 0 : 1;
        uint32_t x = 0;
        uint32_t y = 0;
        if (!ParseWhole(words[3], x) || x > 255) return "stick x \"" + std::string(words[3]) + "\" is not 0 to 255";
        if (!ParseWhole(words[4], y) || y > 255) return "stick y \"" + std::string(words[4]) + "\" is not 0 to 255";
        action.x = uint8_t(x);
        action.y = uint8_t(y);
        return "";
    }
    return "unknown action \"" + std::string(verb) + "\"";
}

}  // namespace

bool CPadScript::Parse(std::string_view text, const std::string& name, std::string& error)
{
    mActions.clear();
    mNext = 0;
    mHeld = 0;
    std::vector<SAction> actions;
    uint32_t lineNumber = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (line.find('\0') != std::string_view::npos) {
            error = name + ":" + std::to_string(lineNumber) + ": a zero byte in the line";
            return false;
        }
        const std::vector<std::string_view> words = SplitWords(line);
        if (words.empty() || words[0][0] == '#') continue;
        SAction action;
        std::string why = ReadLine(words, action);
        if (why.empty() && !actions.empty() && action.frame < actions.back().frame)
            why = "frame " + std::to_string(action.frame) + " comes before frame " +
                  std::to_string(actions.back().frame) + " of an earlier line";
        if (!why.empty()) {
            error = name + ":" + std::to_string(lineNumber) + ": " + why;
            return false;
        }
        actions.push_back(action);
    }
    mActions = std::move(actions);
    return true;
}

bool CPadScript::Load(const std::string& path, std::string& error)
{
    std::string text;
    if (!host::ReadSettingFile(path, kMaxScriptBytes, text, error)) return false;
    return Parse(text, path, error);
}

void CPadScript::ApplyUpTo(uint64_t frame)
{
    bool buttonsChanged = false;
    for (; mNext < mActions.size() && mActions[mNext].frame <= frame; ++mNext) {
        const SAction& action = mActions[mNext];
        switch (action.action) {
        case EAction::kPress:
            mHeld = uint16_t(mHeld | (1u << action.button));
            buttonsChanged = true;
            break;
        case EAction::kRelease:
            mHeld = uint16_t(mHeld & ~(1u << action.button));
            buttonsChanged = true;
            break;
        case EAction::kStick:
            pad::SetPadStick(0, action.stick, action.x, action.y);
            break;
        }
    }
    if (buttonsChanged) pad::SetPadButtons(0, mHeld);
}

namespace pad {
namespace {
struct SFeed {
    std::unique_ptr<CPadScript> script;
    uint32_t hook = 0;
    std::atomic<bool> running{false};  // read by the live input's thread
};
SFeed& Feed()
{
    static SFeed* feed = new SFeed;  // the frame hook may run during exit
    return *feed;
}
}  // namespace

bool StartPadScriptFromEnvironment(std::string& error)
{
    const char* path = std::getenv("ZOV_PAD_SCRIPT");
    if (!path || !*path) return true;
    auto script = std::make_unique<CPadScript>();
    if (!script->Load(path, error)) {
        error = "ZOV_PAD_SCRIPT " + error;
        return false;
    }
    StopPadScript();
    SFeed& feed = Feed();
    feed.script = std::move(script);
    CPadScript* running = feed.script.get();
    // Pad 1 is there from the first frame: the game pauses play without it.
    PlugPad(0);
    feed.hook = host::AddFrameShownHook([running](uint64_t frame) { running->ApplyUpTo(frame); });
    feed.running.store(true, std::memory_order_release);
    return true;
}

void StopPadScript()
{
    SFeed& feed = Feed();
    feed.running.store(false, std::memory_order_release);
    if (feed.hook != 0) host::RemoveFrameShownHook(feed.hook);
    feed.hook = 0;
    feed.script.reset();
}

bool IsPadScriptRunning() { return Feed().running.load(std::memory_order_acquire); }
}  // namespace pad
