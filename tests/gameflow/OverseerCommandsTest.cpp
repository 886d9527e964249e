// The overseer's console commands and Game ARC operations, run as script
// lines on the initialised application with the overseer's table
// registered.
#include "gameflow/Overseer.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/PlatformStartup.h"
#include "core/TickCounter.h"
#include "core/ValueList.h"
#include "game/GameCommandFixture.h"
#include "gameflow/GameARC.h"
#include "gameflow/OverseerStandIn.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObject.h"
#include "input/ControllerMapper.h"
#include "mission/MissionMgrTask.h"
#include "platform/kernel/Timer.h"
#include "support/LogRecorder.h"
#include "weapons/Letterbox.h"

namespace {

// The per-frame driver is not part of these tests.
class CommandsTestOverseer : public COverseer {
public:
    int32_t Execute(float, float) override { return 0; }
    void SetState(uint8_t state) { mState = state; }
    void StartDemo() { mbDemoMissionRunning = true; mStartPageTimer.Reset(); mStartPageTimer.Start(); }
    CPS2Timer& StartPageTimer() { return mStartPageTimer; }
    CPS2Timer& PauseTimer() { return mPauseTimer; }
    void AllowPause() { mbPauseAllowed = true; }
    // One pulse of the real per-frame driver.
    int32_t Pulse() { return COverseer::Execute(0.0f, 0.0f); }
};

// Four steps: a plain one, a bonus and a training mission, and the last.
constexpr const char* kCommandsFlow =
    "step Intro\nType = script\nendstep\n"
    "step Bonus1\nType = mission\nendstep\n"
    "step Train1\nType = mission\nendstep\n"
    "step Last\nType = mission\nendstep\n";

// Maps that print their name when they are applied.
std::vector<std::pair<std::string, std::string>> CommandsItems()
{
    std::vector<std::pair<std::string, std::string>> items = {
        {"flow.game", kCommandsFlow},
        {"other.game", kCommandsFlow},
        {"OSDemoPause.page", "page pause\nwidget optcontinue, CTextField, 0, 0, 10, 10\n"
                             "widget optquit, CTextField, 0, 20, 10, 10\n"},
        {"OnRaisePauseMenu.con", "set $gPauseRaised = yes\n"}};
    for (const char* name : {"default", "trigger", "pilot", "pilot2"}) {
        const std::string n = name;
        items.emplace_back(n + ".ctrl", "btn_x, down, Print, " + n + "\n");
    }
    return items;
}

// Kernel ticks in a millisecond, rounded up (1700 ns a tick).
constexpr uint64_t kCommandsTicksPerMs = 589;

class OverseerCommands : public GameCommandTest {
protected:
    void SetUp() override
    {
        // A clock the test moves by hand, from before the game's timers.
        ResetKernelTimer();
        ResetTickCounter();
        SetKernelClockSource([this] { return now; });
        GameCommandTest::SetUp();
        Start(true, CommandsItems());
        // The test's overseer takes the rows and the names over from the
        // game's own.
        overseer = std::make_unique<CommandsTestOverseer>();
        ASSERT_EQ(StandInForTheGamesOverseer(*game, *overseer), 0);
        manager = game->GetMissionMgr();
        ASSERT_NE(manager, nullptr);
        GetClassManager()->RegisterObject("LevelOfDifficulty", static_cast<CTask*>(manager));
        log = std::make_unique<CLogRecorder>();
    }
    void TearDown() override
    {
        log.reset();
        GetClassManager()->UnregisterObject("LevelOfDifficulty");
        if (overseer) {
            overseer->FinishARCFile();
            overseer->DeleteInputRedirectors();
        }
        ReturnToTheGamesOverseer(game.get(), overseer.get());
        overseer.reset();
        GameCommandTest::TearDown();
        ResetKernelTimer();
        ResetTickCounter();
    }
    int32_t Line(const std::string& line) { return Run(line).result; }
    void PassMs(uint64_t ms) { now += ms * kCommandsTicksPerMs; }

    uint64_t now = 1;
    std::unique_ptr<CommandsTestOverseer> overseer;
    CMissionMgrTask* manager = nullptr;
    std::unique_ptr<CLogRecorder> log;
};

}  // namespace

// --- The table ---

