#pragma once
// The game application for fuzz targets that drive it: the platform booted
// once from the sample disc (or ZOV_DISC_ROOT) as flightgame boots it, sound
// time paced in real time, the application made and initialised. It lives
// to the process's end, as the program's application does; the program
// stops when any step fails.
#include <cstddef>
#include <cstdlib>
#include <string>

#include "FuzzReader.h"

#include "common/SampleDisc.h"
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "core/ProgramClasses.h"
#include "core/ValueList.h"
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

using FuzzGameCommand = int32_t (CVoskarGame::*)(CValueList&, std::string&, int32_t&);

// Up to maxCalls commands of the list, each a byte picking the command, a
// byte the argument count (0 to 3) and the arguments as argument reads them.
template <size_t N>
void RunFuzzGameCommands(CVoskarGame& game, CFuzzReader& in, const FuzzGameCommand (&commands)[N], size_t maxCalls,
                         CValue (*argument)(CFuzzReader&))
{
    for (size_t calls = 0; calls < maxCalls && !in.Done(); ++calls) {
        const FuzzGameCommand command = commands[in.Byte() % N];
        CValueList args;
        const uint8_t count = in.Byte() % 4;
        for (uint8_t i = 0; i < count; ++i) args.Add(argument(in));
        std::string errorText;
        int32_t errorArgument = 0;
        (game.*command)(args, errorText, errorArgument);
    }
}
