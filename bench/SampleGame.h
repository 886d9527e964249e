// For benchmarks and fuzz targets that run the game application headless
// from the host (the storage medium kMediumHost): a host root holding the
// sample disc with its base package's start-up script of the caller's own,
// and the game booted through its staged start-up on it.
#pragma once

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <memory>

#include "core/ClassRegistration.h"
#include "core/MemoryManager.h"
#include "core/PlatformStartup.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "game/VoskarGame.h"
#include "gameflow/Overseer.h"
#include "input/InputManager.h"
#include "packtool/PackTool.h"
#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"
#include "media/audioclient/ZOVAudio.h"
#include "platform/iop/IopKernel.h"
#include "platform/pad/Pad.h"
#include "platform/sif/IopBoot.h"
#include "platform/sound/SoundPacer.h"
#include "support/SampleHostRoot.h"

// The sample disc's files (the stream pack, the class library, the loose
// sounds and the registry, its log echo off) and the base package as
// `make disc` gathers it (the package's sources and the sample geometry),
// with "AutoExec.con" replaced by the given text.
inline bool PrepareSampleHostRoot(const std::filesystem::path& root, const std::string& autoExec, std::string& error)
{
    const std::filesystem::path source = std::filesystem::path(ZOV_SOURCE_DIR) / "data";
    const std::filesystem::path gathered = std::filesystem::path(ZOV_SOURCE_DIR) / "build/packs/base";
    if (!std::filesystem::is_directory(gathered)) {
        error = gathered.string() + ": not made yet (make disc makes it)";
        return false;
    }
    if (!CopySampleDiscToHostRoot(source / "disc/ZOVRNM", root, false, error)) return false;
    std::vector<PackWriterItem> items;
    if (!CollectPackItems(gathered, items, &error)) return false;
    for (PackWriterItem& item : items) {
        std::string name = item.name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == "autoexec.con") item.data.assign(autoExec.begin(), autoExec.end());
    }
    return WritePackFile(root / "base.pak", items, PackWriterOptions(), &error);
}

// Leaves the platform's pads, keyboard and mouse out of the registry: the
// headless game has no I/O-processor modules loaded, and each device's
// start would wait out its retries frame by frame.
inline void DropSampleInputDevices(const std::filesystem::path& root)
{
    std::ifstream in(root / "zov.reg", std::ios::binary);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("\"Playstation 2\"=\"CPS2Keyboard", 0) != 0) kept += line + "\n";
    in.close();
    std::ofstream(root / "zov.reg", std::ios::binary) << kept;
}

// What the platform start-up gives the program before the game starts, as
// the program's start-up does it: the sound clock (stepped by the frames
// shown under a fixed-step clock, in real time otherwise: start that clock
// first), the I/O-processor modules read from the host root (the pads'
// library, the sound library, driver and streaming module, the USB driver
// with the keyboard and mouse module) with the sound client bound, a pad in
// each port, and the memory manager. Once a process: the program's classes
// enlisted and the host root set before.
inline void StartSamplePlatform()
{
    static const bool started = [] {
        if (!StartSoundPacerWithOutput("")) return false;
        std::atexit([] {
            StopSoundPacer();
            iop::EndIopThreads();
        });
        for (const char* module : {"SIO2MAN", "PADMAN", "LIBSD", "SDRDRV", "ZOVAUDIO", "USBD", "ZOVUSB"})
            sceSifLoadModule((std::string("host:SYS\\") + module + ".IRX").c_str(), 0, nullptr);
        SetDiscDriveCalls(ZOVAL_request_cd, ZOVAL_return_cd);
        ZOVAL_init();
        pad::PlugPad(0);
        pad::PlugPad(1);
        return CreateMemoryManager();
    }();
    (void)started;
}

// The host root prepared and the program's classes, the host medium on it,
// the log's echo off and the platform's part started, for a game made
// next (a fixed-step clock is started before).
inline bool UseSampleHostRoot(const std::filesystem::path& root, const std::string& autoExec, std::string& error)
{
    if (!PrepareSampleHostRoot(root, autoExec, error)) return false;
    EnlistProgramClasses();
    RegisterStaticClasses();
    SetHostRoot(root);
    SetStorageMedium(kMediumHost);
    SetLogEcho(0);
    StartSamplePlatform();
    return true;
}

// The sample package's own "AutoExec.con" without the lines that begin with
// one of the given commands.
inline std::string SampleAutoExecWithout(std::initializer_list<const char*> commands)
{
    std::ifstream in(std::filesystem::path(ZOV_SOURCE_DIR) / "data/packs/base/AutoExec.con", std::ios::binary);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        bool drop = false;
        for (const char* command : commands) drop = drop || line.rfind(command, 0) == 0;
        if (!drop) kept += line + "\n";
    }
    return kept;
}

// Tells the overseer that both pads are there, as a player's are in play:
// a missing pad would pause the game.
inline void ReportPadsPresent(COverseer& overseer)
{
    for (uint32_t pad = 0; pad < 2; ++pad) {
        CJoystickStatusEvent present;
        present.mJoystickIndex = pad;
        present.mStatus = CJoystickStatusEvent::kPadReadable;
        overseer.HandleJoystickStatusEvent(present);
    }
}

// The headless game over the sample disc's packages and class library, its
// "AutoExec.con" the text given, booted through its staged start-up under a
// host root of its own (named after the tag and the process, removed at
// the end); error says why when it could not be booted.
struct SSampleGame {
    std::filesystem::path root;
    std::unique_ptr<CVoskarGame> game;
    std::string error;

    // withPlatform: the platform's part started (StartSamplePlatform), as a
    // benchmark wants its game to run; without it the input devices are left
    // out (DropSampleInputDevices), for a caller that starts nothing beside
    // the game.
    SSampleGame(const std::string& tag, const std::string& autoExec, bool withPlatform = false)
    {
        SetLogEcho(0);
        root = std::filesystem::temp_directory_path() / ("zov-" + tag + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        if (!PrepareSampleHostRoot(root, autoExec, error)) return;
        if (!withPlatform) DropSampleInputDevices(root);
        EnlistProgramClasses();
        RegisterStaticClasses();
        SetHostRoot(root);
        SetStorageMedium(kMediumHost);
        if (withPlatform) StartSamplePlatform();
        game = std::make_unique<CVoskarGame>();
        if (game->Initialize(0, 0) != 0) {
            error = "the game did not initialise";
            return;
        }
        CStopAfterStartup stop(*game);
        game->Run();
        if (game->GetTaskManager().GetTask("InitGame")) error = "the start-up did not end";
    }
    ~SSampleGame()
    {
        if (game) game->Terminate();
        game.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    SSampleGame(const SSampleGame&) = delete;
    SSampleGame& operator=(const SSampleGame&) = delete;
};
