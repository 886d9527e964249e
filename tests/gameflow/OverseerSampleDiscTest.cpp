// The sample disc's mission step played to its end: the menus' pages,
// scripts and banners of the base package as the game loads them, with a
// clock the test moves by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "core/PlatformStartup.h"
#include "core/TickCounter.h"
#include "game/GameCommandFixture.h"
#include "game/VoskarGame.h"
#include "gameflow/GameARC.h"
#include "gameflow/Overseer.h"
#include "god/GameObject.h"
#include "hud/CreditsPage.h"
#include "platform/kernel/Timer.h"
#include "support/CaptureStdout.h"
#include "support/LogRecorder.h"
#include "weapons/Letterbox.h"

namespace {

// The kernel timer counts 1700 ns a tick.
constexpr uint64_t kDiscNsPerTick = 1700;

class SampleDiscEnding : public GameCommandTest {
protected:
    void SetUp() override
    {
        ResetKernelTimer();
        ResetTickCounter();
        SetKernelClockSource([this] { return now; });
        GameCommandTest::SetUp();
        Start(true, BasePackage());
        // The start-up, which this fixture does not run, always makes a
        // music system (the null one at least): the menus' scripts stop its
        // streams.
        ASSERT_EQ(game->InitMusicSystem(), 0);
        overseer = game->GetOverseer();
        ASSERT_NE(overseer, nullptr);
        if (!overseer->GetCurtain()) {
            CGOBCreateArgs args("_letterboxoverseer");
            ownCurtain = dynamic_cast<CLetterbox*>(GetClassManager()->CreateObjectByName("CLetterbox", &args));
            ASSERT_NE(ownCurtain, nullptr);
            ownCurtain->SetBuiltinProperty("fullscreen", CValue(true));
            ownCurtain->CLetterboxSource::AddSink(overseer);
            overseer->SetCurtain(ownCurtain);
        }
        // The game flow plays the ARC's mission step into play: its loading
        // screen behind the opening curtain, the trigger, the closing one.
        ASSERT_EQ(Run("LoadARCFile sample.game").result, 0);
        ASSERT_EQ(Run("MoveToStep m01_informant").result, 0);
        overseer->SetOverseerState(9);
        Play(100);
        Curtain(CLetterboxEvent::kFullyHidden);
        ASSERT_EQ(overseer->GetStepPhase(), 5);
        Run("Trigger");
        Curtain(CLetterboxEvent::kFullyShown);
        ASSERT_EQ(overseer->GetStepPhase(), COverseer::kPhasePlay);
        log = std::make_unique<CLogRecorder>();
    }
    void TearDown() override
    {
        log.reset();
        if (ownCurtain) {
            ownCurtain->CLetterboxSource::RemoveSink(overseer);
            overseer->SetCurtain(nullptr);
        }
        GameCommandTest::TearDown();
        ResetKernelTimer();
        ResetTickCounter();
        SetExitCode(0);
    }

