// The sample mission played for what a player meets in it: the wingman's
// orders and a mission that stays failed behind its retry menu. flightgame
// boots a copy of the sample disc whose mission logs a few things the
// player sees or hears (the end of each of the wingman's lines, where the
// crafts are), pad 1 fed by a script of the test's own, every frame 16 ms
// of game and sound time. Each scenario runs twice at once and both runs
// must agree (once under the sanitizers); the summary `make run` prints is
// read over each run's log as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "e2e/MissionLog.h"
#include "support/SampleDiscCopy.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace playedmission {

using missionlog::ExpectNoWarnings;
using missionlog::MilestonesInOrder;
using missionlog::Occurrences;
using missionlog::RunsOfAScenario;

constexpr uint32_t kFrameMs = 16;
const std::filesystem::path kOrdersScript = SourceDir() / "tests/e2e/m01_informant-orders.pad";
const std::filesystem::path kFailedScript = SourceDir() / "tests/e2e/m01_informant-failed.pad";

// One run on a disc, with its own host root, card root and WAV file, and
// its log kept in a file, as `make run` keeps it.
struct SPlayed {
    TempDir dir{"zov-e2e-played"};
    SProgramRun run;

    std::filesystem::path Log() const { return dir / "run.log"; }
    std::filesystem::path Wav() const { return dir / "out.wav"; }
    std::string Tail() const { return run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0); }
};

std::unique_ptr<SPlayed> Play(const std::filesystem::path& disc, const std::filesystem::path& script)
{
    auto played = std::make_unique<SPlayed>();
    played->dir.MakeDir("host");
    played->dir.MakeDir("cards");
    played->dir.WriteFile("run.start", "");
    SFlightgameOptions options;
    options.workingDirectory = played->dir.Path();
    options.hostRoot = played->dir / "host";
    options.environment["ZOV_FRAME_STEP_MS"] = std::to_string(kFrameMs);
    options.environment["ZOV_PAD_SCRIPT"] = script.string();
    options.environment["ZOV_CARD_ROOT"] = (played->dir / "cards").string();
    options.environment["ZOV_SOUND_WAV"] = played->Wav().string();
    options.timeoutSeconds = 550.0;
    played->run = RunFlightgame(disc, options);
    std::ofstream(played->Log(), std::ios::binary) << played->run.out;
    return played;
}

std::vector<std::unique_ptr<SPlayed>> PlayRuns(const std::filesystem::path& disc, const std::filesystem::path& script)
{
    std::vector<std::future<std::unique_ptr<SPlayed>>> others;
    for (size_t i = 1; i < RunsOfAScenario(); ++i)
        others.push_back(std::async(std::launch::async, [&] { return Play(disc, script); }));
    std::vector<std::unique_ptr<SPlayed>> runs;
    runs.push_back(Play(disc, script));
    for (auto& other : others) runs.push_back(other.get());
    return runs;
}

// The sample disc copied, its mission with lines added at the end.
void AddToTheMission(SampleDiscCopy& disc, const std::string& lines)
{
    const std::string mission = disc.PackItem("m01_informant.wrl");
    ASSERT_FALSE(mission.empty());
    disc.SetPackItem("m01_informant.wrl", mission + "\n" + lines);
    disc.WriteIndex();
}

void ExpectQuitWithoutWarnings(const SPlayed& played, const std::vector<std::string>& milestones)
{
    ASSERT_FALSE(played.run.timedOut) << played.Tail();
    EXPECT_EQ(played.run.exitCode, 5) << played.run.err;
    EXPECT_EQ(played.run.err, "");
    ExpectNoWarnings(played.run.out);
    EXPECT_EQ(MilestonesInOrder(played.run.out, milestones), milestones) << played.Tail();
}

// The lines of tools/run-summary.sh over a run's log and outputs, as
// `make run` calls it.
std::map<std::string, std::string> Summary(const SPlayed& played)
{
    SProgramOptions options;
    options.workingDirectory = played.dir.Path();
    const SProgramRun run =
        RunProgram("/bin/sh", {(SourceDir() / "tools/run-summary.sh").string(), std::to_string(played.run.exitCode),
                               "run.log", "run.start", "host/screen.tga", "out.wav", "cards"},
                   options);
    std::map<std::string, std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(':');
        if (colon != std::string::npos) lines[line.substr(0, colon)] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return lines;
}

