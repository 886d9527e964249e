// flightgame: the platform start-up, the program arguments and the game
// application between them, then the platform shut-down, which ends the
// process through the disc launcher with the exit code.
//
// Every allocation of the program asks the memory hooks, so from the start-up
// on it is the memory manager's. What the C++ runtime frees after the
// shut-down removed the hooks (static objects, the I/O-processor stand-ins'
// state) goes back to the retired manager, never to the C library.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "core/MemoryHooks.h"
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "core/ProgramClasses.h"
#include "game/VoskarGame.h"
#include "platform/graphics/FrameBuffer.h"
#include "platform/host/HostThreads.h"
#include "platform/host/StartupMark.h"
#include "platform/iop/IopKernel.h"
#include "platform/sound/SoundPacer.h"

namespace {
constexpr const char* kUsage =
    "usage: flightgame [program arguments...]\n"
    "Boots the disc, runs the game with the program arguments, and exits with its code.\n"
    "Settings (environment):\n"
    "  ZOV_DISC_ROOT       the disc's directory (default: the source tree's data/disc;\n"
    "                      a relative path is taken from the current directory)\n"
    "  ZOV_HOST_ROOT       the directory behind \"host:\" (default: the source tree's host/)\n"
    "  ZOV_TRACE_PLATFORM  1: every platform call, and late sound steps, on the error stream\n"
    "  ZOV_IOP_ECHO        1: the I/O processor's text output on the error stream\n"
    "  ZOV_NO_PACING       1: frames are not paced to the display's refresh\n"
    "  ZOV_SOUND_WAV=FILE  write the sound output (48 kHz stereo WAV) to FILE,\n"
    "                      relative to the current directory\n"
    "  ZOV_STARTUP_MARK_FD=N  write the monotonic time (ns) at the end of the platform\n"
    "                      start-up to open descriptor N (for the start-up timer)\n";
}  // namespace

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The host threads the I/O processor's boot runs on start now, in the
    // background, so that they wait for their jobs by the time it begins.
    host::EnsureHostThreadsAhead(iop::kBootHostThreads);
    // The program's registration objects wait for the start-up's
    // registration of static classes, as if they were built before main.
    EnlistProgramClasses();
    // Sound time runs from before the I/O processor's boot; every exit stops
    // the pacer and completes its WAV file.
    if (!StartSoundPacer()) return 1;
    PlatformStartup();
    host::MarkStartupEnd();
    // Frames are shown at the display's refresh unless ZOV_NO_PACING=1.
    GetFrameBuffer().ConfigurePacingFromEnvironment();
    // The application lives between the program arguments and the platform
    // shut-down, which ends the process with the exit code the game stored.
    // An exception that reaches here ends the game as a failure, still
    // through the platform shut-down.
    try {
        CProgramArgs programArgs(argc, argv);
        CVoskarGame game;
        RunApplication(0, 0);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "flightgame: %s\n", error.what());
        SetExitCode(1);
    } catch (...) {
        std::fprintf(stderr, "flightgame: the game stopped on an unexpected error\n");
        SetExitCode(1);
    }
    PlatformShutdown();
}
