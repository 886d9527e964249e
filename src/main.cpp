// flightgame: the platform start-up, the program arguments and the game
// application between them, then the platform shut-down, which ends the
// process through the disc launcher with the exit code.
//
// Global allocation is not routed through the memory hooks: the shut-down
// removes the hooks (destroying the memory manager) while objects that got
// their memory after start-up still live (the static registrations' tables,
// the I/O-processor stand-ins' threads and state) and are freed later by the
// C++ runtime, which would hand the memory manager's blocks to the C library.
#include <cstdio>
#include <cstring>

#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "core/ProgramClasses.h"

namespace {
constexpr const char* kUsage =
    "usage: flightgame [program arguments...]\n"
    "Boots the disc, runs the game with the program arguments, and exits with its code.\n"
    "Settings (environment):\n"
    "  ZOV_DISC_ROOT       the disc's directory (default: the source tree's data/disc;\n"
    "                      a relative path is taken from the current directory)\n"
    "  ZOV_HOST_ROOT       the directory behind \"host:\" (default: the source tree's host/)\n"
    "  ZOV_TRACE_PLATFORM  1: every platform call on the error stream\n"
    "  ZOV_IOP_ECHO        1: the I/O processor's text output on the error stream\n";
}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The program's registration objects wait for the start-up's
    // registration of static classes, as if they were built before main.
    EnlistProgramClasses();
    PlatformStartup();
    {
        CProgramArgs programArgs(argc, argv);
    }
    PlatformShutdown();
}
