// The sample mission's fight played as a player plays it, each way by a pad
// script of its own (tests/e2e/m01_informant-*.pad): idling, flying with the
// lasers alone, firing two missiles blind, striking with the lightning bolt,
// firing the shield, the shockwave and the reflex in turn; and missiles at
// a still target, on the nose and off it.
// Each run boots a copy of the sample disc whose mission also logs what the
// scenario looks for (a line for each bolt that hits, each moment of a
// lightning strike's burn), with nothing else changed, so the fight is the
// one `make run` meets (but for the still target's, whose mission is the
// sample's scene and pilot with the target alone). Each scenario runs twice at once, and both runs must
// pass the same checks and log the same fight; under the sanitizers, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/CraftTraceRun.h"
#include "e2e/MissionLog.h"
#include "e2e/StillTarget.h"
#include "support/SampleDiscCopy.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace missionfight {

using missionlog::ExpectNoWarnings;
using missionlog::MilestonesInOrder;
using missionlog::Occurrences;
using missionlog::RunsOfAScenario;

const std::filesystem::path kScripts = SourceDir() / "tests/e2e";

// A line of the mission's own for each blow of a damage condition:
// "OnProjectileCollision" (a bolt or a missile) or "OnCraftCollision" (a
// blow without a projectile: a collision, or a lightning strike's burn), of
// the damager on the craft, repeated for every blow.
std::string BlowLine(const char* condition, const char* name, const char* craft, const char* damager,
                     const char* line)
{
    return std::string("\n") + condition + " {\n  name \"" + name + "\"\n  craft \"" + craft + "\"\n  damager \"" +
           damager + "\"\n  repeats 0\n  actions [ ScriptAction { script \"Print " + line + "\" } ]\n}\n";
}

struct SFightRun {
    TempDir dir{"zov-e2e-fight"};
    SProgramRun run;
    std::string Tail() const { return run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0); }
};

// The script's runs on a copy of the sample disc whose mission file is the
// one made from the sample's.
std::vector<std::unique_ptr<SFightRun>> PlayMission(const std::string& script,
                                                    const std::function<std::string(const std::string&)>& mission,
                                                    size_t runCount)
{
    auto scratch = std::make_shared<TempDir>("zov-e2e-fightdisc");
    auto disc = std::make_shared<SampleDiscCopy>(*scratch / "disc");
    disc->SetPackItem("m01_informant.wrl", mission(disc->PackItem("m01_informant.wrl")));
    disc->WriteIndex();
    const auto play = [script, disc] {
        auto fight = std::make_unique<SFightRun>();
        fight->dir.MakeDir("host");
        fight->dir.MakeDir("cards");
        SFlightgameOptions options;
        options.workingDirectory = fight->dir.Path();
        options.hostRoot = fight->dir / "host";
        options.environment["ZOV_FRAME_STEP_MS"] = "16";
        options.environment["ZOV_PAD_SCRIPT"] = (kScripts / script).string();
        options.environment["ZOV_CARD_ROOT"] = (fight->dir / "cards").string();
        options.timeoutSeconds = 550.0;
        fight->run = RunFlightgame(disc->Root(), options);
        return fight;
    };
    std::vector<std::future<std::unique_ptr<SFightRun>>> others;
    for (size_t i = 1; i < runCount; ++i) others.push_back(std::async(std::launch::async, play));
    std::vector<std::unique_ptr<SFightRun>> runs;
    runs.push_back(play());
    for (auto& other : others) runs.push_back(other.get());
    return runs;
}

// The script's runs on a copy of the sample disc whose mission file has the
// lines appended.
std::vector<std::unique_ptr<SFightRun>> PlayFight(const std::string& script, const std::string& appended,
                                                  size_t runCount = RunsOfAScenario())
{
    return PlayMission(script, [&](const std::string& mission) { return mission + appended; }, runCount);
}

// Where a line first is in the log; the log's end when it is not there.
size_t First(const std::string& log, const std::string& line)
{
    const size_t at = log.find(line);
    return at == std::string::npos ? log.size() : at;
}

