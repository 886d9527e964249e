#pragma once
// The polled conditions on where objects are relative to the AI's
// waypoints (spheres) and waypoint planes:
// - COnWaypointReached: a named target enters a waypoint's radius (once per
//   entry); COnWaypointExited: it leaves after having been inside;
// - COnOneReachesWaypoint: any of a list of crafts enters (each on its own
//   entries), handing its actions the craft as "craft";
// - COnPlaneTraversed: any of a list of actors crosses a plane's rectangle
//   in one direction, handing its actions the entry's name as "target".
// Positions are world positions with the node brought up to date. The
// conditions hear every object destroyed while they are started (and the
// explosion manager's kills), and drop every binding at stop, so no
// pointer they keep outlives its object.
#include <cstdint>
#include <string>
#include <vector>

#include "ai/Waypoint.h"
#include "ai/WaypointPlane.h"
#include "god/Actor.h"
#include "mission/NameBinding.h"
#include "weapons/Destructible.h"
#include "weapons/ExplosionManager.h"

// The base of the four: the lifecycle of every game object, player changes
// when asked, and the kills of the explosion manager registered now.
class CPositionCondition : public CNameBoundCondition, public CObjectKilledSink {
public:
    ~CPositionCondition() override { StopHearingKills(); }

    using CNameBoundCondition::HandleEvent;
    bool HandleEvent(CObjectKilledEvent& event, CObjectKilledSource*) override
    {
        if (event.mpKilled) HandleKilled(event.mpKilled);
        return true;
    }
    bool IsPolled() const override { return true; }

protected:
    virtual void HandleKilled(CGameObject* object) = 0;
    void HandlePlayerChangeEvent(CPlayerChangeEvent&) override {}

    void HearKills();
    void StopHearingKills();
    // Subscribes to what a started condition hears.
    void Listen(bool players, bool kills);
    void StopAll();

private:
    CObjectKilledSource* mpKills = nullptr;
};

class COnWaypointReached : public CPositionCondition {
public:
    ~COnWaypointReached() override = default;

    int32_t Poll() override;
    int32_t Start() override;
    int32_t Stop() override;

    void SetWaypoint(const std::string& name) { mWaypoint.name = name; }
    void SetTarget(const std::string& name) { mTarget.name = name; }
    const std::string& GetWaypoint() const { return mWaypoint.name; }
    const std::string& GetTarget() const { return mTarget.name; }
    bool IsInside() const { return mInside; }

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandleKilled(CGameObject* object) override;
    // Both bound: whether the target is inside the waypoint's radius.
    bool Bound() const { return mTarget.pBound && mWaypoint.pBound; }
    bool TargetInside();

    CNameBound<CActor> mTarget;
    CNameBound<CWaypoint> mWaypoint;
    bool mInside = false;
};

class COnWaypointExited : public COnWaypointReached {
public:
    int32_t Poll() override;
};

struct SReachingCraft : CNameBound<CActor> {
    bool bInside = false;
};

class COnOneReachesWaypoint : public CPositionCondition {
public:
    // Without its waypoint: 1, nothing subscribed. It changes neither
    // running nor fired, and starts no action.
    int32_t Start() override;
    int32_t Stop() override;
    int32_t Poll() override;

    void SetWaypoint(const std::string& name) { mWaypoint.name = name; }
    // A name standing for a listed object now (or listed itself) is not
    // added again.
    void AddCraft(const std::string& name);
    const std::string& GetWaypoint() const { return mWaypoint.name; }
    const std::vector<SReachingCraft>& GetCrafts() const { return mCrafts; }

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;
    void HandleKilled(CGameObject* object) override;

private:
    std::vector<SReachingCraft> mCrafts;
    CNameBound<CWaypoint> mWaypoint;
    bool mPlayerNames = false;
};

struct STraversingTarget : CNameBound<CActor> {
    CVector3 previous;
};

class COnPlaneTraversed : public CPositionCondition {
public:
    enum : uint8_t { kBlueToRed = 0, kRedToBlue = 1 };

    int32_t Start() override;
    int32_t Stop() override;
    int32_t Poll() override;

    void SetPlane(const std::string& name) { mPlane.name = name; }
    void AddTarget(const std::string& name);
    void SetDirection(uint8_t direction) { mDirection = direction; }
    const std::string& GetPlane() const { return mPlane.name; }
    uint8_t GetDirection() const { return mDirection; }
    const std::vector<STraversingTarget>& GetTargets() const { return mTargets; }

protected:
    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent& event) override;
    void HandleKilled(CGameObject*) override {}

private:
    std::vector<STraversingTarget> mTargets;
    CNameBound<CWaypointPlane> mPlane;
    uint8_t mDirection = kRedToBlue;
    bool mPlayerNames = false;
    bool mTargetMissing = false;
};
