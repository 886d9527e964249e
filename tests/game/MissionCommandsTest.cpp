// The mission-manager commands, run as script lines on the initialised
// application.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/CommandSource.h"
#include "core/Log.h"
#include "core/PlatformStartup.h"
#include "game/GameCommandFixture.h"
#include "gameflow/Overseer.h"
#include "god/GameObjectClass.h"
#include "mission/MissionAction.h"
#include "mission/MissionMgrTask.h"
#include "mission/TimeConditions.h"
#include "support/LogRecorder.h"
#include "support/MissionTestObjects.h"

namespace {

class MissionCommands : public GameCommandTest {
protected:
    void SetUp() override
    {
        GameCommandTest::SetUp();
        Start(true, {{"one.con", "set $first = one\n"},
                     {"two.con", "set $second = $first\n"},
                     {"own.con", "set $own = ran\n"},
                     {"fails.con", "NoSuchCommand\n"},
                     {"mission.wrl", "#VRML V2.0 utf8\nGroup { }\n"}});
        manager = game->GetMissionMgr();
        ASSERT_NE(manager, nullptr);
        // As the staged start-up publishes it.
        GetClassManager()->RegisterObject("LevelOfDifficulty", static_cast<CTask*>(manager));
        // The overseer's player information joins where a case asks for it.
        GetClassManager()->UnregisterObject("MissionPlayerInfo");
        log = std::make_unique<CLogRecorder>();
    }
    void TearDown() override
    {
        log.reset();
        GetClassManager()->UnregisterObject("MissionPlayerInfo");
        GameCommandTest::TearDown();
    }

    // The line's result, with the log lines and their levels kept in `log`.
    int32_t Line(const std::string& line, std::string* errorText = nullptr)
    {
        CaptureStdout quiet;
        std::string text;
        int32_t errorArgument = 0;
        const int32_t result = game->GetScriptEngine()->ExecuteLine(line, text, errorArgument, nullptr);
        if (errorText) *errorText = text;
        return result;
    }
    // The variable's text, or "<unset>".
    std::string Var(const std::string& name)
    {
        CValue value;
        if (game->GetScriptEngine()->GetGlobalVar(name, value) != 0) return "<unset>";
        return value.ToString();
    }
    void SetVar(const std::string& name, const std::string& text)
    {
        ASSERT_EQ(game->GetScriptEngine()->SetGlobalVar(name, CValue(text)), 0);
    }
    // A message-driven condition that never runs out, with a recording
    // action and, when given, a script action of those lines before it.
    CTestMessageCondition* Condition(const std::string& name, std::vector<std::string> lines = {})
    {
        auto* condition = new CTestMessageCondition(name);
        condition->SetRepeats(0);
        if (!lines.empty()) {
            auto* script = new CScriptAction;
            for (const std::string& line : lines) script->AddCommandLine(line);
            condition->AddAction(script);
        }
        condition->AddAction(new CRecordingAction(journal, name));
        EXPECT_EQ(manager->ActivateCondition(condition, 1), 0);
        return condition;
    }
    int Executions(const std::string& name) const
    {
        int n = 0;
        for (const std::string& entry : journal) n += entry == name + ":execute";
        return n;
    }
    // One pass of the manager with game time passing.
    void Pass()
    {
        CaptureStdout quiet;
        manager->Execute(16.0f, 16.0f);
    }
    void RegisterPlayers(uint8_t count, bool bonus = false, bool training = false)
    {
        // The game's overseer, as the application publishes it.
        COverseer* overseer = game->GetOverseer();
        overseer->SetNumPlayers(count);
        overseer->SetBonusMission(bonus);
        overseer->SetTrainingMission(training);
        GetClassManager()->RegisterObject("MissionPlayerInfo", static_cast<CTask*>(overseer));
    }