// The game ended by the player's quit (select, 5), with nothing on the error
// stream and no warning in the log.
void ExpectQuitByThePlayer(const SFightRun& fight)
{
    ASSERT_FALSE(fight.run.timedOut) << fight.Tail();
    EXPECT_EQ(fight.run.exitCode, 5) << fight.run.err << fight.Tail();
    EXPECT_EQ(fight.run.err, "");
    ExpectNoWarnings(fight.run.out);
}

// The runs of a scenario logged the same fight: each of the lines as many
// times.
void ExpectTheSameFight(const std::vector<std::unique_ptr<SFightRun>>& runs, const std::vector<std::string>& lines)
{
    for (size_t i = 1; i < runs.size(); ++i)
        for (const std::string& line : lines)
            EXPECT_EQ(Occurrences(runs[i]->run.out, line), Occurrences(runs[0]->run.out, line))
                << line << " in run " << i + 1;
}

// The player idles: the wingman meets the first enemy and its bolts hit it;
// 15 s into play, when select quits, the idle player has won nothing.
TEST(MissionFightEndToEnd, TheWingmansLasersHitAnEnemyWhileThePlayerIdles)
{
    const auto runs = PlayFight("m01_informant-idle.pad",
                                BlowLine("OnProjectileCollision", "wingmanbolt1", "enemy1", "wingman1",
                                         "Wingman's bolt hit an enemy.") +
                                    BlowLine("OnProjectileCollision", "wingmanbolt2", "enemy2", "wingman1",
                                             "Wingman's bolt hit an enemy."));
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string& log = runs[i]->run.out;
        SCOPED_TRACE("run " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*runs[i]));
        EXPECT_GE(Occurrences(log, "Wingman's bolt hit an enemy."), 1u) << runs[i]->Tail();
        for (const char* line : {"Objective 1 complete.", "Mission success."}) EXPECT_EQ(Occurrences(log, line), 0u) << line;
    }
    ExpectTheSameFight(runs, {"Wingman's bolt hit an enemy.", "Enemy hit.", "Enemy destroyed.", "Player destroyed."});
}

// The closed-loop pilots' scripts (tools/pilot, made by
// tools/pilot/make-pilot-scripts.sh): each is one play of a pilot that flies
// as a person does, aiming by what the screen shows (the target drawn
// against the reticle's ring, its lead by its motion on the screen), a
// correction every 0.3 to 0.5 s on what it saw 0.2 s earlier with 2.5
// degrees of noise in its aim. They play once each, in the
// Release tree only: the sanitizer tree would take minutes over them.
std::string PilotScript(const char* style, int seed)
{
    return std::string("m01_informant-pilot-") + style + "-" + std::to_string(seed) + ".pad";
}

bool InTheSanitizerTree() { return RunsOfAScenario() == 1; }

// A line of the mission's own for each blow the ground deals an AI craft
// (damage naming neither a source nor a projectile: the hills, a glancing
// blow or one steep enough to kill).
std::string GroundLines()
{
    std::string lines;
    for (const char* craft : {"enemy1", "enemy2", "wingman1"})
        lines += std::string("\nOnTerrainCollision {\n  name \"ground") + craft + "\"\n  craft \"" + craft +
                 "\"\n  repeats 0\n  actions [ ScriptAction { script \"Print " + craft +
                 " hit the ground.\" } ]\n}\n";
    return lines;
}

// No AI craft flies into the hills in a pilot's fight.
void ExpectNoAICraftHitTheGround(const std::string& log)
{
    for (const char* craft : {"enemy1", "enemy2", "wingman1"})
        EXPECT_EQ(Occurrences(log, std::string(craft) + " hit the ground."), 0u) << craft;
}

