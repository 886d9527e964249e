#include "gameflow/MissionStats.h"

#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/ClassManager.h"
#include "core/Log.h"
#include "core/Utilities.h"
#include "mission/MissionMgrTask.h"
#include "storage/Storage.h"

namespace {

const char* TruthText(uint8_t flag) { return flag ? "true" : "false"; }

const char* TypeWord(uint8_t type)
{
    switch (type) {
    case kBlockTraining: return "training mission";
    case kBlockStory: return "story mission";
    case kBlockBonus: return "bonus mission";
    case kBlockCutscene: return "cutscene";
    default: return nullptr;
    }
}

const char* LevelWord(uint8_t level)
{
    static const char* const kWords[] = {"undefined", "easy", "medium", "hard"};
    return level <= kHighestLevel ? kWords[level] : "";
}

// The seven bytes of a record after its name, as saved.
constexpr uint32_t kRecordBytes = 7;

}  // namespace

void GameBlock::Dump() const
{
    LogInfo("GameBlock Data:");
    LogInfo("Type of Gameblock:\t");
    if (const char* word = TypeWord(type)) LogInfo("%s", word);
    LogInfo("\tMission Complete:\t\t\t%s", TruthText(complete));
    LogInfo("\t2 Player Complete:\t\t\t%s", TruthText(complete2p));
    LogInfo("\tBonus Objective Complete:\t\t%s", TruthText(bonusObjective));
    LogInfo("\t1 Player Hidden Objective Complete:\t%s", TruthText(hidden1p));
    LogInfo("\t2 Player Hidden Objective Complete:\t%s", TruthText(hidden2p));
    LogInfo("\tHighest 1 Player LOD:\t\t\t%s", LevelWord(highestLevel));
}

CMissionStats::~CMissionStats() { FreeEntries(); }

void CMissionStats::FreeEntries()
{
    m_story.clear();
    m_craft.clear();
}

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

GameBlock* CMissionStats::Find(const std::string& name)
{
    const auto found = m_blocks.find(name);
    return found == m_blocks.end() ? nullptr : &found->second;
}

const GameBlock* CMissionStats::Find(const std::string& name) const
{
    const auto found = m_blocks.find(name);
    return found == m_blocks.end() ? nullptr : &found->second;
}

GameBlock& CMissionStats::FindOrAdd(const std::string& name) { return m_blocks[name]; }

int32_t CMissionStats::AddSequenced(const std::string& name, uint8_t type)
{
    if (Find(name)) return 1;
    if (type == kBlockTraining) {
        m_training.push_back(name);
    } else if (type != kBlockBonus) {
        auto entry = std::make_unique<StoryEntry>();
        entry->name = name;
        entry->type = type;
        m_story.push_back(std::move(entry));
    }
    m_blocks.emplace(name, GameBlock(type));
    return 0;
}

int32_t CMissionStats::AddStoryMissionSequential(const std::string& name) { return AddSequenced(name, kBlockStory); }
int32_t CMissionStats::AddCutsceneSequential(const std::string& name) { return AddSequenced(name, kBlockCutscene); }
int32_t CMissionStats::AddBonusMission(const std::string& name) { return AddSequenced(name, kBlockBonus); }
int32_t CMissionStats::AddTrainingMissionSequential(const std::string& name)
{
    return AddSequenced(name, kBlockTraining);
}

int32_t CMissionStats::AddBonusCraft(const std::string& mission, const std::string& craft)
{
    // A bonus craft belongs to a mission name of its own.
    if (AddSequenced(mission, kBlockBonus) != 0) return 1;
    auto entry = std::make_unique<BonusCraftEntry>();
    entry->mission = mission;
    entry->craft = craft;
    m_craft.push_back(std::move(entry));
    return 0;
}

// ---------------------------------------------------------------------------
// Questions
// ---------------------------------------------------------------------------

bool CMissionStats::IsMissionComplete(const std::string& name) const
{
    const GameBlock* block = Find(name);
    if (!block) return false;
    if (block->type == kBlockTraining || block->type == kBlockStory || block->type == kBlockBonus)
        return block->complete != 0;
    return IsCutsceneComplete(name);
}

