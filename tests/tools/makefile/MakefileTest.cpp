// The Makefile's disc and play recipes, run by make in a directory of their
// own: a copy of the Makefile and tools/run-summary.sh beside stand-ins of
// the sample disc's sources, its tools and flightgame (and of cmake, first
// on the PATH), so nothing of the source tree is built or written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the disc is made from, and what its making writes among them.
const std::vector<std::string> kSources = {
    "data/packs/base/OSStart.page", "data/packs/base/catalogs/sample.catalog", "data/packs/common.classes",
    "data/disc/ZOVRNM/ZOV.REG",     "data/disc/ZOVRNM/SYS/LIBSD.IRX",          "data/disc/ZOVRNM/SOUND/README.TXT",
    "build/release/psstool",        "build/release/packtool",                  "tools/geomtool/make-sample-geometry.sh",
    "Makefile"};
const std::vector<std::string> kMade = {
    "data/disc/ZOVRNM/BASE.PAK",          "data/disc/ZOVRNM/STREAMS.PAK",  "data/disc/ZOVRNM/CLASSES/COMMON.PAK",
    "data/disc/ZOVRNM/ZUDADUVE.CD",       "data/disc/ZOVRNM/MOVIES/ZOVIntro.pss", "data/disc/ZOVRNM/MOVIES/DEFAULT.PSS",
    "data/disc/ZOVRNM/SOUND/MUSIC.VBX",   "data/disc/ZOVRNM/SOUND/BEEP.VAG", "data/packs/base/sound/beep.vbx",
    "data/packs/base/fonts/arial-11.font", "data/packs/streams/music.vbx"};

class Makefile : public testing::Test {
protected:
    TempDir dir{"zov-makefile"};

    void SetUp() override
    {
        dir.WriteFile("Makefile", ReadSource("Makefile"));
        dir.WriteFile("tools/run-summary.sh", ReadSource("tools/run-summary.sh"));
        for (const std::string& file : kSources)
            if (file != "Makefile") dir.WriteFile(file, "source\n");
        for (const char* tool : {"discindex", "soundtool", "geomtool", "classtool", "fonttool"})
            dir.WriteFile(std::string("build/release/") + tool, "tool\n");
        for (const std::string& file : kMade) dir.WriteFile(file, "made\n");
        // cmake stands in as a program that builds nothing and succeeds.
        const fs::path cmake = dir.WriteFile("bin/cmake", "#!/bin/sh\nexit 0\n");
        fs::permissions(cmake, fs::perms::owner_all);
        // Everything an hour old, the stamp of the last disc half an hour.
        for (const auto& entry : fs::recursive_directory_iterator(dir.Path())) Age(entry.path(), 1h);
        Age(dir.Path(), 1h);
        Age(dir.WriteFile("build/disc.stamp", ""), 30min);
    }

