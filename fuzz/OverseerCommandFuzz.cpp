// The overseer's console commands under any sequence of: lines of its
// command table's rows (by name or alias) and of the application's
// "LoadMission" and "RunMission", with zero to four arguments from the
// input (step, Game ARC, mission and controller-map names, numbers, "nan",
// "inf", unfilled script parameters, long texts, texts; the line within the
// script engine's length); pulses of the
// overseer and of its curtain with the clock moved on by the input;
// button events and pads found and lost. The game is the
// sample disc's, run headless through its start-up, holding the sample
// Game ARC. Every line must answer 0, 1, 702, 704 or a load's result, and
// after each operation the overseer's state, step index and step phase
// must stay in range. The input is a list of operations: one byte picks the
// operation, the bytes after it are its arguments, and a short input simply
// ends.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "FuzzReader.h"
#include "common/SampleDisc.h"
#include "collision/CollisionRecord.h"
#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/PlatformStartup.h"
#include "core/ProgramArgs.h"
#include "core/ProgramClasses.h"
#include "game/VoskarGame.h"
#include "gameflow/GameARC.h"
#include "gameflow/Overseer.h"
#include "input/InputEvent.h"
#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "platform/kernel/Timer.h"
#include "platform/sound/SoundPacer.h"
#include "script/ScriptEngine.h"
#include "support/SampleHostRoot.h"
#include "weapons/Letterbox.h"

namespace overseercommandfuzz {

namespace {

// The overseer's rows and their aliases, then the application's two rows
// that load a mission through it.
const char* const kCommands[] = {
    "LoadARCFile",         "RunARCFile",          "MoveToStep",          "MoveToNextStep",
    "MoveToPreviousStep",  "RedoCurrentStep",     "RestartARCFile",      "Restart",
    "FinishARCFile",       "Finish",              "RaiseUI",             "UI+",
    "RaiseUIEx",           "UIEx+",               "LowerUI",             "UI-",
    "SetUIVariable",       "SetMainControlMap",   "EndCutscene",         "StartCineractive",
    "OnMissionSuccess",    "OnMissionFailure",    "OnPlayerDeath",       "OnEndCreditsFinal",
    "Trigger",             "RaisePauseMenu",      "UpdateObjective",     "SetCategoryVolume",
    "catvol",              "SetStereo",           "ShowCredits",         "ShowCreditsDefer",
    "Run2PMission",        "run2pm",              "SetNumPlayers",       "OSPrivSelectNext",
    "OSPrivSelectPrev",    "OSPrivActivateSelection", "OSPrivPauseContinue", "OSPrivPauseRestart",
    "OSPrivPauseQuit",     "OSPrivPauseRealRestart", "OSPrivPauseRealQuit", "OSPrivPauseRestore",
    "OSPrivRetryRestartImd", "OSPrivRetryQuitImd", "OSPrivRetryRestart", "OSPrivRetryQuit",
    "OSPrivSuccessContinue", "OSPrivSuccessQuit", "OSPrivUnlockYes",     "OSPrivConfirmYes",
    "OSPrivConfirmNo",     "OSPrivResetPauseTimer", "LoadMission",       "RunMission",
};
// The last two rows load missions: at most a few a run, they are slow.
constexpr size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];
constexpr size_t kFirstLoadRow = kCommandCount - 2;
constexpr int kLoadsPerInput = 2;

const char* const kNames[] = {
    "Intro",        "Greeting",      "m01_informant", "M01_INFORMANT", "demo1",         "nosuch",
    "sample.game",  "SAMPLE.GAME",   "nosuch.game",   "sample.wrl",    "nosuch.wrl",    "sample.scene",
    "default",      "default.ctrl",  "dir/pilot.ctrl", "trigger",      "menu.ctrl",     "credits",
    "OSText.catalog", "music",       "$2",            "$3",            "",              "..",
};

const char* const kNumbers[] = {"-1", "0", "1", "2", "3", "9", "4294967295", "4294967296", "1.5", "-0", "1e9", "nan",
                                "inf"};

// The step phases the start-up and the game flow use, the quitting phase last.
constexpr uint8_t kLastPhase = 20;
constexpr uint8_t kLastState = 9;

[[noreturn]] void Fail(const char* what, const std::string& detail)
{
    std::fprintf(stderr, "OverseerCommandFuzz: %s (%s)\n", what, detail.c_str());
    __builtin_trap();
}

// Milliseconds the fuzz clock has moved on since the start-up ended.
uint64_t gTicks = 0;

struct SWorld;
SWorld& World();

struct SWorld {
    CVoskarGame* game = nullptr;
    COverseer* overseer = nullptr;
    std::filesystem::path hostRoot;

