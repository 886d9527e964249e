// The game application from construction to the end of its staged start-up,
// headless: a copy of the sample disc (its base package's "AutoExec.con"
// holding only "ShowVersion") with the sample registry, whose renderer
// draws every frame from stage 50 on (unpaced), under a temporary host
// root. Each iteration
// constructs the application, initialises it, runs the main loop until
// "InitGame" has removed itself (the 430 pulses), shuts it down and
// destroys it. The platform start-up is not part of it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/StorageMedium.h"
#include "SampleGame.h"
#include "game/VoskarGame.h"
#include "platform/host/HostFileIo.h"

namespace {

namespace fs = std::filesystem;

void BM_GameStartupHeadless(benchmark::State& state)
{
    const fs::path root = fs::temp_directory_path() / ("zov-bench-game-" + std::to_string(getpid()));
    fs::create_directories(root);
    std::string error;
    if (!UseSampleHostRoot(root, "ShowVersion\n", error)) {
        state.SkipWithError(error.c_str());
        return;
    }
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
