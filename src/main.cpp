// flightgame: the platform start-up, the program arguments and the game
// application between them, then the platform shut-down, which ends the
// process through the disc launcher with the exit code.
//
// Global allocation is not routed through the memory hooks: the shut-down
// removes the hooks (destroying the memory manager) while objects that got
// their memory after start-up still live (the static registrations' tables,
// the I/O-processor stand-ins' threads and state) and are freed later by the
// C++ runtime, which would hand the memory manager's blocks to the C library.
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "platform/sound/SoundPacer.h"

int main(int argc, char** argv)
{
    // Sound time runs from before the I/O processor's boot; every exit stops
    // the pacer and completes its WAV file.
    if (!StartSoundPacer()) return 1;
    PlatformStartup();
    {
        CProgramArgs programArgs(argc, argv);
    }
    PlatformShutdown();
}
