#include "gameflow/MissionStats.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Log.h"
#include "core/ProgramClasses.h"
#include "mission/MissionMgrTask.h"
#include "storage/MemoryStore.h"
#include "support/LogRecorder.h"

namespace {

std::vector<uint8_t> SaveBlock(const CMissionStats& stats, int32_t* result = nullptr)
{
    CMemoryStore store;
    store.Open();
    const int32_t written = stats.WriteSaveData(store);
    if (result) *result = written;
    const uint8_t* bytes = store.GetSize() ? (store.SeekToStart(), store.GetDirectPointer()) : nullptr;
    return bytes ? std::vector<uint8_t>(bytes, bytes + store.GetSize()) : std::vector<uint8_t>();
}

// A store that keeps its bytes to itself, as one read from a file does.
struct SNoDirectStore : CMemoryStore {
    using CMemoryStore::CMemoryStore;
    uint8_t* GetDirectPointer() override { return nullptr; }
    bool HasDirectAccess() const override { return false; }
};

// Reads the block from a store of its own; the position after the read,
// when asked for.
int32_t ReadBlock(CMissionStats& stats, const std::vector<uint8_t>& bytes, bool direct = true,
                  uint32_t* position = nullptr)
{
    // A private copy, so that a read past the end is a sanitizer report.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    std::unique_ptr<CMemoryStore> store;
    if (direct)
        store = std::make_unique<CMemoryStore>(copy.get(), static_cast<uint32_t>(bytes.size()), true);
    else
        store = std::make_unique<SNoDirectStore>(copy.get(), static_cast<uint32_t>(bytes.size()), true);
    const int32_t result = stats.ReadSaveData(*store);
    if (position) *position = store->GetPosition();
    return result;
}

std::string Lowest(const CMissionStats& stats, bool* allComplete = nullptr)
{
    std::string name = "unset";
    bool all = false;
    EXPECT_EQ(stats.GetLowestIncompleteStoryMission(name, all), 0);
    if (allComplete) *allComplete = all;
    return name;
}

TEST(MissionStats, SavesOneCompletedMissionInTwelveBytes)
{
    CMissionStats stats;
    ASSERT_EQ(stats.AddStoryMissionSequential("m01"), 0);
    stats.SetMissionComplete("m01", 2);
    int32_t result = 1;
    EXPECT_EQ(SaveBlock(stats, &result), (std::vector<uint8_t>{1, 'm', '0', '1', 0, 2, 1, 0, 0, 0, 0, 2}));
    EXPECT_EQ(result, 0);
}

TEST(MissionStats, SavesAnUndefinedRecordAsTrainingAndKeepsReadTypesUnchecked)
{
    CMissionStats stats;
    stats.SetBonusObjComplete("stray");  // a record of undefined type
    EXPECT_EQ(SaveBlock(stats), (std::vector<uint8_t>{1, 's', 't', 'r', 'a', 'y', 0, 1, 0, 0, 1, 0, 0, 0}));

    CMissionStats loaded;
    ASSERT_EQ(loaded.AddStoryMissionSequential("m01"), 0);
    ASSERT_EQ(ReadBlock(loaded, {2, 'm', '0', '1', 0, 9, 5, 0, 7, 0, 1, 6, 'x', 0, 4, 1, 1, 1, 1, 1, 3}), 0);
    EXPECT_FALSE(loaded.IsStoryMission("m01"));
    EXPECT_EQ(loaded.GetHighest1pMissionDifficulty("m01"), 6);
    EXPECT_TRUE(loaded.IsBonusObjComplete("m01"));
    EXPECT_EQ(SaveBlock(loaded).size(), 1u + 4 + 7 + 2 + 7);
    EXPECT_TRUE(loaded.IsCutsceneComplete("x"));
    EXPECT_TRUE(loaded.Is2pHiddenObjComplete("x"));
}

TEST(MissionStats, ReadingAnEmptySaveClearsEveryRecordAndUnselectsTheCraft)
{
    CMissionStats stats;
    ASSERT_EQ(stats.AddStoryMissionSequential("m01"), 0);
    ASSERT_EQ(stats.AddBonusCraft("b01", "raider"), 0);
    stats.SetMissionComplete("m01", 3);
    stats.Set1pHiddenObjComplete("m01");
    ASSERT_EQ(stats.SelectCraft("b01"), 0);
    ASSERT_EQ(ReadBlock(stats, {0}), 0);
    EXPECT_FALSE(stats.IsComplete("m01"));
    EXPECT_FALSE(stats.Is1pHiddenObjComplete("m01"));
    EXPECT_EQ(stats.GetHighest1pMissionDifficulty("m01"), 0);
    EXPECT_TRUE(stats.IsStoryMission("m01"));
    EXPECT_FALSE(stats.IsBonusCraftSelected("b01"));
}

TEST(MissionStats, SaveReadsBackWhatWasWritten)
{
    CMissionStats stats;
    for (const char* name : {"m01", "m02", "m03"}) ASSERT_EQ(stats.AddStoryMissionSequential(name), 0);
    ASSERT_EQ(stats.AddCutsceneSequential("c02"), 0);
    stats.SetMissionComplete("m02", 1);
    stats.Set2pHiddenObjComplete("m03");
    const std::vector<uint8_t> block = SaveBlock(stats);

    CMissionStats loaded;
    ASSERT_EQ(ReadBlock(loaded, block), 0);
    EXPECT_EQ(SaveBlock(loaded), block);
    EXPECT_TRUE(loaded.IsMissionComplete("m02"));
    EXPECT_EQ(loaded.GetHighest1pMissionDifficulty("m02"), 1);
    EXPECT_TRUE(loaded.Is2pHiddenObjComplete("m03"));
    EXPECT_TRUE(loaded.IsCutscene("c02"));
}

TEST(MissionStats, RefusesToSaveMoreRecordsThanTheCountByteHolds)
{
    CMissionStats stats;
    for (int i = 0; i < 300; ++i) stats.SetMissionComplete("m" + std::to_string(i), 1);
    int32_t result = 0;
    EXPECT_TRUE(SaveBlock(stats, &result).empty());
    EXPECT_EQ(result, 1);

    CMissionStats full;
    for (int i = 0; i < 255; ++i) full.SetMissionComplete("m" + std::to_string(i), 1);
    EXPECT_EQ(SaveBlock(full, &result)[0], 255);
    EXPECT_EQ(result, 0);
}

TEST(MissionStats, SaveCutAtAnyByteStopsAtTheEndKeepingWholeRecords)
{
    CMissionStats stats;
    for (const char* name : {"m01", "m02"}) {
        ASSERT_EQ(stats.AddStoryMissionSequential(name), 0);
        stats.SetMissionComplete(name, 3);
    }
    const std::vector<uint8_t> block = SaveBlock(stats);
    ASSERT_EQ(block.size(), 23u);
    const size_t firstEnd = 12;
    for (bool direct : {true, false}) {
        for (size_t cut = 0; cut < block.size(); ++cut) {
            SCOPED_TRACE(std::to_string(cut) + (direct ? " in memory" : " from a file"));
            CMissionStats loaded;
            const int32_t result = ReadBlock(loaded, std::vector<uint8_t>(block.begin(), block.begin() + cut), direct);
            EXPECT_EQ(result, 1);
            const uint32_t whole = cut >= firstEnd ? 1 : 0;
            EXPECT_EQ(loaded.GetRecordCount(), whole);
        }
    }
}

TEST(MissionStats, ReadingStopsRightAfterTheBlock)
{
    CMissionStats stats;
    stats.SetMissionComplete("m01", 2);
    std::vector<uint8_t> body = SaveBlock(stats);
    body.push_back(0xAB);  // what the save body holds after the block
    for (bool direct : {true, false}) {
        CMissionStats loaded;
        uint32_t position = 0;
        EXPECT_EQ(ReadBlock(loaded, body, direct, &position), 0);
        EXPECT_EQ(position, body.size() - 1);
        EXPECT_EQ(loaded.GetHighest1pMissionDifficulty("m01"), 2);
    }
}

TEST(MissionStats, LowestIncompleteStoryMissionFollowsTheSequence)
{
    CMissionStats stats;
    std::string name;
    bool all = true;
    EXPECT_EQ(stats.GetLowestIncompleteStoryMission(name, all), 1);  // no story yet

    ASSERT_EQ(stats.AddStoryMissionSequential("m01_informant"), 0);
    ASSERT_EQ(stats.AddCutsceneSequential("c02"), 0);
    ASSERT_EQ(stats.AddStoryMissionSequential("m02"), 0);
    ASSERT_EQ(stats.AddStoryMissionSequential("m03"), 0);
    EXPECT_EQ(Lowest(stats), "c01");

    stats.SetMissionComplete("m01_informant", 1);
    EXPECT_EQ(Lowest(stats), "m02");
    EXPECT_TRUE(stats.IsCutsceneComplete("c02"));
    EXPECT_TRUE(stats.IsComplete("c02"));

    // Two-player completion counts too.
    stats.Set2pMissionComplete("m02");
    EXPECT_EQ(Lowest(stats), "m03");

    stats.SetMissionComplete("m03", 2);
    bool allComplete = false;
    EXPECT_EQ(Lowest(stats, &allComplete), "");
    EXPECT_TRUE(allComplete);
}

TEST(MissionStats, LowestIncompleteStoryMissionFailsOnAMissionOfAnotherType)
{
    CMissionStats stats;
    ASSERT_EQ(stats.AddStoryMissionSequential("m01"), 0);
    ASSERT_EQ(ReadBlock(stats, {1, 'm', '0', '1', 0, 3, 0, 0, 0, 0, 0, 0}), 0);
    std::string name = "kept";
    bool all = true;
    EXPECT_EQ(stats.GetLowestIncompleteStoryMission(name, all), 1);
    EXPECT_EQ(name, "kept");
    EXPECT_FALSE(all);
}

TEST(MissionStats, HighestLevelOnlyRisesUnlessForcedOrReset)
{
    CMissionStats stats;
    stats.SetMissionComplete("m01", 3);
    stats.SetMissionComplete("m01", 1);
    EXPECT_EQ(stats.GetHighest1pMissionDifficulty("m01"), 3);
    stats.ForceHighest1pDifficulty("m01", 1);
    EXPECT_EQ(stats.GetHighest1pMissionDifficulty("m01"), 1);
    stats.SetMissionIncomplete("m01");
    EXPECT_EQ(stats.GetHighest1pMissionDifficulty("m01"), 0);
    EXPECT_FALSE(stats.IsMissionComplete("m01"));
}

TEST(MissionStats, AddingANameTwiceAnswersOneAndLeavesTheSequences)
{
    CMissionStats stats;
    ASSERT_EQ(stats.AddStoryMissionSequential("m01"), 0);
    ASSERT_EQ(stats.AddTrainingMissionSequential("t01"), 0);
    EXPECT_EQ(stats.AddStoryMissionSequential("m01"), 1);
    EXPECT_EQ(stats.AddCutsceneSequential("m01"), 1);
    EXPECT_EQ(stats.AddTrainingMissionSequential("m01"), 1);
    EXPECT_EQ(stats.AddTrainingMissionSequential("t01"), 1);
    EXPECT_EQ(stats.AddBonusMission("t01"), 1);
    EXPECT_EQ(stats.AddBonusCraft("m01", "raider"), 1);
    EXPECT_EQ(stats.GetStorySequenceCount(), 1u);
    EXPECT_EQ(stats.GetTrainingSequenceCount(), 1u);
    EXPECT_TRUE(stats.IsStoryMission("m01"));
    EXPECT_TRUE(stats.IsTrainingMission("t01"));
    EXPECT_EQ(stats.SelectCraft("m01"), 1);
}

TEST(MissionStats, TrainingMissionsUnlockInSequence)
{
    CMissionStats stats;
    for (const char* name : {"t01", "t02", "t03"}) ASSERT_EQ(stats.AddTrainingMissionSequential(name), 0);
    EXPECT_TRUE(stats.IsTrainingMissionUnlocked("t01"));
    EXPECT_FALSE(stats.IsTrainingMissionUnlocked("t02"));
    EXPECT_FALSE(stats.IsTrainingMissionUnlocked("unknown"));
    stats.SetMissionComplete("t01", 1);
    EXPECT_TRUE(stats.IsTrainingMissionUnlocked("t02"));
    EXPECT_FALSE(stats.IsTrainingMissionUnlocked("t03"));
    std::string name;
    bool all = false;
    EXPECT_EQ(stats.GetLowestIncompleteTrainingMission(name, all), 0);
    EXPECT_EQ(name, "t02");
}

TEST(MissionStats, BonusMissionsUnlockByTheirRequirements)
{
    CMissionStats stats;
    ASSERT_EQ(stats.AddStoryMissionSequential("m01"), 0);
    ASSERT_EQ(stats.AddCutsceneSequential("c02"), 0);
    ASSERT_EQ(stats.AddStoryMissionSequential("m02"), 0);
    ASSERT_EQ(stats.AddBonusMission("b01"), 0);
    ASSERT_EQ(stats.AddBonusMission("b02"), 0);
    EXPECT_TRUE(stats.IsBonusMissionUnlocked("b01"));  // nothing asked

    // b01: m01's bonus objective on medium or harder.
    stats.AddBonusReqBonusObj("b01", "m01");
    stats.AddBonusReqLOD("b01", "m01", 2);
    // b02: every story mission complete (the cutscene is not asked about).
    stats.AddAllStoryBonusReqComplete("b02");

    stats.SetBonusObjComplete("m01");
    stats.SetMissionComplete("m01", 1);
    EXPECT_FALSE(stats.IsBonusMissionUnlocked("b01"));
    stats.SetMissionComplete("m01", 2);
    EXPECT_TRUE(stats.IsBonusMissionUnlocked("b01"));

    EXPECT_FALSE(stats.IsBonusMissionUnlocked("b02"));
    stats.SetMissionComplete("m02", 1);
    stats.SetCutsceneIncomplete("c02");
    EXPECT_TRUE(stats.IsBonusMissionUnlocked("b02"));

    // A requirement on a mission without a record is measured as a cleared one.
    stats.AddBonusReqComplete("b02", "m99");
    EXPECT_FALSE(stats.IsBonusMissionUnlocked("b02"));
}

// The statistics with the mission manager they hand the bonus craft to.
class MissionStatsCraft : public testing::Test {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        missionMgr = std::make_unique<CMissionMgrTask>();
        ASSERT_EQ(GetClassManager()->FindObject("MissionMgrTask"), missionMgr.get());
    }

