// The game application from construction to the end of its staged start-up,
// headless: a copy of the sample disc's base package (its "AutoExec.con"
// holding only "ShowVersion", so it does not quit) and the sample registry,
// which names no renderer, under a temporary host root. Each iteration
// constructs the application, initialises it, runs the main loop until
// "InitGame" has removed itself (the 430 pulses), shuts it down and
// destroys it. The platform start-up is not part of it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "game/VoskarGame.h"
#include "packtool/PackTool.h"
#include "packtool/PackWriter.h"
#include "platform/host/HostFileIo.h"

namespace {

namespace fs = std::filesystem;

// Ends the main loop once the start-up task has gone.
class CStopAfterStartup : public CEventSink<CFramePulseEvent> {
public:
    explicit CStopAfterStartup(CVoskarGame& game) : mGame(game)
    {
        game.GetTaskManager().CFramePulseEventSource::AddSink(this);
    }
    ~CStopAfterStartup() { mGame.GetTaskManager().CFramePulseEventSource::RemoveSink(this); }
    bool HandleEvent(CFramePulseEvent&, CFramePulseEventSource*) override
    {
        if (!mGame.GetTaskManager().GetTask("InitGame")) mGame.GetTaskManager().Stop();
        return true;
    }

private:
    CVoskarGame& mGame;
};

// The host root: the sample base package with a start-up script that does
// not quit, and the sample registry with the echo off.
bool PrepareHostRoot(const fs::path& root, std::string& error)
{
    const fs::path source = fs::path(ZOV_SOURCE_DIR) / "data";
    std::vector<PackWriterItem> items;
    if (!CollectPackItems(source / "packs/base", items, &error)) return false;
    for (PackWriterItem& item : items) {
        std::string name = item.name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name != "autoexec.con") continue;
        const std::string text = "ShowVersion\n";
        item.data.assign(text.begin(), text.end());
    }
    if (!WritePackFile(root / "base.pak", items, PackWriterOptions(), &error)) return false;
    std::ifstream in(source / "disc/ZOVRNM/ZOV.REG", std::ios::binary);
    std::stringstream registry;
    registry << in.rdbuf();
    std::string text = registry.str();
    for (size_t at = text.find("\"LogToCout\"=1"); at != std::string::npos; at = text.find("\"LogToCout\"=1", at))
        text.replace(at, 13, "\"LogToCout\"=0");
    std::ofstream(root / "zov.reg", std::ios::binary) << text;
    return true;
}

void BM_GameStartupHeadless(benchmark::State& state)
{
    const fs::path root = fs::temp_directory_path() / ("zov-bench-game-" + std::to_string(getpid()));
    fs::create_directories(root);
    std::string error;
    if (!PrepareHostRoot(root, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    EnlistProgramClasses();
    RegisterStaticClasses();
    SetHostRoot(root);
    SetStorageMedium(kMediumHost);
    SetLogEcho(0);
    for (auto _ : state) {
        CVoskarGame game;
        if (game.Initialize(0, 0) != 0) {
            state.SkipWithError("initialisation failed");
            break;
        }
        {
            CStopAfterStartup stop(game);
            game.Run();
        }
        if (game.GetTaskManager().GetTask("InitGame")) state.SkipWithError("the start-up did not end");
        state.counters["frames"] = game.GetFrameCount();
        game.Terminate();
    }
    fs::remove_all(root);
}
BENCHMARK(BM_GameStartupHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