TEST_F(OverseerCommands, UsageListsTheFortySevenNamesQuotedInTableOrder)
{
    std::list<std::string> lines;
    overseer->PrintCommandUsage(lines);
    const std::vector<std::string> names(lines.begin(), lines.end());
    ASSERT_EQ(names.size(), 47u);
    EXPECT_EQ(names[0], "\"LoadARCFile\"");
    EXPECT_EQ(names[7], "\"FinishARCFile\"");
    EXPECT_EQ(names[12], "\"SetMainControlMap\"");
    EXPECT_EQ(names[19], "\"Trigger\"");
    EXPECT_EQ(names[27], "\"SetNumPlayers\"");
    EXPECT_EQ(names[28], "\"OSPrivSelectNext\"");
    EXPECT_EQ(names[46], "\"OSPrivResetPauseTimer\"");
}

// Every row is bound; only the cut-scene end waits for the game flow.
TEST_F(OverseerCommands, RowsAnswerUnderNameAndAliasAndNoneIsUnimplemented)
{
    for (const char* line : {"RaiseUI", "UI+ 1", "RaiseUIEx 1, 2, 3, 4, 5", "UIEx+", "LowerUI", "UI-", "SetUIVariable a, b",
                             "OnMissionSuccess", "OnMissionFailure",
                             "OnPlayerDeath 2", "OnEndCreditsFinal", "RaisePauseMenu", "UpdateObjective 1, done",
                             "SetCategoryVolume music, 0.5", "catvol sfx, 1", "SetStereo true", "ShowCredits",
                             "Run2PMission m.wrl", "run2pm m.wrl", "OSPrivSelectNext", "OSPrivSelectPrev",
                             "OSPrivActivateSelection", "OSPrivPauseContinue", "OSPrivPauseRestart", "OSPrivPauseQuit",
                             "OSPrivPauseRealRestart", "OSPrivPauseRealQuit", "OSPrivPauseRestore",
                             "OSPrivRetryRestartImd", "OSPrivRetryQuitImd", "OSPrivRetryRestart", "OSPrivRetryQuit",
                             "OSPrivSuccessContinue", "OSPrivSuccessQuit", "OSPrivUnlockYes", "OSPrivConfirmYes",
                             "OSPrivConfirmNo"})
        EXPECT_NE(Line(line), kCommandUnimplemented) << line;
    SetExitCode(0);
}

// The row reaches the cut-scene start: a missing cut-scene is its failure,
// not the table's "not implemented".
TEST_F(OverseerCommands, StartCineractiveReadsItsArgumentsAndStartsTheCutscene)
{
    EXPECT_EQ(Line("StartCineractive"), kCommandWrongArgumentCount);
    EXPECT_EQ(Line("StartCineractive a, b, c, d"), kCommandWrongArgumentCount);
    const int32_t answer = Line("StartCineractive nosuchscene, $2, $3");
    EXPECT_NE(answer, kCommandUnimplemented);
    EXPECT_NE(answer, kCommandWrongArgumentCount);
}

TEST_F(OverseerCommands, UnregisteringWithdrawsEveryRow)
{
    ASSERT_EQ(Line("finish"), 0);
    overseer->UnregisterCommands(game->GetScriptEngine());
    for (const char* line : {"Trigger", "Finish", "LoadARCFile flow.game", "OSPrivResetPauseTimer", "UI+"})
        EXPECT_EQ(Line(line), kCommandUnrecognized) << line;
}

TEST_F(OverseerCommands, WrongArgumentCountsAnswer702AndChangeNothing)
{
    for (const char* line : {"LoadARCFile", "LoadARCFile flow.game, other.game", "RunARCFile flow.game, x",
                             "MoveToStep", "MoveToStep intro, last", "SetMainControlMap a, 1, 2", "SetNumPlayers",
                             "SetNumPlayers 1, 2"})
        EXPECT_EQ(Line(line), kCommandWrongArgumentCount) << line;
    EXPECT_EQ(overseer->GetARC(), nullptr);
    EXPECT_EQ(overseer->GetNumPlayers(), 1);
}

// --- The Game ARC ---