    std::unique_ptr<CMissionMgrTask> missionMgr;
    CMissionStats stats;
};

TEST_F(MissionStatsCraft, SelectingACraftNamesItForBothPlayersAndUnselectingEmptiesThem)
{
    ASSERT_EQ(stats.AddBonusCraft("b01", "raider"), 0);
    ASSERT_EQ(stats.AddBonusCraft("b02", "lancer"), 0);
    missionMgr->SetReplacementSuspended(false);
    std::string selected;
    EXPECT_EQ(stats.GetSelectedBonusCraft(selected), 0);
    EXPECT_EQ(selected, "none");

    EXPECT_EQ(stats.SelectCraft("b02"), 0);
    EXPECT_EQ(missionMgr->GetPlayer1Replacement(), "lancer");
    EXPECT_EQ(missionMgr->GetPlayer2Replacement(), "lancer");
    EXPECT_TRUE(stats.IsBonusCraftSelected("b02"));
    EXPECT_FALSE(stats.IsBonusCraftSelected("b01"));
    EXPECT_EQ(stats.GetSelectedBonusCraft(selected), 0);
    EXPECT_EQ(selected, "b02");
    EXPECT_TRUE(stats.IsBonusMission("b02"));

    // No match: every craft unselected, the names stay.
    EXPECT_EQ(stats.SelectCraft("m01"), 1);
    EXPECT_FALSE(stats.IsBonusCraftSelected("b02"));
    EXPECT_EQ(missionMgr->GetPlayer1Replacement(), "lancer");

    stats.UnselectAllBonusCraft();
    EXPECT_EQ(missionMgr->GetPlayer1Replacement(), "");
    EXPECT_EQ(missionMgr->GetPlayer2Replacement(), "");
}

