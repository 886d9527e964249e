#pragma once
// Flies a craft through a list of waypoint spheres, one after the other: an
// embedded waypoint behaviour (for air craft) or flat waypoint behaviour
// (for ground craft) points at the current waypoint, and the shared blend
// turns it into the desired point. A waypoint is reached inside its radius
// (measured flat for ground craft). After the last one the thinker holds
// at it, starts again (loop) or stops the craft (stop at end).
//
// The route holds the spheres themselves and drops any that is destroyed:
// while bound it hears the destruction of every procedural sphere, and at
// each bind it drops entries whose Net ID no longer resolves (those that
// went while it was not listening).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ai/BehaviorThinker.h"
#include "ai/WaypointBehavior.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CProceduralSphere;

class CFollowRoute : public CBehaviorThinker, public CEventSink<CGOBLifecycleEvent> {
public:
    static constexpr uint32_t kClassID = 20019;
    static constexpr float kBehaviorWeight = 15.0f;

    CFollowRoute();
    ~CFollowRoute() override;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override
    {
        return classID == kClassID || CBehaviorThinker::IsKindOf(classID);
    }

    // The named spheres, in order; names that name no sphere are skipped.
    // The route starts again from its first entry.
    void SetRoute(const std::vector<std::string>& names);
    // Drops entries whose Net ID no longer resolves; a dropped current
    // waypoint leaves the thinker without one.
    void PruneRoute();

    void SetLoop(bool loop) { mbLoop = loop; }
    void SetStopAtEnd(bool stop) { mbStopAtEnd = stop; }
    bool GetLoop() const { return mbLoop; }
    bool GetStopAtEnd() const { return mbStopAtEnd; }

    // The base description, then "Destpoint" and "CurrentWP" while there is
    // a current waypoint.
    void GetDebugInfo(CPropertyMap& info) override;
    // The behaviour that suits the craft joins the list, the route is
    // pruned and the destruction of spheres is heard.
    int32_t Bind(CBrainState* state) override;
    int32_t Unbind(CBrainState* state) override;
    int32_t Enter(CBrainState* state) override;
    // Arrival, the next waypoint, then the blend; 1 without a craft.
    int32_t Think(CBrainState* state) override;
    int32_t Exit(CBrainState* state) override;
    // A destroyed sphere leaves the route. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    const std::vector<CProceduralSphere*>& GetRoute() const { return mRoute; }
    CProceduralSphere* GetCurrentWaypoint() const { return mpCurrent; }
    CProceduralSphere* GetLastReached() const { return mpLastReached; }
    // The index of the entry after the current waypoint (the route's size
    // at its end).
    size_t GetNextIndex() const { return mNext; }
    const CWaypointBehavior& GetWaypointBehavior() const { return mWaypoint; }
    const C2DWaypointBehavior& GetGroundWaypointBehavior() const { return mGroundWaypoint; }

private:
    void PointBehaviorsAt(CProceduralSphere* waypoint);
    // Removes entry i, keeping the current waypoint and next index right.
    void RemoveEntry(size_t i);
    void Unsubscribe();

    std::vector<CProceduralSphere*> mRoute;
    std::vector<uint32_t> mRouteNetIDs;
    CProceduralSphere* mpCurrent = nullptr;
    size_t mNext = 0;
    CWaypointBehavior mWaypoint;
    C2DWaypointBehavior mGroundWaypoint;
    bool mbLoop = false;
    bool mbStopAtEnd = false;
    CProceduralSphere* mpLastReached = nullptr;
    CAbsGameObjectDB* mpDatabase = nullptr;
};
