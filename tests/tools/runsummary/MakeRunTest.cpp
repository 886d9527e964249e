// `make run`'s own recipe, run by make with the disc taken as made, in a
// directory laid out as the tree: a stand-in flightgame (which records the
// settings it was given and writes the WAV file it was asked for) and a
// stand-in cmake, so that what the recipe hands the program and what its
// summary names can be seen without building or playing anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/RunProgram.h"
#include "support/SkipPolicy.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

class MakeRun : public testing::Test {
protected:
    TempDir dir{"zov-make-run"};

    void SetUp() override
    {
        if (std::system("command -v make >/dev/null 2>&1") != 0) ZOV_SKIP_OR_FAIL_IN_CI() << "make is not installed";
        Tool("bin/cmake", "exit 0\n");
        Tool("build/release/flightgame",
             "echo \"ZOV_SOUND_WAV=$ZOV_SOUND_WAV ZOV_FRAME_STEP_MS=$ZOV_FRAME_STEP_MS\" > settings\n"
             "echo 'INFO: Mission success.'\n"
             "mkdir -p \"$(dirname \"$ZOV_SOUND_WAV\")\" && echo sound > \"$ZOV_SOUND_WAV\"\n"
             "echo \"flightgame: ended with 5; the mission's last end: success\"\n"
             "exit 5\n");
        std::filesystem::create_directory_symlink(SourceDir() / "tools", dir / "tools");
    }

    void Tool(const std::string& name, const std::string& body)
    {
        const auto path = dir.WriteFile(name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    SProgramRun Run(const std::optional<std::string>& soundWav)
    {
        SProgramOptions options;
        options.workingDirectory = dir.Path();
        const char* path = std::getenv("PATH");
        options.environment["PATH"] = (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin");
        options.environment["ZOV_SOUND_WAV"] = soundWav;
        for (const char* name : {"ZOV_HOST_ROOT", "ZOV_CARD_ROOT", "MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES"})
            options.environment[name] = std::nullopt;
        return RunProgram("/bin/sh", {"-c", "exec make -s -f \"$0\" -o disc run", (SourceDir() / "Makefile").string()},
                          options);
    }
};

}  // namespace

// A ZOV_SOUND_WAV the user set reaches flightgame and the summary names it;
// unset or empty, the sound goes to the tree's host/m01_informant.wav.
TEST_F(MakeRun, TheUsersSoundFileIsHonouredAndNamed)
{
    const struct {
        const char* label;
        std::optional<std::string> setting;
        std::string wav;
    } cases[] = {
        {"set", "out.wav", "out.wav"},
        {"set to a path", "sounds/run.wav", "sounds/run.wav"},
        {"unset", std::nullopt, "host/m01_informant.wav"},
        {"empty", "", "host/m01_informant.wav"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const SProgramRun run = Run(c.setting);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(dir.ReadFile("settings"), "ZOV_SOUND_WAV=" + c.wav + " ZOV_FRAME_STEP_MS=16\n");
        EXPECT_NE(run.out.find("  Sound:         " + c.wav), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("make run: flightgame exited with 5"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("  Mission:       Mission success.\n"), std::string::npos) << run.out;
    }
}