    // Every file of the base package and the sample geometry, at the pack's
    // top as on the disc (those the fixture adds itself left out), and the
    // game flow's text catalog, whose items the menus' texts name.
    static std::vector<std::pair<std::string, std::string>> BasePackage()
    {
        const std::set<std::string> own = {"AutoExec.con", "common.scene", "sample.scene", "sample_start.con",
                                           "sample.ctrl", "dualshock.con", "default.pmdl", "crate.tex",
                                           "default.mdl", "default.msh", "default.mtl", "tiles.tex",
                                           "default.tex", "samplescene.pmdl", "ground.tex"};
        std::vector<std::pair<std::string, std::string>> items;
        for (const char* folder : {"data/packs/base", "build/sample-geometry"}) {
            for (const auto& entry : std::filesystem::directory_iterator(SourceDir() / folder)) {
                const std::string name = entry.path().filename().string();
                if (!entry.is_regular_file() || own.count(name)) continue;
                items.emplace_back(name, folder[0] == 'd' ? SampleFile(name) : SampleGeometryFile(name));
            }
        }
        items.emplace_back("OSText.catalog", SampleFile("catalogs/OSText.catalog"));
        return items;
    }
    // Pulses the overseer after each step of time.
    void Play(uint64_t ms, uint64_t stepMs = 100)
    {
        CaptureStdout quiet;
        for (uint64_t passed = 0; passed < ms; passed += stepMs) {
            passedMs += stepMs;
            now = 1 + passedMs * 1000000 / kDiscNsPerTick;
            overseer->Execute(static_cast<float>(stepMs), static_cast<float>(stepMs));
        }
    }
    void Curtain(uint8_t notice)
    {
        CaptureStdout quiet;
        CLetterboxEvent event;
        event.ucKind = notice;
        overseer->HandleLetterboxEvent(event);
    }
    // The warnings and errors logged since the mission loaded about the
    // menus' pages, scripts and models (the lines also address the world's
    // cameras and markers, which this fixture's world does not make).
    std::string Complaints() const
    {
        std::string text;
        for (const auto& [level, line] : log->lines) {
            if (level < kLogWarning) continue;
            for (const char* file : {".page", ".con", ".pmdl", "banner", "widget", "Script \"", "OSPriv", "an event"})
                if (line.find(file) != std::string::npos) {
                    text += line + "\n";
                    break;
                }
        }
        return text;
    }
    static bool Shown(const char* name)
    {
        CGameObject* object = Object(name);
        return object && !object->IsHidden();
    }

    uint64_t now = 1;
    uint64_t passedMs = 0;
    COverseer* overseer = nullptr;
    CLetterbox* ownCurtain = nullptr;
    std::unique_ptr<CLogRecorder> log;
};

}  // namespace

TEST_F(SampleDiscEnding, TheLastPrimaryWinsTheMissionAndRaisesTheSuccessMenu)
{
    EXPECT_EQ(overseer->GetPrimaryTotal(), 1);
    EXPECT_EQ(Run("UpdateObjective 1, complete").result, 0);
    Play(7200);
    EXPECT_EQ(overseer->GetEndSequenceState(COverseer::kSuccessSequence), COverseer::kSequenceFinished);
    EXPECT_TRUE(log->Has(kLogInfo, "Mission success."));
    EXPECT_NE(Object("currbanner"), nullptr);
    // The closed curtain ends the step: no outro, so the record at once.
    Curtain(CLetterboxEvent::kFullyShown);
    EXPECT_EQ(overseer->GetStepPhase(), 0);
    EXPECT_TRUE(Shown("_success"));
    EXPECT_TRUE(Shown("_stats"));
    EXPECT_TRUE(Shown("_objectives"));
    EXPECT_EQ(overseer->GetMenuLine(2), "OSPrivSuccessQuit");
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 3);
    EXPECT_EQ(Object("_stats\\stats\\primary1")->GetProperty("currentstate").ToString(), "complete");
    EXPECT_EQ(Complaints(), "");
}

TEST_F(SampleDiscEnding, AFailureRaisesTheRetryMenuWhoseQuitEndsBehindTheCurtain)
{
    EXPECT_EQ(Run("OnMissionFailure").result, 0);
    Play(7200);
    EXPECT_EQ(overseer->GetEndSequenceState(COverseer::kFailureSequence), COverseer::kSequenceDirector);
    EXPECT_TRUE(log->Has(kLogInfo, "Mission failure."));
    EXPECT_TRUE(Shown("_retry"));
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 2);
    EXPECT_EQ(Run("OSPrivSelectNext").result, 0);
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 3);
    EXPECT_EQ(Run("OSPrivActivateSelection").result, 0);
    EXPECT_EQ(GetExitCode(), 5);
    EXPECT_TRUE(overseer->IsQuitting());
    // The curtain covers the screen first; the end splash follows it.
    EXPECT_EQ(Object("endsplash"), nullptr);
    EXPECT_EQ(overseer->GetCurtain()->GetState(), CLetterbox::kShowing);
    Curtain(CLetterboxEvent::kFullyShown);
    EXPECT_TRUE(Shown("endsplash"));
    EXPECT_EQ(Complaints(), "");
}

