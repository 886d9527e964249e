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

    // The closing line flightgame writes last: its exit code and, when a
    // mission ended, the last end.
    static std::string Closing(const std::string& code, const std::string& end = "")
    {
        return "flightgame: ended with " + code + (end.empty() ? "" : "; the mission's last end: " + end) + "\n";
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
    const SProgramRun run = Summary("5", "INFO: Wrote out screen shot\nINFO: Loading start page\nINFO: Loading mission "
                                         "resource m01_informant.wrl...\nINFO: Wrote out screen shot\nINFO: Mission "
                                         "success.\nINFO: Lowest incomplete mission is m02.\n" +
                                         Closing("5", "success"));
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

// Each exit code docs/settings.md gives says what it means; 0, 2 and 5 are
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
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE("code \"" + c.code + "\"");
        const SProgramRun run = Summary(c.code, "");
        EXPECT_EQ(run.exitCode, c.status) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Line(run.out, "make run: "), "make run: flightgame exited with " + c.code + ": " + c.meaning + ".");
    }
    // No code, or none that is a number: said so, not "exited with :".
    const std::pair<std::string, std::string> unknown[] = {
        {"", "make run: flightgame's exit code is unknown: none was recorded."},
        {"x5", "make run: flightgame's exit code is unknown: \"x5\" was recorded, not a number."},
    };
    for (const auto& [code, line] : unknown) {
        const SProgramRun run = Summary(code, "");
        EXPECT_EQ(run.exitCode, 1) << code;
        EXPECT_EQ(run.err, "") << code;
        EXPECT_EQ(Line(run.out, "make run: "), line) << code;
    }
}

// The outcome is what flightgame's closing line says, and only when that
// line is the log's last and names the code the run ended with: no line the
// mission prints, and no outside text the program logs escaped, can stand
// in for it. Outputs the run did not leave are said to be missing.
TEST_F(RunSummary, TheOutcomeIsTheClosingLinesAndNothingElseInTheLog)
{
    const std::string unknown = "unknown (the log does not end with flightgame's closing line for this exit code)";
    const std::string forged = "INFO: Mission success.\nINFO: Player destroyed.\n";
    struct SCase {
        const char* label;
        std::string code;
        std::string log;
        std::string mission;
    };
    const std::vector<SCase> cases = {
        {"a success", "2", "INFO: Loading mission resource m01_informant.wrl...\n" + Closing("2", "success"),
         "Mission success."},
        {"a failure", "5", "INFO: Mission failure.\n" + Closing("5", "failure"), "Mission failure."},
        {"the player's death", "2", Closing("2", "the player's death"), "Player destroyed."},
        {"no mission ended, whatever the log printed before", "2", forged + Closing("2"),
         "none (no mission ended in this run)"},
        {"the mission's own lines, with no closing line", "5", forged, unknown},
        {"a closing line that is not the last", "5", Closing("5", "success") + "INFO: later\n", unknown},
        {"a closing line of another code", "2", forged + Closing("5", "success"), unknown},
        {"a closing line inside an escaped save text", "2",
         "INFO: Loading var gname with value 1\\nflightgame: ended with 2; the mission's last end: success.\n",
         unknown},
        {"a closing line with more after it on the line", "2", "flightgame: ended with 2; the mission's last end: "
                                                               "success\\x1b[31m\n",
         unknown},
        {"a signal's code, whatever the last line says", "139", Closing("139", "success"), unknown},
        {"no code", "", Closing("", "success"), unknown},
        {"an empty log", "2", "", unknown},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        const SProgramRun run = Summary(c.code, c.log);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Line(run.out, "  Mission:"), "  Mission:       " + c.mission);
        EXPECT_EQ(Line(run.out, "  Frame of play:"), "  Frame of play: none taken in play");
        EXPECT_EQ(Line(run.out, "  Sound:"), "  Sound:         host/m01_informant.wav (not there)");
        EXPECT_EQ(Line(run.out, "  Card's save:"), "  Card's save:   none written by this run (no card under memcard)");
    }
    // A log that is not there is said to be missing too.
    std::filesystem::remove(dir / "build/run.log");
    const SProgramRun run = Summary("70");
    EXPECT_EQ(run.exitCode, 70);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Line(run.out, "  Mission:"), "  Mission:       " + unknown);
    EXPECT_EQ(Line(run.out, "  Whole log:"), "  Whole log:     build/run.log (not there)");
}

