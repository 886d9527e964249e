// The pad feed's lines come from another program (ZOV_PAD_FEED_FD) as the
// game runs: the input is what that program writes, sent on a socket in
// pieces of a few sizes while the frames pass (80 of them, each waiting for
// its sync line as the game's do). Whatever the bytes, no frame waits for
// ever and the feed says at most one line on the error stream, "flightgame:
// ZOV_PAD_FEED_FD line N: why; the feed stops", naming a line of the input
// and showing nothing that can end the line or drive the terminal. A feed
// that takes every line it is given (it never stops, and every sync names a
// frame the run reaches) acts as the script of the same lines does: at each
// frame, pad 1 holds the buttons and sticks the script's actions up to that
// frame leave.
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "FuzzLines.h"
#include "platform/host/FrameClock.h"
#include "platform/iop/IopKernel.h"
#include "platform/pad/Pad.h"
#include "platform/pad/PadScript.h"
#include "platform/sif/IopBoot.h"

namespace padfeedfuzz {

namespace {

constexpr uint64_t kFrames = 80;

// The pad library, as the game opens it, to read pad 1 back.
bool Boot()
{
    if (sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\SIO2MAN.IRX;1", 0, nullptr) <= 0 ||
        sceSifLoadModule("cdrom0:\\ZOVRNM\\SYS\\PADMAN.IRX;1", 0, nullptr) <= 0 || scePadInit(0) != 1)
        std::abort();
    alignas(64) static uint8_t dma[256];
    if (scePadPortOpen(0, 0, dma) != 1) std::abort();
    std::atexit(iop::EndIopThreads);
    return true;
}

struct SPadState {
    uint16_t held = 0;
    std::array<uint8_t, 4> sticks{128, 128, 128, 128};  // right X, right Y, left X, left Y
    bool operator==(const SPadState&) const = default;
};

SPadState ReadPad()
{
    uint8_t block[kPadDataSize] = {};
    if (scePadRead(0, 0, block) != int32_t(kPadDataSize)) std::abort();
    SPadState state;
    state.held = uint16_t(~(uint32_t(block[2]) << 8 | block[3]));
    std::memcpy(state.sticks.data(), block + 4, 4);
    return state;
}

// The state a script's actions up to the frame leave on a fresh pad.
SPadState ScriptedUpTo(const CPadScript& script, uint64_t frame)
{
    SPadState state;
    for (const CPadScript::SAction& action : script.GetActions()) {
        if (action.frame > frame) break;
        switch (action.action) {
        case CPadScript::EAction::kPress:
            state.held = uint16_t(state.held | (1u << action.button));
            break;
        case CPadScript::EAction::kRelease:
            state.held = uint16_t(state.held & ~(1u << action.button));
            break;
        case CPadScript::EAction::kStick:
            state.sticks[size_t(action.stick == 0 ? 2 : 0)] = action.x;
            state.sticks[size_t(action.stick == 0 ? 3 : 1)] = action.y;
            break;
        }
    }
    return state;
}

// The input as a script: its whole lines but the sync lines, and whether
// every sync names a frame below the run's last.
std::string ScriptOf(std::string_view input, bool& syncsReached)
{
    std::string script;
    syncsReached = true;
    size_t at = 0;
    for (size_t end; (end = input.find('\n', at)) != std::string_view::npos; at = end + 1) {
        const std::string_view line = input.substr(at, end - at);
        // Two words, the second "sync".
        std::vector<std::string_view> words;
        for (size_t w = 0; w < line.size();) {
            while (w < line.size() && (line[w] == ' ' || line[w] == '\t' || line[w] == '\r')) ++w;
            const size_t start = w;
            while (w < line.size() && line[w] != ' ' && line[w] != '\t' && line[w] != '\r') ++w;
            if (w > start) words.push_back(line.substr(start, w - start));
        }
        if (words.size() == 2 && words[1] == "sync") {
            const std::string frame(words[0]);
            syncsReached = syncsReached && !frame.empty() && frame.size() < 4 &&
                           frame.find_first_not_of("0123456789") == std::string::npos &&
                           std::strtoul(frame.c_str(), nullptr, 10) + 1 < kFrames;
            continue;
        }
        script.append(line);
        script.push_back('\n');
    }
    return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool booted = Boot();
    (void)booted;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) std::abort();
    // The writing program: pieces of 1, 7, 64 and 4096 bytes in turn, until
    // all is sent or the feed closes its end.
    std::thread writer([&input, fd = ends[1]] {
        static constexpr size_t kPieces[] = {1, 7, 64, 4096};
        size_t at = 0;
        for (size_t piece = 0; at < input.size(); ++piece) {
            const size_t length = std::min(kPieces[piece % 4], input.size() - at);
            const ssize_t sent = ::send(fd, input.data() + at, length, MSG_NOSIGNAL);
            if (sent <= 0) break;
            at += size_t(sent);
        }
        ::close(fd);
    });

    host::ResetFrameClock();
    const std::string descriptor = std::to_string(ends[0]);
    ::setenv("ZOV_PAD_FEED_FD", descriptor.c_str(), 1);
    ::unsetenv(pad::kPadScriptSetting);
    std::string error;
    if (!pad::StartPadScriptFromEnvironment(error)) std::abort();
    ::unsetenv("ZOV_PAD_FEED_FD");

    // What the feed says, kept aside while the frames pass.
    char* said = nullptr;
    size_t saidLength = 0;
    FILE* const stream = ::open_memstream(&said, &saidLength);
    if (!stream) std::abort();
    FILE* const errors = stderr;
    stderr = stream;
    std::vector<SPadState> pads;
    for (uint64_t frame = 0; frame < kFrames; ++frame) {
        host::NotifyFrameShown();
        pads.push_back(ReadPad());
    }
    stderr = errors;
    std::fclose(stream);
    const std::string saidText(said, saidLength);
    std::free(said);
    pad::StopPadScript();
    writer.join();
    host::ResetFrameClock();

    if (!saidText.empty()) {
        const std::string suffix = "; the feed stops\n";
        if (!NamesALineOf(saidText, "flightgame: ZOV_PAD_FEED_FD line ", input) || saidText.size() < suffix.size() ||
            saidText.compare(saidText.size() - suffix.size(), suffix.size(), suffix) != 0 ||
            !HasNoControlBytes(saidText))
            std::abort();
        return 0;
    }
    bool syncsReached = false;
    const std::string scriptText = ScriptOf(input, syncsReached);
    if (!syncsReached) return 0;
    CPadScript script;
    if (!script.Parse(scriptText, "fuzz.pad", error)) std::abort();
    for (uint64_t frame = 0; frame < kFrames; ++frame)
        if (!(pads[size_t(frame)] == ScriptedUpTo(script, frame))) std::abort();
    return 0;
}

}  // namespace padfeedfuzz