// Lines of the mission's own for each blow of the player's bolts on the
// enemies (a missile's hit is a projectile's too, and the mission logs it
// apart), each blow of the ground on an AI craft, when the first enemy goes
// down, and when 30 s, 45 s and 90 s of play have passed.
const std::string kPilotLines = GroundLines() +
    BlowLine("OnProjectileCollision", "pilotbolt", "enemy1", "pilot", "Player's bolt hit enemy1.") +
    BlowLine("OnProjectileCollision", "pilotbolt2", "enemy2", "pilot", "Player's bolt hit enemy2.") +
    "\nOnActorDestroyed {\n  name \"enemy1gone\"\n  target \"enemy1\"\n  actions [ ScriptAction { script "
    "\"Print First enemy destroyed.\" } ]\n}\n"
    "\nOnMissionClock {\n  name \"thirty\"\n  time 30\n  actions [ ScriptAction { script \"Print Thirty "
    "seconds of play.\" } ]\n}\n"
    "\nOnMissionClock {\n  name \"fortyfive\"\n  time 45\n  actions [ ScriptAction { script \"Print "
    "Forty-five seconds of play.\" } ]\n}\n"
    "\nOnMissionClock {\n  name \"ninety\"\n  time 90\n  actions [ ScriptAction { script \"Print Ninety "
    "seconds of play.\" } ]\n}\n";

// Scripts played at once, three at a time (each once), their runs in the
// scripts' order.
std::vector<std::unique_ptr<SFightRun>> PlayFights(const std::vector<std::string>& scripts,
                                                   const std::string& appended)
{
    std::vector<std::unique_ptr<SFightRun>> runs;
    for (size_t first = 0; first < scripts.size(); first += 3) {
        std::vector<std::future<std::vector<std::unique_ptr<SFightRun>>>> batch;
        for (size_t i = first; i < std::min(first + 3, scripts.size()); ++i)
            batch.push_back(std::async(std::launch::async, [&, i] { return PlayFight(scripts[i], appended, 1); }));
        for (auto& played : batch) runs.push_back(std::move(played.get().front()));
    }
    return runs;
}

// Pilots that never move the stick, each firing what it has as fast as it
// can: the laser, the missiles, each power alone (standard, then held to
// its perfect variant) and everything together. The lightning bolt reaches
// only 300 units and the enemies never come that near a craft flying
// straight, no missile locks, and the shockwave and the shield's ricochets
// do not reach them: none completes the objective. Each flies on until the
// hills or the enemies bring it down (the shield alone, held up without a
// break, keeps the drones off longest, some two and a half minutes).
TEST(MissionFightEndToEnd, PilotsThatNeverMoveTheStickLoseWhateverTheyFireAndHowOften)
{
    if (InTheSanitizerTree()) GTEST_SKIP() << "the pilots play in the Release tree";
    std::vector<std::string> scripts;
    for (const char* fire : {"laser", "missile", "bolt", "bolt-perfect", "reflex", "reflex-perfect", "shield",
                             "shield-perfect", "shockwave", "shockwave-perfect", "all", "all-perfect"})
        scripts.push_back(std::string("m01_informant-pilot-nostick-") + fire + ".pad");
    const auto runs = PlayFights(scripts, kPilotLines);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(scripts[i]);
        const std::string& log = runs[i]->run.out;
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*runs[i]));
        EXPECT_EQ(Occurrences(log, "Player destroyed."), 1u) << runs[i]->Tail();
        for (const char* line : {"Missile hit", "Objective 1 complete.", "Mission success."})
            EXPECT_EQ(Occurrences(log, line), 0u) << line;
        ExpectNoAICraftHitTheGround(log);
    }
}

std::vector<std::string> PilotScripts(const char* style)
{
    std::vector<std::string> scripts;
    for (int seed = 1; seed <= 10; ++seed) scripts.push_back(PilotScript(style, seed));
    return scripts;
}

// Ten laser-only pilots (seeds 1 to 10), with no missile and no power
// fired: in at least seven of their fights the first enemy is destroyed by
// the player's own bolts (two of them, 68 points, its whole hull, whatever
// the wingman's bolts add), within 45 s of play.
TEST(MissionFightEndToEnd, LaserOnlyPilotsDestroyTheFirstEnemyByTheirLasersWithinFortyFiveSeconds)
{
    if (InTheSanitizerTree()) GTEST_SKIP() << "the pilots play in the Release tree";
    const std::vector<std::string> scripts = PilotScripts("lasers");
    const auto runs = PlayFights(scripts, kPilotLines);
    size_t downed = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(scripts[i]);
        const std::string& log = runs[i]->run.out;
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*runs[i]));
        for (const char* line : {"Missile hit", "ZPLightning", "ZPReflex", "ZPShield", "ZPShockwave"})
            EXPECT_EQ(Occurrences(log, line), 0u) << line;
        ExpectNoAICraftHitTheGround(log);
        if (Occurrences(log, "First enemy destroyed.") == 1 &&
            First(log, "First enemy destroyed.") < First(log, "Forty-five seconds of play.") &&
            Occurrences(log, "Player's bolt hit enemy1.") >= 2)
            ++downed;
    }
    EXPECT_GE(downed, 7u);
}