TEST_F(OverseerCommands, RunWithoutAnARCAnswersOneAndALoadStartsNoStep)
{
    EXPECT_EQ(Line("RunARCFile"), 1);
    EXPECT_EQ(Line("RestartARCFile"), 0);
    EXPECT_FALSE(overseer->IsARCRunning());

    EXPECT_EQ(Line("LoadARCFile Flow.game"), 0);
    ASSERT_NE(overseer->GetARC(), nullptr);
    EXPECT_TRUE(overseer->IsARCRunning());
    EXPECT_FALSE(overseer->IsStepPending());
    EXPECT_EQ(overseer->GetStepCount(), 4u);

    EXPECT_EQ(Line("RunARCFile"), 0);
    EXPECT_TRUE(overseer->IsStepPending());
    EXPECT_EQ(overseer->GetStepIndex(), 0u);
}

TEST_F(OverseerCommands, LoadingReleasesTheHeldARCAndAFailedLoadLeavesNone)
{
    ASSERT_EQ(Line("RunARCFile flow.game"), 0);
    EXPECT_TRUE(overseer->IsStepPending());
    ASSERT_EQ(Line("MoveToNextStep"), 0);
    EXPECT_EQ(overseer->GetStepIndex(), 1u);

    // Loading the same file again holds it once, from its first step.
    ASSERT_EQ(Line("LoadARCFile flow.game"), 0);
    ASSERT_NE(overseer->GetARC(), nullptr);
    EXPECT_EQ(overseer->GetARC()->GetRefCount(), 1u);
    EXPECT_EQ(overseer->GetStepIndex(), 0u);
    EXPECT_FALSE(overseer->IsStepPending());

    EXPECT_NE(Line("LoadARCFile missing.game"), 0);
    EXPECT_EQ(overseer->GetARC(), nullptr);
    EXPECT_FALSE(overseer->IsARCRunning());
    // Something that loads but is no game flow is not kept either.
    EXPECT_EQ(Line("LoadARCFile default.ctrl"), 1);
    EXPECT_EQ(overseer->GetARC(), nullptr);
    EXPECT_FALSE(overseer->IsARCRunning());
}

TEST_F(OverseerCommands, StepsMoveByNumberNameAndNeighbour)
{
    EXPECT_EQ(overseer->MoveToStepIndex(1), 1);
    EXPECT_EQ(Line("MoveToStep intro"), 1);
    ASSERT_EQ(Line("LoadARCFile flow.game"), 0);

    for (uint32_t number : {0u, 5u}) EXPECT_EQ(overseer->MoveToStepIndex(number), 1) << number;
    EXPECT_FALSE(overseer->IsStepPending());
    EXPECT_EQ(overseer->MoveToStepIndex(4), 0);
    EXPECT_TRUE(overseer->IsLastStep());
    EXPECT_EQ(Line("MoveToStep nowhere"), 1);
    EXPECT_EQ(Line("MoveToStep \" TRAIN1 \""), 0);
    EXPECT_EQ(overseer->GetStepIndex(), 2u);
    EXPECT_FALSE(overseer->IsLastStep());

    // Back to the first step, where a step back does nothing.
    EXPECT_EQ(Line("MoveToPreviousStep"), 0);
    EXPECT_EQ(Line("MoveToPreviousStep"), 0);
    EXPECT_EQ(Line("MoveToPreviousStep"), 0);
    EXPECT_EQ(overseer->GetStepIndex(), 0u);
    EXPECT_EQ(Line("RedoCurrentStep"), 0);
    EXPECT_TRUE(overseer->IsStepPending());
}

TEST_F(OverseerCommands, NextStepAfterTheLastStopsTheARCButKeepsIt)
{
    ASSERT_EQ(Line("RunARCFile flow.game"), 0);
    ASSERT_EQ(Line("MoveToStep last"), 0);
    EXPECT_EQ(Line("MoveToNextStep"), 0);
    EXPECT_FALSE(overseer->IsARCRunning());
    EXPECT_FALSE(overseer->IsStepPending());
    EXPECT_EQ(overseer->GetStepIndex(), 0u);
    EXPECT_EQ(overseer->GetStepCount(), 0u);
    EXPECT_EQ(overseer->MoveToNextStep(), 1);
    EXPECT_EQ(overseer->RedoCurrentStep(), 1);

    // Held still, so it restarts; finished, it is gone.
    EXPECT_EQ(Line("Restart"), 0);
    EXPECT_TRUE(overseer->IsARCRunning());
    EXPECT_TRUE(overseer->IsStepPending());
    EXPECT_EQ(Line("Finish"), 0);
    EXPECT_EQ(overseer->GetARC(), nullptr);
    EXPECT_FALSE(overseer->IsARCRunning());
    EXPECT_EQ(overseer->RestartARCFile(), 1);
}