bool CMissionStats::IsCutsceneComplete(const std::string& name) const
{
    const GameBlock* block = Find(name);
    return block && block->type == kBlockCutscene && block->complete != 0;
}

bool CMissionStats::IsComplete(const std::string& name) const
{
    return IsMissionComplete(name) || IsCutsceneComplete(name);
}

bool CMissionStats::Is2pMissionComplete(const std::string& name) const
{
    const GameBlock* block = Find(name);
    return block && block->complete2p != 0;
}

bool CMissionStats::IsBonusObjComplete(const std::string& name) const
{
    const GameBlock* block = Find(name);
    return block && block->bonusObjective != 0;
}

bool CMissionStats::Is1pHiddenObjComplete(const std::string& name) const
{
    const GameBlock* block = Find(name);
    return block && block->hidden1p != 0;
}

bool CMissionStats::Is2pHiddenObjComplete(const std::string& name) const
{
    const GameBlock* block = Find(name);
    return block && block->hidden2p != 0;
}

bool CMissionStats::IsStoryMission(const std::string& name) const
{
    const GameBlock* block = Find(name);
    return block && block->type == kBlockStory;
}

bool CMissionStats::IsBonusMission(const std::string& name) const
{
    const GameBlock* block = Find(name);
    return block && block->type == kBlockBonus;
}

bool CMissionStats::IsTrainingMission(const std::string& name) const
{
    const GameBlock* block = Find(name);
    return block && block->type == kBlockTraining;
}

bool CMissionStats::IsCutscene(const std::string& name) const
{
    const GameBlock* block = Find(name);
    return block && block->type == kBlockCutscene;
}

uint8_t CMissionStats::GetHighest1pMissionDifficulty(const std::string& name) const
{
    const GameBlock* block = Find(name);
    return block ? block->highestLevel : 0;
}

int32_t CMissionStats::GetLowestIncompleteStoryMission(std::string& name, bool& allComplete) const
{
    allComplete = false;
    if (m_story.empty()) {
        name.clear();
        return 1;
    }
    for (const auto& entry : m_story) {
        if (entry->type == kBlockCutscene) continue;
        const GameBlock* block = Find(entry->name);
        if (!block) {
            name.clear();
            return 1;
        }
        if (block->type != kBlockStory) return 1;
        if (!block->complete && !block->complete2p) {
            name = NormalizedKey(entry->name);
            // The first mission is offered through its opening cutscene.
            if (name == "m01_informant") name = "c01";
            return 0;
        }
    }
    name.clear();
    allComplete = true;
    return 0;
}

int32_t CMissionStats::GetLowestIncompleteTrainingMission(std::string& name, bool& allComplete) const
{
    allComplete = false;
    if (m_training.empty()) {
        name.clear();
        return 1;
    }
    for (const std::string& mission : m_training) {
        const GameBlock* block = Find(mission);
        if (!block) {
            name.clear();
            return 1;
        }
        if (block->type != kBlockTraining) return 1;
        if (!block->complete) {
            name = mission;
            return 0;
        }
    }
    name.clear();
    allComplete = true;
    return 0;
}

bool CMissionStats::IsTrainingMissionUnlocked(const std::string& name) const
{
    for (const std::string& mission : m_training) {
        if (mission == name) return true;
        if (!IsMissionComplete(mission)) return false;
    }
    return false;
}

bool CMissionStats::MeetsBonusRequirement(const BonusRequirement& requirement, const GameBlock& block)
{
    if (requirement.needsComplete && !block.complete) return false;
    if (requirement.needsComplete2p && !block.complete2p) return false;
    if (requirement.needsBonusObjective && !block.bonusObjective) return false;
    if (requirement.needsHidden1p && !block.hidden1p) return false;
    if (requirement.needsHidden2p && !block.hidden2p) return false;
    return block.highestLevel >= requirement.minimumLevel;
}

