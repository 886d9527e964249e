#pragma once
// The records of the campaign statistics: one GameBlock per mission or
// cutscene (7 bytes, as they are saved), the entries of the story sequence,
// the requirements that unlock a bonus mission and the bonus craft.
#include <cstdint>
#include <string>
#include <vector>

// Record types, as saved.
enum : uint8_t {
    kBlockUndefined = 0,
    kBlockTraining = 1,
    kBlockStory = 2,
    kBlockBonus = 3,
    kBlockCutscene = 4,
};

// Levels of difficulty: 0 undefined, 1 easy, 2 medium, 3 hard.
constexpr uint8_t kHighestLevel = 3;

struct GameBlock {
    uint8_t type = kBlockUndefined;
    uint8_t complete = 0;          // in a one-player game
    uint8_t complete2p = 0;
    uint8_t bonusObjective = 0;
    uint8_t hidden1p = 0;          // one-player hidden objective
    uint8_t hidden2p = 0;
    uint8_t highestLevel = 0;      // highest one-player level of difficulty

    GameBlock() = default;
    explicit GameBlock(uint8_t blockType) : type(blockType) {}
    // Every byte but the type back to zero.
    void Clear() { *this = GameBlock(type); }
    // Logs the record's fields, one line each.
    void Dump() const;
};

struct StoryEntry {
    std::string name;
    uint8_t type = kBlockStory;  // story mission or cutscene
};

struct BonusRequirement {
    uint8_t needsComplete = 0;
    uint8_t needsComplete2p = 0;
    uint8_t needsBonusObjective = 0;
    uint8_t needsHidden1p = 0;
    uint8_t needsHidden2p = 0;
    uint8_t minimumLevel = 0;
    std::string requiredMission;  // empty for the all-story requirement
    std::string bonusMission;
    uint8_t requiredMissionSet = 0;
    uint8_t bonusMissionSet = 0;
};

// One per bonus mission that has requirements.
struct BonusRequirementSet {
    BonusRequirement allStory;  // met by every story mission
    std::vector<BonusRequirement> perMission;  // at most one per required mission
};

struct BonusCraftEntry {
    std::string mission;
    std::string craft;
    uint8_t selected = 0;
};