namespace {

struct CommandsStepKindCase {
    const char* name;
    const char* step;
    bool bonus;
    bool training;
    const char* difficulty;
    friend void PrintTo(const CommandsStepKindCase& c, std::ostream* os) { *os << c.name; }
};

class MoveToStepKind : public OverseerCommands, public testing::WithParamInterface<CommandsStepKindCase> {};

}  // namespace

TEST_P(MoveToStepKind, BonusAndTrainingMissionsArePlayedAtMedium)
{
    const CommandsStepKindCase& c = GetParam();
    ASSERT_EQ(Line("mstat_AddBonusMission bonus1"), 0);
    ASSERT_EQ(Line("mstat_AddTrainingMissionSequential train1"), 0);
    ASSERT_EQ(Line("lodiff hard"), 0);
    overseer->SetBonusMission(!c.bonus);
    overseer->SetTrainingMission(!c.training);
    ASSERT_EQ(Line("LoadARCFile flow.game"), 0);

    EXPECT_EQ(Line(std::string("MoveToStep ") + c.step), 0);
    EXPECT_EQ(overseer->IsBonusMission(), c.bonus);
    EXPECT_EQ(overseer->IsTrainingMission(), c.training);
    EXPECT_EQ(manager->GetLevelOfDifficulty(), c.difficulty);
    EXPECT_TRUE(overseer->IsStepPending());
}

INSTANTIATE_TEST_SUITE_P(Kinds, MoveToStepKind,
                         testing::Values(CommandsStepKindCase{"Bonus", "Bonus1", true, false, "medium"},
                                         CommandsStepKindCase{"Training", "train1", false, true, "medium"},
                                         CommandsStepKindCase{"Story", "last", false, false, "hard"}),
                         [](const testing::TestParamInfo<CommandsStepKindCase>& info) { return std::string(info.param.name); });

// --- Trigger ---

TEST_F(OverseerCommands, TriggerAdvancesTheStartScreensOnceUntilItsMapReturns)
{
    struct Move {
        uint8_t from;
        uint8_t to;
    };
    for (const Move& move : {Move{5, 6}, Move{2, 3}, Move{4, 4}, Move{0, 0}, Move{7, 7}}) {
        overseer->PushTriggerMap();
        overseer->SetState(move.from);
        EXPECT_EQ(Line("Trigger"), 0);
        EXPECT_EQ(overseer->GetOverseerState(), move.to) << int(move.from);
        EXPECT_TRUE(overseer->IsTriggerBlocked());
    }
    // A second trigger before the map is pushed again does nothing.
    overseer->SetState(5);
    EXPECT_EQ(Line("Trigger"), 0);
    EXPECT_EQ(overseer->GetOverseerState(), 5);
    overseer->PushTriggerMap();
    EXPECT_EQ(Line("Trigger"), 0);
    EXPECT_EQ(overseer->GetOverseerState(), 6);
}

TEST_F(OverseerCommands, TriggerEndsAnAttractDemoOnlyAfterTwoMinutes)
{
    CGOBCreateArgs args("_letterboxoverseer");
    auto* curtain = dynamic_cast<CLetterbox*>(GetClassManager()->CreateObjectByName("CLetterbox", &args));
    ASSERT_NE(curtain, nullptr);
    curtain->SetBuiltinProperty("fullscreen", CValue(true));
    overseer->SetCurtain(curtain);
    overseer->HideCurtain();
    overseer->SetState(9);
    overseer->StartDemo();

    PassMs(119000);
    overseer->PushTriggerMap();
    EXPECT_EQ(Line("Trigger"), 0);
    EXPECT_TRUE(curtain->IsHidden());
    EXPECT_TRUE(overseer->StartPageTimer().IsRunning());

    PassMs(2000);
    overseer->PushTriggerMap();
    EXPECT_EQ(Line("Trigger"), 0);
    EXPECT_FALSE(curtain->IsHidden());
    EXPECT_EQ(curtain->GetState(), CLetterbox::kShowing);
    EXPECT_FALSE(overseer->StartPageTimer().IsRunning());
    EXPECT_EQ(overseer->StartPageTimer().GetElapsedMs(), 0);
    EXPECT_EQ(overseer->GetOverseerState(), 9);
    overseer->SetCurtain(nullptr);
}

