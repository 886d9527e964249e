// The waypoint and plane conditions over real crafts, waypoints and planes
// in a database; crafts move through their scene nodes between polls.
#include <gtest/gtest.h>

#include <string>

#include "ai/Waypoint.h"
#include "ai/WaypointPlane.h"
#include "mission/WaypointConditions.h"
#include "support/AITestObjects.h"
#include "support/WatchedConditionsFixture.h"

namespace {

class WaypointConditions : public WatchedConditionsFixture {
protected:
    void SetUp() override
    {
        EnlistAITestObjects();
        WatchedConditionsFixture::SetUp();
    }
    // A waypoint of radius 5 at x = 100.
    CWaypoint* AddWaypoint(const char* name = "wp")
    {
        CGOBCreateArgs args(name);
        auto* waypoint = dynamic_cast<CWaypoint*>(GetClassManager()->CreateObjectByName("CWaypoint", &args));
        EXPECT_NE(waypoint, nullptr);
        waypoint->SetPosition(CVector3(100.0f, 0.0f, 0.0f));
        EXPECT_EQ(waypoint->SetProperty("radius", CValue(5.0f)), 0);
        return waypoint;
    }
    // A plane 100 by 100 at the origin facing +z: its positive (red) side
    // is z > 0.
    CWaypointPlane* AddPlane()
    {
        CGOBCreateArgs args("gate");
        auto* plane = dynamic_cast<CWaypointPlane*>(GetClassManager()->CreateObjectByName("CWaypointPlane", &args));
        EXPECT_NE(plane, nullptr);
        return plane;
    }
    static void MoveTo(CCraft* craft, float x, float y = 0.0f, float z = 0.0f) { craft->SetPosition(CVector3(x, y, z)); }
};

TEST_F(WaypointConditions, ReachedFiresOnEachEntryAtTheRadiusToo)
{
    AddWaypoint();
    CCraft* craft = AddCraft("alpha", kAffiliationHostile, CVector3(95.0f, 0.0f, 0.0f));  // exactly the radius
    auto* condition = Make<COnWaypointReached>();
    condition->SetWaypoint("wp");
    condition->SetTarget("alpha");
    condition->Start();
    EXPECT_EQ(condition->Poll(), 1);
    EXPECT_EQ(condition->Poll(), 0);
    MoveTo(craft, 0.0f);
    EXPECT_EQ(condition->Poll(), 0);
    EXPECT_FALSE(condition->HasFired());
    MoveTo(craft, 101.0f);
    EXPECT_EQ(condition->Poll(), 1);
    EXPECT_EQ(Fired(), 2);
    // The inside flag survives a restart: still inside, no new firing.
    condition->Stop();
    condition->Start();
    EXPECT_EQ(condition->Poll(), 0);
}

TEST_F(WaypointConditions, ExitedFiresOnlyAfterHavingBeenInside)
{
    AddWaypoint();
    CCraft* craft = AddCraft("alpha", kAffiliationHostile, CVector3(0.0f, 0.0f, 0.0f));
    auto* condition = Make<COnWaypointExited>();
    condition->SetWaypoint("wp");
    condition->SetTarget("alpha");
    condition->Start();
    EXPECT_EQ(condition->Poll(), 0);
    MoveTo(craft, 100.0f);
    EXPECT_EQ(condition->Poll(), 0);
    MoveTo(craft, 105.0f);
    EXPECT_EQ(condition->Poll(), 0);
    MoveTo(craft, 105.01f);
    EXPECT_EQ(condition->Poll(), 1);
    EXPECT_EQ(Fired(), 1);
}

TEST_F(WaypointConditions, TwoCraftsEnteringTogetherFireOnConsecutivePolls)
{
    AddWaypoint();
    CCraft* a = AddCraft("a");
    CCraft* b = AddCraft("b");
    auto* condition = Make<COnOneReachesWaypoint>();
    condition->SetWaypoint("wp");
    condition->AddCraft("a");
    condition->AddCraft("b");
    ASSERT_EQ(condition->Start(), 0);
    EXPECT_EQ(condition->Poll(), 0);
    MoveTo(a, 100.0f);
    MoveTo(b, 101.0f);
    EXPECT_EQ(condition->Poll(), 1);
    EXPECT_EQ(LastContext("craft"), "a");
    EXPECT_EQ(condition->Poll(), 1);
    EXPECT_EQ(LastContext("craft"), "b");
    EXPECT_EQ(condition->Poll(), 0);
    EXPECT_EQ(Fired(), 2);
}

TEST_F(WaypointConditions, OneReachesWithoutItsWaypointAnswersOneAndNeverFires)
{
    CCraft* a = AddCraft("a", kAffiliationHostile, CVector3(100.0f, 0.0f, 0.0f));
    auto* condition = Make<COnOneReachesWaypoint>();
    condition->SetWaypoint("wp");
    condition->AddCraft("a");
    EXPECT_EQ(condition->Start(), 1);
    AddWaypoint();
    MoveTo(a, 100.0f);
    EXPECT_EQ(condition->Poll(), 0);
    EXPECT_FALSE(condition->IsRunning());
}

TEST_F(WaypointConditions, PlayerAndItsOwnNameAreOneEntry)
{
    CCraft* pilot = AddCraft("pilot");
    db->SetPlayer(pilot, 0);
    auto* condition = Make<COnOneReachesWaypoint>();
    condition->AddCraft("_player");
    condition->AddCraft("pilot");
    condition->AddCraft("_player");
    ASSERT_EQ(condition->GetCrafts().size(), 1u);
    // Without the player at filter time the names stay apart.
    auto* later = Make<COnOneReachesWaypoint>();
    later->AddCraft("_player2");
    later->AddCraft("pilot");
    EXPECT_EQ(later->GetCrafts().size(), 2u);
}

struct PlaneCase {
    const char* name;
    uint8_t direction;
    float fromZ, toZ, x;
    bool fires;
};

void PrintTo(const PlaneCase& c, std::ostream* out) { *out << c.name; }

class PlaneDirections : public WaypointConditions, public ::testing::WithParamInterface<PlaneCase> {};

TEST_P(PlaneDirections, FireOnlyInTheirDirectionThroughTheRectangle)
{
    const PlaneCase& c = GetParam();
    AddPlane();
    CCraft* craft = AddCraft("alpha", kAffiliationHostile, CVector3(c.x, 0.0f, c.fromZ));
    auto* condition = Make<COnPlaneTraversed>();
    condition->SetPlane("gate");
    condition->AddTarget("alpha");
    condition->SetDirection(c.direction);
    condition->Start();
    MoveTo(craft, c.x, 0.0f, c.toZ);
    EXPECT_EQ(condition->Poll(), c.fires ? 1 : 0);
    if (c.fires) {
        EXPECT_EQ(LastContext("target"), "alpha");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaneDirections,
                         ::testing::Values(PlaneCase{"BlueToRedForward", 0, -5, 5, 0, true},
                                           PlaneCase{"BlueToRedBackward", 0, 5, -5, 0, false},
                                           PlaneCase{"BlueToRedOutsideTheRectangle", 0, -5, 5, 60, false},
                                           PlaneCase{"RedToBlueForward", 1, 5, -5, 0, true},
                                           PlaneCase{"RedToBlueBackward", 1, -5, 5, 0, false}),
                         [](const ::testing::TestParamInfo<PlaneCase>& info) { return std::string(info.param.name); });

TEST_F(WaypointConditions, LateTargetTestsFromItsStoredPreviousPosition)
{
    AddPlane();
    auto* condition = Make<COnPlaneTraversed>();
    condition->SetPlane("gate");
    condition->AddTarget("late");
    condition->SetDirection(COnPlaneTraversed::kBlueToRed);
    condition->Start();
    // Never resolved: its previous position is the origin, on the plane.
    AddCraft("late", kAffiliationHostile, CVector3(0.0f, 0.0f, 5.0f));
    EXPECT_EQ(condition->Poll(), 1);
}

TEST_F(WaypointConditions, DisabledPlaneNeverFiresAndKeepsThePositions)
{
    CWaypointPlane* plane = AddPlane();
    CCraft* craft = AddCraft("alpha", kAffiliationHostile, CVector3(0.0f, 0.0f, -5.0f));
    auto* condition = Make<COnPlaneTraversed>();
    condition->SetPlane("gate");
    condition->AddTarget("alpha");
    condition->SetDirection(COnPlaneTraversed::kBlueToRed);
    condition->Start();
    plane->Disable();
    MoveTo(craft, 0.0f, 0.0f, 5.0f);
    EXPECT_EQ(condition->Poll(), 0);
    plane->Enable();
    EXPECT_EQ(condition->Poll(), 1);
}

// A target of any class destroyed under a running condition, and every kind
// deleted running, stopped or never started: no pointer read after its
// object went, no sink left behind (sanitizer build).
TEST_F(WaypointConditions, DestroyedObjectsAndDeletedConditionsLeaveNothingBehind)
{
    for (int state = 0; state < 3; ++state) {
        AddWaypoint();
        AddPlane();
        CCraft* pilot = AddCraft("pilot");
        db->SetPlayer(pilot, 0);
        CGOBCreateArgs args("marker");
        auto* marker = dynamic_cast<CWaypoint*>(GetClassManager()->CreateObjectByName("CWaypoint", &args));
        ASSERT_NE(marker, nullptr);
        {
            COnWaypointReached reached;
            reached.SetWaypoint("wp");
            reached.SetTarget("marker");  // a plain actor, not a craft
            COnWaypointExited exited;
            exited.SetWaypoint("wp");
            exited.SetTarget("pilot");
            COnOneReachesWaypoint one;
            one.SetWaypoint("wp");
            one.AddCraft("_player");
            one.AddCraft("marker");
            COnPlaneTraversed traversed;
            traversed.SetPlane("gate");
            traversed.AddTarget("_player");
            traversed.AddTarget("marker");
            CMissionCondition* all[] = {&reached, &exited, &one, &traversed};
            for (CMissionCondition* c : all)
                if (state >= 1) c->Start();
            ASSERT_EQ(db->DestroyObjectByName("marker"), 0);
            for (CMissionCondition* c : all) c->Poll();
            if (state == 2)
                for (CMissionCondition* c : all) c->Stop();
        }
        CCraft* fresh = AddCraft("fresh");
        db->SetPlayer(fresh, 0);
        for (const char* name : {"pilot", "fresh", "wp", "gate"}) ASSERT_EQ(db->DestroyObjectByName(name), 0);
    }
}

}  // namespace