// Where the dumps of the log ("DumpGOB") put each craft, in their order:
// the craft's name and its world position.
struct SPlace {
    std::string craft;
    std::array<double, 3> at;
};
std::vector<SPlace> Places(const std::string& log)
{
    static const std::regex name("Name: \"(\\w+)\"");
    static const std::regex position("Position \\(w\\): \\(([-0-9.]+), ([-0-9.]+), ([-0-9.]+)\\)");
    std::vector<SPlace> places;
    std::string craft;
    std::istringstream in(log);
    std::smatch match;
    for (std::string line; std::getline(in, line);) {
        if (std::regex_search(line, match, name)) craft = match[1];
        else if (std::regex_search(line, match, position) && !craft.empty())
            places.push_back({craft, {std::stod(match[1]), std::stod(match[2]), std::stod(match[3])}});
    }
    return places;
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// The loudest amplitude of a tone over 60 ms windows from one time to another.
double LoudestTone(const std::vector<double>& samples, double from, double to, double frequency)
{
    const size_t window = size_t(kWavRate * 0.06), step = size_t(kWavRate * 0.01);
    double loudest = 0.0;
    for (size_t at = size_t(from * kWavRate); at + window < samples.size() && at < size_t(to * kWavRate); at += step)
        loudest = std::max(loudest, ToneAmplitude(samples, at, window, frequency));
    return loudest;
}

// The wingman's lines, as the copy of the mission logs their end.
const std::map<std::string, std::string> kHeard = {
    {"M01_PILOT_REPORT", "Heard the call to report in."},
    {"M01_WINGMAN_REPORT", "Heard the wingman report."},
    {"M01_WINGMAN_GUARDME", "Heard the wingman form up."},
    {"M01_WINGMAN_ATTACK", "Heard the wingman engage."},
    {"M01_WINGMAN_GUARD", "Heard the wingman cover the target."},
};


// Each of the four orders the HUD's order pad gives, in the order the pad
// script gives them (m01_informant-orders.pad): report in plays the
// player's call and the wingman's answer; guard me brings the wingman back
// from its fight some 600 units off to the player, where it keeps within
// 250 units while the player flies on west at full throttle, 9 to 12 s into
// play (4.6 to 7.6 s after the order); attack my target sends it at the enemy
// with its answer; guard my target, the target being hostile, is refused
// with the order pad's error tone (1100 Hz) and no answer. Select ends the
// game, with no outcome for the summary to name.
TEST(SampleMissionPlayed, TheWingmanAnswersAndObeysEachOrder)
{
    TempDir scratch{"zov-e2e-orders"};
    SampleDiscCopy disc(scratch / "disc");
    std::string lines;
    for (const auto& [item, heard] : kHeard)
        lines += "OnItemEnd { name \"heard" + item + "\" item \"" + item + "\" actions [ ScriptAction { script \"Print " +
                 heard + "\" } ] }\n";
    for (int second = 9; second <= 12; ++second)
        lines += "OnMissionClock { name \"where" + std::to_string(second) + "\" time " + std::to_string(second) +
                 " actions [ ScriptAction { script [ \"DumpGOB pilot\" \"DumpGOB wingman1\" ] } ] }\n";
    ASSERT_NO_FATAL_FAILURE(AddToTheMission(disc, lines));

    const auto runs = PlayRuns(disc.Root(), kOrdersScript);
    const std::vector<std::string> milestones = {
        "INFO: " + kHeard.at("M01_PILOT_REPORT"), "INFO: " + kHeard.at("M01_WINGMAN_REPORT"),
        "INFO: " + kHeard.at("M01_WINGMAN_GUARDME"), "DBG: Attacking target.",
        "INFO: " + kHeard.at("M01_WINGMAN_ATTACK"), "INFO: Page \"OSDemoEndSplash.page\" successfully loaded"};
    std::vector<std::vector<SPlace>> placesOfRuns;
    for (size_t i = 0; i < runs.size(); ++i) {
        const SPlayed& played = *runs[i];
        SCOPED_TRACE("run " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(ExpectQuitWithoutWarnings(played, milestones));
        for (const auto& [item, heard] : kHeard)
            EXPECT_EQ(Occurrences(played.run.out, heard), item == "M01_WINGMAN_GUARD" ? 0u : 1u) << item;
        EXPECT_EQ(Occurrences(played.run.out, "Guarding target."), 0u) << "the refused order";

        // Guard me: the wingman within 200 units of the player at each of
        // the four dumps while the player flies on (the wingman, answering
        // from some 650 units off, comes within 200 units 3.5 s after the
        // order and keeps there).
        const std::vector<SPlace> places = Places(played.run.out);
        ASSERT_EQ(places.size(), 8u);
        for (size_t at = 0; at < places.size(); at += 2) {
            ASSERT_EQ(places[at].craft, "pilot");
            ASSERT_EQ(places[at + 1].craft, "wingman1");
            EXPECT_LT(Distance(places[at].at, places[at + 1].at), 200.0) << "the wingman at " << 9 + at / 2 << " s";
        }
        EXPECT_GT(Distance(places[0].at, places[6].at), 400.0) << "the player's flight from 9 s to 12 s";
        placesOfRuns.push_back(places);

        // Guard my target: the error tone as the order is given (frame
        // 1666), loud above what the fight sounds at that pitch before it.
        const SStereoWav sound = ReadStereoWav(played.Wav());
        ASSERT_FALSE(sound.left.empty());
        const double order = 1666 * kFrameMs / 1000.0;
        EXPECT_GT(LoudestTone(sound.left, order, order + 0.4, 1100.0), 2000.0) << "the error tone";
        EXPECT_LT(LoudestTone(sound.left, order - 1.5, order - 0.1, 1100.0), 1000.0) << "before the order";

        const auto summary = Summary(played);
        EXPECT_EQ(summary.at("  Mission"), "none (no mission ended in this run)");
        EXPECT_EQ(summary.at("  Frame of play"), "none taken in play (host/screen.tga is the start-up's frame)");
        EXPECT_EQ(summary.at("  Card's save"),
                  "none written by this run (the card's slot 1 is cards/port0/BASLUS-47719/BASLUS-47719)");
    }
    for (size_t i = 1; i < placesOfRuns.size(); ++i)
        for (size_t at = 0; at < placesOfRuns[i].size() && at < placesOfRuns[0].size(); ++at)
            EXPECT_EQ(placesOfRuns[i][at].at, placesOfRuns[0][at].at) << "run " << i + 1 << ", dump " << at;
}

// A failed mission stays failed: the failure script's craft flies into the
// waypoint, and the pad keeps pressing a button the retry menu leaves free
// for 90 s (m01_informant-failed.pad) while the world flies on behind the
// menu. Both enemies are destroyed there (the copy of the mission deals
// them 1000 points 12 s and 12.5 s into play, once the menu has risen), and
// their kills are logged,
// but the objective they would complete stays incomplete: no "Objective 1
// complete.", no success. The menu's quit ends the game, and the summary
// names the failure and no save.
TEST(SampleMissionPlayed, AFailedMissionCompletesNothingBehindTheRetryMenu)
{
    TempDir scratch{"zov-e2e-failed"};
    SampleDiscCopy disc(scratch / "disc");
    ASSERT_NO_FATAL_FAILURE(AddToTheMission(
        disc, "OnMissionClock { name \"downenemy1\" time 12 actions [ ScriptAction { script "
              "\"Call enemy1, DealDamageToCraft, 1000\" } ] }\n"
              "OnMissionClock { name \"downenemy2\" time 12.5 actions [ ScriptAction { script "
              "\"Call enemy2, DealDamageToCraft, 1000\" } ] }\n"));

    const auto runs = PlayRuns(disc.Root(), kFailedScript);
    const std::vector<std::string> milestones = {"INFO: Mission failure.",
                                                 "INFO: Page \"OSDemoRetry.page\" successfully loaded",
                                                 "INFO: Enemy destroyed.", "INFO: Enemy destroyed.",
                                                 "script file \"onlowerretrymenu.con\"",
                                                 "INFO: Page \"OSDemoEndSplash.page\" successfully loaded"};
    for (size_t i = 0; i < runs.size(); ++i) {
        const SPlayed& played = *runs[i];
        SCOPED_TRACE("run " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(ExpectQuitWithoutWarnings(played, milestones));
        const std::string& log = played.run.out;
        const std::string after = log.substr(log.find("INFO: Mission failure."));
        EXPECT_EQ(Occurrences(after, "Enemy destroyed."), 2u) << "the kills behind the menu";
        EXPECT_EQ(Occurrences(log, "Objective 1 complete."), 0u);
        EXPECT_EQ(Occurrences(log, "Mission success."), 0u);
        EXPECT_EQ(Occurrences(log, "Lowest incomplete mission"), 0u) << "a save";
        // The retry menu stayed up for the 90 s: no restart, one load.
        EXPECT_EQ(Occurrences(log, "Loading mission resource m01_informant.wrl..."), 1u);

        const auto summary = Summary(played);
        EXPECT_EQ(summary.at("  Mission"), "Mission failure.");
        EXPECT_EQ(summary.at("  Card's save"),
                  "none written by this run (the card's slot 1 is cards/port0/BASLUS-47719/BASLUS-47719)");
    }
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_EQ(MilestonesInOrder(runs[i]->run.out, milestones), MilestonesInOrder(runs[0]->run.out, milestones));
}

}  // namespace playedmission