// Ten pilots with every weapon (seeds 1 to 10): at least eight win
// between 30 s and 90 s of play with the player's lasers dealing at least a
// third of the 368 points the enemies lose (34 a bolt, up to each enemy's
// hull: 68 and 300).
TEST(MissionFightEndToEnd, PilotsWithEveryWeaponWinBetweenThirtyAndNinetySecondsMostlyByTheLasers)
{
    if (InTheSanitizerTree()) GTEST_SKIP() << "the pilots play in the Release tree";
    const std::vector<std::string> scripts = PilotScripts("all");
    const auto runs = PlayFights(scripts, kPilotLines);
    size_t won = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(scripts[i]);
        const std::string& log = runs[i]->run.out;
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*runs[i]));
        ExpectNoAICraftHitTheGround(log);
        // The mission logs a missile's hit beside the projectile's blow.
        const auto laserPoints = [&](const std::string& enemy, size_t hull) {
            const size_t bolts =
                Occurrences(log, "Player's bolt hit " + enemy + ".") - Occurrences(log, "Missile hit " + enemy + ".");
            return std::min(bolts * 34, hull);
        };
        if (Occurrences(log, "Mission success.") == 1 &&
            First(log, "Thirty seconds of play.") < First(log, "Mission success.") &&
            First(log, "Mission success.") < First(log, "Ninety seconds of play.") &&
            3 * (laserPoints("enemy1", 68) + laserPoints("enemy2", 300)) >= 368)
            ++won;
    }
    EXPECT_GE(won, 8u);
}

// Two missiles fired blind from the start, the stick untouched: the first
// enemy comes in across the player's nose, never within the missile's lock
// cone (12 degrees), so neither missile leaves the rack locked and neither
// hits; 15 s into play, when select quits, the mission is not won.
TEST(MissionFightEndToEnd, TwoMissilesFiredBlindFromTheStartNeitherHitNorWin)
{
    const auto runs = PlayFight("m01_informant-blind-missiles.pad", "");
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string& log = runs[i]->run.out;
        SCOPED_TRACE("run " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*runs[i]));
        for (const char* line : {"Missile hit", "Objective 1 complete.", "Mission success."})
            EXPECT_EQ(Occurrences(log, line), 0u) << line;
    }
    ExpectTheSameFight(runs, {"Missile hit enemy", "Enemy destroyed.", "Player destroyed."});
}

// No lock without aiming: a missile locks only on a target within its cone
// (12 degrees) of the nose. The same missiles as above, fired blind at a
// craft sitting still 500 units ahead, 160 to the right (18 degrees off the
// nose, and further as the player closes in): none locks, none hits. Put
// on the nose, the same craft is hit, which shows the scenario can lock.
TEST(MissionFightEndToEnd, AMissileLocksOnlyOnATargetTheNoseIsPutOn)
{
    struct SCase {
        const char* where;
        double right;
        size_t hits;
    };
    for (const SCase& c : {SCase{"on the nose", 0.0, 1}, SCase{"18 degrees off the nose", 160.0, 0}}) {
        SCOPED_TRACE(c.where);
        const auto runs = PlayMission(
            "m01_informant-target-missiles.pad",
            [&](const std::string& mission) {
                return stilltarget::TargetPracticeMission(mission, c.right, 500.0, "Missile hit the target.");
            },
            1);
        const std::string& log = runs[0]->run.out;
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*runs[0]));
        EXPECT_EQ(Occurrences(log, "Missile hit the target."), c.hits) << runs[0]->Tail();
    }
}