    SWorld()
    {
        // The sample disc as flightgame boots it, the host root (the screen
        // shot the start-up script writes) in a directory of the run.
        if (const char* root = std::getenv("ZOV_DISC_ROOT")) SetDiscRoot(root);
        else SetDiscRoot(SampleDiscDir());
        hostRoot = std::filesystem::temp_directory_path() / ("zov-overseer-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(hostRoot);
        SetHostRoot(hostRoot);
        SetLogEcho(0);
        EnlistProgramClasses();
        if (!StartSoundPacer() || PlatformStartup() != 0) Fail("the platform did not start", "");
        static const char* argv[] = {"flightgame", nullptr};
        static CProgramArgs programArgs(1, argv);
        game = new CVoskarGame;
        if (game->Initialize(0, 0) != 0) Fail("the application did not initialise", "");
        // The start-up's frames go undrawn: the pictures are not under test.
        RunThroughStartup(*game, false);
        // The application goes at exit before the class records it was
        // built from and the record pool its objects give back to (made
        // first, so that it outlives the handler).
        GetCollisionRecordPool();
        std::atexit([] {
            delete World().game;
            std::error_code ignored;
            std::filesystem::remove_all(World().hostRoot, ignored);
        });
        overseer = game->GetOverseer();
        if (!overseer || !overseer->GetARC()) Fail("the start-up left no overseer holding the sample ARC", "");
        // From here on the overseer's stopwatches run on the input's time.
        const uint64_t frozen = KernelClockTicks();
        SetKernelClockSource([frozen] { return frozen + gTicks; });
    }

    int32_t Run(const std::string& line)
    {
        std::string errorText;
        int32_t errorArgument = 0;
        return game->GetScriptEngine()->ExecuteLine(line, errorText, errorArgument, nullptr);
    }

    void Check(const std::string& after)
    {
        if (overseer->GetOverseerState() > kLastState)
            Fail("the state left its range", after + ": " + std::to_string(overseer->GetOverseerState()));
        if (overseer->GetStepPhase() > kLastPhase)
            Fail("the step phase left its range", after + ": " + std::to_string(overseer->GetStepPhase()));
        const CGameARC* arc = overseer->GetARC();
        const uint32_t steps = arc ? arc->GetStepCount() : 0;
        if (steps > 0 && overseer->GetStepIndex() >= steps)
            Fail("the step index left the ARC", after + ": " + std::to_string(overseer->GetStepIndex()));
    }
};

SWorld& World()
{
    static SWorld* world = new SWorld();
    return *world;
}

// A quoted text without the characters that end an argument or a line.
std::string Quoted(std::string text)
{
    std::string kept;
    for (char c : text)
        if (c != '"' && c != ',' && c != '\n' && c != '\r' && c != '\0' && c != '\\') kept.push_back(c);
    return "\"" + kept + "\"";
}

std::string Argument(CFuzzReader& in)
{
    switch (in.Byte() % 6) {
    case 0:
    case 1: return in.Pick(kNames);
    case 2:
    case 3: return in.Pick(kNumbers);
    case 4: return std::string(64 + in.Byte(), 'w');
    default: return Quoted(in.Text());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SWorld* world = &World();
    if (size > 2048) return 0;
    COverseer* overseer = world->overseer;
    // Every input starts holding the sample ARC.
    if (!overseer->GetARC()) world->Run("LoadARCFile sample.game");
    CFuzzReader in(data, size);
    int loads = 0;
    while (!in.Done()) {
        const uint8_t op = in.Byte();
        std::string done;
        switch (op % 6) {
        case 0:
        case 1:
        case 2: {  // a command line
            const size_t row = in.Byte() % kCommandCount;
            if (row >= kFirstLoadRow && ++loads > kLoadsPerInput) break;
            std::string line = kCommands[row];
            const uint8_t count = in.Byte() % 5;
            for (uint8_t i = 0; i < count; ++i) line += (i == 0 ? " " : ", ") + Argument(in);
            // A longer line the script engine refuses before any row sees it.
            if (line.size() > CScriptEngine::kMaxLineLength) break;
            const int32_t result = world->Run(line);
            // 100: a load that ran out of memory.
            if (result != 0 && result != 1 && result != 100 && result != kCommandWrongArgumentCount &&
                result != kCommandUnimplemented)
                Fail("a line answered outside its codes", line + ": " + std::to_string(result));
            done = line;
            break;
        }
        case 3: {  // pulses of the overseer and its curtain, the clock moved on
            const uint8_t pulses = in.Byte() % 8 + 1;
            const uint32_t ms = in.Byte() * 40u;
            for (uint8_t i = 0; i < pulses; ++i) {
                gTicks += ms * 1000000ull / kKernelNanosecondsPerTick;
                overseer->Execute(static_cast<float>(ms), static_cast<float>(ms));
                if (CLetterbox* curtain = overseer->GetCurtain())
                    curtain->Update(static_cast<float>(ms), static_cast<float>(ms));
            }
            done = "pulses";
            break;
        }
        case 4: {  // a button of either pad
            const uint8_t button = in.Byte();
            CStdButtonEvent event(CButtonEvent::kDeviceJoystick, button >> 7, button & 15, in.Byte() & 1);
            overseer->HandleButtonEvent(event);
            done = "a button";
            break;
        }
        default: {  // a pad found or lost
            CJoystickStatusEvent status;
            status.mJoystickIndex = in.Byte() % 3;
            status.mStatus = in.Byte() & 1 ? CJoystickStatusEvent::kPadReadable : CJoystickStatusEvent::kPadLost;
            overseer->HandleJoystickStatusEvent(status);
            done = "a pad status";
            break;
        }
        }
        world->Check(done);
    }
    return 0;
}

}  // namespace overseercommandfuzz
