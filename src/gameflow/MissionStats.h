#pragma once
// CMissionStats records the player's progress through the campaign: one
// GameBlock per story mission, training mission, bonus mission and
// cutscene, the order of the story missions and cutscenes and of the
// training missions, the requirements that unlock each bonus mission and
// the bonus craft with the one selected. Game scripts define the campaign
// and ask about it through the "mstat_" commands, whose answers go to
// script variables of the engine the object was made with (one made by its
// factory has none, and its questions give no answer). Names are compared
// exactly; the commands lower-case them first. The save block is a count
// byte and one record per GameBlock, in name order.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ImplementsCommands.h"
#include "core/ZOVObject.h"
#include "gameflow/GameBlock.h"

class CScriptEngine;
class CStorage;

class CMissionStats : public CZOVObject, public CImplementsCommands {
public:
    static constexpr uint32_t kClassID = 22012;
    // The most records a save block's count byte can tell.
    static constexpr size_t kMaxSavedRecords = 255;

    CMissionStats() = default;
    explicit CMissionStats(CScriptEngine* script) : mpScript(script) {}
    CMissionStats(const CMissionStats&) = delete;
    CMissionStats& operator=(const CMissionStats&) = delete;
    ~CMissionStats() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // --- Commands (MissionStatsCommands.cpp) ---
    int32_t RegisterCommands(CCommandSource* source) override;
    int32_t UnregisterCommands(CCommandSource* source) override;
    // One line per command, its name alone, in registration order.
    void PrintCommandUsage(std::list<std::string>& output) const;
    // Null for an object made by its factory.
    CScriptEngine* GetScriptEngine() const { return mpScript; }

    // --- Defining the campaign: 0, or 1 when the name has a record (then
    // nothing changes) ---
    int32_t AddStoryMissionSequential(const std::string& name);
    int32_t AddCutsceneSequential(const std::string& name);
    int32_t AddBonusMission(const std::string& name);
    int32_t AddTrainingMissionSequential(const std::string& name);
    int32_t AddBonusCraft(const std::string& mission, const std::string& craft);

    // --- Questions: a name without a record answers 0 / false ---
    bool IsMissionComplete(const std::string& name) const;
    bool IsCutsceneComplete(const std::string& name) const;
    bool IsComplete(const std::string& name) const;
    bool Is2pMissionComplete(const std::string& name) const;
    bool IsBonusObjComplete(const std::string& name) const;
    bool Is1pHiddenObjComplete(const std::string& name) const;
    bool Is2pHiddenObjComplete(const std::string& name) const;
    bool IsStoryMission(const std::string& name) const;
    bool IsBonusMission(const std::string& name) const;
    bool IsTrainingMission(const std::string& name) const;
    bool IsCutscene(const std::string& name) const;
    uint8_t GetHighest1pMissionDifficulty(const std::string& name) const;
    // The first story mission (cutscenes skipped) complete in neither a one-
    // nor a two-player game, lower-cased ("m01_informant" is answered as
    // "c01"); empty with allComplete set when there is none. 1 for an empty
    // sequence or a mission without a record (name emptied), or one whose
    // record is of another type (name untouched).
    int32_t GetLowestIncompleteStoryMission(std::string& name, bool& allComplete) const;
    // The same over the training sequence and the one-player flag alone.
    int32_t GetLowestIncompleteTrainingMission(std::string& name, bool& allComplete) const;
    // The first training mission always; a later one once every mission
    // before it is complete. False for a name not in the sequence.
    bool IsTrainingMissionUnlocked(const std::string& name) const;
    // True without requirements; else every per-mission requirement and
    // the all-story requirement against every story mission must be met.
    bool IsBonusMissionUnlocked(const std::string& bonus) const;
    static bool MeetsBonusRequirement(const BonusRequirement& requirement, const GameBlock& block);
    // The mission of the selected craft, "none" when none is; 1 when a
    // second selected craft is met (the walk stops there).
    int32_t GetSelectedBonusCraft(std::string& mission) const;
    bool IsBonusCraftSelected(const std::string& mission) const;

