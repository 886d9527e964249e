// The route thinkers, driven directly over a brain's state: waypoint routes
// and their three ends, arrival for ground and air craft, waypoints
// destroyed while flying or unbound, waypoint-plane routes and landing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/FollowRoute.h"
#include "ai/FollowWPPlanes.h"
#include "ai/LandZThinker.h"
#include "ai/Waypoint.h"
#include "ai/WaypointPlane.h"
#include "support/AIMoverFixture.h"
#include "support/CollisionFixture.h"
#include "support/LogRecorder.h"

namespace {

class RouteThinkerTest : public AIMoverFixture {
protected:
    void SetUp() override
    {
        AIMoverFixture::SetUp();
        craft = AddCraft("flier", kAffiliationFriendly, CVector3(0, 0, 0));
        brain = MakeBrain(craft);
    }
    CBrainState& State() { return brain->GetBrainState(); }
    template <class T>
    T* Add(const std::string& name)
    {
        T* thinker = MakeAIObject<T>(name, brain);
        EXPECT_NE(thinker, nullptr) << name;
        return thinker;
    }
    template <class T = CWaypoint>
    T* Place(const std::string& className, const std::string& name, const CVector3& at)
    {
        CGOBCreateArgs args(name);
        auto* object = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
        EXPECT_NE(object, nullptr) << name;
        if (object) object->SetPosition(at);
        return object;
    }
    CWaypoint* Waypoint(const std::string& name, const CVector3& at)
    {
        return Place<CWaypoint>("CWaypoint", name, at);
    }
    // Three waypoints of radius 50 along +y.
    CFollowRoute* ThreeWaypointRoute(const std::string& name = "route")
    {
        Waypoint("wp1", CVector3(0, 200, 0));
        Waypoint("wp2", CVector3(0, 400, 0));
        Waypoint("wp3", CVector3(0, 600, 0));
        auto* route = Add<CFollowRoute>(name);
        route->SetRoute({"wp1", "nothing", "wp2", "wp3"});
        EXPECT_EQ(route->Bind(&State()), 0);
        EXPECT_EQ(route->Enter(&State()), 0);
        return route;
    }
    std::string CurrentName(CFollowRoute* route)
    {
        return route->GetCurrentWaypoint() ? route->GetCurrentWaypoint()->GetName() : std::string();
    }
    // Moves the craft onto each waypoint in turn, thinking once at each.
    void FlyThrough(CFollowRoute* route)
    {
        ASSERT_EQ(route->Think(&State()), 0);
        for (float y : {200.0f, 400.0f}) {
            craft->SetPosition(CVector3(0, y, 0));
            ASSERT_EQ(route->Think(&State()), 0);
        }
        craft->SetPosition(CVector3(0, 600, 0));
    }

