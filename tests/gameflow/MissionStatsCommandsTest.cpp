#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "core/Value.h"
#include "core/ValueList.h"
#include "gameflow/MissionStats.h"
#include "script/ScriptEngine.h"
#include "storage/MemoryStore.h"
#include "support/LogRecorder.h"

namespace {

// The statistics' commands registered with a script engine of their own.
class MissionStatsCommands : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(stats.RegisterCommands(&script), 0); }
    void TearDown() override { stats.UnregisterCommands(&script); }

    int32_t Run(const std::string& line)
    {
        std::string errorText;
        int32_t errorArgument = 0;
        return script.ExecuteLine(line, errorText, errorArgument, nullptr);
    }
    void Define(const std::string& line) { ASSERT_EQ(Run(line), 0) << line; }

    // The variable's text, or "<unset>".
    std::string Var(const std::string& name)
    {
        CValue value;
        return script.GetGlobalVar(name, value) == 0 ? value.AsString() : "<unset>";
    }

    CScriptEngine script;
    CMissionStats stats{&script};
};

TEST_F(MissionStatsCommands, QuestionAnswersInGReturnOrInTheNamedVariable)
{
    Define("mstat_AddStoryMissionSequential M01");
    Define("mstat_SetMissionComplete m01, Hard");
    CLogRecorder log;
    EXPECT_EQ(Run("mstat_IsComplete M01"), 0);
    EXPECT_EQ(Var("greturn"), "true");
    EXPECT_EQ(Run("mstat_IsComplete m02, MyVar"), 0);
    EXPECT_EQ(Var("myvar"), "false");
    EXPECT_EQ(Var("greturn"), "true");
    EXPECT_EQ(Run("mstat_GetHighest1pMissionDifficulty m01"), 0);
    EXPECT_EQ(Var("greturn"), "hard");
    EXPECT_EQ(log.lines, (std::vector<std::pair<uint8_t, std::string>>{
                             {kLogInfo, "Call to IsComplete for: m01 returned true"},
                             {kLogInfo, "Call to IsComplete for: m02 returned false"},
                             {kLogInfo, "Call to GetHighest1pMissionDifficulty for name: m01 returned hard"}}));
}

TEST_F(MissionStatsCommands, AddCommandsLogTheirOutcome)
{
    CLogRecorder log;
    EXPECT_EQ(Run("mstat_AddStoryMissionSequential M01"), 0);
    EXPECT_EQ(Run("mstat_AddCutsceneSequential m01"), 1);
    EXPECT_EQ(Run("mstat_AddBonusMission b01"), 0);
    EXPECT_EQ(Run("mstat_AddTrainingMissionSequential t01"), 0);
    EXPECT_EQ(log.lines, (std::vector<std::pair<uint8_t, std::string>>{
                             {kLogInfo, "Story mission m01 added successfully"},
                             {kLogInfo, "Error encountered while adding cutscene: m01"},
                             {kLogInfo, "Bonus mission b01 added successfully"},
                             {kLogInfo, "Training mission t01 added successfully"}}));
    EXPECT_EQ(stats.GetStorySequenceCount(), 1u);
}

struct SRefusal {
    const char* name;
    const char* line;
    int32_t result;
};

void PrintTo(const SRefusal& c, std::ostream* os) { *os << c.name; }

class MissionStatsRefusals : public MissionStatsCommands, public testing::WithParamInterface<SRefusal> {};