    // --- Progress: a name without a record gets one of undefined type ---
    // Complete; the highest level never goes down. A story mission directly
    // followed by a cutscene in the story sequence completes the cutscene.
    void SetMissionComplete(const std::string& name, uint8_t level);
    void Set2pMissionComplete(const std::string& name);
    // Not complete, and the highest level back to undefined.
    void SetMissionIncomplete(const std::string& name);
    void Set2pMissionIncomplete(const std::string& name);
    void SetCutsceneComplete(const std::string& name);
    void SetCutsceneIncomplete(const std::string& name);
    void SetBonusObjComplete(const std::string& name);
    void SetBonusObjIncomplete(const std::string& name);
    void Set1pHiddenObjComplete(const std::string& name);
    void Set1pHiddenObjIncomplete(const std::string& name);
    void Set2pHiddenObjComplete(const std::string& name);
    void Set2pHiddenObjIncomplete(const std::string& name);
    void ClearMissionStats(const std::string& name);
    void ClearCutsceneStats(const std::string& name);
    // The highest level becomes the level, lower or not.
    void ForceHighest1pDifficulty(const std::string& name, uint8_t level);
    // Every record cleared and every craft unselected; definitions stay.
    void ClearAllData();

    // --- Bonus requirements ---
    void AddBonusReqComplete(const std::string& bonus, const std::string& mission);
    void AddBonusReq2pComplete(const std::string& bonus, const std::string& mission);
    void AddBonusReqBonusObj(const std::string& bonus, const std::string& mission);
    void AddBonusReqHiddenObj1p(const std::string& bonus, const std::string& mission);
    void AddBonusReqHiddenObj2p(const std::string& bonus, const std::string& mission);
    void AddBonusReqLOD(const std::string& bonus, const std::string& mission, uint8_t level);
    void AddAllStoryBonusReqComplete(const std::string& bonus);
    void AddAllStoryBonusReq2pComplete(const std::string& bonus);
    void AddAllStoryBonusReqBonusObj(const std::string& bonus);
    void AddAllStoryBonusReqHiddenObj1p(const std::string& bonus);
    void AddAllStoryBonusReqHiddenObj2p(const std::string& bonus);
    void AddAllStoryBonusReqLOD(const std::string& bonus, uint8_t level);

    // --- Bonus craft ---
    // Selects the mission's craft and unselects the others; the craft name
    // becomes both replacement craft names of the mission manager ("MissionMgrTask").
    // 1 when no craft belongs to the mission (every craft is then unselected
    // and the replacement names stay).
    int32_t SelectCraft(const std::string& mission);
    // Every craft unselected and both replacement names emptied.
    void UnselectAllBonusCraft();

    // --- Save block and dump ---
    // The count byte and every record (name, zero, seven bytes). 1, with
    // nothing written, when the count byte cannot hold the records.
    int32_t WriteSaveData(CStorage& storage) const;
    // Clears every record and unselects the craft, then reads the records.
    // 1 when the block ends inside the count or a record; the records read
    // whole before stay.
    int32_t ReadSaveData(CStorage& storage);
    void DumpGameblocks() const;

    uint32_t GetStorySequenceCount() const { return static_cast<uint32_t>(m_story.size()); }
    uint32_t GetTrainingSequenceCount() const { return static_cast<uint32_t>(m_training.size()); }
    uint32_t GetRecordCount() const { return static_cast<uint32_t>(m_blocks.size()); }

private:
    GameBlock* Find(const std::string& name);
    const GameBlock* Find(const std::string& name) const;
    GameBlock& FindOrAdd(const std::string& name);
    // Completes the cutscene that directly follows the story mission.
    void CompleteFollowingCutscene(const std::string& name);
    int32_t AddSequenced(const std::string& name, uint8_t type);
    BonusRequirement& FindOrAddBonusRequirement(BonusRequirementSet& set, const std::string& bonus,
                                                const std::string& mission);
    BonusRequirement& GetAllStoryBonusRequirement(const std::string& bonus);
    BonusRequirement& PerMission(const std::string& bonus, const std::string& mission);
    void SetReplacementNames(const std::string& craft);
    void FreeEntries();

    CScriptEngine* mpScript = nullptr;  // not owned
    std::vector<std::unique_ptr<StoryEntry>> m_story;
    // Kept in name order, so that the save block and the dump come out the
    // same whatever the order the records were made in.
    std::map<std::string, GameBlock> m_blocks;
    std::unordered_map<std::string, BonusRequirementSet> m_requirements;
    std::vector<std::string> m_training;
    std::vector<std::unique_ptr<BonusCraftEntry>> m_craft;
};
