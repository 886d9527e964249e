#pragma once
// Behaviours that fly a route: towards a waypoint sphere (or a waypoint
// plane), holding the nose where it is while the forward line already
// passes close enough to the centre; and the flat variant for ground craft,
// which always heads for the centre. The route thinkers point them at
// their waypoints; without one they decline.
#include "ai/Behavior.h"

class CProceduralPlane;
class CProceduralSphere;

class CWaypointBehavior : public CBehavior {
public:
    // Behind the actor: the centre. Ahead (abeam counts as ahead): 100
    // units along the nose while the forward line passes within half the
    // radius of the centre, else the centre.
    bool GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target) override;

    CProceduralSphere* GetWaypoint() const { return mpWaypoint; }
    void SetWaypoint(CProceduralSphere* waypoint) { mpWaypoint = waypoint; }

private:
    CProceduralSphere* mpWaypoint = nullptr;
};

class CWaypointPlaneBehavior : public CBehavior {
public:
    // As the waypoint behaviour, with the plane's centre and the smaller of
    // its width and height (not halved) as the corridor radius.
    bool GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target) override;

    CProceduralPlane* GetPlane() const { return mpPlane; }
    void SetPlane(CProceduralPlane* plane) { mpPlane = plane; }

private:
    CProceduralPlane* mpPlane = nullptr;
};

class C2DWaypointBehavior : public CBehavior {
public:
    // The waypoint's centre.
    bool GetSteeringPoint(CVector3& point, CActor* actor, CGameObject* target) override;

    CProceduralSphere* GetWaypoint() const { return mpWaypoint; }
    void SetWaypoint(CProceduralSphere* waypoint) { mpWaypoint = waypoint; }

private:
    CProceduralSphere* mpWaypoint = nullptr;
};
