// flightgame on copies of the sample disc given the pieces a mission author
// adds: a wing that the player orders through the HUD, a tractor beam that
// seizes the player's craft, tracker flak. Each is set up the way a mission
// file and the class library set it up, and what it does is read from
// outside the program: its exit code, its log and its sound output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "classtool/ClassFileWriter.h"
#include "support/SampleDiscCopy.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"
#include "support/TestDisc.h"

namespace {

constexpr double kFrameSeconds = 0.016;

std::string ReadSource(const std::string& path)
{
    std::ifstream in(SourceDir() / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class MissionPiecesBoot : public testing::Test {
protected:
    // The sample class library with the classes of the text added, as
    // `make disc` builds it.
    void AddClasses(const std::string& text)
    {
        std::vector<ClassFileDescription> classes;
        std::string error;
        ASSERT_TRUE(ParseClassDescription(ReadSource("data/packs/common.classes") + "\n" + text, "common.classes",
                                          classes, &error))
            << error;
        ASSERT_TRUE(WriteClassLibrary(disc.Zovrnm() / "CLASSES/COMMON.PAK", classes, &error)) << error;
        disc.WriteIndex();
    }
    // The first mission's file with each pair's text replaced (it must be
    // there) and the nodes added at its end.
    void EditMission(const std::vector<std::pair<std::string, std::string>>& replacements, const std::string& added)
    {
        std::string mission = disc.PackItem("m01_informant.wrl");
        ASSERT_FALSE(mission.empty());
        for (const auto& [from, to] : replacements) {
            const size_t at = mission.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            mission.replace(at, from.size(), to);
        }
        disc.SetPackItem("m01_informant.wrl", mission + added);
    }
    // flightgame on the copy with pad 1 fed by the success script's way
    // into play (the intro skipped, START, cross once the mission has
    // loaded), then the lines given, then select and start (the player's
    // quit) at the frame given; every frame 16 ms, the sound to a WAV file.
    SProgramRun PlayMission(const std::string& lines, int quitFrame)
    {
        std::string pad = "480 press btn_triangle\n485 release btn_triangle\n";
        for (int frame = 490; frame <= 550; frame += 10)
            pad += std::to_string(frame) + " press btn_triangle\n" + std::to_string(frame + 5) + " release btn_triangle\n";
        pad += "560 press btn_start\n566 release btn_start\n760 press btn_x\n766 release btn_x\n" + lines;
        pad += std::to_string(quitFrame) + " press btn_select\n" + std::to_string(quitFrame + 1) + " press btn_start\n";
        std::ofstream(dir / "play.pad") << pad;
        SFlightgameOptions options;
        options.environment["ZOV_PAD_SCRIPT"] = (dir / "play.pad").string();
        options.environment["ZOV_FRAME_STEP_MS"] = "16";
        options.environment["ZOV_CARD_ROOT"] = (dir / "cards").string();
        options.environment["ZOV_SOUND_WAV"] = Wav().string();
        options.timeoutSeconds = 300.0;
        return disc.Run(options);
    }
    std::filesystem::path Wav() const { return dir / "out.wav"; }
    // The seconds of the WAV file's left channel, a window every 10 ms,
    // where the tone stands above the level.
    std::vector<double> ToneTimes(double frequency, double level, size_t window = 1200) const
    {
        const SStereoWav sound = ReadStereoWav(Wav());
        std::vector<double> times;
        const size_t step = 480;
        for (size_t first = 0; first + window <= sound.left.size(); first += step)
            if (ToneAmplitude(sound.left, first, window, frequency) > level) times.push_back(first / kWavRate);
        return times;
    }
    static bool AnyBetween(const std::vector<double>& times, double from, double to)
    {
        for (double t : times)
            if (t >= from && t <= to) return true;
        return false;
    }
    static void ExpectCleanRun(const SProgramRun& run, int exitCode)
    {
        EXPECT_EQ(run.exitCode, exitCode) << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0) << run.err;
        EXPECT_EQ(ErrorLines(run.err), "") << run.err;
        EXPECT_EQ(LinesStartingWith(run.err, "WARN:"), "") << run.err;
    }

    TempDir dir{"zov-pieces"};
    SampleDiscCopy disc{dir / "disc"};
};

// A wing holding the wingman, its orders switched on by the mission (the
// HUD page binds its wingman widget with orders off; "ActivateWingComms",
// "ShowWingComms" and the widget's "AcceptingInput" switch them on), and the
// widget's buttons on the pad: the widget shows, "up" without a target is
// refused with the error tone (CMN_UI_ERR, 1100 Hz), and with the enemy
// targeted it orders the wing to attack ("Attacking target.", the wing's
// line) with the order tone (CMN_UI_BEEP, 1320 Hz); "down" (guard me) sends
// the wingman's brain to its node "guardplayer1", with the order tone too.
// The enemy starts far off, so the wingman is still in the wing when the
// orders come.
TEST_F(MissionPiecesBoot, WingmanOrdersShowTheWidgetReachTheWingAndSoundTheirAnswers)
{
    disc.SetPackItem("orders.ctrl", "btn_up, down, Call, $player\\samplehud\\wingmen, UpButtonPressed\n"
                                    "btn_square, down, Call, $player, TargetNextHostile\n"
                                    "btn_down, down, Call, $player\\samplehud\\wingmen, DownButtonPressed\n");
    EditMission({{"position -700 -1000 320", "position -700 3000 320"},
                 {"\"Call _player\\samplehud, ActivateWingComms\"",
                  "\"Call _player\\samplehud, ActivateWingComms\" "
                  "\"Call _player\\samplehud, ShowWingComms, true\" \"Call _player\\samplehud\\wingmen, AcceptingInput\" "
                  "\"PushMap orders\" \"DumpGOB _player\\samplehud\\wingmen\" \"DumpGOB _wingmen\""}},
                "");
    const SProgramRun run = PlayMission("860 press btn_up\n863 release btn_up\n"
                                        "890 press btn_square\n893 release btn_square\n"
                                        "920 press btn_up\n923 release btn_up\n"
                                        "940 press btn_down\n943 release btn_down\n",
                                        980);
    ExpectCleanRun(run, 5);
    const size_t widget = run.out.find("INFO: Name: \"pilot\\samplehud\\wingmen\"");
    ASSERT_NE(widget, std::string::npos) << run.out;
    EXPECT_EQ(run.out.compare(run.out.find("INFO: Hidden: ", widget), 20, "INFO: Hidden: false\n"), 0);
    EXPECT_NE(run.out.find("INFO: Members: wingman1\n"), std::string::npos);
    EXPECT_NE(run.out.find("Attacking target."), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("INFO: Transitioned to node guardplayer1"), std::string::npos) << run.out;

    // Each answer within a quarter second of its press.
    const std::vector<double> refused = ToneTimes(1100.0, 2500.0), given = ToneTimes(1320.0, 2500.0);
    EXPECT_TRUE(AnyBetween(refused, 860 * kFrameSeconds, 860 * kFrameSeconds + 0.25));
    EXPECT_TRUE(AnyBetween(given, 920 * kFrameSeconds, 920 * kFrameSeconds + 0.25));
    EXPECT_TRUE(AnyBetween(given, 940 * kFrameSeconds, 940 * kFrameSeconds + 0.25));
    EXPECT_FALSE(AnyBetween(given, 860 * kFrameSeconds - 0.25, 860 * kFrameSeconds + 0.4));
    EXPECT_FALSE(AnyBetween(refused, 920 * kFrameSeconds - 0.25, 920 * kFrameSeconds + 0.4));
}

// A tractor beam of the class library made by the mission file: a beam holds
// its emitter in its model (the sample fighter's "muzzle"), and only a beam
// with one catches. The beam ahead on the player's line, facing it, catches
// the player's craft as it comes within range and pins it there; the beam
// to the side, facing the way the player flies, has the craft in range but
// never in its 30-degree cone. The mission's catch conditions say which.
TEST_F(MissionPiecesBoot, AMissionsTractorBeamCatchesThePlayerInItsConeAndRangeOnly)
{
    AddClasses("class CSampleBeam CTractorBeam\n"
               "var range float 100\n"
               "var coneangle float 30\n"
               "var tractorcraftin bool false\n"
               "var catchplayeronly bool true\n"
               "detail class fighter.pmdl\n");
    EditMission({}, R"(
CreateInstance { class "CSampleBeam" name "_beam" position 0 -1000 300 orientation -1 0 0 0 -1 0 0 0 1 }
CreateInstance { class "CSampleBeam" name "_aside" position 60 -1200 300 }
OnTractorBeamCatch { name "caught" tractorbeam "_beam" target "_player"
  actions [ ScriptAction { script "Print The beam caught the player." } ] }
OnTractorBeamCatch { name "asidecaught" tractorbeam "_aside" target "_player"
  actions [ ScriptAction { script "Print The beam aside caught the player." } ] }
OnMissionClock { name "held" time 6 actions [ ScriptAction { script "DumpGOB _player" } ] }
)");
    const SProgramRun run = PlayMission("", 1220);
    ExpectCleanRun(run, 5);
    EXPECT_NE(run.out.find("INFO: The beam caught the player."), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("The beam aside caught"), std::string::npos);
    // Free, the craft would be some 400 units further on at 6 s; held, it
    // stays near where it came within 100 units of the beam (its own
    // controls nudge it a little between the beam's frames, and the enemies'
    // bolts and missile, which hit the held craft, knock it a few units
    // aside).
    const size_t at = run.out.find("INFO: Position (w): (", run.out.find("INFO: Name: \"pilot\""));
    ASSERT_NE(at, std::string::npos) << run.out;
    const char* numbers = run.out.c_str() + at + 21;
    char* end = nullptr;
    EXPECT_NEAR(std::strtod(numbers, &end), 0.0, 12.0);
    const double y = std::strtod(end + 1, nullptr);
    EXPECT_GT(y, -1101.0) << run.out.substr(at, 80);
    EXPECT_LT(y, -1080.0) << run.out.substr(at, 80);
}

// Tracker flak of the class library fired at two hostile fighters 200 units
// ahead, in front of player 1's camera: the one whose tail is towards the
// launcher has the flak behind its burst cone (22.5 degrees in front of the
// target), so that flak flies on; the one turned to face its launcher has
// the flak in the band in front of it, so its flak, fired two seconds
// later, bursts at once. The burst plays its explosion with the flak's item
// (the sample explosion, a sweep through 100 Hz): heard once, not twice.
TEST_F(MissionPiecesBoot, TrackerFlakBurstsInFrontOfItsTargetAndFliesOnBehindIt)
{
    AddClasses("class CSampleFlak\n"
               "var projectileclass text \"CTrackerFlak\"\n"
               "detail weapon\n"
               "detail var explosionclass text CFireball\n"
               "detail var explodeitem text SAMPLE_FIGHTER_DESTROYED\n"
               "class CFlakFighter CCraft\n"
               "var autotarget bool true\n"
               "detail class fighter.pmdl\n"
               "detail group flak\n"
               "detail entry gun CSampleFlak muzzle\n");
    disc.SetPackItem("flak.wrl", R"(#VRML V2.0 utf8
OnOrEvent { name "second" delay 2 actions [ ScriptAction { script [ "Print firing at the facing target" "FireWeapon _facer" ] } ] }
OnOrEvent { name "end" delay 4 actions [ ScriptAction { script [ "Print flak run over" "Quit" ] } ] }
)");
    disc.AddAutoExecLines("GOB+ CFlakFighter, _chaser\n"
                          "MoveActor _chaser, -6, 4, 22\n"
                          "GOB+ CSampleFighter, _fleeing\n"
                          "MoveActor _fleeing, -6, 204, 22\n"
                          "Call _fleeing, UpdateProp, affiliation, hostile\n"
                          "GOB+ CFlakFighter, _facer\n"
                          "MoveActor _facer, 6, 4, 22\n"
                          "GOB+ CSampleFighter, _facing\n"
                          "MoveActor _facing, 6, 204, 22\n"
                          "Yaw _facing, 180\n"
                          "Call _facing, UpdateProp, affiliation, hostile\n"
                          "Call _chaser, SetTarget, _fleeing\n"
                          "Call _facer, SetTarget, _facing\n"
                          "OverloadMission flak.wrl\n"
                          "StartGameTime\n"
                          "FireWeapon _chaser\n"
                          "FireMMgrEvent second\n"
                          "FireMMgrEvent end\n",
                          false);
    SFlightgameOptions options;
    options.environment["ZOV_FRAME_STEP_MS"] = "16";
    options.environment["ZOV_CARD_ROOT"] = (dir / "cards").string();
    options.environment["ZOV_SOUND_WAV"] = Wav().string();
    const SProgramRun run = disc.Run(options);
    ExpectCleanRun(run, 0);
    EXPECT_NE(run.out.find("INFO: flak run over"), std::string::npos) << run.out;

    // The sweep through 100 Hz, which nothing else of the sample plays:
    // one burst of it, not one a flak.
    std::vector<double> bursts;
    for (double t : ToneTimes(100.0, 3000.0, 2400))
        if (bursts.empty() || t > bursts.back() + 1.0) bursts.push_back(t);
        else bursts.back() = t;
    EXPECT_EQ(bursts.size(), 1u);
}

}  // namespace
