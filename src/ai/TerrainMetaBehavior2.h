#pragma once
// Climbs when the craft flies lower over the terrain than its minimum
// altitude, or would within kDescentLookSeconds at its rate of descent:
// the goal becomes a point just ahead, pushed up along the craft's up axis
// as the flight floor pushes it. Scenes without terrain
// (as the scene "Scene" says at each construction) never climb.
#include <cstdint>

#include "ai/MetaBehavior.h"

class CTerrainMetaBehavior2 : public CMetaBehavior {
public:
    static constexpr float kDefaultMinAltitude = 350.0f;
    static constexpr float kDescentLookSeconds = 1.5f;

    // Copies the scene's has-terrain flag when the scene is found.
    CTerrainMetaBehavior2();

    bool AdjustGoal(CVector3& goal, CActor* actor) override;

    void SetMinAltitude(float altitude) { mfMinAltitude = altitude; }
    float GetMinAltitude() const { return mfMinAltitude; }
    static bool GetSceneHasTerrain() { return msSceneHasTerrain != 0; }

private:
    float mfMinAltitude = kDefaultMinAltitude;

    static inline uint8_t msSceneHasTerrain = 0;
};
