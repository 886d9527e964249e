// The end sequences, the objective bookkeeping, the record of a won
// mission and the menus' selection, over the craft world with player
// crafts, a clock the test moves by hand and a script engine that records
// the console lines instead of running them.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/PlatformStartup.h"
#include "core/TaskManager.h"
#include "core/TickCounter.h"
#include "gameflow/GameARC.h"
#include "gameflow/MissionStats.h"
#include "gameflow/Overseer.h"
#include "platform/kernel/Timer.h"
#include "script/ScriptEngine.h"
#include "support/CraftFixture.h"
#include "support/LogRecorder.h"
#include "support/RecordingScriptEngine.h"

namespace {

// The lines of an end-sequence step, without the vibration stops and the
// camera controllers' detaching that most steps repeat.
std::vector<std::string> StepLines(const std::vector<std::string>& lines)
{
    static const std::vector<std::string> kDetach = {
        "ctrl- _chase",  "ctrl- _chase2", "ctrl- _fm",     "ctrl- _fm2",         "ctrl- _freemove",
        "ctrl- _glue",   "ctrl- _leadinctrl", "ctrl- _mousemove", "ctrl- _mouserotate", "ctrl- _orbit",
        "ctrl- _orbit2", "ctrl- _orbitspin", "ctrl- _orbitspin2", "ctrl- _track", "ctrl- _track2",
        "ctrl- _shake",  "ctrl- _shake2"};
    std::vector<std::string> steps;
    for (size_t i = 0; i < lines.size();) {
        if (lines.size() - i >= kDetach.size() && std::equal(kDetach.begin(), kDetach.end(), lines.begin() + i)) {
            i += kDetach.size();
            continue;
        }
        if (!lines[i].starts_with("_ffeedbackctrl")) steps.push_back(lines[i]);
        ++i;
    }
    return steps;
}

class SequenceOverseer : public COverseer {
public:
    int32_t Execute(float, float) override { return 0; }
    int32_t RegisterCommands(CCommandSource*) override { return 0; }
    int32_t UnregisterCommands(CCommandSource*) override { return 0; }
    void SetPlayers(uint8_t players) { SetNumPlayers(players); }
    void SetPrimaryTotal(int32_t total) { mPrimaryTotal = total; }
    // A menu of the objects of those names (empty: no widget) and lines.
    void SetMenu(const std::vector<std::string>& widgets, const std::vector<std::string>& lines)
    {
        for (uint32_t i = 0; i < 3; ++i) {
            mActiveMenu.options[i].Clear();
            if (!widgets[i].empty()) mActiveMenu.options[i].Find(widgets[i]);
            mActiveMenu.lines[i] = lines[i];
        }
    }
    void UseTimeField(const std::string& name) { mMissionTimeField.Find(name); }
    void UseSuccessPage(const std::string& quit) { mSuccessQuit.Find(quit); }
    CPS2Timer& PauseTimer() { return mPauseTimer; }
};

// The kernel timer counts 1700 ns a tick.
constexpr uint64_t kNsPerTick = 1700;

class OverseerEndSequences : public CraftFixture {
protected:
    void SetUp() override
    {
        ResetKernelTimer();
        ResetTickCounter();
        SetKernelClockSource([this] { return now; });
        CraftFixture::SetUp();
        GetClassManager()->RegisterObject("ScriptEngine", &script);
        GetClassManager()->RegisterObject("MissionStats", &stats);
        overseer = std::make_unique<SequenceOverseer>();
        overseer->SetTaskManager(&tasks);
        player = AddPlayer("pilot", 0);
        log = std::make_unique<CLogRecorder>();
    }
    void TearDown() override
    {
        log.reset();
        overseer->SetARC(nullptr, 0);
        overseer.reset();
        GetClassManager()->UnregisterObject("MissionStats");
        GetClassManager()->UnregisterObject("ScriptEngine");
        CraftFixture::TearDown();
        ResetKernelTimer();
        ResetTickCounter();
        SetExitCode(0);
    }

