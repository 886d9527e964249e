// SDL is loaded only when something live is asked for: the libraries a run
// of flightgame has mapped, read from its /proc/PID/maps while it runs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/SampleDiscCopy.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace sdl_on_demand_test {

// The maps of this process's child named flightgame, or "" while there is
// none.
std::string ChildMaps()
{
    const std::string parent = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string id, name, state, ppid;
        if (!(stat >> id >> name >> state >> ppid) || name != "(flightgame)" || ppid != parent) continue;
        // Read with the system's calls: the process may end meanwhile, and
        // the read then fails, which is no error here.
        std::string maps;
        const int fd = open((entry.path() / "maps").c_str(), O_RDONLY | O_CLOEXEC);
        char buffer[4096];
        for (ssize_t got = 0; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;) maps.append(buffer, size_t(got));
        if (fd >= 0) close(fd);
        return maps;
    }
    return {};
}

// A run of a few seconds, its maps read every 50 ms: every read (the last
// may be cut short as the run ends).
std::vector<std::string> MapsOfARun(const SFlightgameOptions& options)
{
    std::future<SProgramRun> running =
        std::async(std::launch::async, [options] { return RunFlightgame(SourceDir() / "data/disc", options); });
    std::vector<std::string> reads;
    while (running.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (std::string maps = ChildMaps(); !maps.empty()) reads.push_back(std::move(maps));
    running.get();
    return reads;
}

size_t ReadsNaming(const std::vector<std::string>& reads, const char* library)
{
    size_t naming = 0;
    for (const std::string& maps : reads) naming += maps.find(library) != std::string::npos;
    return naming;
}

TEST(SdlOnDemand, AHeadlessRunMapsNoSdlLibraryAndOneWithASoundDeviceDoes)
{
    TempDir dir("zov-sdl-on-demand");
    SFlightgameOptions options;
    options.workingDirectory = dir.Path();
    options.hostRoot = dir.MakeDir("host");
    options.timeoutSeconds = 4.0;  // stopped then: the maps were read meanwhile
    options.environment["ZOV_CARD_ROOT"] = dir.MakeDir("cards").string();
    options.environment["ZOV_FRAME_STEP_MS"] = "16";
    const std::vector<std::string> headless = MapsOfARun(options);
    ASSERT_GT(ReadsNaming(headless, "libc.so"), 0u) << "the run's maps were never read";
    EXPECT_EQ(ReadsNaming(headless, "libSDL2"), 0u) << headless.back();
    EXPECT_EQ(ReadsNaming(headless, "libX11"), 0u) << headless.back();

    // The same with the sound on a device (SDL's file-writing driver).
    options.environment.erase("ZOV_FRAME_STEP_MS");
    options.environment["ZOV_AUDIO"] = "device";
    options.environment["SDL_AUDIODRIVER"] = "disk";
    options.environment["SDL_DISKAUDIOFILE"] = (dir / "device.raw").string();
    const std::vector<std::string> live = MapsOfARun(options);
    ASSERT_GT(ReadsNaming(live, "libc.so"), 0u) << "the run's maps were never read";
    EXPECT_GT(ReadsNaming(live, "libSDL2-2.0.so.0"), 0u) << live.back();
}

}  // namespace sdl_on_demand_test