// The lightning bolt reaches 300 units. Struck at the first enemy some 650
// units ahead (m01_informant-bolt.pad), it is refused as out of range: no
// strike, no burn. Struck within its reach (m01_informant-bolt-near.pad, a
// pilot's flight at the enemy), it burns the enemy's hull through the
// strike's three seconds (6 points a second, one blow a frame).
TEST(MissionFightEndToEnd, TheLightningBoltStrikesOnlyWithinItsReachAndBurnsThroughItsRun)
{
    const std::string burns = BlowLine("OnCraftCollision", "boltburn", "enemy1", "pilot", "Bolt burns enemy1.");
    const auto far = PlayFight("m01_informant-bolt.pad", burns);
    for (size_t i = 0; i < far.size(); ++i) {
        const std::string& log = far[i]->run.out;
        SCOPED_TRACE("far, run " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*far[i]));
        EXPECT_EQ(Occurrences(log, "ZPLightning (standard):  Target not in range."), 1u) << far[i]->Tail();
        EXPECT_EQ(Occurrences(log, "ZPLightning (standard):  Activated."), 0u);
        EXPECT_EQ(Occurrences(log, "Bolt burns enemy1."), 0u);
    }
    const auto near = PlayFight("m01_informant-bolt-near.pad", burns);
    for (size_t i = 0; i < near.size(); ++i) {
        const std::string& log = near[i]->run.out;
        SCOPED_TRACE("near, run " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*near[i]));
        ASSERT_EQ(Occurrences(log, "ZPLightning (standard):  Activated."), 1u) << near[i]->Tail();
        // One blow a frame: 150 frames of burn, most of the three seconds.
        EXPECT_GE(Occurrences(log, "Bolt burns enemy1."), 150u);
        EXPECT_LT(First(log, "ZPLightning (standard):  Activated."), First(log, "Bolt burns enemy1."));
    }
    ExpectTheSameFight(near, {"Bolt burns enemy1.", "Enemy destroyed."});
}

// The game clock's second from one time to the next, in frames: a line at
// each time, then the performance counters, which report the frames since
// they last did.
std::string ClockSecondLines(int from)
{
    std::string lines;
    for (int second = from; second <= from + 1; ++second)
        lines += "\nOnMissionClock {\n  name \"clock" + std::to_string(second) + "\"\n  time " +
                 std::to_string(second) + "\n  actions [ ScriptAction { script [ \"Print Clock at " +
                 std::to_string(second) + " s.\" \"Performance\" ] } ]\n}\n";
    return lines;
}

// The frames the performance counters report after a line of the log; 0
// without a report after it.
unsigned long FramesReportedAfter(const std::string& log, const std::string& line)
{
    const std::string report = "Frames measured: ";
    const size_t at = log.find(line);
    const size_t frames = at == std::string::npos ? std::string::npos : log.find(report, at);
    return frames == std::string::npos ? 0 : std::strtoul(log.c_str() + frames + report.size(), nullptr, 10);
}

