// flightgame on copies of the sample disc whose start-up script is added to:
// what a mission will put together, checked from outside the program in its
// log, its screen shot and its sound output.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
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

// The sample terrain's height at (x, y): the hills the sample geometry
// script makes (a 16 x 16 grid 400 units wide, 12 units high), between its
// corners; NaN off the terrain.
double TerrainHeight(double x, double y)
{
    const int n = 16;
    const double size = 400.0, height = 12.0;
    const double gi = (x / size + 0.5) * n, gj = (y / size + 0.5) * n;
    if (!(gi >= 0 && gi <= n && gj >= 0 && gj <= n)) return NAN;
    auto at = [&](int i, int j) { return height * std::sin(i * 0.7) * std::cos(j * 0.5); };
    const int i = std::min(int(gi), n - 1), j = std::min(int(gj), n - 1);
    const double u = gi - i, v = gj - j;
    return (at(i, j) * (1 - u) + at(i + 1, j) * u) * (1 - v) + (at(i, j + 1) * (1 - u) + at(i + 1, j + 1) * u) * v;
}

struct SPlace {
    double x, y, z;
};

// The places of the visible mesh nodes of n faces that "DumpVisible" logged
// after each line holding the mark, one list a dump.
std::vector<std::vector<SPlace>> DumpedPlaces(const std::string& log, const std::string& mark, unsigned faces)
{
    std::vector<std::vector<SPlace>> dumps;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(mark) != std::string::npos) {
            dumps.emplace_back();
            continue;
        }
        const size_t row = line.find("<dynamic>,");
        unsigned count = 0;
        SPlace place{};
        if (dumps.empty() || row == std::string::npos ||
            std::sscanf(line.c_str() + row, "<dynamic>,%u,%lf,%lf,%lf", &count, &place.x, &place.y, &place.z) != 4 ||
            count != faces)
            continue;
        dumps.back().push_back(place);
    }
    return dumps;
}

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
// a mission would script it: the first leaves it at 216 of its 250 hit
// points, the second (its hull set to 10 meanwhile) destroys it, and its
// fireball (its explosion class's: the target is kept from the big bang the
// sample crafts go in) stands where the bolt struck. The mission's conditions say so in
// the log, and the sound output carries the laser's shot and the explosion.
TEST_F(ScriptedBoot, ASampleFightersLaserBoltsHurtAndThenDestroyAHostileFighter)
{
    SampleDiscCopy disc(dir / "disc");
    disc.SetPackItem("shootout.wrl", R"(#VRML V2.0 utf8
OnActorDamaged { name "hurt" target "_target" hitpoints 220 minimum 210
  actions [ ScriptAction { script "Print target hurt to 210 to 220 hit points" } ] }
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
                          "Call _target, UpdateProp, bigbang, 0\n"
                          "OverloadMission shootout.wrl\n"
                          "StartGameTime\n"
                          "FireWeapon _shooter\n"
                          "ShowProjectileInfo\n"
                          "FireMMgrEvent again\n",
                          false);
    const std::filesystem::path wav = dir / "out.wav";
    SFlightgameOptions options;
    options.environment["ZOV_SOUND_WAV"] = wav.string();
    // Sound time follows the frames, so a frame delayed by a loaded machine
    // cannot put the explosion's sound late against the shot's.
    options.environment["ZOV_FRAME_STEP_MS"] = "16";
    const SProgramRun run = disc.Run(options);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ErrorLines(run.err), "") << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "WARN:"), "") << run.err;
    const std::vector<std::string> expected = {
        "INFO: There are currently 1 live projectiles.", "INFO: target hurt to 210 to 220 hit points",
        "INFO: target destroyed", "INFO: Name: \"_target-explosion1\"", "INFO: Class: CFireball",
        "INFO: Position (w): (-6.000000, ", "INFO: There are currently 0 live projectiles."};
    size_t at = 0, position = 0;
    for (const std::string& line : expected) {
        const size_t found = run.out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << run.out;
        if (line.starts_with("INFO: Position")) position = found + line.size();
        at = found;
    }
    // The explosion where the bolt met the target's tail, 2.5 units before
    // its centre; the frames' lengths follow real time, so the last digits
    // may differ from run to run.
    EXPECT_NEAR(std::strtod(run.out.c_str() + position, nullptr), 27.5, 0.01) << run.out.substr(position, 40);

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