    CMissionMgrTask* manager = nullptr;
    std::vector<std::string> journal;
    // Installed after the console, which takes the log when it is made.
    std::unique_ptr<CLogRecorder> log;
};

// --- Difficulty ---

struct DifficultyCase {
    const char* name;
    const char* line;
    uint8_t playersBefore;
    uint8_t playersAfter;
    const char* difficulty;
    const char* logged;
    friend void PrintTo(const DifficultyCase& c, std::ostream* os) { *os << c.name; }
};

class SetLevelOfDifficulty : public MissionCommands, public testing::WithParamInterface<DifficultyCase> {};

TEST_P(SetLevelOfDifficulty, SetsThePlayerCountAndTheDifficultyName)
{
    const DifficultyCase& c = GetParam();
    RegisterPlayers(c.playersBefore);
    EXPECT_EQ(Line(c.line), 0);
    EXPECT_EQ(game->GetOverseer()->GetNumPlayers(), c.playersAfter);
    EXPECT_EQ(manager->GetLevelOfDifficulty(), c.difficulty);
    EXPECT_TRUE(log->Has(kLogInfo, std::string("Mission mgr level of difficulty set to be ") + c.logged + "."));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SetLevelOfDifficulty,
    testing::Values(DifficultyCase{"Cooperative", "SetLevelOfDifficulty Cooperative", 1, 2, "hard", "cooperative"},
                    DifficultyCase{"Unknown", "lodiff nightmare", 2, 1, "medium", "medium"},
                    DifficultyCase{"HardTrimmed", "lodiff \" HARD \"", 2, 1, "hard", "hard"}),
    [](const testing::TestParamInfo<DifficultyCase>& info) { return std::string(info.param.name); });

TEST_F(MissionCommands, SetLevelOfDifficultyWithoutPlayerInfoOrMonitor)
{
    EXPECT_EQ(Line("lodiff easy"), 0);
    EXPECT_EQ(manager->GetLevelOfDifficulty(), "easy");
    GetClassManager()->UnregisterObject("LevelOfDifficulty");
    EXPECT_EQ(Line("lodiff hard"), 0);
    EXPECT_TRUE(log->Has(kLogInfo, "Level of difficulty monitor does not exist!"));
    EXPECT_EQ(manager->GetLevelOfDifficulty(), "easy");
}

// --- Argument counts and fixed answers ---

TEST_F(MissionCommands, OnlyTheListedRowsAnswerAWrongArgumentCount)
{
    for (const char* line : {"lodiff", "lodiff a, b", "Overload a, b", "destroyevent", "destroyevent a, b", "addbase",
                             "addbasecut", "addbonusall b", "addbonusreq b, m", "bonusunlocked", "getbonusreqmiss b",
                             "getbonusreqmedal b", "getbonusreqcomplete b"})
        EXPECT_EQ(Line(line), kCommandWrongArgumentCount) << line;
    for (const char* line : {"mstatus", "SetMissionStatus m", "mcomplete", "gstatus m", "SetGoalsCompleted m",
                             "MakeBonusMissionToggleable b", "ToggleBonusMission", "timer+", "showconds 1, 1, 1",
                             "AddReplacementConScripts CActor", "enablecond", "eventfire"})
        EXPECT_EQ(Line(line), 0) << line;
    EXPECT_EQ(Line("LoadMission a, b"), kCommandWrongArgumentCount);
    EXPECT_EQ(Line("RunM a, b"), kCommandWrongArgumentCount);
    EXPECT_EQ(Line("LoadMission"), 0);
    EXPECT_EQ(Line("RunMission"), 0);
}

// The two rows are the overseer's mission load: a mission the packs lack is
// the load's failure, not the table's "not implemented". The failed load
// left nothing to play: without a front end the game ends as after a step
// whose mission cannot load, with the failure code and the reason.
TEST_F(MissionCommands, LoadAndRunMissionGoThroughTheOverseersLoad)
{
    int quits = 0;
    game->GetScriptEngine()->RemoveCommands("Quit");
    game->GetScriptEngine()->RegisterCommand("Quit", "", &quits, [](void* owner, CValueList&, std::string&, int32_t&) {
        ++*static_cast<int*>(owner);
        return 0;
    });
    for (const char* line : {"LoadMission nosuchmission.wrl", "RunM nosuchmission.wrl"}) {
        SetExitCode(0);
        CLogRecorder log;
        const int32_t answer = Line(line);
        EXPECT_NE(answer, 0) << line;
        EXPECT_NE(answer, kCommandUnimplemented) << line;
        EXPECT_EQ(GetExitCode(), kExitCodeStartFailed) << line;
        EXPECT_TRUE(log.Has(kLogError, "Could not load mission \"nosuchmission.wrl\"")) << line;
        EXPECT_TRUE(log.Has(kLogError, "left no mission to play: Failed to load mission resource. The game ends."))
            << line;
    }
    EXPECT_EQ(quits, 2);
    SetExitCode(0);
}

struct AnswerCase {
    const char* name;
    const char* line;
    const char* variable;
    const char* value;
    friend void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }
};