// The shield, the shockwave and the reflex, each fired in turn on the
// flight of m01_informant-powers.pad, each shown by what it does. The
// shield, fired as play starts, deflects the bolts that strike the player:
// their blows wear its 60 points out before 23 s of the game clock, where
// its drain alone, 2 points a second, would keep it up for 30 s. The
// shockwave, fired some 12 s into play as the first enemy closes in head
// on, reaches it as it passes: a blow of the player's on it while the wave
// grows, none before. The reflex, fired at 18 s, runs the world at half
// speed: a second of the game clock takes some 125 frames of 16 ms, twice
// the 62.5 of a second of play without it.
TEST(MissionFightEndToEnd, TheShieldTheShockwaveAndTheReflexEachShowTheirEffect)
{
    const auto runs = PlayFight("m01_informant-powers.pad",
                                BlowLine("OnCraftCollision", "waveblow", "enemy2", "pilot", "Blow on enemy2.") +
                                    BlowLine("OnCraftCollision", "waveblow1", "enemy1", "pilot", "Blow on enemy1.") +
                                    "\nOnMissionClock {\n  name \"shieldwatch\"\n  time 23\n  actions [ "
                                    "ScriptAction { script \"Print Clock at 23 s.\" } ]\n}\n" +
                                    ClockSecondLines(21));
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string& log = runs[i]->run.out;
        SCOPED_TRACE("run " + std::to_string(i + 1));
        ASSERT_NO_FATAL_FAILURE(ExpectQuitByThePlayer(*runs[i]));
        for (const char* line : {"ZPShield (standard):  Activated (Ricochet).", "ZPShockwave (standard):  Activated.",
                                 "ZPReflex (standard):  Activated."})
            ASSERT_EQ(Occurrences(log, line), 1u) << line << runs[i]->Tail();
        // The shield worn out by what it deflected.
        EXPECT_LT(First(log, "ZPShield (standard):  Finished."), First(log, "Clock at 23 s."));
        // The shockwave's blow on the first enemy, while the wave grows.
        EXPECT_GE(Occurrences(log, "Blow on enemy1."), 1u);
        EXPECT_LT(First(log, "ZPShockwave (standard):  Activated."), First(log, "Blow on enemy1."));
        EXPECT_LT(First(log, "Blow on enemy1."), First(log, "ZPShockwave (standard):  Finished."));
        // The reflex at half speed through the game clock's 22nd second.
        EXPECT_LT(First(log, "ZPReflex (standard):  Activated."), First(log, "Clock at 21 s."));
        const unsigned long frames = FramesReportedAfter(log, "Clock at 22 s.");
        EXPECT_GE(frames, 115u) << "frames of the second at half speed";
        EXPECT_LE(frames, 135u) << "frames of the second at half speed";
        EXPECT_EQ(Occurrences(log, "ZPReflex (standard):  Finished."), 0u) << "the reflex ends with the quit";
    }
    ExpectTheSameFight(runs, {"Blow on enemy1.", "Enemy destroyed.", "Player destroyed."});
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_EQ(FramesReportedAfter(runs[i]->run.out, "Clock at 22 s."),
                  FramesReportedAfter(runs[0]->run.out, "Clock at 22 s."))
            << "run " << i + 1;
}

// The player's and the wingman's places, and the wingman's speed, at each
// frame of a script's run in which the player orders "guard me"; the frame
// of the order (the d-pad's down under L2) and of the start of play.
struct SGuardFlight {
    std::vector<double> distance;  // per frame; < 0 while either craft is out of play
    std::vector<double> wingmanSpeed;
    size_t playStart = 0;
    size_t order = 0;
};

// The frame at which the script first presses down while L2 is held.
size_t GuardOrderFrame(const std::filesystem::path& script)
{
    std::ifstream pad(script);
    std::string line;
    bool l2 = false;
    while (std::getline(pad, line)) {
        std::istringstream words(line);
        size_t frame = 0;
        std::string action;
        std::string button;
        if (!(words >> frame >> action >> button)) continue;
        if (button == "btn_l2") l2 = action == "press";
        if (l2 && action == "press" && button == "btn_down") return frame;
    }
    return 0;
}

// Plays the script once with the crafts' state written at every frame
// (position: the first three numbers of a craft's line, velocity: the
// tenth to twelfth) and reads the flight from it.
void PlayGuardFlight(const std::string& script, SGuardFlight& flight)
{
    TempDir dir("zov-e2e-guard");
    const SProgramRun run = crafttrace::PlayWithCraftTrace(dir, kScripts / script);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.err, "");

    flight.order = GuardOrderFrame(kScripts / script);
    ASSERT_GT(flight.order, 0u) << "no guard order in the script";
    std::ifstream trace(crafttrace::TracePath(dir));
    std::string line;
    std::map<std::string, std::array<double, 6>> crafts;  // position, velocity
    std::optional<std::array<double, 6>> lastPilot;
    const auto endFrame = [&] {
        const auto pilot = crafts.find("pilot");
        const auto wingman = crafts.find("wingman1");
        const bool both = pilot != crafts.end() && wingman != crafts.end();
        if (both && lastPilot && flight.playStart == 0 &&
            !std::equal(pilot->second.begin(), pilot->second.begin() + 3, lastPilot->begin()))
            flight.playStart = flight.distance.size();
        if (pilot != crafts.end()) lastPilot = pilot->second;
        double distance = -1.0;
        double speed = 0.0;
        if (both) {
            const auto& p = pilot->second;
            const auto& w = wingman->second;
            distance = std::hypot(w[0] - p[0], w[1] - p[1], w[2] - p[2]);
            speed = std::hypot(w[3], w[4], w[5]);
        }
        flight.distance.push_back(distance);
        flight.wingmanSpeed.push_back(speed);
    };
    while (std::getline(trace, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "frame") {
            crafts.clear();
        } else if (kind == "end") {
            endFrame();
        } else if (kind == "craft") {
            std::string name;
            double numbers[12];
            words >> name;
            for (double& number : numbers) words >> number;
            ASSERT_FALSE(words.fail()) << line;
            crafts[name] = {numbers[0], numbers[1], numbers[2], numbers[9], numbers[10], numbers[11]};
        }
    }
    ASSERT_GT(flight.playStart, 0u) << "play never began";
    ASSERT_LT(flight.order, flight.distance.size());
}

