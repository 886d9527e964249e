#include "platform/pad/PadScript.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/DescriptorSetting.h"
#include "platform/host/FrameClock.h"
#include "platform/host/SettingFile.h"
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

std::string CPadScript::AppendLine(std::string_view line)
{
    if (line.find('\0') != std::string_view::npos) return "a zero byte in the line";
    const std::vector<std::string_view> words = SplitWords(line);
    if (words.empty() || words[0][0] == '#') return "";
    SAction action;
    std::string why = ReadLine(words, action);
    if (!why.empty()) return why;
    if (!mActions.empty() && action.frame < mActions.back().frame)
        return "frame " + std::to_string(action.frame) + " comes before frame " +
               std::to_string(mActions.back().frame) + " of an earlier line";
    // A line given after its frame was shown would act late, a frame that
    // never was.
    if (action.frame < mOpenFrame)
        return "frame " + std::to_string(action.frame) + " has been shown already (the feed is at frame " +
               std::to_string(mOpenFrame) + ")";
    mActions.push_back(action);
    return "";
}

bool CPadScript::Parse(std::string_view text, const std::string& name, std::string& error)
{
    mActions.clear();
    mNext = 0;
    mHeld = 0;
    mOpenFrame = 0;
    uint32_t lineNumber = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        const std::string why = AppendLine(line);
        if (!why.empty()) {
            error = host::ShownText(name) + ":" + std::to_string(lineNumber) + ": " + why;
            mActions.clear();
            return false;
        }
    }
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
    mOpenFrame = std::max(mOpenFrame, frame + 1);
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
    // A feed goes on for as long as the game runs: the actions applied go,
    // so that what it keeps is what still waits for its frame. (A later line
    // still comes after them: its frame is at least mOpenFrame.)
    if (mNext > 0 && mNext * 2 >= mActions.size()) {
        mActions.erase(mActions.begin(), mActions.begin() + std::ptrdiff_t(mNext));
        mNext = 0;
    }
}

size_t CPadScript::CountWaiting() const { return mActions.size() - mNext; }

namespace pad {
namespace {

constexpr const char* kFeedSetting = "ZOV_PAD_FEED_FD";

// The feed's own limits, far below what the game's heap serves in one
// block: a line (a few dozen bytes when well made) and the actions taken
// that still wait for their frame (lines never synced, or synced far ahead).
constexpr size_t kMaxFeedLineBytes = 64u << 10;
constexpr size_t kMaxFeedWaiting = 64u << 10;

// A script given line by line on a descriptor while the game runs: at each
// frame that passes the game waits for the line "FRAME sync" of that frame (or of
// a later one, which lets the frames up to it pass without waiting), taking
// the lines before it, so a program that reads the game's state can answer
// every frame before the next is made.
struct SStream {
    int fd = -1;
    std::string buffer;
    uint64_t lineNumber = 0;
    uint64_t syncedUpTo = 0;
    bool synced = false;  // syncedUpTo holds a sync line's frame
};

// Takes the stream's lines up to the sync of this frame or a later one,
// waiting for them; the stream ends at its end, and at a refused line with
// the reason on the error stream (the pad keeps what it was given).
void ReadStreamUpTo(SStream& stream, CPadScript& script, uint64_t frame)
{
    if (stream.fd < 0 || (stream.synced && stream.syncedUpTo >= frame)) return;
    const auto stop = [&stream](const std::string& why) {
        if (!why.empty())
            std::fprintf(stderr, "flightgame: %s line %llu: %s; the feed stops\n", kFeedSetting,
                         static_cast<unsigned long long>(stream.lineNumber), why.c_str());
        ::close(stream.fd);
        stream.fd = -1;
    };
    for (;;) {
        for (size_t end = stream.buffer.find('\n'); end != std::string::npos; end = stream.buffer.find('\n')) {
            const std::string line = stream.buffer.substr(0, end);
            stream.buffer.erase(0, end + 1);
            ++stream.lineNumber;
            const std::vector<std::string_view> words = SplitWords(line);
            if (words.size() == 2 && words[1] == "sync") {
                uint64_t synced = 0;
                if (!ParseWhole(words[0], synced))
                    return stop("\"" + host::ShownText(words[0]) + "\" is not a frame number");
                if (synced < frame)
                    return stop("sync of frame " + std::to_string(synced) + " at frame " + std::to_string(frame));
                stream.syncedUpTo = synced;
                stream.synced = true;
                return;
            }
            if (const std::string why = script.AppendLine(line); !why.empty()) return stop(why);
            if (script.CountWaiting() > kMaxFeedWaiting)
                return stop("more than " + std::to_string(kMaxFeedWaiting) + " actions wait for their frames");
        }
        if (stream.buffer.size() > kMaxFeedLineBytes) {
            ++stream.lineNumber;
            return stop("a line longer than " + std::to_string(kMaxFeedLineBytes) + " bytes");
        }
        char chunk[4096];
        const ssize_t got = ::read(stream.fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return stop(std::string("could not be read: ") + std::strerror(errno));
        if (got == 0) return stop("");
        stream.buffer.append(chunk, size_t(got));
    }
}

struct SFeed {
    std::unique_ptr<CPadScript> script;
    SStream stream;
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
    const char* path = std::getenv(kPadScriptSetting);
    const bool fromFile = path && *path;
    const int fd = host::ReadDescriptorSetting(kFeedSetting, error);
    if (!error.empty()) return false;
    if (fromFile && fd >= 0) {
        error = std::string(kPadScriptSetting) + " and " + kFeedSetting + " both feed pad 1: set one of them";
        return false;
    }
    if (!fromFile && fd < 0) return true;
    auto script = std::make_unique<CPadScript>();
    if (fromFile && !script->Load(path, error)) {
        error = std::string(kPadScriptSetting) + " " + error;
        return false;
    }
    StopPadScript();
    SFeed& feed = Feed();
    feed.script = std::move(script);
    feed.stream = SStream{};
    feed.stream.fd = fd;
    CPadScript* running = feed.script.get();
    SStream* stream = &feed.stream;
    // Pad 1 is there from the first frame: the game pauses play without it.
    PlugPad(0);
    feed.hook = host::AddFrameHook([running, stream](uint64_t frame) {
        ReadStreamUpTo(*stream, *running, frame);
        running->ApplyUpTo(frame);
    });
    feed.running.store(true, std::memory_order_release);
    return true;
}

void StopPadScript()
{
    SFeed& feed = Feed();
    feed.running.store(false, std::memory_order_release);
    if (feed.hook != 0) host::RemoveFrameHook(feed.hook);
    feed.hook = 0;
    feed.script.reset();
    if (feed.stream.fd >= 0) ::close(feed.stream.fd);
    feed.stream = SStream{};
}

bool IsPadScriptRunning() { return Feed().running.load(std::memory_order_acquire); }
}  // namespace pad
