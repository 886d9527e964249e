// flightgame on copies of the sample disc played from the boot by a pad
// script, one frame every 16 ms of game and sound time. The copies' control
// maps bind spare buttons to console lines (a screen shot, a hidden craft, a
// won objective, a distance logged), so that the script picks the moment;
// what the run shows is read from outside, in its screen shot, its log and
// its WAV file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "support/SampleDiscCopy.h"
#include "support/TempDir.h"
#include "support/TestDisc.h"

namespace {

constexpr uint32_t kFrameMs = 16;
// Play begins here: the curtain has closed after the cross of frame 760.
constexpr uint32_t kPlayFrame = 797;

// A button pressed at the frame and released four frames later.
std::string Tap(uint32_t frame, const char* button)
{
    return std::to_string(frame) + " press " + button + "\n" + std::to_string(frame + 4) + " release " + button + "\n";
}

// The way into play every script takes: triangle skips the intro movie,
// START leaves the start page, cross the loading screen.
std::string IntoPlay()
{
    std::string script;
    for (uint32_t frame = 480; frame < 560; frame += 10) script += Tap(frame, "btn_triangle");
    return script + Tap(560, "btn_start") + Tap(760, "btn_x");
}

// Lines added to one of the copy's control maps.
void Bind(SampleDiscCopy& disc, const std::string& map, const std::string& lines)
{
    disc.SetPackItem(map, disc.PackItem(map) + "\n" + lines);
}

// One run of the copy fed by the script, with its own host root, card root
// and WAV file under dir.
struct SPlayed {
    SProgramRun run;
    SScreenShot shot;
    SStereoWav sound;
};

SPlayed Play(SampleDiscCopy& disc, const std::filesystem::path& dir, const std::string& script)
{
    std::filesystem::create_directories(dir / "host");
    std::ofstream(dir / "pad.txt") << script;
    SFlightgameOptions options;
    options.hostRoot = dir / "host";
    options.environment["ZOV_FRAME_STEP_MS"] = std::to_string(kFrameMs);
    options.environment["ZOV_PAD_SCRIPT"] = (dir / "pad.txt").string();
    options.environment["ZOV_CARD_ROOT"] = (dir / "cards").string();
    options.environment["ZOV_SOUND_WAV"] = (dir / "out.wav").string();
    options.timeoutSeconds = 550.0;
    SPlayed played;
    played.run = disc.Run(options);
    played.shot = ReadScreenShot(dir / "host/screen.tga");
    played.sound = ReadStereoWav(dir / "out.wav");
    return played;
}

int Difference(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// The first mission's soundtrack on the left channel (262 Hz) in the 100 ms
// that begin at the frame: about 2700 while it plays.
double Music(const SStereoWav& sound, uint32_t frame)
{
    const size_t perMs = size_t(kWavRate / 1000.0);
    const size_t first = size_t(frame) * kFrameMs * perMs;
    if (first + 100 * perMs > sound.left.size()) return 0.0;
    return ToneAmplitude(sound.left, first, 100 * perMs, 262.0);
}

// The loudest the tone is in 40 ms windows of the frames [from, to).
double LoudestTone(const SStereoWav& sound, uint32_t from, uint32_t to, double frequency)
{
    const size_t perMs = size_t(kWavRate / 1000.0), window = 40 * perMs;
    const size_t end = std::min(sound.left.size(), size_t(to) * kFrameMs * perMs);
    double loudest = 0.0;
    for (size_t first = size_t(from) * kFrameMs * perMs; first + window <= end; first += window / 4)
        loudest = std::max(loudest, ToneAmplitude(sound.left, first, window, frequency));
    return loudest;
}

// The distances the log gives for "DistanceBetween", in their order.
std::vector<double> Distances(const std::string& log)
{
    std::vector<double> distances;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("\" is ");
        if (line.find("Distance between actor") == std::string::npos || at == std::string::npos) continue;
        distances.push_back(std::strtod(line.c_str() + at + 5, nullptr));
    }
    return distances;
}

class SampleDiscPlay : public testing::Test {
protected:
    TempDir dir{"zov-play"};
};

}  // namespace

