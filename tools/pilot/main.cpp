// pilot: plays the sample mission in flightgame as a person would, aiming by
// what the screen shows at every frame, and writes the pad script it played.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/ToolArguments.h"
#include "pilot/Pilot.h"
#include "platform/host/DescriptorSetting.h"

namespace {

const char* const kUsage =
    "usage: pilot --game FLIGHTGAME --out FILE [options]\n"
    "Plays the sample mission in FLIGHTGAME (fixed steps of 16 ms, the crafts' state\n"
    "and what the screen shows of them read at every frame through\n"
    "ZOV_CRAFT_TRACE_FD, the pad fed through ZOV_PAD_FEED_FD) and writes the pad\n"
    "script it played to FILE, which\n"
    "ZOV_PAD_SCRIPT plays again the same. The other settings (ZOV_DISC_ROOT,\n"
    "ZOV_HOST_ROOT, ZOV_CARD_ROOT, ...) are the environment's; the game's own\n"
    "output goes to --log FILE, or nowhere.\n"
    "Options:\n"
    "  --style S        idle (nothing once play begins), turn (the stick held half\n"
    "                   left, nothing fired), nostick (the weapons of\n"
    "                   --fire, each at its fastest cadence, the stick never moved),\n"
    "                   lasers (the stick and the\n"
    "                   laser), all (the stick, the laser, the missiles and the\n"
    "                   lightning bolt); default lasers\n"
    "  --fire LIST      what the nostick pilot fires: \"all\" or a comma-separated\n"
    "                   list of laser, missile, bolt, reflex, shield, shockwave\n"
    "                   (default all; several powers are charged in turn)\n"
    "  --perfect        the nostick pilot holds each charge to the perfect variant\n"
    "  --seed N         the noise's seed, 0 to 4294967295 (default 1)\n"
    "  --reaction S     seconds between what is seen and the hand's answer, 0 to 1\n"
    "                   (default 0.2)\n"
    "  --noise DEG      the aim's noise (one standard deviation, in degrees of the\n"
    "                   view), 0 to 20 (default 2.5)\n"
    "  --interval A,B   seconds between corrections, drawn from A to B, each 0.016\n"
    "                   to 2 (default 0.3,0.5)\n"
    "  --max-play S     seconds of play before the pilot quits, 5 to 600 (default 120)\n"
    "  --no-brake       never brake in turns\n"
    "  --guard-me S     order the wingman \"guard me\" (L2 and down) S seconds into\n"
    "                   play, 0 to 600\n"
    "  --log FILE       the game's output stream\n"
    "  --trace FILE     the crafts' state and the screen's as the game gave them,\n"
    "                   every frame\n"
    "Prints what happened: the ending (success, failure (the HUD gone with the\n"
    "craft still flying), death, timeout, or none when the game ended first), the\n"
    "seconds of play and the bolts fired. Exit code: 0,\n"
    "or the game's failure (its code, or 70).\n";

std::string Value(int& i, int argc, char** argv)
{
    if (i + 1 >= argc) throw SToolUsageError{std::string(argv[i]) + " needs a value"};
    return argv[++i];
}

double Real(std::string_view option, const std::string& text, double min, double max)
{
    double value = 0.0;
    std::string error;
    if (!ParseRealNumber(option, text, min, max, value, &error)) throw SToolUsageError{error};
    return value;
}

uint32_t ParseFire(const std::string& text)
{
    if (text == "all") return pilot::kFireAll;
    static const std::pair<const char*, uint32_t> kNames[] = {
        {"laser", pilot::kFireLaser},   {"missile", pilot::kFireMissile}, {"bolt", pilot::kFireBolt},
        {"reflex", pilot::kFireReflex}, {"shield", pilot::kFireShield},   {"shockwave", pilot::kFireShockwave}};
    uint32_t fire = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string name = text.substr(start, comma - start);
        uint32_t bit = 0;
        for (const auto& [known, value] : kNames)
            if (name == known) bit = value;
        if (bit == 0)
            throw SToolUsageError{"--fire \"" + text + "\": \"" + name +
                                  "\" is not laser, missile, bolt, reflex, shield or shockwave"};
        fire |= bit;
        start = comma + 1;
    }
    return fire;
}

