// flightgame on copies of the sample disc whose start-up script is added to:
// what a mission will put together, checked from outside the program in its
// log, its screen shot and its sound output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/SampleDiscCopy.h"
#include "support/TempDir.h"
#include "support/TestDisc.h"

namespace {

class ScriptedBoot : public testing::Test {
protected:
    TempDir dir{"zov-scripted"};
};

}  // namespace

// The disc copy's own check: an added pack item and lines added to the
// start-up script reach the program, before the script's "Quit".
TEST_F(ScriptedBoot, AddedStartUpLinesAndPackItemsReachTheRun)
{
    SampleDiscCopy disc(dir / "disc");
    disc.SetPackItem("probe.wrl", "#VRML V2.0 utf8\n"
                                  "OnOrEvent { name \"hello\" actions [ ScriptAction { script \"Print hello from "
                                  "the copy\" } ] }\n");
    disc.AddAutoExecLines("OverloadMission probe.wrl\nFireMMgrEvent hello\nPrint last added line");
    const SProgramRun run = disc.Run();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ErrorLines(run.err), "") << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "WARN:"), "") << run.err;
    const size_t hello = run.out.find("hello from the copy"), last = run.out.find("last added line");
    ASSERT_NE(hello, std::string::npos) << run.out;
    ASSERT_NE(last, std::string::npos) << run.out;
    EXPECT_LT(hello, last);
    // The screen shot of the start-up went to the copy's own host root.
    EXPECT_FALSE(ReadScreenShot(disc.HostRoot() / "screen.tga").Empty());
}

// An armed sample fighter shoots a hostile one down with two laser bolts, as
// a mission would script it: the first leaves it at 75 of its 100 hit
// points, the second (its hull set to 10 meanwhile) destroys it, and its
// fireball stands where the bolt struck. The mission's conditions say so in
// the log, and the sound output carries the laser's shot and the explosion.
TEST_F(ScriptedBoot, ASampleFightersLaserBoltsHurtAndThenDestroyAHostileFighter)
{
    SampleDiscCopy disc(dir / "disc");
    disc.SetPackItem("shootout.wrl", R"(#VRML V2.0 utf8
OnActorDamaged { name "hurt" target "_target" hitpoints 80 minimum 70
  actions [ ScriptAction { script "Print target hurt to 70 to 80 hit points" } ] }
OnActorDestroyed { name "dead" target "_target"
  actions [ ScriptAction { script [ "Print target destroyed" "FireMMgrEvent after" ] } ] }
OnOrEvent { name "after" delay 0.2 actions [ ScriptAction { script "DumpGOB _target-explosion1" } ] }
OnOrEvent { name "again" delay 1
  actions [ ScriptAction { script [ "Call _target, UpdateProp, hullhitpoints, 10" "FireWeapon _shooter"
                                    "FireMMgrEvent end" ] } ] }
OnOrEvent { name "end" delay 2 actions [ ScriptAction { script [ "ShowProjectileInfo" "Quit" ] } ] }
)");
    // In front of player 1's camera, beside the sample model, the target 26
    // units ahead of the shooter's nose.
    disc.AddAutoExecLines("GOB+ CSampleFighter, _shooter\n"
                          "MoveActor _shooter, -6, 4, 22\n"
                          "GOB+ CSampleFighter, _target\n"
                          "MoveActor _target, -6, 30, 22\n"
                          "Call _target, UpdateProp, affiliation, hostile\n"
                          "OverloadMission shootout.wrl\n"
                          "StartGameTime\n"
                          "FireWeapon _shooter\n"
                          "ShowProjectileInfo\n"
                          "FireMMgrEvent again\n",
                          false);
    const std::filesystem::path wav = dir / "out.wav";
    SFlightgameOptions options;
    options.environment["ZOV_SOUND_WAV"] = wav.string();
    const SProgramRun run = disc.Run(options);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ErrorLines(run.err), "") << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "WARN:"), "") << run.err;
    const std::vector<std::string> expected = {
        "INFO: There are currently 1 live projectiles.", "INFO: target hurt to 70 to 80 hit points",
        "INFO: target destroyed", "INFO: Name: \"_target-explosion1\"", "INFO: Class: CFireball",
        "INFO: Position (w): (-6.000000, 28.000000, 22.000000)", "INFO: There are currently 0 live projectiles."};
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = run.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.out;
        at = found;
    }

    // The laser's shot sweeps down through 1000 Hz, louder there than the
    // start-up's tones around it (its level at the camera, about 4400, against
    // at most 3000 for their leak into that band); the explosion sweeps
    // through 100 Hz, which nothing else of the sample plays (at most 1000
    // there, the explosion 10000).
    const SStereoWav sound = ReadStereoWav(wav);
    ASSERT_FALSE(sound.left.empty());
    const size_t window = 480, step = 48;  // 10 ms, every millisecond
    std::vector<size_t> shots;             // the millisecond each burst starts
    size_t lastShot = 0, blast = 0;
    for (size_t first = 0; first + 4 * window <= sound.left.size(); first += step) {
        const size_t ms = first / step;
        if (ToneAmplitude(sound.left, first, window, 1000.0) > 3500.0) {
            if (shots.empty() || ms > lastShot + 100) shots.push_back(ms);
            lastShot = ms;
        }
        if (blast == 0 && ToneAmplitude(sound.left, first, 4 * window, 100.0) > 5000.0) blast = ms;
    }
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_GT(shots[1], shots[0] + 900);  // the second a second of game time later
    EXPECT_GT(blast, shots[1]);           // the explosion after the shot that kills
    EXPECT_LT(blast, shots[1] + 1000);
}