    CCraft* AddPlayer(const std::string& name, uint32_t index)
    {
        CCraft* craft = AddCraft(name);
        EXPECT_EQ(db->SetPlayer(craft, index), 0);
        return craft;
    }
    // A running ARC at one mission step "m01" with those keys, in play.
    CPropertySet* PlayStep(const std::vector<std::pair<std::string, std::string>>& keys)
    {
        auto* step = new CPropertySet;
        step->SetProperty("Name", CValue("m01"));
        for (const auto& [key, value] : keys) step->SetProperty(key, CValue(value));
        arc.SetStep("m01", step);
        overseer->SetARC(&arc, 0);
        overseer->SetARCRunning(true);
        overseer->SetStepPhase(COverseer::kPhasePlay);
        return step;
    }
    // The clock stays within a tick of the milliseconds passed in all.
    void PassMs(uint64_t ms)
    {
        passedMs += ms;
        now = 1 + passedMs * 1000000 / kNsPerTick;
    }
    // One tick after the stopwatch passes the time, with the lines it ran.
    std::vector<std::string> TickAt(uint64_t ms)
    {
        StepLines(script.Take());
        PassMs(ms);
        overseer->TickEndSequences();
        return StepLines(script.Take());
    }
    uint8_t Death() const { return overseer->GetEndSequenceState(COverseer::kDeathSequence); }
    uint8_t Failure() const { return overseer->GetEndSequenceState(COverseer::kFailureSequence); }
    uint8_t Success() const { return overseer->GetEndSequenceState(COverseer::kSuccessSequence); }
    static bool Has(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    CGameObject* Widget(const std::string& name, CGameObject* parent = nullptr)
    {
        return AddTarget(name, 0, CVector3(), 0, parent);
    }
    bool ShouldSave()
    {
        CValue value;
        return script.GetGlobalVar("gShouldSave", value) == 0 && value.AsBool();
    }

    uint64_t now = 1;
    uint64_t passedMs = 0;
    CRecordingScriptEngine script;
    CMissionStats stats;
    CTaskManager tasks;
    CGameARC arc;
    std::unique_ptr<SequenceOverseer> overseer;
    CCraft* player = nullptr;
    std::unique_ptr<CLogRecorder> log;
};

}  // namespace

// --- Death ---

TEST_F(OverseerEndSequences, DeathWithFlybysRunsItsStepsAfterHalfTwoAndFourSeconds)
{
    EXPECT_EQ(overseer->OnPlayerDeath(1), 0);
    EXPECT_EQ(Death(), 1);
    EXPECT_EQ(TickAt(0), (std::vector<std::string>{
                             "_viewmgr.deactivate", "ctrl- _fm", "_simplemover.addactor _player, 0, 0, 40",
                             "warp _DeathMark, _player", "warp _fbmark,_player", "ody _fbmark,100", "odx _fbmark,20",
                             "_simplemover.addactor _DeathMark, 0, 0, 0", "set _DeathMark.VelocityMag = 70",
                             "ctrl+ _track,_external,focus,_fbmark,link,_DeathMark", "cam _external,1",
                             "_letterbox.onfull"}));
    EXPECT_EQ(Death(), 2);
    EXPECT_FALSE(overseer->IsPauseAllowed());
    EXPECT_NE(player->GetProperty("HitPoints").AsFloat(), -100.0f);
    EXPECT_TRUE(TickAt(499).empty());
    EXPECT_EQ(TickAt(2), (std::vector<std::string>{"warp _DeathMark, _player", "_simplemover.addactor _DeathMark, 0, 0, 0",
                                                   "set _DeathMark.VelocityMag = 70",
                                                   "ctrl+ _track,_external,focus,_fbmark,link,_DeathMark"}));
    EXPECT_EQ(player->GetProperty("HitPoints").AsFloat(), -100.0f);
    EXPECT_TRUE(TickAt(1498).empty());
    EXPECT_EQ(TickAt(2), (std::vector<std::string>{"viewbanner missionfailed.pmdl"}));
    EXPECT_TRUE(TickAt(1998).empty());
    const std::vector<std::string> end = TickAt(2);
    ASSERT_FALSE(end.empty());
    EXPECT_EQ(end.front(), "EventFire OnPlayerDeath");
    EXPECT_TRUE(Has(end, "RunScript OnRaiseRetryMenu.con"));
    EXPECT_EQ(Death(), COverseer::kSequenceDirector);
    EXPECT_EQ(overseer->GetMenuLine(1), "OSPrivRetryRestart");
}

TEST_F(OverseerEndSequences, DeathWithoutFlybysSkipsTheFollowStepAndKillsAtOnce)
{
    PlayStep({{"no_flybys", "true"}});
    overseer->OnPlayerDeath(1);
    EXPECT_EQ(TickAt(0), (std::vector<std::string>{"_viewmgr.deactivate", "ctrl- _fm", "cam _external",
                                                   "warp _external, _player", "_letterbox.onfull"}));
    EXPECT_EQ(Death(), 3);
    EXPECT_EQ(player->GetProperty("HitPoints").AsFloat(), -100.0f);
    EXPECT_EQ(TickAt(2001), (std::vector<std::string>{"viewbanner missionfailed.pmdl"}));
}

TEST_F(OverseerEndSequences, PlayerTwosDeathNamesPlayerTwosObjects)
{
    overseer->SetPlayers(2);
    CCraft* second = AddPlayer("pilot2", 1);
    overseer->OnPlayerDeath(2);
    const std::vector<std::string> begin = TickAt(0);
    for (const char* line : {"ctrl- _fm2", "_simplemover.addactor _player2, 0, 0, 40", "warp _DeathMark, _player2",
                             "warp _fbmark,_player2", "cam _external,2"})
        EXPECT_TRUE(Has(begin, line)) << line;
    TickAt(501);
    EXPECT_EQ(second->GetProperty("HitPoints").AsFloat(), -100.0f);
    EXPECT_NE(player->GetProperty("HitPoints").AsFloat(), -100.0f);
    TickAt(1500);
    EXPECT_EQ(TickAt(2000).front(), "EventFire OnPlayerDeath2");
}

TEST_F(OverseerEndSequences, DeathOfANumberWithoutAPlayerStartsNothing)
{
    EXPECT_EQ(overseer->OnPlayerDeath(2), 0);
    EXPECT_EQ(overseer->OnPlayerDeath(0), 0);
    EXPECT_FALSE(overseer->IsEndSequenceActive());
    EXPECT_TRUE(TickAt(0).empty());
}

TEST_F(OverseerEndSequences, ADeadPlayerGoneFromTheWorldIsNotReadAgain)
{
    overseer->OnPlayerDeath(1);
    TickAt(0);
    Destroy(player);
    player = nullptr;
    EXPECT_EQ(TickAt(501).front(), "warp _DeathMark, _player");
    EXPECT_EQ(Death(), 3);
}

TEST_F(OverseerEndSequences, ASecondRequestWhileOrAfterASequenceIsIgnored)
{
    overseer->OnPlayerDeath(1);
    overseer->OnMissionFailure();
    overseer->OnMissionSuccess();
    EXPECT_EQ(Failure(), 0);
    EXPECT_EQ(Success(), 0);
    overseer->SetEndSequenceState(COverseer::kDeathSequence, 0);
    overseer->SetEndSequenceState(COverseer::kSuccessSequence, COverseer::kSequenceFinished);
    overseer->OnPlayerDeath(1);
    overseer->OnMissionFailure();
    EXPECT_EQ(Death(), 0);
    EXPECT_EQ(Failure(), 0);
}

// --- Objectives ---

TEST_F(OverseerEndSequences, CompletingTheLastPrimaryWhileDyingOnlyCounts)
{
    overseer->SetPrimaryTotal(1);
    overseer->OnPlayerDeath(1);
    StepLines(script.Take());
    EXPECT_EQ(overseer->UpdateObjective(0, COverseer::kObjectiveCompleted, 0), 0);
    EXPECT_EQ(Success(), 0);
    EXPECT_TRUE(StepLines(script.Take()).empty());
    EXPECT_EQ(overseer->GetPrimaryStatus(0), COverseer::kObjectiveCompleted);
}

TEST_F(OverseerEndSequences, PrimariesShowTheirBannerUntilTheLastSucceeds)
{
    overseer->SetPrimaryTotal(2);
    overseer->UpdateObjective(0, COverseer::kObjectiveCompleted, 0);
    overseer->UpdateObjective(0, COverseer::kObjectiveCompleted, 0);
    EXPECT_EQ(StepLines(script.Take()), (std::vector<std::string>{"viewbanner objectivecomplete.pmdl"}));
    EXPECT_EQ(overseer->UpdateObjective(7, COverseer::kObjectiveCompleted, 0), 1);
    overseer->UpdateObjective(1, COverseer::kObjectiveCompleted, 0);
    EXPECT_EQ(Success(), 1);
}

TEST_F(OverseerEndSequences, BonusObjectivesShowThePlayersMedalsInOrder)
{
    player->SetProperty("bronzemedal", CValue("bronze.pmdl"));
    player->SetProperty("silvermedal", CValue("silver.pmdl"));
    player->SetProperty("goldmedal", CValue("gold.pmdl"));
    for (uint32_t i = 0; i < 3; ++i) {
        overseer->UpdateObjective(i, COverseer::kObjectiveCompleted, 1);
        overseer->UpdateObjective(i, COverseer::kObjectiveCompleted, 1);
    }
    EXPECT_EQ(StepLines(script.Take()),
              (std::vector<std::string>{"viewbanner bronze.pmdl", "viewbanner silver.pmdl", "viewbanner gold.pmdl"}));
    EXPECT_EQ(overseer->UpdateObjective(3, COverseer::kObjectiveCompleted, 1), 1);
}

TEST_F(OverseerEndSequences, BonusObjectivesWithoutMedalsShowTheBonusBanner)
{
    overseer->UpdateObjective(0, COverseer::kObjectiveCompleted, 1);
    overseer->UpdateObjective(2, COverseer::kObjectiveCompleted, 1);
    EXPECT_EQ(StepLines(script.Take()),
              (std::vector<std::string>{"viewbanner bonuscomplete.pmdl", "viewbanner bonuscomplete.pmdl"}));
}

TEST_F(OverseerEndSequences, AFailedPrimaryStartsTheFailureAtOnce)
{
    overseer->SetPrimaryTotal(3);
    overseer->UpdateObjective(2, COverseer::kObjectiveFailed, 0);
    const std::vector<std::string> lines = StepLines(script.Take());
    EXPECT_TRUE(Has(lines, "EventFire OnMissionFailure"));
    EXPECT_EQ(Failure(), 2);
}

TEST_F(OverseerEndSequences, MorePrimariesThanCountedMakeSuccessImpossible)
{
    overseer->SetPrimaryTotal(1);
    overseer->UpdateObjective(0, COverseer::kObjectiveCompleted, 0);
    overseer->SetEndSequenceState(COverseer::kSuccessSequence, 0);
    overseer->UpdateObjective(1, COverseer::kObjectiveCompleted, 0);
    EXPECT_TRUE(log->Has(kLogWarning,
                         "You have completed more primaries (2) than you have (1). Mission success is impossible."));
    EXPECT_EQ(Success(), 0);
}

TEST_F(OverseerEndSequences, SuccessRecordsNewBonusAndHiddenObjectives)
{
    PlayStep({});
    stats.AddStoryMissionSequential("m01");
    overseer->UpdateObjective(0, COverseer::kObjectiveCompleted, 1);
    overseer->UpdateObjective(0, COverseer::kObjectiveCompleted, 2);
    StepLines(script.Take());
    overseer->OnMissionSuccess();
    EXPECT_EQ(StepLines(script.Take()),
              (std::vector<std::string>{"mstat_SetBonusObjComplete m01", "mstat_Set1pHiddenObjComplete m01"}));
    EXPECT_TRUE(ShouldSave());
}

// --- Failure, success and the director phase ---

TEST_F(OverseerEndSequences, FailureRunsBannerFlybyAndEndOnItsTimes)
{
    overseer->OnMissionFailure();
    EXPECT_EQ(TickAt(0), (std::vector<std::string>{"_letterbox.offfull", "_letterbox.activate",
                                                   "EventFire OnMissionFailure"}));
    EXPECT_TRUE(TickAt(999).empty());
    EXPECT_EQ(TickAt(2), (std::vector<std::string>{"viewbanner missionfailed.pmdl"}));
    EXPECT_EQ(TickAt(1000), (std::vector<std::string>{
                                "_viewmgr.deactivate", "set _player.invincible = true",
                                "bindai _player, player.ai, cflightmodelpyaictrl", "warp _fbmark,_player",
                                "ody _fbmark,350", "odx _fbmark,20", "warp _external,_fbmark",
                                "ctrl+ _track,_external,focus,_fbmark,link,_player", "cam _external,1"}));
    EXPECT_NE(player->GetCollisionFlags() & 4, 0);
    EXPECT_TRUE(TickAt(4998).empty());
    EXPECT_TRUE(Has(TickAt(2), "RunScript OnRaiseRetryMenu.con"));
    EXPECT_EQ(Failure(), COverseer::kSequenceDirector);
}

TEST_F(OverseerEndSequences, SuccessClosesTheCurtainAfterSevenSeconds)
{
    PlayStep({{"no_flybys", "1"}});
    overseer->OnMissionSuccess();
    EXPECT_EQ(TickAt(0).back(), "EventFire OnMissionSuccess");
    EXPECT_EQ(overseer->GetStepPhase(), 10);
    EXPECT_EQ(TickAt(1001), (std::vector<std::string>{"viewbanner missionsuccess.pmdl"}));
    EXPECT_EQ(TickAt(1000), (std::vector<std::string>{"_viewmgr.deactivate", "set _player.invincible = true",
                                                      "bindai _player, player.ai, cflightmodelpyaictrl",
                                                      "cam _external,1", "warp _external,_player"}));
    TickAt(4998);
    EXPECT_EQ(Success(), 4);
    TickAt(2);
    EXPECT_EQ(Success(), COverseer::kSequenceFinished);
}

// The idle exit in the frames of the success: the quit goes first, the
// curtain closes for the end splash, which unloads the mission, and the
// success stops at its first step: no banner, flyby, outro or record.
TEST_F(OverseerEndSequences, AQuitStopsTheSuccessAfterItsFirstStep)
{
    PlayStep({});
    overseer->OnMissionSuccess();
    EXPECT_EQ(TickAt(0).back(), "EventFire OnMissionSuccess");
    overseer->QuitGame(2);
    for (const uint64_t ms : {1001, 1000, 5000, 10000}) EXPECT_TRUE(TickAt(ms).empty()) << ms;
    EXPECT_EQ(Success(), 2);
    EXPECT_EQ(GetExitCode(), 2);
}

struct DirectorCase {
    const char* seconds;
    uint64_t heldMs;
    friend void PrintTo(const DirectorCase& c, std::ostream* os) { *os << c.seconds << " s"; }
};

class DirectorTime : public OverseerEndSequences, public testing::WithParamInterface<DirectorCase> {};

TEST_P(DirectorTime, HoldsTheDirectorViewForTheStepsTime)
{
    PlayStep({{"director_time", GetParam().seconds}});
    overseer->OnPlayerDeath(1);
    TickAt(0);
    TickAt(501);
    TickAt(1500);
    EXPECT_TRUE(Has(TickAt(2000), "EventFire OnPlayerDeath"));
    EXPECT_EQ(Death(), COverseer::kSequenceDirector);
    if (GetParam().heldMs > 0) {
        EXPECT_TRUE(TickAt(GetParam().heldMs - 1).empty());
        EXPECT_EQ(Death(), COverseer::kSequenceDirector);
    }
    const std::vector<std::string> orbit = TickAt(2);
    EXPECT_EQ(Death(), COverseer::kSequenceFinished);
    EXPECT_TRUE(Has(orbit, "_director.deactivate"));
}

INSTANTIATE_TEST_SUITE_P(Seconds, DirectorTime,
                         testing::Values(DirectorCase{"3", 3000}, DirectorCase{"0", 0}),
                         [](const testing::TestParamInfo<DirectorCase>& info) {
                             return std::string("Seconds") + info.param.seconds;
                         });

// --- The record of a won mission ---

TEST_F(OverseerEndSequences, TheFinalesFirstCompletionShowsTheCredits)
{
    stats.AddStoryMissionSequential("m16_fleet");
    CPropertySet step;
    step.SetProperty("Name", CValue("m16_fleet"));
    overseer->RecordMissionSuccess(&step);
    const std::vector<std::string> lines = StepLines(script.Take());
    EXPECT_TRUE(Has(lines, "mstat_SetMissionComplete m16_fleet, medium"));
    EXPECT_TRUE(Has(lines, "LoadPage OSCredits.page, c, true, 3"));
    EXPECT_FALSE(Has(lines, "RunScript OnRaiseSuccessMenu.con"));
    EXPECT_TRUE(ShouldSave());
}

struct LevelCase {
    const char* name;
    uint8_t recorded;
    const char* current;
    bool save;
    friend void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }
};