TEST_F(MissionStatsCraft, LongCraftNameReachesTheMissionManagerCutTo63Characters)
{
    const std::string craft(70, 'k');
    ASSERT_EQ(stats.AddBonusCraft("b01", craft), 0);
    missionMgr->SetReplacementSuspended(false);
    ASSERT_EQ(stats.SelectCraft("b01"), 0);
    EXPECT_EQ(missionMgr->GetPlayer1Replacement(), craft.substr(0, 63));
    EXPECT_EQ(missionMgr->GetPlayer2Replacement(), craft.substr(0, 63));
}

TEST(MissionStats, DumpsEveryRecordLineByLine)
{
    CMissionStats stats;
    ASSERT_EQ(stats.AddStoryMissionSequential("m01"), 0);
    stats.SetMissionComplete("m01", 2);
    stats.Set2pHiddenObjComplete("m01");
    CLogRecorder log;
    stats.DumpGameblocks();
    const std::vector<std::pair<uint8_t, std::string>> expected = {
        {kLogInfo, "All GameBlock objects recorded in the CMissionStats object:"},
        {kLogInfo, "----------------------------------"},
        {kLogInfo, "key: m01"},
        {kLogInfo, "value:"},
        {kLogInfo, "GameBlock Data:"},
        {kLogInfo, "Type of Gameblock:\t"},
        {kLogInfo, "story mission"},
        {kLogInfo, "\tMission Complete:\t\t\ttrue"},
        {kLogInfo, "\t2 Player Complete:\t\t\tfalse"},
        {kLogInfo, "\tBonus Objective Complete:\t\tfalse"},
        {kLogInfo, "\t1 Player Hidden Objective Complete:\tfalse"},
        {kLogInfo, "\t2 Player Hidden Objective Complete:\ttrue"},
        {kLogInfo, "\tHighest 1 Player LOD:\t\t\tmedium"},
        {kLogInfo, "\n\n"},
    };
    EXPECT_EQ(log.lines, expected);
}

}  // namespace
