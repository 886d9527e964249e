#pragma once
// Pulls the goal to a named waypoint's centre until the craft's position a
// look-ahead time ahead lies inside it. The waypoint is found by name, and
// found again when an object of that name is created after the name was
// set or after the waypoint was destroyed.
#include <string>

#include "ai/MetaBehavior.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CProceduralSphere;

class CFlyInWaypointMetabehavior : public CMetaBehavior, public CEventSink<CGOBLifecycleEvent> {
public:
    CFlyInWaypointMetabehavior() = default;
    ~CFlyInWaypointMetabehavior() override;

    bool AdjustGoal(CVector3& goal, CActor* actor) override;
    // Picks up a new sphere of the name, drops a destroyed one. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    // The named sphere (none while there is no such sphere); nothing
    // without a database.
    void SetWaypoint(const std::string& name);

    CProceduralSphere* GetWaypoint() const { return mpWaypoint; }
    const std::string& GetWaypointName() const { return mWaypointName; }
    void SetLookAheadTime(float seconds) { mfLookAheadTime = seconds; }
    float GetLookAheadTime() const { return mfLookAheadTime; }

private:
    CProceduralSphere* mpWaypoint = nullptr;
    float mfLookAheadTime = 0.5f;
    std::string mWaypointName;
    CAbsGameObjectDB* mpDatabase = nullptr;
};