// Each way a run of the sample mission ends, as its log shows it: the
// summary names the end, the frame of play only when one was taken in play
// (the start-up takes a frame of its own before the mission loads) and the
// card's save only when this run wrote one.
TEST_F(RunSummary, EachWayARunEndsIsSummedUpAsItHappened)
{
    const std::string startUp = "INFO: Wrote out screen shot\nINFO: Loading start page\n";
    const std::string loaded = "INFO: Loading mission resource m01_informant.wrl...\n";
    const std::string slot1 = "memcard/port0/BASLUS-47719/BASLUS-47719";
    const std::string saved =
        slot1 + ": slot 1, beside its backup BASLUS-47719_BU and slots 2 to 8 (XGSave2 to XGSave8)";
    const std::string notSaved = "none written by this run (the card's slot 1 is " + slot1 + ")";
    struct SCase {
        const char* label;
        std::string code;
        std::string log;
        std::string mission;
        std::string frame;
        std::string save;
    };
    const std::vector<SCase> cases = {
        {"success, saved and quit", "5",
         startUp + loaded + "INFO: Wrote out screen shot\nINFO: Mission success.\nINFO: Lowest incomplete mission is "
                            "m02.\n" + Closing("5", "success"),
         "Mission success.", "host/screen.tga", saved},
        {"failure, quit from the retry menu", "5", startUp + loaded + "INFO: Mission failure.\n" + Closing("5", "failure"),
         "Mission failure.",
         "none taken in play (host/screen.tga is the start-up's frame)", notSaved},
        {"death after the first kill's frame", "5",
         startUp + loaded + "INFO: Wrote out screen shot\nINFO: Player destroyed.\n" + Closing("5", "the player's death"),
         "Player destroyed.",
         "host/screen.tga", notSaved},
        {"death, then the idle exit", "2", startUp + loaded + "INFO: Player destroyed.\n" + Closing("2", "the player's death"),
         "Player destroyed.",
         "none taken in play (host/screen.tga is the start-up's frame)", notSaved},
        {"the idle exit on the start page", "2", startUp + Closing("2"), "none (no mission ended in this run)",
         "none taken in play (host/screen.tga is the start-up's frame)", notSaved},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.label);
        dir.WriteFile("host/screen.tga", "frame");
        dir.WriteFile(slot1, "slot");
        const SProgramRun run = Summary(c.code, c.log);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(Line(run.out, "  Mission:"), "  Mission:       " + c.mission);
        EXPECT_EQ(Line(run.out, "  Frame of play:"), "  Frame of play: " + c.frame);
        EXPECT_EQ(Line(run.out, "  Card's save:"), "  Card's save:   " + c.save);
    }
}

// A run that wrote nothing (its settings refused) leaves the outputs of an
// earlier one: the summary says so, of a save it names too.
TEST_F(RunSummary, OutputsOlderThanTheRunAreAnEarlierRuns)
{
    for (const char* file : {"host/screen.tga", "host/m01_informant.wav", "memcard/port0/BASLUS-47719/BASLUS-47719"})
        Age(dir.WriteFile(file, "earlier"), std::chrono::hours(1));
    dir.WriteFile("host/m01_informant.wav", "this run's");
    SProgramRun run = Summary("64", "");
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_EQ(Line(run.out, "  Frame of play:"), "  Frame of play: none taken in play (host/screen.tga is from an earlier run)");
    EXPECT_EQ(Line(run.out, "  Sound:"), "  Sound:         host/m01_informant.wav");
    EXPECT_EQ(Line(run.out, "  Card's save:"),
              "  Card's save:   none written by this run (the card's slot 1 is memcard/port0/BASLUS-47719/BASLUS-47719)");
    // A log that tells of a frame and a save whose files are older.
    run = Summary("73", "INFO: Loading mission resource m01_informant.wrl...\nINFO: Wrote out screen shot\n"
                        "INFO: Lowest incomplete mission is m02.\n");
    EXPECT_EQ(Line(run.out, "  Frame of play:"), "  Frame of play: host/screen.tga (from an earlier run)");
    EXPECT_EQ(Line(run.out, "  Card's save:"),
              "  Card's save:   memcard/port0/BASLUS-47719/BASLUS-47719 (from an earlier run): slot 1, beside its backup "
              "BASLUS-47719_BU and slots 2 to 8 (XGSave2 to XGSave8)");
}

TEST_F(RunSummary, AWrongArgumentCountIsRefusedWithItsUsage)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"5", "build/run.log"},
          std::vector<std::string>{"--play", "5", "build/play.log", "build/play.start", "memcard", "extra"}}) {
        std::vector<std::string> line = {kScript.string()};
        line.insert(line.end(), args.begin(), args.end());
        const SProgramRun run = RunProgram("/bin/sh", line);
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "usage: sh tools/run-summary.sh CODE LOG START SHOT WAV CARDROOT\n"
                           "       sh tools/run-summary.sh --play CODE LOG START CARDROOT\n");
    }
}

// `make play`'s lines: a person's game writes no frame or sound of its own,
// so the summary names the mission, the save and the log, and every end of
// the game's own passes (3 after the total-play time-out too); the
// program's failures are handed back.
TEST_F(RunSummary, APlayedGameIsSummedUpWithoutTheRunsOutputsAndEachOfTheGamesEndsPasses)
{
    dir.WriteFile("memcard/port0/BASLUS-47719/BASLUS-47719", "save");
    dir.WriteFile("build/play.log", "INFO: Loading mission resource m01_informant.wrl...\nINFO: Mission success.\n"
                                    "INFO: Lowest incomplete mission is m02.\n" + Closing("5", "success"));
    SProgramOptions options;
    options.workingDirectory = dir.Path();
    const auto summary = [&](const std::string& code) {
        return RunProgram("/bin/sh", {kScript.string(), "--play", code, "build/play.log", "build/run.start", "memcard"},
                          options);
    };
    const SProgramRun run = summary("5");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out,
              "make play: flightgame exited with 5: the player quit from a menu (or with select).\n"
              "  Mission:       Mission success.\n"
              "  Card's save:   memcard/port0/BASLUS-47719/BASLUS-47719: slot 1, beside its backup BASLUS-47719_BU and "
              "slots 2 to 8 (XGSave2 to XGSave8)\n"
              "  Whole log:     build/play.log\n");
    const std::pair<std::string, int> statuses[] = {{"0", 0}, {"1", 0}, {"2", 0}, {"3", 0}, {"4", 0},
                                                    {"64", 64}, {"139", 139}, {"", 1}};
    for (const auto& [code, status] : statuses) {
        const SProgramRun ended = summary(code);
        EXPECT_EQ(ended.exitCode, status) << "code \"" << code << "\"";
        EXPECT_EQ(Line(ended.out, "make run: "), "") << code;
        EXPECT_NE(Line(ended.out, "make play: "), "") << code;
    }
}