// The sample fighter's four powers, each fired by a sample fighter of the
// disc's class library at a hostile one, far apart over the hills. The
// powers read their settings from the library's classes and the charge
// levels pick variants their bundles hold ("ActivateZenthPower" without a
// level, 1.0, its perfect variant): the bolt strikes with two bolts
// crawling over its target, the shockwave grows from its own craft (none
// targeted) and hits the craft 80 units away but not the one at 300, the
// shield shows its deflector and turns a laser bolt back at its shooter,
// and the reflex slows the world to half speed.
TEST_F(ScriptedBoot, TheSampleFightersFourPowersEachTakeEffect)
{
    SampleDiscCopy disc(dir / "disc");
    disc.SetPackItem("powers.wrl", R"(#VRML V2.0 utf8
OnActorDamaged { name "near" target "_swnear" percentage 99.9 actions [ ScriptAction { script "Print shockwave hit near" } ] }
OnActorDamaged { name "far" target "_swfar" percentage 99.9 actions [ ScriptAction { script "Print shockwave hit far" } ] }
OnActorDamaged { name "shielded" target "_sh" percentage 99.9 actions [ ScriptAction { script "Print shielded hit" } ] }
OnActorDamaged { name "gun" target "_gun" percentage 99.9 actions [ ScriptAction { script "Print gun hit" } ] }
OnOrEvent { name "half" delay 0.5 actions [ ScriptAction { script [ "Print powers at half a second"
  "ShowGameDB CLightning" "DumpVisible" "FireWeapon _gun" "Call _rx, ActivateZenthPower" ] } ] }
OnOrEvent { name "slow" delay 3.5 actions [ ScriptAction { script [ "Print powers at three and a half seconds" "Time" ] } ] }
OnOrEvent { name "end" delay 3.6 actions [ ScriptAction { script [ "Print powers over" "Quit" ] } ] }
)");
    disc.AddAutoExecLines("GOB+ CSampleFighter, _lt\n"
                          "MoveActor _lt, -1000, 0, 200\n"
                          "GOB+ CSampleFighter, _ltt\n"
                          // The flight model the bolt's stun holds still.
                          "GOB+ CFlightModelPYAICtrl, _lttfm\n"
                          "MoveActor _ltt, -1000, 60, 200\n"
                          "Call _ltt, UpdateProp, affiliation, hostile\n"
                          "Call _lt, SetTarget, _ltt\n"
                          "GOB+ CSampleFighter, _sw\n"
                          "MoveActor _sw, 1000, 0, 200\n"
                          "GOB+ CSampleFighter, _swnear\n"
                          "MoveActor _swnear, 1000, 80, 200\n"
                          "Call _swnear, UpdateProp, affiliation, hostile\n"
                          "GOB+ CSampleFighter, _swfar\n"
                          "MoveActor _swfar, 1000, -300, 200\n"
                          "Call _swfar, UpdateProp, affiliation, hostile\n"
                          // The gun 40 units ahead of the shielded craft's
                          // nose, turned to face it.
                          "GOB+ CSampleFighter, _sh\n"
                          "MoveActor _sh, 0, 1000, 200\n"
                          "GOB+ CSampleFighter, _gun\n"
                          "MoveActor _gun, 0, 1040, 200\n"
                          "Yaw _gun, 180\n"
                          "Call _gun, UpdateProp, affiliation, hostile\n"
                          "GOB+ CSampleFighter, _rx\n"
                          "MoveActor _rx, 0, -1000, 200\n"
                          "OverloadMission powers.wrl\n"
                          "StartGameTime\n"
                          "Call _lt, SetActiveZenthPower, 0\n"
                          "Call _lt, ActivateZenthPower, 0, 0.6\n"
                          "Call _sw, SetActiveZenthPower, 3\n"
                          "Call _sw, ActivateZenthPower, 0, 0.6\n"
                          "Call _sh, SetActiveZenthPower, 2\n"
                          "Call _sh, ActivateZenthPower, 0, 0.6\n"
                          "Call _rx, SetActiveZenthPower, 1\n"
                          "FireMMgrEvent half\n"
                          "FireMMgrEvent slow\n"
                          "FireMMgrEvent end\n",
                          false);
    SFlightgameOptions options;
    options.environment["ZOV_FRAME_STEP_MS"] = "16";
    const SProgramRun run = disc.Run(options);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ErrorLines(run.err), "") << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "WARN:"), "") << run.err;
    ASSERT_NE(run.out.find("INFO: powers over"), std::string::npos) << run.out;
    for (const char* line : {"INFO: ZPLightning (standard):  Activated.", "INFO: ZPShockwave (standard):  Activated.",
                             "INFO: ZPShield (standard):  Activated (Ricochet).",
                             "INFO: ZPReflex (perfect):  Activated."})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;

    // At half a second: the struck craft's two crawling bolts, the only
    // lightning in the world; the shockwave's sphere (the sample model, 12
    // faces) around its own craft, grown to 20 units; the shield's
    // deflector, the sample model four times its size round the shielded
    // craft (its own hull is the fighter's box, 2.53 units round).
    const size_t half = run.out.find("INFO: powers at half a second");
    ASSERT_NE(half, std::string::npos) << run.out;
    const std::string afterHalf = run.out.substr(half, run.out.find("INFO: powers at three and a half seconds") - half);
    EXPECT_NE(afterHalf.find("INFO: There are 2 GameObjects of that type."), std::string::npos) << afterHalf;
    bool sphere = false, deflector = false;
    std::istringstream lines(afterHalf);
    for (std::string line; std::getline(lines, line);) {
        unsigned faces = 0;
        double x = 0, y = 0, z = 0, radius = 0;
        const size_t row = line.find("<dynamic>,");
        if (row == std::string::npos ||
            std::sscanf(line.c_str() + row, "<dynamic>,%u,%lf,%lf,%lf,%lf", &faces, &x, &y, &z, &radius) != 5 ||
            faces != 12)
            continue;
        if (std::hypot(x - 1000, y, z - 200) < 0.01 && radius > 15 && radius < 25) sphere = true;
        if (std::hypot(x, y - 1000, z - 200) < 0.01 && radius > 3 && radius < 4) deflector = true;
    }
    EXPECT_TRUE(sphere) << afterHalf;
    EXPECT_TRUE(deflector) << afterHalf;

    // The shockwave reached the near craft only; the shielded craft took
    // nothing and the gun its own bolt back.
    EXPECT_NE(run.out.find("INFO: shockwave hit near"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("shockwave hit far"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("shielded hit"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("INFO: gun hit"), std::string::npos) << run.out;

    // Three seconds into the reflex, past its ramp of two and a half: half
    // speed.
    const size_t slow = run.out.find("INFO: powers at three and a half seconds");
    ASSERT_NE(slow, std::string::npos) << run.out;
    const size_t time = run.out.find("INFO: Game/Mission time - ", slow);
    ASSERT_NE(time, std::string::npos) << run.out.substr(slow);
    EXPECT_NE(run.out.substr(time, 120).find("(x0.500000 Multiplier)"), std::string::npos)
        << run.out.substr(time, 120);
}

// A mission file, loaded with "OverloadMission", runs console lines on
// delayed conditions while the game clock runs: the sample AI fighter, set
// on a path down to the terrain, flies and meets the hills without passing
// through them; the sample smoke, played, draws in the frame dumped at
// 1.5 s.
TEST_F(ScriptedBoot, AMissionFliesTheSampleAIFighterAndDrawsTheSampleEffects)
{
    SampleDiscCopy disc(dir / "disc");
    // Two conditions fire each other, a quarter of a second apart, so that
    // a dump follows the fighter; the frame and the end come on their own.
    disc.SetPackItem("scripted.wrl", R"(#VRML V2.0 utf8
OnOrEvent { name "tick" delay 0.25 repeats 0
  actions [ ScriptAction { script [ "Print dump of the visible meshes" "DumpVisible" "FireMMgrEvent tock" ] } ] }
OnOrEvent { name "tock" delay 0.25 repeats 0
  actions [ ScriptAction { script [ "Print dump of the visible meshes" "DumpVisible" "FireMMgrEvent tick" ] } ] }
OnOrEvent { name "shot" delay 1.5 actions [ ScriptAction { script "DumpFrame" } ] }
OnOrEvent { name "end" delay 2.6 actions [ ScriptAction { script [ "Print scripted run over" "Quit" ] } ] }
)");
    // The fighter (the AI file's idle thinkers fly it towards the world's
    // origin) starts 150 units off, 60 up, nose towards the origin.
    // A fixed step of game time a frame: the same path however fast the
    // machine draws.
    disc.AddAutoExecLines("fps 20\n"
                          "Call _smoke, UpdateProp, autoplay, true\n"
                          "MoveActor _aifighter, 0, -150, 60\n"
                          "StartGameTime\n"
                          "OverloadMission scripted.wrl\n"
                          "FireMMgrEvent tick\n"
                          "FireMMgrEvent shot\n"
                          "FireMMgrEvent end\n",
                          false);
    // Some fifty frames drawn: seconds under the sanitizers, more on a
    // loaded machine.
    SFlightgameOptions options;
    options.timeoutSeconds = 120.0;
    const SProgramRun run = disc.Run(options);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(ErrorLines(run.err), "") << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "WARN:"), "") << run.err;
    ASSERT_NE(run.out.find("scripted run over"), std::string::npos) << run.out;

    // The fighter: the one of the sample model's boxes (12 faces) that is
    // neither the viewed model (0, 0, 20) nor the fighter at the origin.
    std::vector<SPlace> path;
    for (const std::vector<SPlace>& dump : DumpedPlaces(run.out, "dump of the visible meshes", 12))
        for (const SPlace& p : dump)
            if (std::hypot(p.x, p.y) > 0.01 || (std::fabs(p.z) > 0.01 && std::fabs(p.z - 20.0) > 0.01))
                path.push_back(p);
    std::string places;
    for (const SPlace& p : path) places += std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + "\n";
    ASSERT_GE(path.size(), 8u) << places;
    SCOPED_TRACE(places);
    // It flies: a quarter of a second apart, its places are apart.
    for (size_t k = 1; k < path.size(); ++k) {
        const double step = std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y, path[k].z - path[k - 1].z);
        EXPECT_GT(step, 5.0) << k << ": " << path[k].x << ", " << path[k].y << ", " << path[k].z;
    }
    // It flies its waypoint route and stays above the hills.
    for (const SPlace& p : path) {
        const double ground = TerrainHeight(p.x, p.y);
        if (std::isnan(ground)) continue;
        EXPECT_GT(p.z, ground) << p.x << ", " << p.y << ", " << p.z;
    }

    // The frame at 1.5 s: the smoke risen to the left of the sample model
    // and above it, where the frame without it shows the sky alone (about a
    // third of that sky is covered).
    const SScreenShot frame = ReadScreenShot(disc.HostRoot() / "screen.tga");
    ASSERT_FALSE(frame.Empty());
    const std::array<int, 3> sky{150, 175, 210};
    EXPECT_EQ(frame.Rgb(5, 5), sky);
    size_t smoke = 0;
    for (uint32_t y = 0; y < 135; ++y)
        for (uint32_t x = 60; x < 215; ++x) {
            const std::array<int, 3> c = frame.Rgb(x, y);
            smoke += std::abs(c[0] - sky[0]) + std::abs(c[1] - sky[1]) + std::abs(c[2] - sky[2]) > 30;
        }
    EXPECT_GT(smoke, 5000u);
}

