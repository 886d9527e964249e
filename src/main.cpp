// flightgame: the platform start-up, the program arguments and the game
// application between them, then the platform shut-down, which ends the
// process through the disc launcher with the exit code.
//
// Every allocation of the program asks the memory hooks, so from the start-up
// on it is the memory manager's. What the C++ runtime frees after the
// shut-down removed the hooks (static objects, the I/O-processor stand-ins'
// state) goes back to the retired manager, never to the C library.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "core/MemoryHooks.h"
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "core/ValueList.h"
#include "storage/CDIndex.h"
#include "game/CraftTrace.h"
#include "game/VoskarGame.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/host/FrameClock.h"
#include "platform/host/HostFileIo.h"
#include "platform/host/HostThreads.h"
#include "platform/host/Settings.h"
#include "platform/host/ShownText.h"
#include "platform/host/StartupMark.h"
#include "platform/iop/IopKernel.h"
#include "platform/live/LiveBackend.h"
#include "platform/launcher/Launcher.h"
#include "platform/memcard/McCardStore.h"
#include "platform/pad/PadScript.h"
#include "platform/sound/SoundPacer.h"

namespace {
constexpr const char* kUsage =
    "usage: flightgame [-render:NAME] [--help] [-- V1 ... V8 [SLOT]]\n"
    "Boots the disc, runs the game, and exits with its code.\n"
    "Arguments (a dash or slash, a name in any case, a colon and a value):\n"
    "  -render:NAME        the renderer of the registry's \"Renderers\" section to use\n"
    "  --help, -help, -h, -?  this text (anywhere before \"--\", a dash, two dashes or a\n"
    "                      slash before the name, in any case); nothing is booted\n"
    "  -- V1 ... V8 [SLOT] the vector a demo disc's launcher passes: eight whole numbers\n"
    "                      from 0 to 65535; the game reads V3 as its play mode (1: the\n"
    "                      attract mode, no start page), V4 as the seconds without a\n"
    "                      button before it ends with 2 and V5 as the seconds of play\n"
    "                      before it ends with 3 (0 keeps 30 s and 10 minutes); SLOT,\n"
    "                      digits, receives the exit code as the launcher's would\n"
    "Any other argument, or a vector outside that rule, is refused (exit code 64).\n"
    "Settings (environment):\n"
    "  ZOV_DISC_ROOT       the disc's directory (default: the source tree's data/disc;\n"
    "                      a relative path is taken from the current directory)\n"
    "  ZOV_HOST_ROOT       the directory behind \"host:\" (default: the source tree's host/;\n"
    "                      made when first written to)\n"
    "  ZOV_CARD_ROOT       the memory cards: port0/ and its port0.card (port 1 is an empty\n"
    "                      socket; default: the source tree's memcard/; made when first\n"
    "                      used; a relative path is taken from the current directory)\n"
    "  ZOV_TRACE_PLATFORM  on: every platform call, and late sound steps, on the error stream\n"
    "  ZOV_IOP_ECHO        on: the I/O processor's text output on the error stream\n"
    "  ZOV_NO_PACING       on: frames are not paced to the display's refresh\n"
    "                      (these three: 1 is on; 0, empty or unset is off; any other\n"
    "                      value is refused with exit code 64)\n"
    "  ZOV_SOUND_WAV=FILE  write the sound output (48 kHz stereo WAV) to FILE,\n"
    "                      relative to the current directory\n"
    "  ZOV_SOUND_TAIL_MS=N when the game shuts down, first let N ms of sound time\n"
    "                      pass (0 to 600000, default 0), so sounds still playing\n"
    "                      are heard to their end rather than cut off\n"
    "  ZOV_FRAME_STEP_MS=N each frame the game runs, shown or not, moves the game's clocks\n"
    "                      and sound time by N ms (1 to 1000) instead of following real\n"
    "                      time; the disc's clock starts at a fixed date, so a run is\n"
    "                      the same every time\n"
    "  ZOV_PAD_SCRIPT=FILE feed pad 1 from FILE: lines \"FRAME press BUTTON\",\n"
    "                      \"FRAME release BUTTON\", \"FRAME stick left|right X Y\" (X, Y 0\n"
    "                      to 255), frames counted from the program's first frame, never\n"
    "                      going backwards; buttons as in the controller maps (btn_x,\n"
    "                      btn_start, ...); '#' starts a comment line\n"
    "  ZOV_KEY_MAP=FILE    the keyboard's map onto pad 1 in a window (default: the tree's\n"
    "                      data/keys/default.keys, built in): lines \"BUTTON KEY\" or\n"
    "                      \"stick_left_up KEY\" (up, down, left, right; stick_right too),\n"
    "                      keys as SDL names them (Return, Left Shift, A); a bad line is\n"
    "                      named with its file and line, and a map that binds no key is\n"
    "                      refused, exit code 64\n"
    "  ZOV_VIDEO=MODE      auto (the default): a window when a display is there (DISPLAY\n"
    "                      or WAYLAND_DISPLAY), else headless; window: a window or exit\n"
    "                      code 69; none: headless. A window is made on the desktop's\n"
    "                      driver (x11, wayland), or the one SDL_VIDEODRIVER names.\n"
    "                      F11 or Alt+Enter: full screen;\n"
    "                      closing the window ends the game as select does (exit code 5)\n"
    "  ZOV_AUDIO=MODE      auto (the default): the sound on the sound device while a window\n"
    "                      is open; device: on the device, window or not; none: never.\n"
    "                      Real time only (not under ZOV_FRAME_STEP_MS); without a device\n"
    "                      the game plays on silent, saying so in one line\n"
    "  ZOV_STARTUP_MARK_FD=N  write the monotonic time (ns) at the end of the platform\n"
    "                      start-up to open descriptor N, and \"frame TIME\" at the\n"
    "                      first frame shown (for the start-up timer)\n"
    "  ZOV_PAD_FEED_FD=N   feed pad 1 from open descriptor N as the game runs, in the lines\n"
    "                      of ZOV_PAD_SCRIPT (not together with it): each frame waits for\n"
    "                      the line \"FRAME sync\" of that frame or a later one\n"
    "  ZOV_CRAFT_TRACE_FD=N  write to open descriptor N at each frame shown \"frame F\",\n"
    "                      a line \"craft NAME X Y Z ...\" for each craft in play (its\n"
    "                      position, axes, velocity, hull and shield) and \"end\"; a\n"
    "                      reader that closes its end ends the trace\n"
    "Exit codes: 0 to 5 the game's own ends (0 the run ended normally); 64 an argument\n"
    "or setting refused; 66 a boot file missing or damaged; 69 ZOV_VIDEO=window and no\n"
    "window could be had; 70 the game could not start\n"
    "(registry, disc index, pack, renderer, AutoExec.con, a model) or stopped on an\n"
    "error; 73 a screen shot or the sound output could not be written.\n";

// The switches the program itself reads ("-render:gl"); every other
// argument is a mistake the user should hear of before the disc boots.
constexpr const char* kProgramSwitches[] = {"RENDER"};

// -1 when the program goes on; otherwise the code to exit with, after the
// usage (asked for anywhere on the line) or the refused arguments and
// settings, each named on the error stream.
int CheckCommandLine(int argc, char** argv)
{
    bool help = false;
    std::vector<std::string> refused;
    // Everything after "--" is the disc launcher's vector, never a switch.
    std::optional<std::vector<std::string>> launchVector;
    for (int i = 1; i < argc; ++i) {
        const std::string text = argv[i] ? argv[i] : "";
        if (text == "--") {
            launchVector.emplace(argv + i + 1, argv + argc);
            break;
        }
        CProgramArgEntry entry;
        // One rule for the help: a dash, two dashes or a slash, then help,
        // h or ?, in any case ("--HELP" as "-HELP" and "/HELP").
        CProgramArgEntry doubleDashed;
        const bool doubleDashHelp =
            text.rfind("--", 0) == 0 && CProgramArgs::ReadArgument(text.substr(1), doubleDashed);
        if (doubleDashHelp || CProgramArgs::ReadArgument(text, entry)) {
            help = true;
            continue;
        }
        bool known = false;
        for (const char* name : kProgramSwitches) known = known || (entry.ucSwitch && entry.name == name);
        // A switch that names nothing ("-render:") would leave the choice to
        // the registry without a word.
        if (!known || entry.value.empty()) refused.push_back(text);
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    for (const std::string& text : refused)
        std::fprintf(stderr, "flightgame: unknown argument \"%s\" (flightgame --help lists the arguments)\n",
                     host::CShownText(text).c_str());
    const std::string launchProblem = launchVector ? CheckLaunchVector(*launchVector) : "";
    if (!launchProblem.empty())
        std::fprintf(stderr, "flightgame: the launch vector after \"--\": %s (flightgame --help gives its rules)\n",
                     launchProblem.c_str());
    if (!refused.empty() || !launchProblem.empty()) return kExitCodeRefused;
    std::string setting = host::CheckSettings();
    if (setting.empty()) setting = crafttrace::CheckCraftTraceSetting();
    if (!setting.empty()) {
        std::fprintf(stderr, "flightgame: %s\n", setting.c_str());
        return kExitCodeRefused;
    }
    if (const std::string unmade = DescribeUnmadeDisc(GetDiscRoot(), SampleDiscRoot()); !unmade.empty()) {
        std::fprintf(stderr, "flightgame: %s\n", unmade.c_str());
        return kExitCodeBootFailed;
    }
    // The fixed step starts with the program's clocks, and the pad script is
    // read whole before the disc boots, so a bad line stops nothing midway.
    host::StartFrameStepClock(host::ReadFrameStepMs().value_or(0));
    std::string padScriptError;
    if (pad::StartPadScriptFromEnvironment(padScriptError)) {
        crafttrace::StartCraftTraceFromEnvironment();
        return -1;
    }
    std::fprintf(stderr, "flightgame: %s\n", padScriptError.c_str());
    return kExitCodeRefused;
}
// The one line of a thread (or another resource) the system will not give.
void SayTheSystemRefused(const std::system_error& error)
{
    std::fprintf(stderr, "flightgame: the system refused what the game asked for: %s\n", error.what());
}

// A thread the system will not start (std::system_error, thrown where no
// caller catches it: during the boot, or on another thread) ends the program
// with one line and the software-failure code rather than an abort. Any
// other unexpected end keeps the default abort.
[[noreturn]] void EndOnSystemError()
{
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::system_error& error) {
            SayTheSystemRefused(error);
            std::fflush(nullptr);
            std::_Exit(kExitCodeStartFailed);
        } catch (...) {
        }
    }
    std::abort();
}