class RecordedLevel : public OverseerEndSequences, public testing::WithParamInterface<LevelCase> {};

TEST_P(RecordedLevel, ASecondCompletionSavesOnlyAtAHigherLevel)
{
    stats.AddStoryMissionSequential("m02");
    stats.SetMissionComplete("m02", GetParam().recorded);
    difficulty.SetLevelOfDifficulty(GetParam().current);
    CPropertySet step;
    step.SetProperty("Name", CValue("m02"));
    overseer->RecordMissionSuccess(&step);
    EXPECT_EQ(ShouldSave(), GetParam().save);
    // Done before: the retry menu with its immediate options.
    EXPECT_EQ(overseer->GetMenuLine(1), "OSPrivRetryRestartImd");
}

INSTANTIATE_TEST_SUITE_P(Levels, RecordedLevel,
                         testing::Values(LevelCase{"EasyThenMedium", 1, "medium", true},
                                         LevelCase{"EasyThenHard", 1, "hard", true},
                                         LevelCase{"MediumThenHard", 2, "hard", true},
                                         LevelCase{"MediumAgain", 2, "medium", false},
                                         LevelCase{"HardThenEasy", 3, "easy", false}),
                         [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

TEST_F(OverseerEndSequences, ANewMissionRaisesTheSuccessMenuAndABonusTheRetryMenu)
{
    stats.AddStoryMissionSequential("m03");
    stats.AddBonusMission("b01");
    CPropertySet step;
    step.SetProperty("Name", CValue("m03"));
    overseer->RecordMissionSuccess(&step);
    std::vector<std::string> lines = StepLines(script.Take());
    EXPECT_TRUE(Has(lines, "RunScript OnRaiseSuccessMenu.con"));
    EXPECT_EQ(overseer->GetMenuLine(2), "OSPrivSuccessQuit");
    EXPECT_EQ(overseer->GetMenuRequest(), 2);

    step.SetProperty("Name", CValue("b01"));
    overseer->RecordMissionSuccess(&step);
    lines = StepLines(script.Take());
    EXPECT_TRUE(Has(lines, "RunScript OnRaiseRetryMenu.con"));
    EXPECT_EQ(overseer->GetMenuLine(2), "OSPrivRetryQuitImd");
}

// --- Menus ---

TEST_F(OverseerEndSequences, SelectionSkipsOptionsWithoutWidgetsBothWays)
{
    CGameObject* restart = Widget("optrestart");
    CGameObject* quit = Widget("optquit");
    overseer->SetMenu({"", "optrestart", "optquit"}, {"", "a", "b"});
    overseer->SelectMenuOption2(true);
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 2);
    EXPECT_EQ(restart->GetProperty("currentstate").ToString(), "selected");
    overseer->SelectNextMenuOption();
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 3);
    EXPECT_EQ(restart->GetProperty("currentstate").ToString(), "unselected");
    EXPECT_EQ(quit->GetProperty("currentstate").ToString(), "selected");
    overseer->SelectNextMenuOption();
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 2);
    // Backward from option 2 passes the missing option 1 and lands on 3.
    overseer->SelectPreviousMenuOption();
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 3);
    overseer->SelectPreviousMenuOption();
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 2);
}