class FixedAnswers : public MissionCommands, public testing::WithParamInterface<AnswerCase> {};

TEST_P(FixedAnswers, LandInTheNamedVariable)
{
    const AnswerCase& c = GetParam();
    SetVar(c.variable, "stale");
    EXPECT_EQ(Line(c.line), 0);
    EXPECT_EQ(Var(c.variable), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FixedAnswers,
    testing::Values(AnswerCase{"MissionStatus", "mstatus m1", "greturn", "incomplete"},
                    AnswerCase{"MissionStatusNamed", "GetMissionStatus m1, status", "status", "incomplete"},
                    AnswerCase{"GoalStatusDefaultsToReturn", "gstatus m1, 2", "return", ""},
                    AnswerCase{"BonusUnlocked", "bonusunlocked b1", "greturn", "false"},
                    AnswerCase{"RequiredMissionNamed", "getbonusreqmiss b1, 1, required", "required", "None"},
                    AnswerCase{"RequiredMedal", "getbonusreqmedal b1, 2", "greturn", "None"},
                    AnswerCase{"RequiredIsComplete", "getbonusreqcomplete b1, 0", "greturn", "Incomplete"},
                    AnswerCase{"BonusToggleState", "GetBonusMissionToggleState b1, state", "state", "None"},
                    AnswerCase{"HighestSelectable", "selectmission", "greturn", ""},
                    AnswerCase{"MissionToSelect", "GetMissionToSelect pick", "pick", ""},
                    AnswerCase{"NumExtraBonuses", "GetNumExtraBonuses", "greturn", "0"},
                    AnswerCase{"ExtraBonusName", "GetExtraBonusName 1, name", "name", ""},
                    AnswerCase{"ExtraBonusDescription", "GetExtraBonusDescription", "greturn", ""},
                    AnswerCase{"ExtraBonusToggleState", "GetExtraBonusToggleState 1", "greturn", "None"}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

TEST_F(MissionCommands, GoalRowsTakeGoalsOneToThreeAndCountsUpToThree)
{
    SetVar("return", "stale");
    EXPECT_EQ(Line("gstatus m1, 4"), 0);
    EXPECT_TRUE(log->Has(kLogWarning, "Unable to comply. Use GetGoalStatus <mission>, <1|2|3> [,<returnvar name>]."));
    EXPECT_EQ(Var("return"), "stale");
    EXPECT_EQ(Line("gstatus m1, 2"), 0);
    EXPECT_EQ(Var("return"), "");
    EXPECT_EQ(Var("greturn"), "<unset>");
    EXPECT_TRUE(log->Has(kLogInfo, "Goal status  placed in $return."));

    EXPECT_EQ(Line("SetGoalsCompleted m1, 3"), 0);
    EXPECT_TRUE(log->Has(kLogInfo, "Goals completed set to 3."));
    for (const char* line : {"SetGoalsCompleted m1, 4", "SetGoalsCompleted m1, 259", "SetGoalsCompleted m1, -1"}) {
        log->lines.clear();
        EXPECT_EQ(Line(line), 0);
        EXPECT_TRUE(log->Has(kLogWarning, "Unable to comply. Use SetGoalsCompleted <mission>, <0|1|2|3>.")) << line;
    }
    EXPECT_EQ(Line("SetMissionStatus M1, Hard"), 0);
    EXPECT_TRUE(log->Has(kLogInfo, "Mission status of M1 set to hard."));
    EXPECT_EQ(Line("SetMissionStatus m1, brilliant"), 0);
    EXPECT_TRUE(log->Has(kLogWarning, "Unable to comply. Use SetMissionStatus"));
    EXPECT_EQ(Line("mcomplete m1"), 0);
    EXPECT_TRUE(log->Has(kLogInfo, "m1 set to be complete."));
    EXPECT_EQ(Line("addbonusall b1, 4"), 0);
    EXPECT_TRUE(log->Has(kLogInfo, "You must specify three goals or fewer."));
}

TEST_F(MissionCommands, DisplayStatusInfoPrintsBothTables)
{
    EXPECT_EQ(Line("mmgrstatus"), 0);
    EXPECT_EQ(log->Count(kLogInfo, "                    STATUS DATA"), 1u);
    EXPECT_EQ(log->Count(kLogInfo, "                    GOAL DATA"), 1u);
    EXPECT_EQ(Line("clearsavedmdata"), 0);
}

// --- Conditions and timers ---

struct FireCase {
    const char* name;
    const char* line;
    std::vector<std::string> expected;  // arg1 to arg9
    friend void PrintTo(const FireCase& c, std::ostream* os) { *os << c.name; }
};

class FireMMgrEvent : public MissionCommands, public testing::WithParamInterface<FireCase> {};

TEST_P(FireMMgrEvent, SetsTheGivenArgumentsAndUnsetsTheRestUpToEight)
{
    const FireCase& c = GetParam();
    Condition("alarm");
    for (int i = 1; i <= 9; ++i) SetVar("arg" + std::to_string(i), "old");
    EXPECT_EQ(Line(c.line), 0);
    std::vector<std::string> seen;
    for (int i = 1; i <= 9; ++i) seen.push_back(Var("arg" + std::to_string(i)));
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(Executions("alarm"), 1);
    EXPECT_TRUE(log->Has(kLogInfo, "Mission manager fired event alarm."));
}

const std::vector<std::string> kUnsetFromTwo = {"v1",      "<unset>", "<unset>", "<unset>", "<unset>",
                                                "<unset>", "<unset>", "<unset>", "old"};

INSTANTIATE_TEST_SUITE_P(
    Values, FireMMgrEvent,
    testing::Values(FireCase{"OneValue", "eventfire alarm, v1", kUnsetFromTwo},
                    FireCase{"NineValues", "FireMMgrEvent ALARM, 1, 2, 3, 4, 5, 6, 7, 8, 9",
                             {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
                    FireCase{"NameAlone", "eventfire alarm",
                             {"old", "old", "old", "old", "old", "old", "old", "old", "old"}}),
    [](const testing::TestParamInfo<FireCase>& info) { return std::string(info.param.name); });

TEST_F(MissionCommands, ConditionRowsReportUnknownNamesAndUsage)
{
    EXPECT_EQ(Line("eventfire ghost"), 0);
    EXPECT_TRUE(log->Has(kLogWarning, "Mission manager does not contain an event ghost."));
    EXPECT_EQ(Line("eventfire"), 0);
    EXPECT_TRUE(log->Has(kLogError, "Fire mission mgr event takes one argument: the event to fire off."));
    EXPECT_EQ(Line("enablecond a, b"), 0);
    EXPECT_TRUE(log->Has(kLogError, "Enable condition takes one argument: the name of the condition to enable."));
    EXPECT_EQ(Line("disablecond Ghost"), 0);
    EXPECT_TRUE(log->Has(kLogWarning, "Mission manager does not contain an event Ghost."));
    EXPECT_EQ(Line("destroyevent ghost"), 0);
}

TEST_F(MissionCommands, EnableAndDisableReachTheCondition)
{
    CTestMessageCondition* alarm = Condition("alarm");
    EXPECT_EQ(Line("disablecond Alarm"), 0);
    EXPECT_FALSE(alarm->IsEnabled());
    EXPECT_TRUE(log->Has(kLogInfo, "Mission manager disabled event alarm."));
    EXPECT_EQ(Line("enablecond alarm"), 0);
    EXPECT_TRUE(alarm->IsEnabled());
    EXPECT_TRUE(log->Has(kLogInfo, "Mission manager enabled event alarm."));
}

TEST_F(MissionCommands, ShowConditionsListsActivatedOrAllAndNothingWithThreeArguments)
{
    Condition("beta");
    Condition("alpha");
    manager->AddCondition(new CTestMessageCondition("dormant"));
    auto names = [&] {
        std::vector<std::string> shown;
        for (const auto& [level, line] : log->lines)
            if (level == kLogInfo && line.find("--") == std::string::npos && line.find("MISSION") == std::string::npos)
                shown.push_back(line);
        log->lines.clear();
        return shown;
    };
    log->lines.clear();
    EXPECT_EQ(Line("showconds"), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(Line("showconds false, true"), 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"alpha", "beta", "dormant"}));
    EXPECT_EQ(Line("showconds true"), 0);
    EXPECT_TRUE(log->Has(kLogInfo, "alpha is a message-driven event with current status false. "));
    log->lines.clear();
    EXPECT_EQ(Line("showconds true, true, true"), 0);
    EXPECT_TRUE(log->lines.empty());
}

TEST_F(MissionCommands, TimerRowsSendTheNormalisedName)
{
    struct CTimerSink : CMissionTimerSink {
        bool HandleEvent(CMissionTimerEvent& event, CEventSource<CMissionTimerSink, CMissionTimerEvent>*) override
        {
            seen.push_back(event.timerName + ":" + std::to_string(event.action));
            return true;
        }
        std::vector<std::string> seen;
    } sink;
    manager->CMissionTimerSource::AddSink(&sink);
    EXPECT_EQ(Line("timer+ Clock1"), 0);
    EXPECT_EQ(Line("timer- \" Clock1 \", false"), 0);
    EXPECT_EQ(Line("ResetMissionTimer clock2"), 0);
    EXPECT_EQ(Line("StopMissionTimer"), 0);
    EXPECT_TRUE(log->Has(kLogWarning, "You must specify a timer name to this command."));
    manager->CMissionTimerSource::RemoveSink(&sink);
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"clock1:0", "clock1:1", "clock2:2"}));
}

TEST_F(MissionCommands, DestroyMissionEventFromItsOwnActionsWaitsForTheNextPass)
{
    CTestMessageCondition* alarm = Condition("alarm", {"destroyevent alarm"});
    EXPECT_EQ(Line("eventfire alarm"), 0);
    EXPECT_EQ(Executions("alarm"), 1);
    EXPECT_EQ(manager->FindCondition("alarm"), alarm);
    EXPECT_TRUE(alarm->IsDone());
    Pass();
    EXPECT_EQ(manager->FindCondition("alarm"), nullptr);
    EXPECT_EQ(journal.back(), "alarm:delete");
}

TEST_F(MissionCommands, ConditionsFiredAgainByTheirOwnActionsRunOnce)
{
    Condition("echo", {"eventfire echo"});
    Condition("ping", {"eventfire pong"});
    Condition("pong", {"eventfire ping"});
    EXPECT_EQ(Line("eventfire echo"), 0);
    EXPECT_EQ(Line("eventfire ping"), 0);
    EXPECT_EQ(Executions("echo"), 1);
    EXPECT_EQ(Executions("ping"), 1);
    EXPECT_EQ(Executions("pong"), 1);
    EXPECT_TRUE(log->Has(kLogWarning, "Mission condition echo was fired by its own actions; ignored."));
    EXPECT_TRUE(log->Has(kLogWarning, "Mission condition ping was fired by its own actions; ignored."));
    EXPECT_EQ(Line("eventfire echo"), 0);
    EXPECT_EQ(Executions("echo"), 2);
}

// --- Clearing and restarting ---

TEST_F(MissionCommands, ClearMissionMgrDataEmptiesConditionsAndTheMissionName)
{
    Condition("alarm");
    manager->SetCurrentMissionName("m01");
    EXPECT_EQ(Line("ClearMMgr extra"), 0);
    EXPECT_EQ(manager->GetConditionCount(), 0u);
    EXPECT_EQ(manager->GetCurrentMissionName(), "");
    EXPECT_TRUE(log->Has(kLogInfo, "Mission manager cleared."));
    GetClassManager()->UnregisterObject("MissionMgrTask");
    EXPECT_EQ(Line("ClearMissionMgrData"), 0);
    EXPECT_TRUE(log->Has(kLogInfo, "The mission mgr does not exist!"));
    GetClassManager()->RegisterObject("MissionMgrTask", static_cast<CTask*>(manager));
}

TEST_F(MissionCommands, ClearMissionMgrDataFromAnActionWaitsForTheEndOfThePass)
{
    Condition("alarm", {"ClearMissionMgrData"});
    Condition("other");
    EXPECT_EQ(Line("eventfire alarm"), 0);
    EXPECT_EQ(Executions("alarm"), 1);  // the actions after the line still ran
    EXPECT_EQ(manager->GetConditionCount(), 2u);
    EXPECT_FALSE(log->Has(kLogInfo, "Mission manager cleared."));
    Pass();
    EXPECT_EQ(manager->GetConditionCount(), 0u);
    EXPECT_TRUE(manager->AreQueuesEmpty());
    EXPECT_EQ(log->Count(kLogInfo, "Mission manager cleared."), 1u);
    Pass();
    EXPECT_EQ(log->Count(kLogInfo, "Mission manager cleared."), 1u);
}

TEST_F(MissionCommands, RestartMissionFromTheConsoleRunsAtOnce)
{
    EXPECT_EQ(Line("RestartMission"), 0);
    EXPECT_EQ(log->Count(kLogWarning, "No current mission to restart!"), 1u);
    manager->SetCurrentMissionName("mission.wrl");
    EXPECT_EQ(Line("RestartMission"), 0);
    EXPECT_TRUE(log->Has(kLogInfo, "Mission restarted."));
    EXPECT_FALSE(manager->IsRestartRequested());
    EXPECT_EQ(manager->GetCurrentMissionName(), "mission.wrl");
    EXPECT_EQ(GetExitCode(), 0) << "the mission loaded again";
}

TEST_F(MissionCommands, RestartMissionFromAnActionRunsOnceAtTheEndOfThePass)
{
    Condition("alarm", {"RestartMission"});
    EXPECT_EQ(Line("eventfire alarm"), 0);
    EXPECT_TRUE(manager->IsRestartRequested());
    EXPECT_FALSE(log->Has(kLogWarning, "No current mission to restart!"));
    Pass();
    EXPECT_EQ(log->Count(kLogWarning, "No current mission to restart!"), 1u);
    Pass();
    EXPECT_EQ(log->Count(kLogWarning, "No current mission to restart!"), 1u);
}

// --- Overloading ---

TEST_F(MissionCommands, OverloadMissionAddsAFileAndRefusesOtherResources)
{
    std::string errorText;
    EXPECT_EQ(Line("Overload  mission.wrl ", &errorText), 0);
    EXPECT_EQ(errorText, "");
    EXPECT_TRUE(log->Has(kLogInfo, "Loading mission resource mission.wrl..."));
    EXPECT_TRUE(log->Has(kLogInfo, "File successfully loaded."));
    EXPECT_FALSE(log->Has(kLogError, "Unable to send input to the game."));

    EXPECT_EQ(Line("OverloadMission default.pmdl", &errorText), 1);
    EXPECT_EQ(errorText, "Failed to load mission resource.");
    errorText.clear();
    EXPECT_NE(Line("OverloadMission missing.wrl", &errorText), 0);
    EXPECT_EQ(errorText, "Failed to load mission resource.");
    EXPECT_EQ(Line("OverloadMission"), 0);
    EXPECT_TRUE(log->Has(kLogError, "You must specify a mission resource on this platform."));
}

// --- Front end ---

TEST_F(MissionCommands, ReturnMarksDefaultToTrue)
{
    EXPECT_FALSE(game->IsReturnToBonusScreen());
    EXPECT_EQ(game->GetMissionToSelect(), "");
    EXPECT_EQ(Line("returntoui"), 0);
    EXPECT_EQ(manager->GetReturnToUI(), 1);
    EXPECT_EQ(Line("SetReturnToUI false"), 0);
    EXPECT_EQ(manager->GetReturnToUI(), 0);
    EXPECT_EQ(Line("returntomscreen"), 0);
    EXPECT_EQ(manager->GetReturnToMissionScreen(), 1);
    EXPECT_EQ(Line("SetReturnToMissionScreen 0"), 0);
    EXPECT_EQ(manager->GetReturnToMissionScreen(), 0);
    // No extra bonus exists: running one changes nothing.
    EXPECT_EQ(Line("RunExtraBonusByNumber 1"), 0);
    EXPECT_FALSE(game->IsReturnToBonusScreen());
    EXPECT_EQ(manager->GetReturnToUI(), 0);
}

// The campaign the selection rows read: the first mission (offered through
// its opening cut-scene "c01"), a cut-scene, a second mission and a bonus.
constexpr const char* kCampaign[] = {"mstat_AddStoryMissionSequential m01_informant",
                                     "mstat_AddCutsceneSequential c01", "mstat_AddCutsceneSequential c02",
                                     "mstat_AddStoryMissionSequential m02", "mstat_AddBonusMission b01"};

struct ReturnCase {
    const char* name;
    std::vector<std::string> before;
    const char* line;
    uint8_t returnToUI;
    bool returnToBonusScreen;
    uint8_t returnToMissionScreen;
    const char* missionToSelect;
    friend void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.name; }
};