// --- The small rows ---

TEST_F(OverseerCommands, MainControlMapGoesToTheNumberedPlayer)
{
    EXPECT_EQ(Line("SetMainControlMap dir/pilot.ctrl, 2"), 0);
    EXPECT_EQ(overseer->GetPlayerBaseMap(1), "pilot2");
    EXPECT_EQ(overseer->GetPlayerBaseMap(0), "default");
    EXPECT_EQ(Line("SetMainControlMap Pilot, 0"), 0);
    EXPECT_EQ(overseer->GetPlayerBaseMap(0), "pilot");
    for (const char* line : {"SetMainControlMap pilot, 3", "SetMainControlMap pilot, x", "SetMainControlMap pilot, -1",
                             "SetMainControlMap pilot, 1.5", "SetMainControlMap", "SetMainControlMap \" dir/.ctrl\""})
        EXPECT_EQ(Line(line), 1) << line;
    EXPECT_EQ(overseer->GetPlayerBaseMap(0), "pilot");
    EXPECT_EQ(overseer->GetPlayerBaseMap(1), "pilot2");
}

TEST_F(OverseerCommands, PlayerCountTakesOneOrTwo)
{
    EXPECT_EQ(Line("SetNumPlayers 2"), 0);
    EXPECT_EQ(overseer->GetNumPlayers(), 2);
    EXPECT_TRUE(log->Has(kLogInfo, "We now have 2 players."));
    for (const char* line : {"SetNumPlayers 3", "SetNumPlayers 0", "SetNumPlayers x", "SetNumPlayers 1.5"})
        EXPECT_EQ(Line(line), 1) << line;
    EXPECT_EQ(overseer->GetNumPlayers(), 2);
    EXPECT_EQ(Line("SetNumPlayers 1"), 0);
    EXPECT_EQ(overseer->GetNumPlayers(), 1);
}

TEST_F(OverseerCommands, CreditsDeferralCountsFramesOneByDefault)
{
    EXPECT_EQ(Line("ShowCreditsDefer"), 0);
    EXPECT_EQ(overseer->GetCreditsCountdown(), 1u);
    EXPECT_EQ(Line("ShowCreditsDefer 30"), 0);
    EXPECT_EQ(overseer->GetCreditsCountdown(), 30u);
    for (const char* line : {"ShowCreditsDefer -1", "ShowCreditsDefer soon", "ShowCreditsDefer 1e12"})
        EXPECT_EQ(Line(line), 1) << line;
    EXPECT_EQ(overseer->GetCreditsCountdown(), 30u);
}

TEST_F(OverseerCommands, ResetPauseTimerRestartsTheRunningTimer)
{
    PassMs(800);
    EXPECT_GE(overseer->PauseTimer().GetElapsedMs(), 800);
    EXPECT_EQ(Line("OSPrivResetPauseTimer"), 0);
    EXPECT_EQ(overseer->PauseTimer().GetElapsedMs(), 0);
    EXPECT_TRUE(overseer->PauseTimer().IsRunning());
}

TEST(OverseerCineractiveArguments, UnfilledParametersCountAsEmpty)
{
    std::string texts[3];
    EXPECT_EQ(COverseer::ReadCineractiveArguments(CValueList("x, $2, $3", ','), texts), 0);
    EXPECT_EQ(texts[0], "x");
    EXPECT_EQ(texts[1], "");
    EXPECT_EQ(texts[2], "");
    EXPECT_EQ(COverseer::ReadCineractiveArguments(CValueList("x, $3, $2", ','), texts), 0);
    EXPECT_EQ(texts[1], "$3");
    EXPECT_EQ(texts[2], "$2");
    EXPECT_EQ(COverseer::ReadCineractiveArguments(CValueList("x", ','), texts), 0);
    EXPECT_EQ(texts[1], "");
    EXPECT_EQ(COverseer::ReadCineractiveArguments(CValueList(), texts), kCommandWrongArgumentCount);
    EXPECT_EQ(COverseer::ReadCineractiveArguments(CValueList("a, b, c, d", ','), texts), kCommandWrongArgumentCount);
}

// --- The overseer seen as the mission's player information ---