// The seconds of play the script's header says its pilot played: up to the
// mission's end, or to the pilot's own limit when it ended first.
double PlayedSeconds(const std::filesystem::path& script)
{
    std::ifstream pad(script);
    std::string line;
    const std::string played = "# It played: ending ";
    while (std::getline(pad, line)) {
        if (line.rfind(played, 0) != 0) continue;
        std::istringstream words(line.substr(played.size()));
        std::string ending;
        std::string play;
        double seconds = 0.0;
        if (words >> ending >> play >> seconds && play == "play") return seconds;
    }
    return 0.0;
}

// The wingman told to guard the player closes at its best speed (its boost,
// 1.4 times the 180 units a second of its flight model) and, from the first
// frame it is within 200 units of the player, stays within 200 at every
// frame up to the mission's end (or the script's), while the player flies
// straight on at full throttle. An order given within 300 units would have
// it within 200 from 4 s after the order on. (A player holding a steady
// turn or fighting still loses it for a while: it swings out to some 350
// units in the turn, 235 in the laser pilot's fight of seed 1.)
TEST(MissionFightEndToEnd, AWingmanToldToGuardThePlayerClosesAtItsBestSpeedAndStaysWithinTwoHundredUnits)
{
    if (InTheSanitizerTree()) GTEST_SKIP() << "the pilots play in the Release tree";
    constexpr double kFrameSeconds = 0.016;
    constexpr double kBestSpeed = 1.4 * 180.0;
    constexpr double kNear = 200.0;
    constexpr double kOrderedNear = 300.0;
    for (const char* script : {"m01_informant-pilot-guard-straight.pad"}) {
        SCOPED_TRACE(script);
        const double played = PlayedSeconds(kScripts / script);
        ASSERT_GT(played, 0.0) << "the script's header says nothing of its play";
        SGuardFlight flight;
        ASSERT_NO_FATAL_FAILURE(PlayGuardFlight(script, flight));
        const size_t end = std::min(flight.distance.size(), flight.playStart + size_t(played / kFrameSeconds));
        ASSERT_LT(flight.order, end);
        const double atOrder = flight.distance[flight.order];
        // Ordered from near by, it has 4 s to come back from wherever the
        // fight was taking it; from afar it keeps near from the first time
        // it is.
        const size_t settled = flight.order + size_t(4.0 / kFrameSeconds);
        size_t formed = end;
        double topSpeed = 0.0;
        for (size_t frame = flight.order; frame < end; ++frame) {
            const double distance = flight.distance[frame];
            ASSERT_GE(distance, 0.0) << "a craft out of play at frame " << frame;
            if (formed == end && (atOrder <= kOrderedNear ? frame >= settled : distance <= kNear)) formed = frame;
            if (formed < end) {
                ASSERT_LE(distance, kNear) << "frame " << frame << ", " << (frame - flight.playStart) * kFrameSeconds
                                           << " s into play, the order given " << atOrder << " units off";
            } else {
                topSpeed = std::max(topSpeed, flight.wingmanSpeed[frame]);
            }
        }
        ASSERT_LT(formed, end) << "never within " << kNear << " units";
        if (atOrder > kOrderedNear) {
            EXPECT_GT(topSpeed, 0.97 * kBestSpeed) << "closing from " << atOrder << " units";
        }
    }
}

}  // namespace missionfight