    CCraft* craft = nullptr;
    CBrain* brain = nullptr;
};

TEST_F(RouteThinkerTest, RouteSkipsMissingNamesAndTakesEachWaypointInTurn)
{
    CFollowRoute* route = ThreeWaypointRoute();
    ASSERT_EQ(route->GetRoute().size(), 3u);
    EXPECT_EQ(route->GetBehaviors().size(), 1u);
    ASSERT_EQ(route->Think(&State()), 0);
    EXPECT_EQ(CurrentName(route), "wp1");
    // Steering straight at it: the desired point lies towards +y.
    EXPECT_GT(State().mDesiredPoint.y, 0.5f);
    CPropertyMap info;
    route->GetDebugInfo(info);
    EXPECT_EQ(info["CurrentWP"].AsString(), "wp1");
    EXPECT_EQ(info["Destpoint"].AsString(), "(0.000000, 200.000000, 0.000000)");
    craft->SetPosition(CVector3(0, 160, 0));
    ASSERT_EQ(route->Think(&State()), 0);
    EXPECT_EQ(CurrentName(route), "wp2");
    EXPECT_EQ(route->GetLastReached()->GetName(), "wp1");
}

TEST_F(RouteThinkerTest, EachEndOfTheRouteDoesItsOwnThing)
{
    const struct {
        const char* name;
        bool loop;
        bool stop;
        const char* current;
    } cases[] = {{"Hold", false, false, ""}, {"Loop", true, false, "wp1"}, {"Stop", false, true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        craft->SetPosition(CVector3(0, 0, 0));
        CFollowRoute* route = ThreeWaypointRoute(std::string("route") + c.name);
        route->SetLoop(c.loop);
        route->SetStopAtEnd(c.stop);
        State().mThrottleMode = 0;
        State().mThrottle = 1.0f;
        State().mMaxStick = 1.0f;
        FlyThrough(route);
        // Reaching the third, from just short of it.
        craft->SetPosition(CVector3(10, 560, 0));
        State().mDesiredPoint = CVector3(-7, -7, -7);
        ASSERT_EQ(route->Think(&State()), 0);
        EXPECT_EQ(CurrentName(route), c.current);
        EXPECT_EQ(route->GetLastReached()->GetName(), "wp3");
        if (c.stop) {
            EXPECT_EQ(State().mThrottleMode, CBrainState::kThrottleValue);
            EXPECT_EQ(State().mThrottle, 0.0f);
            EXPECT_EQ(State().mMaxStick, 0.0f);
            EXPECT_EQ(State().mDesiredPoint, CVector3(-7, -7, -7));
        } else {
            EXPECT_EQ(State().mThrottle, 1.0f);
            // Hold steers back at the third (ahead along +y), loop at the first (behind).
            EXPECT_EQ(State().mDesiredPoint.y > 560.0f, !c.loop);
        }
        route->Exit(&State());
        route->Unbind(&State());
        for (const char* name : {"wp1", "wp2", "wp3"}) ASSERT_EQ(db->DestroyObjectByName(name), 0);
    }
}

TEST_F(RouteThinkerTest, GroundCraftArrivesMeasuringFlat)
{
    for (const bool ground : {true, false}) {
        SCOPED_TRACE(ground ? "ground" : "air");
        craft->SetProperty("groundcraft", CValue(ground));
        Waypoint("high", CVector3(30, 40, 200));
        auto* route = Add<CFollowRoute>(ground ? "ground" : "air");
        route->SetRoute({"high"});
        ASSERT_EQ(route->Bind(&State()), 0);
        ASSERT_EQ(route->Think(&State()), 0);
        ASSERT_NE(route->GetCurrentWaypoint(), nullptr);
        ASSERT_EQ(route->Think(&State()), 0);
        EXPECT_EQ(route->GetLastReached() != nullptr, ground);
        route->Unbind(&State());
        ASSERT_EQ(db->DestroyObjectByName("high"), 0);
    }
}

TEST_F(RouteThinkerTest, DestroyedWaypointsLeaveTheRoute)
{
    CFollowRoute* route = ThreeWaypointRoute();
    ASSERT_EQ(route->Think(&State()), 0);
    ASSERT_EQ(CurrentName(route), "wp1");
    // Mid-flight: the next think takes the following entry.
    ASSERT_EQ(db->DestroyObjectByName("wp1"), 0);
    EXPECT_EQ(route->GetCurrentWaypoint(), nullptr);
    EXPECT_EQ(route->GetWaypointBehavior().GetWaypoint(), nullptr);
    ASSERT_EQ(route->Think(&State()), 0);
    EXPECT_EQ(CurrentName(route), "wp2");
    // Unbound, it hears nothing: the next bind drops the entry.
    route->Exit(&State());
    ASSERT_EQ(route->Unbind(&State()), 0);
    ASSERT_EQ(db->DestroyObjectByName("wp2"), 0);
    ASSERT_EQ(route->GetRoute().size(), 2u);
    ASSERT_EQ(route->Bind(&State()), 0);
    ASSERT_EQ(route->GetRoute().size(), 1u);
    EXPECT_EQ(route->GetCurrentWaypoint(), nullptr);
    ASSERT_EQ(route->Enter(&State()), 0);
    ASSERT_EQ(route->Think(&State()), 0);
    EXPECT_EQ(CurrentName(route), "wp3");
}

TEST_F(RouteThinkerTest, PlainSphereDestroyedWhileListedLeavesTheRoute)
{
    Place<CProceduralSphere>("CProceduralSphere", "ball", CVector3(0, 100, 0));
    Waypoint("wp", CVector3(0, 300, 0));
    auto* route = Add<CFollowRoute>("route");
    route->SetRoute({"ball", "wp", "ball"});
    ASSERT_EQ(route->Bind(&State()), 0);
    ASSERT_EQ(route->Think(&State()), 0);
    ASSERT_EQ(CurrentName(route), "ball");
    ASSERT_EQ(db->DestroyObjectByName("ball"), 0);
    ASSERT_EQ(route->GetRoute().size(), 1u);
    EXPECT_EQ(route->GetWaypointBehavior().GetWaypoint(), nullptr);
    ASSERT_EQ(route->Think(&State()), 0);
    EXPECT_EQ(CurrentName(route), "wp");
}

TEST_F(RouteThinkerTest, PlaneRouteIsPassedByCrossingEitherWay)
{
    Place<CWaypointPlane>("CWaypointPlane", "gate1", CVector3(0, 0, 100));
    Place<CWaypointPlane>("CWaypointPlane", "gate2", CVector3(0, 0, 50));
    auto* route = Add<CFollowWPPlanes>("planes");
    CLogRecorder recorder;
    route->SetRoute({"gate1", "nowhere", "gate2"});
    EXPECT_TRUE(recorder.Has(kLogWarning, "Follow route planes unable to add waypoint nowhere."));
    ASSERT_EQ(route->GetRoute().size(), 2u);
    ASSERT_EQ(route->Bind(&State()), 0);
    ASSERT_EQ(route->Enter(&State()), 0);
    ASSERT_EQ(route->Think(&State()), 0);
    ASSERT_NE(route->GetCurrentPlane(), nullptr);
    EXPECT_EQ(route->GetCurrentPlane()->GetName(), "gate1");
    // Stopping exactly in the plane does not pass it; leaving it does.
    craft->SetPosition(CVector3(0, 0, 100));
    ASSERT_EQ(route->Think(&State()), 0);
    EXPECT_EQ(route->GetCurrentPlane()->GetName(), "gate1");
    craft->SetPosition(CVector3(0, 0, 120));
    ASSERT_EQ(route->Think(&State()), 0);
    EXPECT_EQ(route->GetCurrentPlane()->GetName(), "gate2");
    // Downwards through the second, outside it first.
    craft->SetPosition(CVector3(500, 0, 20));
    ASSERT_EQ(route->Think(&State()), 0);
    EXPECT_EQ(route->GetCurrentPlane()->GetName(), "gate2");
    for (const CVector3& at : {CVector3(500, 0, 120), CVector3(0, 0, 120)}) {
        craft->SetPosition(at);
        ASSERT_EQ(route->Think(&State()), 0);
        EXPECT_EQ(route->GetCurrentPlane()->GetName(), "gate2");
    }
    craft->SetPosition(CVector3(0, 0, 20));
    State().mDesiredPoint = CVector3(-7, -7, -7);
    ASSERT_EQ(route->Think(&State()), 0);
    EXPECT_EQ(route->GetCurrentPlane(), nullptr);
    EXPECT_EQ(State().mDesiredPoint, CVector3(-7, -7, -7));
    // Without a craft the thinker declines.
    CCraft* held = State().mpCraft;
    State().mpCraft = nullptr;
    EXPECT_EQ(route->Think(&State()), 1);
    State().mpCraft = held;
}

TEST_F(RouteThinkerTest, DestroyedCurrentPlaneGivesWayToTheNext)
{
    Place<CWaypointPlane>("CWaypointPlane", "gate1", CVector3(0, 0, 100));
    Place<CProceduralPlane>("CProceduralPlane", "gate2", CVector3(0, 0, 200));
    auto* route = Add<CFollowWPPlanes>("planes");
    route->SetRoute({"gate1", "gate2"});
    ASSERT_EQ(route->Bind(&State()), 0);
    ASSERT_EQ(route->Think(&State()), 0);
    ASSERT_EQ(db->DestroyObjectByName("gate1"), 0);
    EXPECT_EQ(route->GetPlaneBehavior().GetPlane(), nullptr);
    ASSERT_EQ(route->Think(&State()), 0);
    ASSERT_NE(route->GetCurrentPlane(), nullptr);
    EXPECT_EQ(route->GetCurrentPlane()->GetName(), "gate2");
    ASSERT_EQ(db->DestroyObjectByName("gate2"), 0);
    EXPECT_TRUE(route->GetRoute().empty());
    EXPECT_EQ(route->GetCurrentPlane(), nullptr);
}

TEST_F(RouteThinkerTest, LandingAimsAheadOfTheMarkerAtTheAltitudeAndRestoresTheThrottle)
{
    AddScenegraph("ground", collisionfixture::MakeGridMeshNode(-500, -500, 1000, 4, 100.0f,
                                                               kMeshNodeCollidable | kMeshNodeHeightProbes));
    SetFlag(db->FindObjectByName("ground"), "terrain", true);
    craft->SetPosition(CVector3(20, 30, 300));
    CCraft* marker = AddCraft("pad", kAffiliationFriendly, CVector3(0, 0, 100));
    CMatrix3 turned;
    turned.SetRow(0, CVector3(0, -1, 0));
    turned.SetRow(1, CVector3(1, 0, 0));
    turned.SetRow(2, CVector3(0, 0, 1));
    marker->SetRotation(turned);
    auto* land = Add<CLandZThinker>("land");
    land->SetLandingAltitude(5.0f);
    land->SetMarker(marker);
    State().mThrottle = 0.6f;
    State().mThrottleMode = 0;
    ASSERT_EQ(land->Enter(&State()), 0);
    EXPECT_EQ(land->GetPointBehavior().GetPoint(), CVector3(30, 30, 105));
    EXPECT_EQ(State().mThrottle, 0.0f);
    EXPECT_EQ(State().mThrottleMode, CBrainState::kThrottleValue);
    ASSERT_EQ(land->Think(&State()), 0);
    EXPECT_LT(State().mDesiredPoint.z, 300.0f);
    ASSERT_EQ(land->Exit(&State()), 0);
    EXPECT_FLOAT_EQ(State().mThrottle, 0.6f);
    // A destroyed marker is none: the craft's own nose (+y) leads.
    ASSERT_EQ(db->DestroyObjectByName("pad"), 0);
    ASSERT_EQ(land->Enter(&State()), 0);
    EXPECT_EQ(land->GetPointBehavior().GetPoint(), CVector3(20, 40, 105));
    // Without terrain below, the altitude is a height of its own.
    ASSERT_EQ(db->DestroyObjectByName("ground"), 0);
    craft->SetPosition(CVector3(900, 900, 300));
    ASSERT_EQ(land->Enter(&State()), 0);
    EXPECT_EQ(land->GetPointBehavior().GetPoint(), CVector3(900, 910, 5));
}

}  // namespace