class DetermineReturnToUI : public MissionCommands, public testing::WithParamInterface<ReturnCase> {};

TEST_P(DetermineReturnToUI, SetsTheFrontEndsReturnAndTheMissionToSelect)
{
    const ReturnCase& c = GetParam();
    for (const char* line : kCampaign) Line(line);
    for (const std::string& line : c.before) ASSERT_EQ(Line(line), 0) << line;
    EXPECT_EQ(Line(c.line), 0);
    EXPECT_EQ(manager->GetReturnToUI(), c.returnToUI);
    EXPECT_EQ(game->IsReturnToBonusScreen(), c.returnToBonusScreen);
    EXPECT_EQ(manager->GetReturnToMissionScreen(), c.returnToMissionScreen);
    EXPECT_EQ(game->GetMissionToSelect(), c.missionToSelect);
}

// Each case starts from marks that the row under test changes; a bonus
// mission run first sets the bonus-screen mark.
INSTANTIATE_TEST_SUITE_P(
    Missions, DetermineReturnToUI,
    testing::Values(
        ReturnCase{"BonusMissionReturnsToTheBonusScreen", {"returntomscreen"}, "DetermineReturnToUI  B01 ", 1, true,
                   0, "b01"},
        ReturnCase{"UnseenOpeningCutsceneStaysOffTheMissionScreen",
                   {"DetermineReturnToUI b01", "returntomscreen"}, "DetermineReturnToUI c01", 0, false, 0, "c01"},
        ReturnCase{"SeenOpeningCutsceneReturnsToTheMissionScreen",
                   {"mstat_SetCutsceneComplete c01", "DetermineReturnToUI b01", "SetReturnToUI 0"},
                   "DetermineReturnToUI c01", 1, false, 1, "c01"},
        ReturnCase{"OtherCutsceneReturnsToTheMissionScreen", {"DetermineReturnToUI b01", "SetReturnToUI 0"},
                   "DetermineReturnToUI c02", 1, false, 1, "c02"},
        ReturnCase{"MissionPastTheNextReturnsToTheUI",
                   {"DetermineReturnToUI b01", "SetReturnToUI 0", "returntomscreen"}, "DetermineReturnToUI M02", 1,
                   false, 0, "m02"},
        ReturnCase{"NextStoryMissionUnsavedStaysOffTheUI",
                   {"mstat_SetMissionComplete m01_informant, medium", "DetermineReturnToUI b01", "returntomscreen"},
                   "DetermineReturnToUI m02", 0, false, 0, "m02"}),
    [](const testing::TestParamInfo<ReturnCase>& info) { return std::string(info.param.name); });

