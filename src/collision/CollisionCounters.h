#pragma once
// The collision task's per-frame statistics: the collision code only counts
// up; the frame-statistics display shows them and clears them each frame.
#include <cstdint>

struct CCollisionCounters {
    uint32_t sectorsChecked = 0;
    uint32_t meshesChecked = 0;
    uint32_t planesChecked = 0;
    uint32_t actorsChecked = 0;
    uint32_t actorVsActorChecks = 0;
    uint32_t actorVsMeshChecks = 0;
    uint32_t actorVsPlaneChecks = 0;
    uint32_t actorVsTerrainChecks = 0;
    uint32_t laserVsActorChecks = 0;
    uint32_t laserVsTerrainChecks = 0;
    uint32_t terrainFollowingChecks = 0;

    void Clear() { *this = CCollisionCounters(); }
};

// The counters of the process's collision task; none while there is none.
CCollisionCounters* GetCollisionCounters();