// Holds the game's shut-down, which stops every sound, until the sounds
// still playing have had the time the setting gives them.
class CSoundTail : public CApplicationLifecycleSink {
public:
    CSoundTail(CApplication& application, uint32_t ms) : mApplication(application), mMs(ms)
    {
        if (mMs != 0) mApplication.AddSink(this);
    }
    ~CSoundTail()
    {
        if (mMs != 0) mApplication.RemoveSink(this);
    }
    CSoundTail(const CSoundTail&) = delete;
    CSoundTail& operator=(const CSoundTail&) = delete;
    bool HandleEvent(CApplicationLifecycleEvent& event, SourceType*) override
    {
        if (event.ucKind == CApplicationLifecycleEvent::kTerminating) WaitForSoundTime(mMs);
        return true;
    }

private:
    CApplication& mApplication;
    uint32_t mMs;
};

// Closing the window ends the game as select does: the run's end is 5, and
// the loop stops after the current frame.
void QuitOnWindowClose(void* context)
{
    StoreExitCode(5);
    CValueList args;
    std::string errorText;
    int32_t errorArgument = 0;
    static_cast<CVoskarGame*>(context)->Quit(args, errorText, errorArgument);
}

// Closing the window while the game shows no frames (a long load) ends the
// run at once, not when the load is done: with the code closing it has
// otherwise, the sound output completed, the cards and the other outputs
// as the game left them, and the closing line.
void EndOnUnheededWindowClose(void*)
{
    live::FinishLiveSound();
    EndProcessAtOnce(StopSoundPacer() ? 5 : kExitCodeOutputFailed);
}
}  // namespace

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

