#pragma once
// Keeps a craft's predicted path out of listed spheres: when the path over
// the look-ahead time cuts the sphere nearest the craft, the goal becomes a
// point 1.5 radii from its centre, on the side the path leaves it (above
// it, along the craft's up axis, when the path runs through the centre).
// A craft inside the sphere heads straight away from the centre. The list
// is kept in ascending order of centre x less radius; destroyed spheres
// leave it (any procedural sphere, not only waypoints, may be listed).
#include <string>
#include <vector>

#include "ai/MetaBehavior.h"
#include "god/GameObjectClass.h"

class CAbsGameObjectDB;
class CProceduralSphere;

class CWaypointAvoidMetaBehavior : public CMetaBehavior, public CEventSink<CGOBLifecycleEvent> {
public:
    CWaypointAvoidMetaBehavior();
    ~CWaypointAvoidMetaBehavior() override;

    bool AdjustGoal(CVector3& goal, CActor* actor) override;
    // A destroyed listed sphere leaves the list. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;

    // The named sphere joins the list in key order, once; other names are
    // ignored.
    void AddWaypoint(const std::string& name);
    void RemoveWaypoint(const std::string& name);
    void ClearWaypoints() { mSpheres.clear(); }
    // World x of the centre less the radius.
    static float GetWaypointKey(CProceduralSphere* sphere);

    const std::vector<CProceduralSphere*>& GetSpheres() const { return mSpheres; }
    void SetLookAheadTime(float seconds) { mfLookAheadTime = seconds; }
    float GetLookAheadTime() const { return mfLookAheadTime; }

private:
    std::vector<CProceduralSphere*> mSpheres;
    float mfLookAheadTime = 1.0f;
    CAbsGameObjectDB* mpDatabase = nullptr;
};