// The pause menu's pages lie on the full-screen panel's overlay, drawn after
// the players' views; the pause turns player 1's view into the spin view,
// which circles the craft in the middle of the picture, behind the menu's
// options. Two runs pause alike, one with the craft hidden: the letters of
// the option labels, white where nothing lies behind them, stay white over
// the craft, which fills much of the labels' boxes round them.
TEST_F(SampleDiscPlay, ThePauseMenuIsDrawnOverThePlayersCraftSpinningBehindIt)
{
    const std::string pause = IntoPlay() + Tap(kPlayFrame + 60, "btn_start");
    // The menu's control map comes 750 ms after the pause.
    const uint32_t shot = kPlayFrame + 150;
    std::array<std::future<SPlayed>, 2> runs;
    for (int hidden = 0; hidden < 2; ++hidden) {
        runs[size_t(hidden)] = std::async(std::launch::async, [this, hidden, pause, shot] {
            const std::filesystem::path root = dir / (hidden ? "hidden" : "shown");
            SampleDiscCopy disc(root / "disc");
            Bind(disc, "menu.ctrl", "btn_square, down, DumpFrame\nbtn_l1, down, HideGOB, _player, true\n");
            const std::string hide = hidden ? Tap(shot - 20, "btn_l1") : "";
            return Play(disc, root, pause + hide + Tap(shot, "btn_square") + Tap(shot + 20, "btn_select"));
        });
    }
    const SPlayed shown = runs[0].get(), hidden = runs[1].get();
    for (const SPlayed* played : {&shown, &hidden}) {
        EXPECT_EQ(played->run.exitCode, 5) << played->run.err;
        EXPECT_EQ(ErrorLines(played->run.err), "") << played->run.err;
        EXPECT_NE(played->run.out.find("\"RunScript\" command successfully executed script file \"onraisepausemenu.con\""),
                  std::string::npos);
        ASSERT_FALSE(played->shot.Empty());
    }

    // The boxes of "Continue" and "Quit" (OSDemoPause.page, on a 640 x 448
    // screen): their letters are white, as neither the sky nor the craft is.
    size_t letters = 0, covered = 0, boxes = 0;
    for (const uint32_t top : {200u, 230u})
        for (uint32_t y = top; y < top + 20; ++y)
            for (uint32_t x = 280; x < 480; ++x, ++boxes) {
                const std::array<int, 3> bare = hidden.shot.Rgb(x, y), over = shown.shot.Rgb(x, y);
                if (bare[0] > 245 && bare[1] > 245 && bare[2] > 245) {
                    // A letter's core: the filtered glyph lets a trace of
                    // what lies behind it through (a tenth at most), so it
                    // stays white over the craft's dark and pale sides.
                    ++letters;
                    EXPECT_TRUE(over[0] > 200 && over[1] > 200 && over[2] > 200)
                        << "a letter's pixel at " << x << ", " << y << ": " << over[0] << ", " << over[1] << ", "
                        << over[2];
                } else if (Difference(over, bare) > 30) {
                    ++covered;
                }
            }
    EXPECT_GT(letters, 50u) << "pixels of the labels' letters";
    EXPECT_GT(covered, boxes / 4) << "pixels of the labels' boxes where the craft lies behind them";
}

// START held some two seconds raises the pause menu once: the menu's own map,
// which takes START as its choice, comes 750 ms later while START is still
// held, and a button held across a change of map acts no more until it is
// let go. The next press continues, and play stays unpaused. Spare buttons
// log which map is up: L3 in the menu's, R3 in play's.
TEST_F(SampleDiscPlay, StartHeldAcrossThePauseMenusRisingActsOnceAndTheNextPressContinues)
{
    SampleDiscCopy disc(dir / "disc");
    Bind(disc, "menu.ctrl", "btn_joyl, down, Print, probe-menu\n");
    Bind(disc, "default.ctrl", "btn_joyr, down, Print, probe-play\n");
    const auto probe = [](uint32_t frame) {
        const std::string at = std::to_string(frame) + " press ", off = std::to_string(frame + 4) + " release ";
        return at + "btn_joyl\n" + at + "btn_joyr\n" + off + "btn_joyl\n" + off + "btn_joyr\n";
    };
    const std::string script = IntoPlay() + "900 press btn_start\n1020 release btn_start\n" + probe(1050) +
                               "1080 press btn_start\n1089 release btn_start\n" + probe(1150) +
                               Tap(1200, "btn_select");
    const SPlayed played = Play(disc, dir.Path(), script);
    EXPECT_EQ(played.run.exitCode, 5) << played.run.err;
    EXPECT_EQ(ErrorLines(played.run.err), "") << played.run.err;
    std::vector<std::string> seen;
    std::istringstream lines(played.run.out);
    for (std::string line; std::getline(lines, line);) {
        for (const char* mark : {"onraisepausemenu.con", "onlowerpausemenu.con", "probe-menu", "probe-play"})
            if (line.find(mark) != std::string::npos && line.find("ResLoad") == std::string::npos) seen.push_back(mark);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"onraisepausemenu.con", "probe-menu", "onlowerpausemenu.con",
                                              "probe-play"}))
        << played.run.out;
}

