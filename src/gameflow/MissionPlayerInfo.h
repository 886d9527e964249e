#pragma once
// What a mission needs to know of the game being played: how many players
// (1 or 2) and whether it is a bonus or a training mission. The game-flow
// object that knows derives from this class and registers itself as
// "MissionPlayerInfo"; readers find it with FindNamedObject and treat its
// absence as a one-player story mission.
#include <cstdint>

class CMissionPlayerInfo {
public:
    CMissionPlayerInfo() = default;
    CMissionPlayerInfo(const CMissionPlayerInfo&) = default;
    CMissionPlayerInfo& operator=(const CMissionPlayerInfo&) = default;
    virtual ~CMissionPlayerInfo() = default;

    uint8_t GetNumPlayers() const { return mNumPlayers; }
    void SetNumPlayers(uint8_t players) { mNumPlayers = players; }
    virtual bool IsBonusMission() const { return mBonusMission; }
    void SetBonusMission(bool bonus) { mBonusMission = bonus; }
    virtual bool IsTrainingMission() const { return mTrainingMission; }
    void SetTrainingMission(bool training) { mTrainingMission = training; }

private:
    uint8_t mNumPlayers = 1;
    bool mBonusMission = false;
    bool mTrainingMission = false;
};
