#pragma once
// The game application for fuzz targets that drive it: the platform booted
// once from the sample disc (or ZOV_DISC_ROOT) as flightgame boots it, sound
// time paced in real time, the application made and initialised. It lives
// to the process's end, as the program's application does; the program
// stops when any step fails.
#include <cstdlib>

#include "common/SampleDisc.h"
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "core/ProgramClasses.h"
#include "game/VoskarGame.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/sound/SoundPacer.h"

inline CVoskarGame* BootFuzzGame()
{
    if (const char* root = std::getenv("ZOV_DISC_ROOT")) SetDiscRoot(root);
    else SetDiscRoot(SampleDiscDir());
    EnlistProgramClasses();
    if (!StartSoundPacer()) std::abort();
    if (PlatformStartup() != 0) std::abort();
    static const char* argv[] = {"flightgame", nullptr};
    static CProgramArgs programArgs(1, argv);
    auto* made = new CVoskarGame();
    if (made->Initialize(0, 0) != 0) std::abort();
    return made;
}