TEST_F(MissionCommands, UpdateMMgrToNextStepSelectsTheLowestIncompleteStoryMission)
{
    for (const char* line : kCampaign) Line(line);
    ASSERT_EQ(Line("DetermineReturnToUI b01"), 0);
    EXPECT_EQ(Line("UpdateMMgrToNextStep"), 0);
    EXPECT_FALSE(game->IsReturnToBonusScreen());
    EXPECT_EQ(manager->GetReturnToUI(), 0);
    EXPECT_EQ(Line("GetMissionToSelect"), 0);
    EXPECT_EQ(Var("greturn"), "c01");

    ASSERT_EQ(Line("mstat_SetMissionComplete m01_informant, hard"), 0);
    EXPECT_EQ(Line("UpdateMMgrToNextStep"), 0);
    EXPECT_EQ(Line("GetMissionToSelect chosen"), 0);
    EXPECT_EQ(Var("chosen"), "m02");
}

// --- Player replacements ---

TEST_F(MissionCommands, ReplacementRowsSetAndEmptyTheNames)
{
    manager->SetReplacementSuspended(false);
    EXPECT_EQ(Line("replacep1 CActor"), 0);
    EXPECT_EQ(manager->GetPlayer1Replacement(), "CActor");
    EXPECT_EQ(Line("replacep1"), 0);
    EXPECT_EQ(manager->GetPlayer1Replacement(), "");
    EXPECT_EQ(Line("replacep2 CActor"), 0);
    EXPECT_EQ(Line("SetPlayer2Replacement a, b"), 0);
    EXPECT_EQ(manager->GetPlayer2Replacement(), "");
    EXPECT_EQ(Line("AddReplacementConScripts NoSuchClass, one.con"), 1);
    EXPECT_EQ(Line("AddReplacementConScripts CActor"), 0);
    EXPECT_TRUE(log->Has(kLogWarning, "Use AddReplacementConScripts class, conscript1 [, conscript2 [...]] instead."));
}