bool CMissionStats::IsBonusMissionUnlocked(const std::string& bonus) const
{
    const auto found = m_requirements.find(bonus);
    if (found == m_requirements.end()) return true;
    const BonusRequirementSet& set = found->second;
    // A mission without a record is measured as a cleared one.
    const GameBlock cleared;
    for (const BonusRequirement& requirement : set.perMission) {
        const GameBlock* block = Find(requirement.requiredMission);
        if (!MeetsBonusRequirement(requirement, block ? *block : cleared)) return false;
    }
    for (const auto& entry : m_story) {
        if (entry->type == kBlockCutscene) continue;
        const GameBlock* block = Find(entry->name);
        if (!MeetsBonusRequirement(set.allStory, block ? *block : cleared)) return false;
    }
    return true;
}

int32_t CMissionStats::GetSelectedBonusCraft(std::string& mission) const
{
    bool found = false;
    for (const auto& entry : m_craft) {
        if (!entry->selected) continue;
        if (found) return 1;
        mission = entry->mission;
        found = true;
    }
    if (!found) mission = "none";
    return 0;
}

bool CMissionStats::IsBonusCraftSelected(const std::string& mission) const
{
    for (const auto& entry : m_craft)
        if (entry->mission == mission) return entry->selected != 0;
    return false;
}

// ---------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------

void CMissionStats::CompleteFollowingCutscene(const std::string& name)
{
    const GameBlock* block = Find(name);
    if (!block || block->type != kBlockStory) return;
    for (size_t k = 0; k + 1 < m_story.size(); ++k) {
        if (m_story[k]->name != name) continue;
        const GameBlock* next = Find(m_story[k + 1]->name);
        if (next && next->type == kBlockCutscene) SetCutsceneComplete(m_story[k + 1]->name);
    }
}

void CMissionStats::SetMissionComplete(const std::string& name, uint8_t level)
{
    GameBlock& block = FindOrAdd(name);
    block.complete = 1;
    if (block.highestLevel < level) block.highestLevel = level;
    CompleteFollowingCutscene(name);
}

void CMissionStats::Set2pMissionComplete(const std::string& name)
{
    FindOrAdd(name).complete2p = 1;
    CompleteFollowingCutscene(name);
}

void CMissionStats::SetMissionIncomplete(const std::string& name)
{
    GameBlock& block = FindOrAdd(name);
    block.complete = 0;
    block.highestLevel = 0;
}

void CMissionStats::Set2pMissionIncomplete(const std::string& name) { FindOrAdd(name).complete2p = 0; }
void CMissionStats::SetCutsceneComplete(const std::string& name) { FindOrAdd(name).complete = 1; }
void CMissionStats::SetCutsceneIncomplete(const std::string& name) { FindOrAdd(name).complete = 0; }
void CMissionStats::SetBonusObjComplete(const std::string& name) { FindOrAdd(name).bonusObjective = 1; }
void CMissionStats::SetBonusObjIncomplete(const std::string& name) { FindOrAdd(name).bonusObjective = 0; }
void CMissionStats::Set1pHiddenObjComplete(const std::string& name) { FindOrAdd(name).hidden1p = 1; }
void CMissionStats::Set1pHiddenObjIncomplete(const std::string& name) { FindOrAdd(name).hidden1p = 0; }
void CMissionStats::Set2pHiddenObjComplete(const std::string& name) { FindOrAdd(name).hidden2p = 1; }
void CMissionStats::Set2pHiddenObjIncomplete(const std::string& name) { FindOrAdd(name).hidden2p = 0; }
void CMissionStats::ClearMissionStats(const std::string& name) { FindOrAdd(name).Clear(); }
void CMissionStats::ClearCutsceneStats(const std::string& name) { FindOrAdd(name).Clear(); }

void CMissionStats::ForceHighest1pDifficulty(const std::string& name, uint8_t level)
{
    FindOrAdd(name).highestLevel = level;
}

void CMissionStats::ClearAllData()
{
    for (auto& [name, block] : m_blocks) block.Clear();
    UnselectAllBonusCraft();
}

// ---------------------------------------------------------------------------
// Bonus requirements
// ---------------------------------------------------------------------------