// A sound resource emptied in the base pack plays nothing; the error stream
// names it and its pack once, though the start-up asks for it twice (the
// catalog's load and the item's play), and the run goes on.
TEST_F(ScriptedBoot, AnEmptySoundItemIsNamedWithItsPackOnce)
{
    SampleDiscCopy disc(dir / "disc");
    disc.SetPackItem("sound\\ui_select_button.vbx", "");
    disc.AddAutoExecLines("");
    const SProgramRun run = disc.Run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ErrorLines(run.err),
              "ERR: CatalogMgr: Sound \"ui_select_button.vbx\" of the item \"ui_select_button\" cannot be read: it is "
              "empty (in " + (disc.Zovrnm() / "BASE.PAK").string() +
                  " (ZOV_DISC_ROOT sets the directory)); the item plays nothing.\n")
        << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "WARN:"), "") << run.err;
}

// The success menu's save on the sample disc ("OnRaiseSuccessMenu.con" on
// its page "OSDemoSuccess.page"): the menu says whether the won mission was
// kept, and a save that cannot be written is named once on the error
// stream, here with slot 1's file turned into a directory.
TEST_F(ScriptedBoot, TheSuccessMenuSaysWhetherItsSaveWasWritten)
{
    SampleDiscCopy disc(dir / "disc");
    disc.AddAutoExecLines("LoadPage OSDemoSuccess.page, _success\n"
                          "RunScript OnRaiseSuccessMenu.con\n"
                          "set $note = _success\\success\\savenote.text\n"
                          "Print \"The menu says:\"\n"
                          "Print $note");
    const std::filesystem::path cards = dir / "cards";
    SFlightgameOptions options;
    options.environment["ZOV_CARD_ROOT"] = cards.string();

    const SProgramRun saved = disc.Run(options);
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_EQ(ErrorLines(saved.err), "") << saved.err;
    EXPECT_NE(saved.out.find("The menu says:\nINFO: Game saved.\n"), std::string::npos) << saved.out;
    const std::filesystem::path slot = cards / "port0/BASLUS-47719/BASLUS-47719";
    ASSERT_EQ(std::filesystem::file_size(slot), 4100u);

    std::filesystem::remove(slot);
    std::filesystem::create_directory(slot);
    const SProgramRun failed = disc.Run(options);
    EXPECT_EQ(failed.exitCode, 0) << failed.err;
    EXPECT_NE(failed.out.find("The menu says:\nINFO: The game could not be saved.\n"), std::string::npos)
        << failed.out;
    const std::string errors = ErrorLines(failed.err);
    EXPECT_EQ(errors.rfind("ERR: The game was not saved in slot 1 (the file /BASLUS-47719/BASLUS-47719 ", 0), 0u)
        << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find(slot.string() + " is a directory"), std::string::npos) << errors;
    // The port as the card's directory names it.
    EXPECT_NE(errors.find("on the memory card in port 0)"), std::string::npos) << errors;
}

// A start-up that leaves the 3-D engine drawing once in a million frames:
// after the intro movie, which shows its own pictures, the start page shows
// nothing. Its frames still pass under a fixed step, so the start page's
// thirty seconds without a button come and end the run with 2.
TEST_F(ScriptedBoot, AStartPageThatShowsNothingStillEndsByItsIdleExit)
{
    SampleDiscCopy disc(dir / "disc");
    disc.AddAutoExecLines("SetTaskSkipCount 3D-Engine, 1000000\n", false);
    SFlightgameOptions options;
    options.environment["ZOV_FRAME_STEP_MS"] = "16";
    options.timeoutSeconds = 60.0;
    const SProgramRun run = disc.Run(options);
    ASSERT_FALSE(run.timedOut) << run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.out.find("INFO: Loading start page"), std::string::npos);
    EXPECT_EQ(ErrorLines(run.err), "") << run.err;
}