// A refused command changes nothing and answers nothing.
TEST_P(MissionStatsRefusals, AnswerTheirCodeAndChangeNothing)
{
    Define("mstat_AddStoryMissionSequential m01");
    int32_t result = 0;
    const std::vector<uint8_t> before = [&] {
        CMemoryStore store;
        store.Open();
        stats.WriteSaveData(store);
        store.SeekToStart();
        return std::vector<uint8_t>(store.GetDirectPointer(), store.GetDirectPointer() + store.GetSize());
    }();
    result = Run(GetParam().line);
    EXPECT_EQ(result, GetParam().result);
    CMemoryStore store;
    store.Open();
    stats.WriteSaveData(store);
    store.SeekToStart();
    EXPECT_EQ(std::vector<uint8_t>(store.GetDirectPointer(), store.GetDirectPointer() + store.GetSize()), before);
    EXPECT_EQ(Var("greturn"), "<unset>");
    EXPECT_EQ(stats.GetStorySequenceCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MissionStatsRefusals,
    testing::Values(SRefusal{"LevelWordExpert", "mstat_SetMissionComplete m01, expert", 703},
                    SRefusal{"SetCompleteWithoutLevel", "mstat_SetMissionComplete m01", 702},
                    SRefusal{"ForceWithBadLevel", "mstat_ForceHighest1pDifficulty m01, extreme", 703},
                    SRefusal{"BonusReqLODWithBadLevel", "mstat_AddBonusReqLOD b01, m01, tough", 703},
                    SRefusal{"AllStoryLODWithoutLevel", "mstat_AddAllStoryBonusReqLOD b01", 702},
                    SRefusal{"AddBonusCraftWithoutArgument", "mstat_AddBonusCraft", 702},
                    SRefusal{"AddBonusCraftWithThree", "mstat_AddBonusCraft b01, a, b", 702},
                    SRefusal{"QuestionWithoutName", "mstat_IsComplete", 702},
                    SRefusal{"QuestionWithTwoVariables", "mstat_IsMissionComplete m01, a, b", 702},
                    SRefusal{"LowestWithTwoVariables", "mstat_GetLowestIncompStoryMission a, b", 702},
                    SRefusal{"PropertiesWithSevenArguments", "mstat_GetMissionProperties m01, a, b, c, d, e, f", 702},
                    SRefusal{"DumpWithAnArgument", "mstat_DumpGameblocks now", 702},
                    SRefusal{"ClearAllWithAnArgument", "mstat_ClearAllData m01", 702},
                    SRefusal{"SelectUnknownCraft", "mstat_SelectCraft m01", 1},
                    SRefusal{"AddStoryTwice", "mstat_AddStoryMissionSequential m01", 1}),
    [](const testing::TestParamInfo<SRefusal>& info) { return std::string(info.param.name); });

TEST_F(MissionStatsCommands, LowestIncompleteStoryMissionAnswersTheLastMissionWhenAllAreDone)
{
    Define("mstat_AddStoryMissionSequential m01");
    Define("mstat_AddStoryMissionSequential m02");
    Define("mstat_SetMissionComplete m01, easy");
    EXPECT_EQ(Run("mstat_GetLowestIncompStoryMission next"), 0);
    EXPECT_EQ(Var("next"), "m02");
    Define("mstat_Set2pMissionComplete m02");
    CLogRecorder log;
    EXPECT_EQ(Run("mstat_GetLowestIncompStoryMission"), 0);
    EXPECT_EQ(Var("greturn"), "m16_fleet");
    EXPECT_TRUE(log.Has(kLogInfo, "Successfully retrieved lowest incomplete story mission"));
}

TEST_F(MissionStatsCommands, LowestIncompleteStoryMissionGivesNoAnswerAfterASaveRetypedAMission)
{
    Define("mstat_AddStoryMissionSequential m01");
    const uint8_t block[] = {1, 'm', '0', '1', 0, 3, 0, 0, 0, 0, 0, 0};
    CMemoryStore store(const_cast<uint8_t*>(block), sizeof block, true);
    ASSERT_EQ(stats.ReadSaveData(store), 0);
    CLogRecorder log;
    EXPECT_EQ(Run("mstat_GetLowestIncompStoryMission"), 706);
    EXPECT_EQ(Var("greturn"), "<unset>");
    EXPECT_TRUE(log.Has(kLogInfo, "Error encountered getting lowest incomplete story mission"));
}

TEST_F(MissionStatsCommands, MissionPropertiesStoresItsSevenAnswers)
{
    Define("mstat_AddStoryMissionSequential m01");
    Define("mstat_SetMissionComplete m01, medium");
    Define("mstat_SetBonusObjComplete m01");
    Define("mstat_Set2pHiddenObjComplete m01");
    EXPECT_EQ(Run("mstat_GetMissionProperties M01, E, M, H, P2, B, H1, H2"), 0);
    EXPECT_EQ((std::vector<std::string>{Var("e"), Var("m"), Var("h"), Var("p2"), Var("b"), Var("h1"), Var("h2")}),
              (std::vector<std::string>{"false", "true", "false", "false", "true", "false", "true"}));

    // A cutscene tells its completion as the medium answer.
    Define("mstat_AddCutsceneSequential c02");
    Define("mstat_SetCutsceneComplete c02");
    EXPECT_EQ(Run("mstat_GetMissionProperties c02, e, m, h, p2, b, h1, h2"), 0);
    EXPECT_EQ((std::vector<std::string>{Var("e"), Var("m"), Var("h"), Var("b")}),
              (std::vector<std::string>{"false", "true", "false", "false"}));
}

TEST_F(MissionStatsCommands, BonusCraftCommandsSelectAndAnswer)
{
    EXPECT_EQ(Run("mstat_GetSelectedBonusCraft"), 0);
    EXPECT_EQ(Var("greturn"), "none");
    EXPECT_EQ(Run("mstat_AddBonusCraft B01"), 0);
    EXPECT_EQ(Run("mstat_AddBonusCraft b02, Lancer"), 0);
    EXPECT_EQ(Run("mstat_SelectCraft b02"), 0);
    EXPECT_EQ(Run("mstat_GetSelectedBonusCraft which"), 0);
    EXPECT_EQ(Var("which"), "b02");
    EXPECT_EQ(Run("mstat_IsBonusCraftSelected b01"), 0);
    EXPECT_EQ(Var("greturn"), "false");
    EXPECT_EQ(Run("mstat_UnselectAllBonusCraft"), 0);
    EXPECT_EQ(Run("mstat_GetSelectedBonusCraft"), 0);
    EXPECT_EQ(Var("greturn"), "none");
}

TEST_F(MissionStatsCommands, RequirementAndUnlockCommandsWorkTogether)
{
    Define("mstat_AddStoryMissionSequential m01");
    Define("mstat_AddBonusMission b01");
    Define("mstat_AddBonusReqLOD b01, M01, Hard");
    Define("mstat_AddAllStoryBonusReqHiddenObj1p b01");
    Define("mstat_SetMissionComplete m01, hard");
    EXPECT_EQ(Run("mstat_IsBonusMissionUnlocked b01"), 0);
    EXPECT_EQ(Var("greturn"), "false");
    Define("mstat_Set1pHiddenObjComplete m01");
    EXPECT_EQ(Run("mstat_IsBonusMissionUnlocked b01"), 0);
    EXPECT_EQ(Var("greturn"), "true");
    CLogRecorder log;
    Define("mstat_ClearAllData");
    EXPECT_TRUE(log.Has(kLogInfo, "All statistical data cleared for current game"));
    EXPECT_EQ(Run("mstat_IsBonusMissionUnlocked b01"), 0);
    EXPECT_EQ(Var("greturn"), "false");
}

TEST_F(MissionStatsCommands, UsageListsThe55CommandsInRegistrationOrder)
{
    std::list<std::string> usage;
    stats.PrintCommandUsage(usage);
    ASSERT_EQ(usage.size(), 55u);
    EXPECT_EQ(usage.front(), "mstat_AddStoryMissionSequential");
    EXPECT_EQ(usage.back(), "mstat_GetSelectedBonusCraft");
    std::string help;
    for (const std::string& name : usage) EXPECT_EQ(script.FindCommand(name, help), 0) << name;

    stats.UnregisterCommands(&script);
    EXPECT_NE(script.FindCommand("mstat_IsComplete", help), 0);
}

TEST(MissionStatsWithoutScript, FactoryMadeStatisticsGiveNoAnswer)
{
    EnlistProgramClasses();
    RegisterStaticClasses();
    std::unique_ptr<CMissionStats> made(CreateObjectAs<CMissionStats>(CMissionStats::kClassID));
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(made->GetScriptEngine(), nullptr);
    CMissionStats& stats = *made;
    CScriptEngine script;
    ASSERT_EQ(stats.RegisterCommands(&script), 0);
    std::string errorText;
    int32_t errorArgument = 0;
    for (const char* line : {"mstat_IsComplete m01", "mstat_GetLowestIncompStoryMission",
                             "mstat_GetLowestIncompTrainingMission", "mstat_GetHighest1pMissionDifficulty m01",
                             "mstat_GetMissionProperties m01, a, b, c, d, e, f, g", "mstat_GetSelectedBonusCraft"})
        EXPECT_EQ(script.ExecuteLine(line, errorText, errorArgument, nullptr), 706) << line;
    EXPECT_EQ(script.ExecuteLine("mstat_AddStoryMissionSequential m01", errorText, errorArgument, nullptr), 0);
    stats.UnregisterCommands(&script);
}

}  // namespace
