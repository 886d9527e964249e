#include "platform/pad/PadScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/FrameClock.h"
#include "platform/host/ReplaceableOutput.h"
#include "platform/host/ShownText.h"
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
    if (!ParseWhole(words[0], action.frame)) return "\"" + host::ShownText(words[0]) + "\" is not a frame number";
    if (words.size() < 2) return "an action (press, release or stick) must follow the frame";
    const std::string_view verb = words[1];
    if (verb == "press" || verb == "release") {
        action.action = verb == "press" ? CPadScript::EAction::kPress : CPadScript::EAction::kRelease;
        if (words.size() != 3) return std::string(verb) + " takes one button";
        const int32_t bit = FindPadButton(words[2]);
        if (bit < 0) return "unknown button \"" + host::ShownText(words[2]) + "\"";
        action.button = uint32_t(bit);
        return "";
    }
    if (verb == "stick") {
        action.action = CPadScript::EAction::kStick;
        if (words.size() != 5) return "stick takes left or right, x and y";
        if (words[2] != "left" && words[2] != "right") return "unknown stick \"" + host::ShownText(words[2]) + "\"";
        action.stick = words[2] == "left" ? 0 : 1;
        uint32_t x = 0;
        uint32_t y = 0;
        if (!ParseWhole(words[3], x) || x > 255) return "stick x \"" + host::ShownText(words[3]) + "\" is not 0 to 255";
        if (!ParseWhole(words[4], y) || y > 255) return "stick y \"" + host::ShownText(words[4]) + "\" is not 0 to 255";
        action.x = uint8_t(x);
        action.y = uint8_t(y);
        return "";
    }
    return "unknown action \"" + host::ShownText(verb) + "\"";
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
            error = host::ShownText(name) + ":" + std::to_string(lineNumber) + ": a zero byte in the line";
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
            error = host::ShownText(name) + ":" + std::to_string(lineNumber) + ": " + why;
            return false;
        }
        actions.push_back(action);
    }
    mActions = std::move(actions);
    return true;
}

bool CPadScript::Load(const std::string& path, std::string& error)
{
    // Opened without waiting: a named pipe with no writer would hold the
    // boot here; it is refused below, as anything else that is not a file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = host::ShownText(path) + ": " + std::strerror(errno);
        return false;
    }
    struct SCloser {
        int fd;
        ~SCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = host::ShownText(path) + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = host::ShownText(path) + ": " + DescribeFileKind(info.st_mode) + ", not a regular file";
        return false;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = host::ShownText(path) + ": could not be read: " + std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        text.append(buffer, size_t(got));
        if (text.size() > kMaxScriptBytes) {
            error = host::ShownText(path) + ": larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
            return false;
        }
    }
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
    return true;
}

void StopPadScript()
{
    SFeed& feed = Feed();
    if (feed.hook != 0) host::RemoveFrameShownHook(feed.hook);
    feed.hook = 0;
    feed.script.reset();
}
}  // namespace pad