int main(int argc, char** argv)
{
    std::set_terminate(EndOnSystemError);
    // A file-size limit (ulimit -f) fails the write that passes it (EFBIG),
    // which every output reports as it does a full disk, instead of killing
    // the run where it stands.
    std::signal(SIGXFSZ, SIG_IGN);
    // Checked before the boot, with no allocation left behind for the memory
    // hooks to meet.
    if (const int code = CheckCommandLine(argc, argv); code >= 0) return code;
    // What runs killed outright left of their outputs' temporaries in the
    // host and card roots goes now (a live run's stay: it holds them).
    RemoveAbandonedHostTemporaries();
    mc::RemoveAbandonedCardTemporaries();
    // The window, the sound device and the live input, as the settings say;
    // before the sound pacer, which hands the device its output.
    if (const int code = live::StartLiveBackend(kGameCaption); code >= 0) return code;
    // From here every way out through the platform ends the output with the
    // program's closing line, which the run's summary reads.
    SetClosingLineProgram("flightgame");
    // The host threads the I/O processor's boot runs on start now, in the
    // background, so that they wait for their jobs by the time it begins.
    host::EnsureHostThreadsAhead(iop::kBootHostThreads);
    // The program's registration objects wait for the start-up's
    // registration of static classes, as if they were built before main.
    EnlistProgramClasses();
    // Sound time runs from before the I/O processor's boot; every exit stops
    // the pacer and completes its WAV file.
    if (!StartSoundPacer()) return kExitCodeOutputFailed;
    PlatformStartup();
    host::MarkStartupEnd();
    // The disc index is read before the game's console exists: until the
    // registry turns the log's echo off, the console would print each line
    // of the index's listing a second time.
    if (const uint8_t medium = GetStorageMedium(); medium == kMediumCD || medium == kMediumDVD) LoadCDIndex();
    // Frames are shown at the display's refresh unless ZOV_NO_PACING=1.
    GetFrameBuffer().ConfigurePacingFromEnvironment(live::HasLiveWindow());
    // The application lives between the program arguments and the platform
    // shut-down, which ends the process with the exit code the game stored.
    // A failed initialisation (the game has said what failed) and an
    // exception that reaches here end the game as a failure, still through
    // the platform shut-down.
    try {
        CProgramArgs programArgs(argc, argv);
        CVoskarGame game;
        CSoundTail tail(game, host::ReadSoundTailMs().value_or(0));
        live::SetLiveCloseHandler(QuitOnWindowClose, &game, EndOnUnheededWindowClose);
        if (RunApplication(0, 0) != 0) StoreExitCode(kExitCodeStartFailed);
    } catch (const std::system_error& error) {
        // The game, half made or whole, has been taken down by now.
        SayTheSystemRefused(error);
        StoreExitCode(kExitCodeStartFailed);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "flightgame: %s\n", error.what());
        StoreExitCode(kExitCodeStartFailed);
    } catch (...) {
        std::fprintf(stderr, "flightgame: the game stopped on an unexpected error\n");
        StoreExitCode(kExitCodeStartFailed);
    }
    // The sound output is completed here, while its failure can still decide
    // the exit code: over the game's end, not over an earlier failure.
    live::SetLiveCloseHandler(nullptr, nullptr);
    live::FinishLiveSound();
    if (!StopSoundPacer()) StoreExitCode(kExitCodeOutputFailed);
    live::StopLiveBackend();
    PlatformShutdown();
}