// The first mission's soundtrack starts with play and loops: the pause menu
// holds it, and it goes on through the success sequence, which begins with
// the mission's cue for a won mission and whose flyby brings
// the player's craft past the camera (from 350 units off to some 20), until
// the success menu rises. The objective is won by a button that the copy
// binds to the line a mission runs for it.
TEST_F(SampleDiscPlay, TheMissionsMusicPlaysOnThroughThePauseAndTheSuccessFlyby)
{
    SampleDiscCopy disc(dir / "disc");
    Bind(disc, "default.ctrl", "btn_l2, down, UpdateObjective, 1, complete\n");
    Bind(disc, "noinput.ctrl", "btn_l1, down, DistanceBetween, _external, _player\n");
    const uint32_t pause = kPlayFrame + 60, resume = pause + 80, won = resume + 80;
    // The flyby runs from 2 s to 7 s after the success; the menu's quit
    // comes once it has risen.
    const uint32_t flyby = won + 2000 / kFrameMs, end = won + 7000 / kFrameMs;
    std::string script = IntoPlay() + Tap(pause, "btn_start") + Tap(resume, "btn_x") + Tap(won, "btn_l2");
    for (uint32_t frame = flyby + 2; frame < end; frame += 8) script += Tap(frame, "btn_l1");
    const SPlayed played = Play(disc, dir.Path(), script + Tap(end + 160, "btn_x"));
    EXPECT_EQ(played.run.exitCode, 5) << played.run.err;
    EXPECT_EQ(ErrorLines(played.run.err), "") << played.run.err;
    EXPECT_NE(played.run.out.find("INFO: Mission success."), std::string::npos);
    ASSERT_FALSE(played.sound.left.empty());

    EXPECT_GT(Music(played.sound, kPlayFrame + 20), 1000.0) << "play";
    EXPECT_LT(Music(played.sound, pause + 20), 300.0) << "the pause menu";
    EXPECT_GT(Music(played.sound, resume + 20), 1000.0) << "play again";
    size_t scored = 0, windows = 0;
    for (uint32_t frame = won + 1000 / kFrameMs; frame + 100 / kFrameMs < end; frame += 100 / kFrameMs, ++windows)
        scored += Music(played.sound, frame) > 1000.0 ? 1 : 0;
    EXPECT_EQ(scored, windows) << "100 ms windows of the end sequence with the music";
    EXPECT_LT(Music(played.sound, end + 120), 300.0) << "the success menu";
    // The mission's cue for a won mission, a sweep from 523 Hz up to 1047 Hz
    // that passes 1000 Hz near its end, begins with the success sequence;
    // nothing of play before it sounds there for long.
    EXPECT_GT(LoudestTone(played.sound, won, won + 2000 / kFrameMs, 1000.0), 4000.0) << "the won mission's cue";
    EXPECT_LT(LoudestTone(played.sound, kPlayFrame, pause, 1000.0), 1000.0) << "play";

    const std::vector<double> distances = Distances(played.run.out);
    ASSERT_GE(distances.size(), 30u) << played.run.out;
    EXPECT_GT(distances.front(), 300.0);
    double closest = distances.front();
    for (double d : distances) closest = std::min(closest, d);
    EXPECT_LT(closest, 40.0);
}