TEST_F(OverseerEndSequences, OnlyTheFirstOptionWaitsHalfASecondBetweenActivations)
{
    Widget("one");
    Widget("three");
    overseer->SetMenu({"one", "", "three"}, {"first", "", "third"});
    PassMs(501);
    overseer->SelectMenuOption1(true);
    StepLines(script.Take());
    overseer->ActivateMenuSelection();
    overseer->ActivateMenuSelection();
    EXPECT_EQ(StepLines(script.Take()), (std::vector<std::string>{"first"}));
    PassMs(501);
    overseer->ActivateMenuSelection();
    EXPECT_EQ(StepLines(script.Take()), (std::vector<std::string>{"first"}));
    overseer->SelectMenuOption3(true);
    overseer->ActivateMenuSelection();
    overseer->ActivateMenuSelection();
    EXPECT_EQ(StepLines(script.Take()), (std::vector<std::string>{"third", "third"}));
}

TEST_F(OverseerEndSequences, TheConfirmBoxsNoRebuildsThePauseMenu)
{
    CGameObject* pause = Widget("_pause");
    CGameObject* confirm = Widget("_confirm");
    Widget("optcontinue", Widget("pause", pause));
    CGameObject* confirmPage = Widget("confirm", confirm);
    Widget("optyes", confirmPage);
    Widget("optno", confirmPage);
    overseer->LoadMenuPages("m01");
    overseer->RaisePauseMenu();
    EXPECT_EQ(overseer->GetMenuRequest(), 1);
    overseer->PauseAskQuit();
    EXPECT_EQ(overseer->GetMenuRequest(), 3);
    EXPECT_EQ(overseer->GetMenuLine(0), "OSPrivConfirmYes");
    StepLines(script.Take());
    overseer->ConfirmNo();
    EXPECT_EQ(overseer->GetMenuRequest(), 1);
    EXPECT_EQ(StepLines(script.Take()).back(), "OSPrivPauseRestore");
    overseer->BuildPauseMenu();
    EXPECT_EQ(overseer->GetMenuLine(0), "OSPrivPauseContinue");
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 1);
}

