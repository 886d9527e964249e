// flightgame: the platform start-up, the program arguments and the game
// application between them, then the platform shut-down, which ends the
// process through the disc launcher with the exit code.
//
// Every allocation of the program asks the memory hooks, so from the start-up
// on it is the memory manager's. What the C++ runtime frees after the
// shut-down removed the hooks (static objects, the I/O-processor stand-ins'
// state) goes back to the retired manager, never to the C library.
#include <new>

#include "core/MemoryHooks.h"
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

int main(int argc, char** argv)
{
    PlatformStartup();
    {
        CProgramArgs programArgs(argc, argv);
    }
    PlatformShutdown();
}