// The sample banners (here the success's) stand before the camera they are
// drawn with, lower middle, and their own clip lifts them into the upper
// half of the picture; the banner is gone when the clip ends, two seconds
// after it appeared. Shown by the start-up, with the game clock running,
// over its view of the sample model.
TEST_F(SampleDiscPlay, TheSuccessBannerRisesIntoTheUpperHalfAndGoesWhenItsClipEnds)
{
    SampleDiscCopy disc(dir / "disc");
    disc.SetPackItem("banner.wrl", R"(#VRML V2.0 utf8
OnOrEvent { name "risen" delay 1.8 actions [ ScriptAction { script "DumpFrame" } ] }
OnOrEvent { name "gone" delay 2.3 actions [ ScriptAction { script [ "GOB- currbanner" "Quit" ] } ] }
)");
    // A fixed step of game time a frame (50 ms), so that the frame comes
    // before the game flow's intro takes the screen.
    disc.AddAutoExecLines("fps 20\n"
                          "StartGameTime\n"
                          "ViewBanner missionsuccess.pmdl\n"
                          "OverloadMission banner.wrl\n"
                          "FireMMgrEvent risen\n"
                          "FireMMgrEvent gone\n",
                          false);
    const SProgramRun run = disc.Run();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ErrorLines(run.err), "") << run.err;
    EXPECT_NE(run.out.find("INFO: Game object does not exist."), std::string::npos) << "the banner is gone";

    // The banner's green letters ("MISSION COMPLETE", its colour over the
    // white of its texture's glyphs), which nothing else of the start-up's
    // picture shows, on the dark green of its texture's ground.
    const SScreenShot shot = ReadScreenShot(disc.HostRoot() / "screen.tga");
    ASSERT_FALSE(shot.Empty());
    size_t letters = 0;
    uint32_t left = shot.width, right = 0, top = shot.height, bottom = 0;
    for (uint32_t y = 0; y < shot.height; ++y)
        for (uint32_t x = 0; x < shot.width; ++x) {
            const std::array<int, 3> c = shot.Rgb(x, y);
            if (c[1] < 200 || c[0] > 130 || c[2] > 130) continue;
            ++letters;
            left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        }
    // Four units wide and one high, five ahead of a camera that sees 90
    // degrees across: about 256 x 64 pixels, the letters a quarter of its
    // height across its middle, from end to end.
    EXPECT_GT(letters, 600u);
    EXPECT_NEAR(double(left + right) / 2.0, 320.0, 4.0);
    EXPECT_NEAR(double(right - left), 256.0, 12.0);
    EXPECT_NEAR(double(bottom - top), 16.0, 3.0);
    const uint32_t middle = (top + bottom) / 2;
    EXPECT_LT(middle + 32, 224u) << "in the upper half";
    EXPECT_GT(middle, 60u + 32) << "clear of the top";
    uint32_t ground = 0;
    for (uint32_t y = middle - 30; y < middle + 30; ++y)
        for (uint32_t x = left; x <= right; ++x) {
            const std::array<int, 3> c = shot.Rgb(x, y);
            ground += c[0] < 30 && c[2] < 30 && c[1] >= 25 && c[1] < 60 ? 1 : 0;
        }
    EXPECT_GT(ground, 8000u) << "the letters' dark ground";
}

// The death sequence plays what the dead player's "deathscream" names: the
// sample fighter names the pilot's cry of the sample catalog, a sweep from
// 900 Hz down to 300 Hz that passes 600 Hz, where nothing else of the
// start-up sounds.
TEST_F(SampleDiscPlay, TheSampleFightersDeathScreamIsTheCatalogsPilotsCry)
{
    SampleDiscCopy disc(dir / "disc");
    disc.AddAutoExecLines("GOB+ CSampleFighter, _lost\n"
                          "set $cry = _lost.deathscream\n"
                          "Print $cry\n"
                          "DoItem $cry\n");
    SFlightgameOptions options;
    options.environment["ZOV_FRAME_STEP_MS"] = std::to_string(kFrameMs);
    options.environment["ZOV_SOUND_WAV"] = (dir / "out.wav").string();
    options.environment["ZOV_SOUND_TAIL_MS"] = "1500";
    const SProgramRun run = disc.Run(options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ErrorLines(run.err), "") << run.err;
    EXPECT_EQ(LinesStartingWith(run.err, "WARN:"), "") << run.err;
    EXPECT_NE(run.out.find("INFO: SAMPLE_PILOT_CRY\n"), std::string::npos) << run.out;

    const SStereoWav sound = ReadStereoWav(dir / "out.wav");
    ASSERT_FALSE(sound.left.empty());
    const auto frames = uint32_t(double(sound.left.size()) / (kWavRate / 1000.0) / kFrameMs);
    EXPECT_GT(LoudestTone(sound, 0, frames, 600.0), 4000.0) << "the cry at 600 Hz";
}