struct ConScriptCase {
    const char* name;
    const char* replacement;  // player one's, "" for none
    bool suspended;
    int players;  // 0: no "MissionPlayerInfo"
    bool bonus;
    bool training;
    const char* ran;  // "replacement", "own" or "none"
    friend void PrintTo(const ConScriptCase& c, std::ostream* os) { *os << c.name; }
};

class RunPlayerConScripts : public MissionCommands, public testing::WithParamInterface<ConScriptCase> {};

TEST_P(RunPlayerConScripts, RunsTheReplacementsScriptsOnlyInAOnePlayerStoryMission)
{
    const ConScriptCase& c = GetParam();
    ASSERT_EQ(Line("AddReplacementConScripts CActor, one.con, two.con"), 0);
    ASSERT_EQ(manager->GetPlayerConScripts("CActor"), "one.con|two.con");
    manager->SetReplacementSuspended(c.suspended);
    ASSERT_EQ(Line(std::string("replacep1 ") + c.replacement), 0);
    if (c.players) RegisterPlayers(static_cast<uint8_t>(c.players), c.bonus, c.training);
    EXPECT_EQ(Line("RunPlayerConScripts own.con"), 0);
    const std::string ran = Var("second") == "one" ? "replacement" : Var("own") == "ran" ? "own" : "none";
    EXPECT_EQ(ran, c.ran);
    if (ran == "replacement") {
        EXPECT_EQ(Var("own"), "<unset>");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Games, RunPlayerConScripts,
    testing::Values(ConScriptCase{"StoryWithoutOverseer", "CActor", false, 0, false, false, "replacement"},
                    ConScriptCase{"StoryForOne", "CActor", false, 1, false, false, "replacement"},
                    ConScriptCase{"TwoPlayers", "CActor", false, 2, false, false, "own"},
                    ConScriptCase{"BonusMission", "CActor", false, 1, true, false, "own"},
                    ConScriptCase{"TrainingMission", "CActor", false, 1, false, true, "own"},
                    ConScriptCase{"Suspended", "CActor", true, 0, false, false, "own"},
                    ConScriptCase{"NoReplacement", "", false, 0, false, false, "own"},
                    ConScriptCase{"NothingRecorded", "CGameObject", false, 0, false, false, "none"}),
    [](const testing::TestParamInfo<ConScriptCase>& info) { return std::string(info.param.name); });

TEST_F(MissionCommands, RunPlayerConScriptsStopsAtTheFirstFailingScript)
{
    EXPECT_NE(Line("RunPlayerConScripts fails.con, own.con"), 0);
    EXPECT_EQ(Var("own"), "<unset>");
    EXPECT_EQ(Line("RunPlayerConScripts"), 0);
}

TEST_F(MissionCommands, FlashSetsUpTwoTimersForAKnownObjectOnly)
{
    EXPECT_EQ(Line("Flash Nobody, 1, 2"), 0);
    EXPECT_EQ(manager->FindCondition("event"), nullptr);
    EXPECT_EQ(Line("Flash Nobody, 1"), 0);
    EXPECT_TRUE(log->Has(kLogWarning, "Flash <game object name>, <interval>, <count>"));

    CGOBCreateArgs args("Beacon");
    ASSERT_NE(GetClassManager()->CreateObjectByName("CActor", &args), nullptr);
    EXPECT_EQ(Line("Flash Beacon, -1, 2"), kCommandSyntaxError);
    EXPECT_EQ(Line("Flash Beacon, 1, 256"), 0);
    EXPECT_EQ(manager->FindCondition("event"), nullptr);
    EXPECT_EQ(Line("Flash Beacon, 2.5, 3"), 0);
    auto* on = dynamic_cast<COnMissionTimer*>(manager->FindCondition("event"));
    auto* off = dynamic_cast<COnMissionTimer*>(manager->FindCondition("event0"));
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(on->GetTimerName(), "beaconflashontimer");
    EXPECT_EQ(off->GetTimerName(), "beaconflashofftimer");
    EXPECT_EQ(on->GetTime(), 2.5f);
    EXPECT_EQ(off->GetRepeats(), 3);
}

}  // namespace