namespace {

struct CommandsLevelCase {
    const char* name;
    const char* line;
    uint8_t players;
    const char* difficulty;
    const char* logged;
    friend void PrintTo(const CommandsLevelCase& c, std::ostream* os) { *os << c.name; }
};

class OverseerPlayerInfo : public OverseerCommands, public testing::WithParamInterface<CommandsLevelCase> {};

}  // namespace

TEST_P(OverseerPlayerInfo, LevelOfDifficultySetsTheOverseersPlayerCount)
{
    const CommandsLevelCase& c = GetParam();
    GetClassManager()->RegisterObject("MissionPlayerInfo", static_cast<CTask*>(overseer.get()));
    overseer->SetNumPlayers(c.players == 2 ? 1 : 2);
    EXPECT_EQ(Line(c.line), 0);
    EXPECT_EQ(overseer->GetNumPlayers(), c.players);
    EXPECT_EQ(manager->GetLevelOfDifficulty(), c.difficulty);
    EXPECT_TRUE(log->Has(kLogInfo, std::string("Mission mgr level of difficulty set to be ") + c.logged + "."));
}

INSTANTIATE_TEST_SUITE_P(Levels, OverseerPlayerInfo,
                         testing::Values(CommandsLevelCase{"Cooperative", "SetLevelOfDifficulty Cooperative", 2, "hard",
                                                   "cooperative"},
                                         CommandsLevelCase{"Unknown", "lodiff nightmare", 1, "medium", "medium"}),
                         [](const testing::TestParamInfo<CommandsLevelCase>& info) { return std::string(info.param.name); });

// --- The rows of the end sequences, the menus and the sounds ---

TEST_F(OverseerCommands, UserInterfaceRowsWarnWithoutAnInterface)
{
    EXPECT_EQ(Line("RaiseUIEx 1, 2, 3, 4"), kCommandWrongArgumentCount);
    EXPECT_FALSE(log->Has(kLogWarning, "RaiseUI: There is no user-interface object installed."));
    EXPECT_EQ(Line("RaiseUIEx 1, 2, 3, 4, 5"), 0);
    EXPECT_EQ(log->Count(kLogWarning, "RaiseUI: There is no user-interface object installed."), 1u);
    EXPECT_EQ(Line("SetUIVariable a"), kCommandWrongArgumentCount);
    EXPECT_EQ(Line("LowerUI"), 0);
    EXPECT_FALSE(overseer->IsUserInterfaceLowered());
    EXPECT_EQ(log->Count(kLogWarning, "RaiseUI: There is no user-interface object installed."), 2u);
}

TEST_F(OverseerCommands, UpdateObjectiveReadsItsWordsAndRefusesAShortLine)
{
    EXPECT_EQ(Line("UpdateObjective 1"), 1);
    EXPECT_EQ(Line("UpdateObjective 0, complete"), 1);
    EXPECT_EQ(Line("UpdateObjective 1, Reveal"), 0);
    EXPECT_EQ(overseer->GetPrimaryStatus(0), COverseer::kObjectiveRevealed);
    EXPECT_EQ(Line("UpdateObjective 3, complete, BONUS"), 0);
    EXPECT_EQ(overseer->GetBonusStatus(2), COverseer::kObjectiveCompleted);
    EXPECT_EQ(Line("UpdateObjective 4, complete, bonus"), 1);
    EXPECT_EQ(Line("UpdateObjective 1, completed, hidden"), 0);
    EXPECT_EQ(overseer->GetHiddenStatus(), COverseer::kObjectiveCompleted);
}

TEST_F(OverseerCommands, DialogVolumeKeepsAFloorAndUnknownCategoriesAreRefused)
{
    EXPECT_EQ(Line("SetCategoryVolume dialog, 2.0"), 0);
    EXPECT_FLOAT_EQ(overseer->GetDialogueVolume(), 1.0f);
    EXPECT_EQ(Line("SetCategoryVolume Dialog, -1.0"), 0);
    EXPECT_FLOAT_EQ(overseer->GetDialogueVolume(), 0.15f);
    EXPECT_EQ(Line("catvol music, 0.25"), 0);
    EXPECT_FLOAT_EQ(overseer->GetMusicVolume(), 0.25f);
    EXPECT_EQ(Line("SetCategoryVolume loud, 1"), 0);
    EXPECT_TRUE(log->Has(kLogError, "Invalid volume category \"loud\" specified."));
    // A volume that is no number changes nothing.
    EXPECT_EQ(Line("SetCategoryVolume dialog, nan"), 1);
    EXPECT_FLOAT_EQ(overseer->GetDialogueVolume(), 0.15f);
    EXPECT_EQ(Line("SetCategoryVolume music"), kCommandWrongArgumentCount);
}