int Run(int argc, char** argv)
{
    pilot::SOptions options;
    std::string game;
    std::string out;
    std::string log = "/dev/null";
    std::string tracePath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--game") {
            game = Value(i, argc, argv);
        } else if (arg == "--out") {
            out = Value(i, argc, argv);
        } else if (arg == "--trace") {
            tracePath = Value(i, argc, argv);
        } else if (arg == "--log") {
            log = Value(i, argc, argv);
        } else if (arg == "--style") {
            const std::string style = Value(i, argc, argv);
            if (style == "idle") options.style = pilot::EStyle::kIdle;
            else if (style == "turn") options.style = pilot::EStyle::kTurn;
            else if (style == "nostick") options.style = pilot::EStyle::kNoStick;
            else if (style == "lasers") options.style = pilot::EStyle::kLasers;
            else if (style == "all") options.style = pilot::EStyle::kAll;
            else throw SToolUsageError{"--style \"" + style + "\": not idle, turn, nostick, lasers or all"};
        } else if (arg == "--fire") {
            options.fire = ParseFire(Value(i, argc, argv));
        } else if (arg == "--perfect") {
            options.perfect = true;
        } else if (arg == "--seed") {
            uint64_t seed = 0;
            std::string error;
            if (!ParseWholeNumber("--seed", Value(i, argc, argv), 0, UINT32_MAX, seed, &error))
                throw SToolUsageError{error};
            options.seed = uint32_t(seed);
        } else if (arg == "--reaction") {
            options.reactionSeconds = Real(arg, Value(i, argc, argv), 0.0, 1.0);
        } else if (arg == "--noise") {
            options.noiseDegrees = Real(arg, Value(i, argc, argv), 0.0, 20.0);
        } else if (arg == "--interval") {
            const std::string text = Value(i, argc, argv);
            const size_t comma = text.find(',');
            if (comma == std::string::npos) throw SToolUsageError{"--interval \"" + text + "\": not A,B"};
            options.minInterval = Real(arg, text.substr(0, comma), 0.016, 2.0);
            options.maxInterval = Real(arg, text.substr(comma + 1), 0.016, 2.0);
            if (options.maxInterval < options.minInterval)
                throw SToolUsageError{"--interval \"" + text + "\": B is less than A"};
        } else if (arg == "--max-play") {
            options.maxPlaySeconds = Real(arg, Value(i, argc, argv), 5.0, 600.0);
        } else if (arg == "--no-brake") {
            options.brake = false;
        } else if (arg == "--guard-me") {
            options.guardOrderSeconds = Real(arg, Value(i, argc, argv), 0.0, 600.0);
        } else {
            throw SToolUsageError{"unknown argument \"" + arg + "\""};
        }
    }
    if (game.empty()) throw SToolUsageError{"--game is missing"};
    if (out.empty()) throw SToolUsageError{"--out is missing"};

    int padPipe[2];
    int tracePipe[2];
    if (::pipe2(padPipe, O_CLOEXEC) != 0 || ::pipe2(tracePipe, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "pilot: pipes: %s\n", std::strerror(errno));
        return kToolSoftware;
    }
    const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (logFd < 0) {
        std::fprintf(stderr, "pilot: %s: %s\n", log.c_str(), std::strerror(errno));
        return kToolCannotCreate;
    }
    ::signal(SIGPIPE, SIG_IGN);
    const pid_t child = ::fork();
    if (child < 0) {
        std::fprintf(stderr, "pilot: fork: %s\n", std::strerror(errno));
        return kToolSoftware;
    }
    if (child == 0) {
        // The game's ends of the pipes on descriptors 3 and 4, its output in
        // the log.
        // (dup2 onto itself keeps close-on-exec, so that case clears it).
        const auto place = [](int fd, int target) {
            if (fd == target) ::fcntl(fd, F_SETFD, 0);
            else ::dup2(fd, target);
        };
        place(padPipe[0], 3);
        place(tracePipe[1], 4);
        place(logFd, 1);
        ::setenv("ZOV_FRAME_STEP_MS", "16", 1);
        ::setenv("ZOV_PAD_FEED_FD", "3", 1);
        ::setenv("ZOV_CRAFT_TRACE_FD", "4", 1);
        ::unsetenv("ZOV_PAD_SCRIPT");
        ::signal(SIGPIPE, SIG_DFL);
        ::execl(game.c_str(), game.c_str(), static_cast<char*>(nullptr));
        std::fprintf(stderr, "pilot: %s: %s\n", game.c_str(), std::strerror(errno));
        ::_exit(kToolNoInput);
    }
    ::close(padPipe[0]);
    ::close(tracePipe[1]);
    ::close(logFd);

    std::ofstream traceCopy;
    if (!tracePath.empty()) {
        traceCopy.open(tracePath, std::ios::binary | std::ios::trunc);
        if (!traceCopy) {
            std::fprintf(stderr, "pilot: %s: cannot be written\n", tracePath.c_str());
            ::kill(child, SIGTERM);
            ::waitpid(child, nullptr, 0);
            return kToolCannotCreate;
        }
    }
    pilot::CPilot mind(options);
    std::vector<pilot::SPadLine> start = pilot::StartLines();
    std::ostringstream script;
    const auto give = [&](const std::vector<pilot::SPadLine>& lines, uint64_t syncTo) {
        std::string text;
        for (const pilot::SPadLine& line : lines) {
            text += std::to_string(line.frame) + " " + line.action + "\n";
            script << line.frame << ' ' << line.action << '\n';
        }
        text += std::to_string(syncTo) + " sync\n";
        return host::WriteWhole(padPipe[1], text);
    };
    bool feeding = give({}, 0);
    FILE* trace = ::fdopen(tracePipe[0], "r");
    char* buffer = nullptr;
    size_t capacity = 0;
    uint64_t frame = 0;
    pilot::SFrameState state;
    while (trace && ::getline(&buffer, &capacity, trace) > 0) {
        std::string line(buffer);
        if (traceCopy.is_open()) traceCopy << line;
        if (!line.empty() && line.back() == '\n') line.pop_back();
        bool ended = false;
        std::string error;
        if (!pilot::ReadTraceLine(line, frame, state, ended, error)) {
            std::fprintf(stderr, "pilot: the game's trace: %s\n", error.c_str());
            ::kill(child, SIGTERM);
            break;
        }
        if (!ended || !feeding) continue;
        std::vector<pilot::SPadLine> lines;
        for (const pilot::SPadLine& line : start)
            if (line.frame == frame + 1) lines.push_back(line);
        for (const pilot::SPadLine& line : mind.Step(frame, state)) lines.push_back(line);
        // Once the quit is given the game runs on without waiting.
        feeding = give(lines, mind.IsDone() ? UINT64_MAX / 2 : frame + 1);
        if (mind.IsDone()) {
            ::close(padPipe[1]);
            feeding = false;
        }
    }
    std::free(buffer);
    if (trace) std::fclose(trace);
    if (feeding) ::close(padPipe[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : kToolSoftware;

    std::ofstream file(out, std::ios::binary | std::ios::trunc);
    file << script.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "pilot: %s: could not be written\n", out.c_str());
        return kToolCannotCreate;
    }
    std::printf("ending %s play %.2f s bolts %u game exit %d\n",
                mind.GetOutcome().empty() ? "none" : mind.GetOutcome().c_str(), mind.GetPlaySeconds(),
                mind.GetShots(), code);
    // The game's own ends (a quit, the idle time-out) are the pilot's; any
    // other code is the game's failure.
    return code == 0 || code == 2 || code == 5 ? kToolOK : code;
}

}  // namespace

int main(int argc, char** argv)
{
    return RunTool("pilot", kUsage, argc, argv, [&] { return Run(argc, argv); });
}