// Each way to the retry menu: its title says how the mission ended, and its
// quit, with no front end to go back to, ends the game with the player's
// quit behind the curtain; the end splash unloads the mission and nothing
// loads one again.
struct SRetryEnding {
    const char* name;
    std::vector<std::string> lines;  // run in play
    uint64_t playedMs;               // then played this long
    bool curtainCloses;              // the success's curtain closes before the menu
    const char* title;
    const char* quitLine;
    friend void PrintTo(const SRetryEnding& c, std::ostream* os) { *os << c.name; }
};

class SampleDiscRetry : public SampleDiscEnding, public testing::WithParamInterface<SRetryEnding> {};

TEST_P(SampleDiscRetry, TheTitleSaysHowTheMissionEndedAndTheQuitEndsTheGame)
{
    const SRetryEnding& ending = GetParam();
    ASSERT_NE(Object("failpoint"), nullptr);
    // The start-up's catalog, which the disc's start-up script loads again
    // to keep it past the missions' loads.
    ASSERT_EQ(Run("LoadCatalog OSText.catalog").result, 0);
    for (const std::string& line : ending.lines) ASSERT_EQ(Run(line).result, 0) << line;
    Play(ending.playedMs);
    if (ending.curtainCloses) Curtain(CLetterboxEvent::kFullyShown);
    ASSERT_TRUE(Shown("_retry"));
    CGameObject* title = Object("_retry\\retry\\title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetProperty("text").ToString(), ending.title);
    EXPECT_EQ(overseer->GetMenuLine(2), ending.quitLine);
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 2);
    EXPECT_EQ(Run("OSPrivSelectNext").result, 0);
    EXPECT_EQ(Run("OSPrivActivateSelection").result, 0);
    EXPECT_EQ(GetExitCode(), 5);
    EXPECT_TRUE(overseer->IsQuitting());
    EXPECT_EQ(overseer->GetCurtain()->GetState(), CLetterbox::kShowing);
    Curtain(CLetterboxEvent::kFullyShown);
    EXPECT_TRUE(Shown("endsplash"));
    EXPECT_EQ(Object("failpoint"), nullptr) << "the mission unloaded";
    Play(2000);
    Curtain(CLetterboxEvent::kFullyShown);
    EXPECT_EQ(Object("failpoint"), nullptr) << "a mission loaded after the end splash";
    EXPECT_EQ(GetExitCode(), 5);
    EXPECT_EQ(Complaints(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Endings, SampleDiscRetry,
    testing::Values(SRetryEnding{"Failure", {"OnMissionFailure"}, 7200, false, "Mission failed", "OSPrivRetryQuit"},
                    SRetryEnding{"Death", {"GOB+ CCraft, downed", "player downed", "OnPlayerDeath"}, 4200, false,
                                 "Your craft was destroyed", "OSPrivRetryQuit"},
                    // Won before at the hardest level: nothing to save, so the
                    // retry menu in place of the success menu.
                    SRetryEnding{"WinOfAMissionWonBefore",
                                 {"mstat_AddStoryMissionSequential m01_informant",
                                  "mstat_SetMissionComplete m01_informant, hard", "UpdateObjective 1, complete"},
                                 7200, true, "Mission complete", "OSPrivRetryQuitImd"}),
    [](const testing::TestParamInfo<SRetryEnding>& info) { return std::string(info.param.name); });

TEST_F(SampleDiscEnding, TheCreditsRollOnTheirPageAndTheOverseerHearsTheirEnd)
{
    EXPECT_EQ(Run("ShowCredits").result, 0);
    EXPECT_EQ(Run("ShowCredits").result, 0);
    auto* page = dynamic_cast<CCreditsPage*>(Object("c\\credits"));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->CCreditsSource::HasSink(overseer));
    EXPECT_EQ(overseer->GetPrimaryTotal(), 0);
    EXPECT_EQ(Complaints(), "");
}