TEST_F(OverseerCommands, TwoPlayerMissionBecomesAStepOfTheARC)
{
    EXPECT_EQ(Line("Run2PMission"), kCommandWrongArgumentCount);
    EXPECT_TRUE(log->Has(kLogError, "Wrong number of arguments: use \"run2pmission <mission.wrl>\"."));
    // Without an ARC the default one is loaded, and the sample has none.
    EXPECT_EQ(Line("Run2PMission m05.wrl"), 1);
    EXPECT_TRUE(log->Has(kLogError, "Unable to create a temporary arc file, sorry."));

    ASSERT_EQ(Line("LoadARCFile flow.game"), 0);
    EXPECT_EQ(Line("run2pm dir/M05.wrl"), 0);
    ASSERT_EQ(overseer->GetARC()->GetStepCount(), 5u);
    EXPECT_EQ(overseer->GetStepIndex(), 4u);
    EXPECT_TRUE(overseer->IsStepPending());
    CPropertySet* step = overseer->GetARC()->GetStep(4);
    EXPECT_EQ(step->GetProperty("Name").ToString(), "m05");
    EXPECT_EQ(step->GetProperty("Type").ToString(), "Mission");
    EXPECT_EQ(step->GetProperty("NumPlayers").AsULong(), 2u);
    EXPECT_EQ(step->GetProperty("Mission").ToString(), "m05.wrl");
}

TEST_F(OverseerCommands, TwoPauseRequestsWithinHalfASecondPauseOnceAndThePulseRaisesTheMenu)
{
    overseer->SetState(9);
    overseer->LoadMenuPages("m01");
    CGameObject* pause = CAbsGameObjectDB::GetGOD()->FindObjectByName("_pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(pause->IsHidden());
    EXPECT_EQ(Line("RaisePauseMenu"), 0);
    EXPECT_FALSE(overseer->IsPauseRequested());
    overseer->AllowPause();
    PassMs(600);
    EXPECT_EQ(Line("RaisePauseMenu"), 0);
    EXPECT_TRUE(overseer->IsPauseRequested());
    overseer->Pulse();
    EXPECT_FALSE(overseer->IsPauseRequested());
    EXPECT_EQ(overseer->GetMenuRequest(), 1);
    // The second request within half a second of the first asks nothing.
    PassMs(100);
    EXPECT_EQ(Line("RaisePauseMenu"), 0);
    EXPECT_FALSE(overseer->IsPauseRequested());
    CValue raised;
    EXPECT_EQ(game->GetScriptEngine()->GetGlobalVar("gPauseRaised", raised), 0);
    EXPECT_EQ(raised.ToString(), "yes");
    EXPECT_FALSE(pause->IsHidden());
    EXPECT_EQ(overseer->GetMenuLine(0), "OSPrivPauseContinue");
    EXPECT_EQ(overseer->GetSelectedMenuOption(), 1);
}

TEST_F(OverseerCommands, TriggerInTheDirectorPhaseRequestsARestartOnce)
{
    overseer->SetState(9);
    overseer->PushTriggerMap();
    overseer->SetEndSequenceState(COverseer::kDeathSequence, COverseer::kSequenceDirector);
    EXPECT_EQ(Line("Trigger"), 0);
    EXPECT_TRUE(overseer->IsRestartRequested());
    EXPECT_FALSE(overseer->IsReturnToMissionScreen());
    // Taken once until the trigger map returns.
    overseer->SetEndSequenceState(COverseer::kDeathSequence, 0);
    overseer->SetEndSequenceState(COverseer::kFailureSequence, COverseer::kSequenceDirector);
    CLetterboxEvent closed;
    closed.ucKind = CLetterboxEvent::kFullyShown;
    overseer->HandleLetterboxEvent(closed);
    EXPECT_FALSE(overseer->IsRestartRequested());
    EXPECT_EQ(Line("Trigger"), 0);
    EXPECT_FALSE(overseer->IsRestartRequested());
    overseer->PushTriggerMap();
    EXPECT_EQ(Line("Trigger"), 0);
    EXPECT_TRUE(overseer->IsRestartRequested());
}