BonusRequirement& CMissionStats::FindOrAddBonusRequirement(BonusRequirementSet& set, const std::string& bonus,
                                                           const std::string& mission)
{
    for (BonusRequirement& requirement : set.perMission)
        if (requirement.requiredMission == mission) return requirement;
    BonusRequirement& added = set.perMission.emplace_back();
    added.bonusMission = bonus;
    added.bonusMissionSet = 1;
    added.requiredMission = mission;
    added.requiredMissionSet = 1;
    return added;
}

BonusRequirement& CMissionStats::GetAllStoryBonusRequirement(const std::string& bonus)
{
    BonusRequirement& requirement = m_requirements[bonus].allStory;
    if (requirement.bonusMission.empty()) {
        requirement.bonusMission = bonus;
        requirement.bonusMissionSet = 1;
    }
    return requirement;
}

BonusRequirement& CMissionStats::PerMission(const std::string& bonus, const std::string& mission)
{
    return FindOrAddBonusRequirement(m_requirements[bonus], bonus, mission);
}

void CMissionStats::AddBonusReqComplete(const std::string& bonus, const std::string& mission)
{
    PerMission(bonus, mission).needsComplete = 1;
}
void CMissionStats::AddBonusReq2pComplete(const std::string& bonus, const std::string& mission)
{
    PerMission(bonus, mission).needsComplete2p = 1;
}
void CMissionStats::AddBonusReqBonusObj(const std::string& bonus, const std::string& mission)
{
    PerMission(bonus, mission).needsBonusObjective = 1;
}
void CMissionStats::AddBonusReqHiddenObj1p(const std::string& bonus, const std::string& mission)
{
    PerMission(bonus, mission).needsHidden1p = 1;
}
void CMissionStats::AddBonusReqHiddenObj2p(const std::string& bonus, const std::string& mission)
{
    PerMission(bonus, mission).needsHidden2p = 1;
}
void CMissionStats::AddBonusReqLOD(const std::string& bonus, const std::string& mission, uint8_t level)
{
    PerMission(bonus, mission).minimumLevel = level;
}
void CMissionStats::AddAllStoryBonusReqComplete(const std::string& bonus)
{
    GetAllStoryBonusRequirement(bonus).needsComplete = 1;
}
void CMissionStats::AddAllStoryBonusReq2pComplete(const std::string& bonus)
{
    GetAllStoryBonusRequirement(bonus).needsComplete2p = 1;
}
void CMissionStats::AddAllStoryBonusReqBonusObj(const std::string& bonus)
{
    GetAllStoryBonusRequirement(bonus).needsBonusObjective = 1;
}
void CMissionStats::AddAllStoryBonusReqHiddenObj1p(const std::string& bonus)
{
    GetAllStoryBonusRequirement(bonus).needsHidden1p = 1;
}
void CMissionStats::AddAllStoryBonusReqHiddenObj2p(const std::string& bonus)
{
    GetAllStoryBonusRequirement(bonus).needsHidden2p = 1;
}
void CMissionStats::AddAllStoryBonusReqLOD(const std::string& bonus, uint8_t level)
{
    GetAllStoryBonusRequirement(bonus).minimumLevel = level;
}

// ---------------------------------------------------------------------------
// Bonus craft
// ---------------------------------------------------------------------------

void CMissionStats::SetReplacementNames(const std::string& craft)
{
    CClassManager* manager = GetClassManager();
    auto* missionMgr = manager ? dynamic_cast<CMissionMgrTask*>(manager->FindObject("MissionMgrTask")) : nullptr;
    if (!missionMgr) return;
    // The manager keeps 63 characters of each name; longer ones are cut.
    missionMgr->SetPlayer1Replacement(craft);
    missionMgr->SetPlayer2Replacement(craft);
}

int32_t CMissionStats::SelectCraft(const std::string& mission)
{
    const BonusCraftEntry* chosen = nullptr;
    for (const auto& entry : m_craft) {
        entry->selected = entry->mission == mission ? 1 : 0;
        if (entry->selected && !chosen) chosen = entry.get();
    }
    if (!chosen) return 1;
    SetReplacementNames(chosen->craft);
    return 0;
}