TEST_F(OverseerEndSequences, AfterTheUnlockMessageTheSuccessMenuOffersOnlyQuit)
{
    Widget("quit");
    overseer->UseSuccessPage("quit");
    overseer->UnlockYes();
    EXPECT_EQ(overseer->GetMenuLine(0), "OSPrivSuccessContinue");
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 3);
    EXPECT_EQ(overseer->GetMenuRequest(), 2);
}

TEST_F(OverseerEndSequences, MissionTimeCountsMinutesPastTheHour)
{
    CGameObject* field = Widget("time");
    overseer->UseTimeField("time");
    tasks.SetGameTime((3600.0f + 2 * 60.0f + 5.0f) * 1000.0f);
    overseer->SetMissionTimeText();
    EXPECT_EQ(field->GetProperty("text").ToString(), "62:05");
}

TEST_F(OverseerEndSequences, ObjectiveWidgetsFollowTheStatuses)
{
    CGameObject* stats = Widget("stats", Widget("_stats"));
    CGameObject* objectives = Widget("objectives", Widget("_objectives"));
    const char* const keys[] = {"primary1", "primary2", "primary3", "primary4"};
    std::vector<CGameObject*> statsWidgets, objectiveWidgets;
    for (const char* key : keys) {
        statsWidgets.push_back(Widget(key, stats));
        objectiveWidgets.push_back(Widget(key, objectives));
    }
    overseer->SetPrimaryTotal(4);
    overseer->UpdateObjective(0, COverseer::kObjectiveFailed, 0);
    overseer->SetEndSequenceState(COverseer::kFailureSequence, 0);
    overseer->UpdateObjective(1, COverseer::kObjectiveCompleted, 0);
    overseer->UpdateObjective(2, COverseer::kObjectiveRevealed, 0);
    objectiveWidgets[0]->SetHidden(true);
    log.reset();
    log = std::make_unique<CLogRecorder>();
    overseer->RefreshObjectiveWidgets();
    const char* const expected[] = {"failed", "complete", "incomplete", "unrevealed"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(statsWidgets[i]->GetProperty("currentstate").ToString(), expected[i]) << keys[i];
    EXPECT_FALSE(objectiveWidgets[0]->IsHidden());
    EXPECT_TRUE(objectiveWidgets[3]->IsHidden());
    // Primaries 5 to 7 and the three bonus objectives have no stats widget.
    EXPECT_EQ(log->Count(kLogWarning, "Objective has no widget associated with it."), 6u);
}

TEST_F(OverseerEndSequences, QuittingTwiceStoresTheFirstExitCode)
{
    overseer->QuitGame(5);
    overseer->QuitGame(3);
    EXPECT_EQ(GetExitCode(), 5);
}

TEST_F(OverseerEndSequences, RetryRestartsBehindTheCurtainOrNamesTheStepToSaveFirst)
{
    overseer->RaiseRetryMenu(false, false);
    overseer->RetryRestart();
    EXPECT_TRUE(overseer->IsRestartRequested());
    EXPECT_FALSE(overseer->IsReturnToMissionScreen());

    // A save is due: the step is named for the interface to come back to.
    PlayStep({});
    script.SetGlobalVar("gShouldSave", CValue(true));
    overseer->RaiseRetryMenu(true, false);
    overseer->RetryRestartImmediate();
    CValue next;
    ASSERT_EQ(script.GetGlobalVar("OSNextStep", next), 0);
    EXPECT_EQ(next.ToString(), "m01");
    EXPECT_FALSE(overseer->IsRestartRequested());

    // None is due: a reloading retry rolls the mission back behind the
    // loading screen.
    script.SetGlobalVar("gShouldSave", CValue(false));
    overseer->RaiseRetryMenu(true, true);
    overseer->RetryRestartImmediate();
    EXPECT_EQ(overseer->GetStepPhase(), 3);
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 0);
}