    static std::string ReadSource(const std::string& relative)
    {
        std::ifstream in(SourceDir() / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Age(const fs::path& path, std::chrono::seconds age)
    {
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    }

    SProgramRun Make(const std::vector<std::string>& args,
                     const std::map<std::string, std::optional<std::string>>& environment = {})
    {
        SProgramOptions options;
        options.workingDirectory = dir.Path();
        options.environment["PATH"] = (dir / "bin").string() + ":" + std::getenv("PATH");
        options.environment["MAKEFLAGS"] = std::nullopt;
        options.environment["MFLAGS"] = std::nullopt;
        options.environment["MAKELEVEL"] = std::nullopt;
        for (const auto& [name, value] : environment) options.environment[name] = value;
        return RunProgram("/usr/bin/make", args, options);
    }
    // make's question: 0 when the disc's stamp is up to date, 1 when the
    // disc would be made again.
    int DiscQuestion() { return Make({"-q", "build/disc.stamp"}).exitCode; }
};

}  // namespace

// A second make finds the disc up to date; a newer source, tool, script or
// Makefile, a file added to or taken from the sources, or a missing file of
// the disc's makes it again; what the making itself writes does not.
TEST_F(Makefile, TheDiscIsMadeAgainOnlyWhenWhatItIsMadeFromChanged)
{
    ASSERT_EQ(DiscQuestion(), 0);
    for (const std::string& file : kSources) {
        Age(dir / file, 0s);
        EXPECT_EQ(DiscQuestion(), 1) << file << " changed";
        Age(dir / file, 1h);
        ASSERT_EQ(DiscQuestion(), 0) << file;
    }
    for (const std::string& file : kMade) {
        Age(dir / file, 0s);
        EXPECT_EQ(DiscQuestion(), 0) << file << " made again";
        Age(dir / file, 1h);
    }
    dir.WriteFile("data/packs/base/mine.page", "new\n");
    EXPECT_EQ(DiscQuestion(), 1) << "a file added";
    fs::remove(dir / "data/packs/base/mine.page");
    Age(dir / "data/packs/base", 1h);
    ASSERT_EQ(DiscQuestion(), 0);
    fs::remove(dir / "data/packs/base/catalogs/sample.catalog");
    EXPECT_EQ(DiscQuestion(), 1) << "a file taken away";
    dir.WriteFile("data/packs/base/catalogs/sample.catalog", "source\n");
    Age(dir / "data/packs/base/catalogs/sample.catalog", 1h);
    Age(dir / "data/packs/base/catalogs", 1h);
    ASSERT_EQ(DiscQuestion(), 0);
    // A file of the disc's taken away, its directory's time kept.
    for (const char* boot : {"data/disc/ZOVRNM/ZUDADUVE.CD", "data/disc/ZOVRNM/MOVIES/ZOVIntro.pss"}) {
        fs::rename(dir / boot, dir / "aside");
        Age((dir / boot).parent_path(), 1h);
        EXPECT_EQ(DiscQuestion(), 1) << boot << " missing";
        fs::rename(dir / "aside", dir / boot);
        Age((dir / boot).parent_path(), 1h);
        ASSERT_EQ(DiscQuestion(), 0) << boot;
    }
    // Without a stamp (a fresh tree, or after make clean) it is made.
    fs::remove(dir / "build/disc.stamp");
    EXPECT_EQ(DiscQuestion(), 1);
}

// make play with the disc taken as made: the game's output stream goes to
// build/play.log; the terminal gets a line naming the log, the game's error
// stream and the summary. With a display the game gets the launch vector
// of the longest time-outs; headless (or ZOV_VIDEO=none) it gets none.
// Every end of the game's own passes; a failure fails make.
TEST_F(Makefile, PlayLogsToItsFileAndLeavesTheTerminalTheErrorsAndTheEnd)
{
    const fs::path game = dir.WriteFile("build/release/flightgame",
                                        "#!/bin/sh\necho \"INFO: started with [$*]\"\n"
                                        "echo 'flightgame: a line on the error stream' >&2\n"
                                        "echo \"flightgame: ended with ${CODE:-5}\"\nexit ${CODE:-5}\n");
    fs::permissions(game, fs::perms::owner_all);
    const std::string vector = "-- 0 0 0 65535 65535 0 0 0";
    struct SCase {
        const char* label;
        std::map<std::string, std::optional<std::string>> environment;
        std::string args;
    };
    const std::vector<SCase> cases = {
        {"an X display", {{"DISPLAY", ":99"}, {"WAYLAND_DISPLAY", std::nullopt}}, vector},
        {"a Wayland display", {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", "wayland-0"}}, vector},
        {"no display", {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}, ""},
        {"a display not used", {{"DISPLAY", ":99"}, {"ZOV_VIDEO", "none"}}, ""},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::map<std::string, std::optional<std::string>> environment = c.environment;
        environment["ZOV_CARD_ROOT"] = std::nullopt;
        if (!environment.count("ZOV_VIDEO")) environment["ZOV_VIDEO"] = std::nullopt;
        const SProgramRun run = Make({"-o", "disc", "play"}, environment);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "flightgame: a line on the error stream\n");
        EXPECT_EQ(run.out, "make play: the log goes to build/play.log\n"
                           "make play: flightgame exited with 5: the player quit from a menu (or with select).\n"
                           "  Mission:       none (no mission ended in this run)\n"
                           "  Card's save:   none written by this run (no card under memcard)\n"
                           "  Whole log:     build/play.log\n");
        EXPECT_EQ(dir.ReadFile("build/play.log"),
                  "INFO: started with [" + c.args + "]\nflightgame: ended with 5\n");
    }
    // The total-play time-out is an end of the game's; a refused vector
    // is not.
    EXPECT_EQ(Make({"-o", "disc", "play"}, {{"CODE", "3"}}).exitCode, 0);
    const SProgramRun refused = Make({"-o", "disc", "play"}, {{"CODE", "64"}});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE(refused.out.find("make play: flightgame exited with 64"), std::string::npos) << refused.out;
}