void CMissionStats::UnselectAllBonusCraft()
{
    for (const auto& entry : m_craft) entry->selected = 0;
    SetReplacementNames(std::string());
}

// ---------------------------------------------------------------------------
// Save block and dump
// ---------------------------------------------------------------------------

int32_t CMissionStats::WriteSaveData(CStorage& storage) const
{
    // A count byte that disagreed with the records after it would make the
    // block unreadable: refuse rather than write one.
    if (m_blocks.size() > kMaxSavedRecords) return 1;
    // The block is made whole in memory and written at once.
    std::string block;
    block.reserve(1 + m_blocks.size() * (kRecordBytes + 16));
    block.push_back(static_cast<char>(m_blocks.size()));
    for (const auto& [name, record] : m_blocks) {
        block.append(name.c_str(), name.size() + 1);
        // An undefined record is saved as a training mission.
        uint8_t type = kBlockTraining;
        if (record.type == kBlockStory || record.type == kBlockBonus || record.type == kBlockCutscene)
            type = record.type;
        const uint8_t bytes[kRecordBytes] = {type,           record.complete, record.complete2p, record.bonusObjective,
                                             record.hidden1p, record.hidden2p, record.highestLevel};
        block.append(reinterpret_cast<const char*>(bytes), kRecordBytes);
    }
    return storage.Write(block.data(), static_cast<uint32_t>(block.size()));
}

int32_t CMissionStats::ReadSaveData(CStorage& storage)
{
    ClearAllData();
    // The rest of the storage, in place when its bytes are in memory, else
    // copied; the position is left just after what the block used.
    const uint32_t start = storage.GetPosition();
    uint32_t available = storage.GetSize() > start ? storage.GetSize() - start : 0;
    const uint8_t* bytes = storage.GetDirectPointer();
    std::vector<uint8_t> copy;
    if (!bytes && available > 0) {
        copy.resize(available);
        if (storage.Read(copy.data(), available) != 0) available = 0;
        storage.Seek(start);
        bytes = copy.data();
    }
    uint32_t used = 0;
    auto finish = [&](int32_t result) {
        storage.Seek(start + used);
        return result;
    };

    if (available == 0) return finish(1);
    const uint8_t count = bytes[used++];
    // Saves list the records in the table's order: the record after the
    // last one read is most often the next one in the table.
    auto next = m_blocks.begin();
    for (uint32_t record = 0; record < count; ++record) {
        // A record cut short ends the reading; those read whole stay.
        const auto* zero = static_cast<const uint8_t*>(std::memchr(bytes + used, 0, available - used));
        if (!zero || static_cast<uint32_t>(zero - bytes) + 1 + kRecordBytes > available) {
            used = available;
            return finish(1);
        }
        const std::string_view name(reinterpret_cast<const char*>(bytes + used),
                                    static_cast<size_t>(zero - (bytes + used)));
        auto found = next != m_blocks.end() && next->first == name ? next : m_blocks.try_emplace(std::string(name)).first;
        next = std::next(found);
        GameBlock& block = found->second;
        const uint8_t* fields = zero + 1;
        block.type = fields[0];
        block.complete = fields[1] ? 1 : 0;
        block.complete2p = fields[2] ? 1 : 0;
        block.bonusObjective = fields[3] ? 1 : 0;
        block.hidden1p = fields[4] ? 1 : 0;
        block.hidden2p = fields[5] ? 1 : 0;
        block.highestLevel = fields[6];
        used = static_cast<uint32_t>(fields + kRecordBytes - bytes);
    }
    return finish(0);
}

void CMissionStats::DumpGameblocks() const
{
    LogString("All GameBlock objects recorded in the CMissionStats object:", kLogInfo);
    LogString("----------------------------------", kLogInfo);
    for (const auto& [name, block] : m_blocks) {
        LogInfo("key: %s", name.c_str());
        LogInfo("value:");
        block.Dump();
        LogInfo("\n\n");
    }
}
