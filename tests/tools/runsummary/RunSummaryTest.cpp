// tools/run-summary.sh run the way `make run` runs it after flightgame (under
// sh), over fixed logs, exit codes and output files: the summary it prints
// and the status it hands back to make.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

const std::filesystem::path kScript = SourceDir() / "tools/run-summary.sh";

class RunSummary : public testing::Test {
protected:
    TempDir dir{"zov-run-summary"};

    // The run began a minute ago: files written by the test are its own.
    void SetUp() override { Age(dir.WriteFile("build/run.start", ""), std::chrono::minutes(1)); }

    static void Age(const std::filesystem::path& file, std::chrono::seconds age)
    {
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - age);
    }

    // The summary of a run that ended with the code; paths are given
    // relative to the directory it runs in, as make does.
    SProgramRun Summary(const std::string& code)
    {
        SProgramOptions options;
        options.workingDirectory = dir.Path();
        return RunProgram("/bin/sh", {kScript.string(), code, "build/run.log", "build/run.start", "host/screen.tga",
                                      "host/m01_informant.wav", "memcard"},
                          options);
    }
    SProgramRun Summary(const std::string& code, const std::string& log)
    {
        dir.WriteFile("build/run.log", log);
        return Summary(code);
    }

    // The summary's line that begins with the text, or "" when none does.
    static std::string Line(const std::string& out, const std::string& start)
    {
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(start, 0) == 0) return line;
        return "";
    }
};

}  // namespace

// The whole summary of the sample's usual end: a quit from the success
// menu, with the frame, the sound and the card's save where make run
// leaves them.
TEST_F(RunSummary, TheUsualEndNamesTheQuitTheSuccessAndEveryOutput)
{
    dir.WriteFile("host/screen.tga", "frame");
    dir.WriteFile("host/m01_informant.wav", "sound");
    dir.WriteFile("memcard/port0/BASLUS-47719/BASLUS-47719", "save");
    dir.WriteFile("memcard/port0/BASLUS-47719/BASLUS-47719_BU", "save");
    dir.WriteFile("memcard/port0.card", "type 2\n");
    const SProgramRun run = Summary("5", "INFO: Loading start page\nINFO: Mission success.\nINFO: Lowest incomplete "
                                         "mission is m02.\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "make run: flightgame exited with 5: the player quit from a menu (or with select).\n"
              "  Mission:       Mission success.\n"
              "  Frame of play: host/screen.tga\n"
              "  Sound:         host/m01_informant.wav\n"
              "  Card's save:   memcard/port0/BASLUS-47719/BASLUS-47719: slot 1, beside its backup BASLUS-47719_BU and "
              "slots 2 to 8 (XGSave2 to XGSave8)\n"
              "  Whole log:     build/run.log\n");
}

// Each code the README's table gives says what it means; 0, 2 and 5 are
// the game's normal ends and pass, any other code is handed back so that
// make fails with it.
TEST_F(RunSummary, EachExitCodeIsNamedAndOnlyTheGamesNormalEndsPass)
{
    struct SCase {
        std::string code;
        std::string meaning;
        int status;
    };
    const std::vector<SCase> cases = {
        {"0", "the run ended normally (a quit with no other end stored)", 0},
        {"1", "the end of an attract-mode demo, by its total-play time-out", 1},
        {"2", "30 seconds went by without a button pressed (the demo's idle exit)", 0},
        {"3", "the total-play time-out of a demo disc", 3},
        {"5", "the player quit from a menu (or with select)", 0},
        {"64", "an argument or a setting was refused; nothing was booted (see the error stream)", 64},
        {"66", "a boot file is missing or damaged (see the error stream)", 66},
        {"70", "the game could not start, or stopped on an error (see the error stream)", 70},
        {"73", "an output could not be written, the frame of play or the sound (see the error stream)", 73},
        {"127", "flightgame could not be started (see the error stream)", 127},
        {"134", "stopped by signal 6 (a crash, or the run was interrupted)", 134},
        {"139", "stopped by signal 11 (a crash, or the run was interrupted)", 139},
        {"42", "not one of flightgame's exit codes (see the error stream)", 42},
        {"", "no exit code was recorded", 1},
        {"x5", "no exit code was recorded", 1},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE("code \"" + c.code + "\"");
        const SProgramRun run = Summary(c.code, "");
        EXPECT_EQ(run.exitCode, c.status) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Line(run.out, "make run: "), "make run: flightgame exited with " + c.code + ": " + c.meaning + ".");
    }
}

// The outcome is the last one the mission logged (a restarted mission's),
// or none; outputs the run did not leave are said to be missing.
TEST_F(RunSummary, TheLastOutcomeCountsAndMissingOutputsAreSaid)
{
    struct SCase {
        const char* label;
        std::string log;
        std::string mission;
    };
    const std::vector<SCase> cases = {
        {"a failure, then the restarted mission's success",
         "INFO: Mission failure.\nINFO: Loading mission resource m01_informant.wrl...\nINFO: Mission success.\n",
         "Mission success."},
        {"a failure", "INFO: Mission failure.\nINFO: Page \"OSDemoRetry.page\" successfully loaded\n", "Mission failure."},
        {"no outcome, only lines that name one in passing",
         "INFO: Loading start page\nINFO: Print Mission success. later\nWARN: Mission failure.\n",
         "none in the log (neither \"Mission success.\" nor \"Mission failure.\")"},
        {"an empty log", "", "none in the log (neither \"Mission success.\" nor \"Mission failure.\")"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        const SProgramRun run = Summary("2", c.log);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Line(run.out, "  Mission:"), "  Mission:       " + c.mission);
        EXPECT_EQ(Line(run.out, "  Frame of play:"), "  Frame of play: host/screen.tga (not there)");
        EXPECT_EQ(Line(run.out, "  Sound:"), "  Sound:         host/m01_informant.wav (not there)");
        EXPECT_EQ(Line(run.out, "  Card's save:"), "  Card's save:   none under memcard (no card was written)");
    }
    // A log that is not there is said to be missing too.
    std::filesystem::remove(dir / "build/run.log");
    const SProgramRun run = Summary("70");
    EXPECT_EQ(run.exitCode, 70);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Line(run.out, "  Whole log:"), "  Whole log:     build/run.log (not there)");
}

// A run that wrote nothing (its settings refused) leaves the outputs of an
// earlier one: the summary says so, the card's save too.
TEST_F(RunSummary, OutputsOlderThanTheRunAreAnEarlierRuns)
{
    for (const char* file : {"host/screen.tga", "host/m01_informant.wav", "memcard/port0/BASLUS-47719/BASLUS-47719"})
        Age(dir.WriteFile(file, "earlier"), std::chrono::hours(1));
    dir.WriteFile("host/m01_informant.wav", "this run's");
    const SProgramRun run = Summary("64", "");
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(Line(run.out, "  Frame of play:"), "  Frame of play: host/screen.tga (from an earlier run)");
    EXPECT_EQ(Line(run.out, "  Sound:"), "  Sound:         host/m01_informant.wav");
    EXPECT_EQ(Line(run.out, "  Card's save:"),
              "  Card's save:   memcard/port0/BASLUS-47719/BASLUS-47719 (from an earlier run): slot 1, beside its backup "
              "BASLUS-47719_BU and slots 2 to 8 (XGSave2 to XGSave8)");
}

TEST_F(RunSummary, AWrongArgumentCountIsRefusedWithItsUsage)
{
    const SProgramRun run = RunProgram("/bin/sh", {kScript.string(), "5", "build/run.log"});
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "usage: sh tools/run-summary.sh CODE LOG START SHOT WAV CARDROOT\n");
}
