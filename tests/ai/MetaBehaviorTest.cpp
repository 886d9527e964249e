// The meta-behaviours that rewrite a brain's goal: spheres kept out of the
// predicted path, flight floor and ceiling, fly-in waypoints, the terrain
// climb and the avoid-box detour with its frame slots.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ai/AvoidBox.h"
#include "ai/AvoidZMetabehavior.h"
#include "ai/FlyInWaypointMetabehavior.h"
#include "ai/TerrainAvoidMetaBehavior.h"
#include "ai/TerrainMetaBehavior2.h"
#include "ai/Waypoint.h"
#include "ai/WaypointAvoidMetaBehavior.h"
#include "geometry/math/Matrix3.h"
#include "support/AIMoverFixture.h"

namespace {

void ExpectGoal(const CVector3& actual, const CVector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f);
    EXPECT_NEAR(actual.y, expected.y, 1e-3f);
    EXPECT_NEAR(actual.z, expected.z, 1e-3f);
}

class MetaBehaviorTest : public AIMoverFixture {
protected:
    void SetUp() override
    {
        AIMoverFixture::SetUp();
        craft = AddCraft("flier", kAffiliationFriendly, CVector3(0, 0, 0));
    }
    CWaypoint* Sphere(const std::string& name, const CVector3& at, float radius)
    {
        CGOBCreateArgs args(name);
        auto* sphere = dynamic_cast<CWaypoint*>(GetClassManager()->CreateObjectByName("CWaypoint", &args));
        EXPECT_NE(sphere, nullptr);
        sphere->SetPosition(at);
        sphere->SetProperty("radius", CValue(radius));
        return sphere;
    }
    void Fly(const CVector3& at, const CVector3& velocity)
    {
        craft->SetPosition(at);
        craft->SetVelocity(velocity);
    }
    CCraft* craft = nullptr;
};

TEST_F(MetaBehaviorTest, WaypointAvoidSteersRoundTheNearestSphere)
{
    CWaypointAvoidMetaBehavior rule;
    CVector3 goal(1, 2, 3);
    Fly(CVector3(10, 0, 0), CVector3(5, 0, 0));
    EXPECT_FALSE(rule.AdjustGoal(goal, craft));
    Sphere("ball", CVector3(0, 0, 0), 50.0f);
    rule.AddWaypoint("ball");
    rule.AddWaypoint("missing");
    ASSERT_EQ(rule.GetSpheres().size(), 1u);
    // Inside: straight away from the centre.
    ASSERT_TRUE(rule.AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(20, 0, 0));
    // At rest: never steered.
    craft->SetVelocity(CVector3(0, 0, 0));
    goal = CVector3(1, 2, 3);
    EXPECT_FALSE(rule.AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(1, 2, 3));
    // A tangent (discriminant exactly 0): out along F - C.
    rule.ClearWaypoints();
    Sphere("small", CVector3(0, 0, 0), 10.0f);
    rule.AddWaypoint("small");
    Fly(CVector3(-50, 10, 0), CVector3(100, 0, 0));
    ASSERT_TRUE(rule.AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(50, 10, 0) * (15.0f / std::sqrt(2600.0f)));
    // Through the centre: above it along the craft's up axis.
    Fly(CVector3(-50, 0, 0), CVector3(100, 0, 0));
    ASSERT_TRUE(rule.AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(0, 0, 15));
    // A path that stops short.
    Fly(CVector3(-50, 0, 0), CVector3(20, 0, 0));
    EXPECT_FALSE(rule.AdjustGoal(goal, craft));
    // A destroyed sphere leaves the list.
    ASSERT_EQ(db->DestroyObjectByName("small"), 0);
    EXPECT_TRUE(rule.GetSpheres().empty());
}

TEST_F(MetaBehaviorTest, WaypointAvoidKeepsKeyOrderAndTakesTheEarlierOnEqualClearance)
{
    CWaypointAvoidMetaBehavior rule;
    Sphere("east", CVector3(100, 0, 0), 10.0f);
    Sphere("west", CVector3(-100, 0, 0), 10.0f);
    rule.AddWaypoint("east");
    rule.AddWaypoint("west");
    rule.AddWaypoint("east");
    ASSERT_EQ(rule.GetSpheres().size(), 2u);
    EXPECT_EQ(rule.GetSpheres()[0]->GetName(), "west");
    // Equally far from both; the path runs through the west one.
    Fly(CVector3(0, 0, 0), CVector3(-200, 0, 0));
    CVector3 goal;
    ASSERT_TRUE(rule.AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(-100, 0, 15));
    rule.RemoveWaypoint("west");
    EXPECT_FALSE(rule.AdjustGoal(goal, craft));
}

TEST_F(MetaBehaviorTest, FloorAndCeilingRewriteGoalsOnTheWrongSide)
{
    Fly(CVector3(0, 0, 500), CVector3(0, 0, 0));
    CAvoidZMetabehavior floor(100.0f, true);
    CAvoidZMetabehavior ceiling(100.0f, false);
    CVector3 goal(0, 0, 150);
    EXPECT_FALSE(floor.AdjustGoal(goal, craft));
    goal = CVector3(0, 0, 50);
    EXPECT_FALSE(ceiling.AdjustGoal(goal, craft));
    goal = CVector3(0, 0, 100);
    ASSERT_TRUE(floor.AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(0, 1, 502));
    goal = CVector3(0, 0, 100);
    ASSERT_TRUE(ceiling.AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(0, 1, 498));
    // Inverted: a little towards the craft's belly, which is up.
    CMatrix3 inverted;
    inverted.SetRow(0, CVector3(1, 0, 0));
    inverted.SetRow(1, CVector3(0, -1, 0));
    inverted.SetRow(2, CVector3(0, 0, -1));
    craft->SetRotation(inverted);
    goal = CVector3(0, 0, 100);
    ASSERT_TRUE(floor.AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(0, -1, 500.2f));
    // Nose down and slightly over: the floor's goal is held above the craft.
    CMatrix3 diving;
    diving.SetRow(0, CVector3(1, 0, 0));
    diving.SetRow(1, CVector3(0, 0, -1));
    diving.SetRow(2, CVector3(0, 1, 0));
    craft->SetRotation(diving);
    goal = CVector3(0, 0, 100);
    ASSERT_TRUE(floor.AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(0, 2, 501));
    goal = CVector3(0, 0, 100);
    ASSERT_TRUE(ceiling.AdjustGoal(goal, craft));
    EXPECT_LE(goal.z, 500.0f);
}

TEST_F(MetaBehaviorTest, FlyInPullsToTheWaypointUntilTheLookAheadIsInside)
{
    CFlyInWaypointMetabehavior rule;
    rule.SetWaypoint("later");
    CVector3 goal(1, 2, 3);
    EXPECT_FALSE(rule.AdjustGoal(goal, craft));
    // Created after its name was set.
    Sphere("later", CVector3(0, 100, 0), 10.0f);
    ASSERT_NE(rule.GetWaypoint(), nullptr);
    Fly(CVector3(0, 0, 0), CVector3(0, 20, 0));
    ASSERT_TRUE(rule.AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(0, 100, 0));
    Fly(CVector3(0, 85, 0), CVector3(0, 20, 0));
    goal = CVector3(1, 2, 3);
    EXPECT_FALSE(rule.AdjustGoal(goal, craft));
    ASSERT_EQ(db->DestroyObjectByName("later"), 0);
    EXPECT_EQ(rule.GetWaypoint(), nullptr);
    EXPECT_FALSE(rule.AdjustGoal(goal, craft));
}

TEST_F(MetaBehaviorTest, TerrainClimbNeedsTerrainBelow)
{
    CTerrainMetaBehavior2 rule;
    EXPECT_FLOAT_EQ(rule.GetMinAltitude(), 350.0f);
    CVector3 goal(1, 2, 3);
    EXPECT_FALSE(rule.AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(1, 2, 3));
}

TEST_F(MetaBehaviorTest, DetourSearchRunsInItsSlotAndIsFollowedUntilPassed)
{
    CGOBCreateArgs args("box");
    auto* box = dynamic_cast<CAvoidBox*>(GetClassManager()->CreateObjectByName("CAvoidBox", &args));
    ASSERT_NE(box, nullptr);
    box->SetProperty("minx", CValue(10.0f));
    box->SetProperty("maxx", CValue(30.0f));
    craft->SetProperty("airavoider", CValue(true));
    craft->SetProperty("avoidlookaheadtime", CValue(2.0f));
    Fly(CVector3(0, 0, 0), CVector3(50, 0, 0));
    // Consecutive instances take consecutive slots.
    auto first = std::make_unique<CTerrainAvoidMetaBehavior>();
    auto second = std::make_unique<CTerrainAvoidMetaBehavior>();
    EXPECT_EQ(second->GetFrameSlot(), (first->GetFrameSlot() + 1) % 3);
    std::unique_ptr<CTerrainAvoidMetaBehavior> slotZero;
    while (!slotZero) {
        auto next = std::make_unique<CTerrainAvoidMetaBehavior>();
        if (next->GetFrameSlot() == 0) slotZero = std::move(next);
    }
    CVector3 goal(200, 0, 0);
    EXPECT_FALSE(slotZero->AdjustGoal(goal, craft));
    EXPECT_FALSE(slotZero->AdjustGoal(goal, craft));
    ASSERT_TRUE(slotZero->AdjustGoal(goal, craft));
    ExpectGoal(goal, CVector3(10, 10, 0));
    EXPECT_TRUE(craft->GetDetour().active);
    // Another instance follows the active detour from its first call.
    CVector3 other(200, 0, 0);
    ASSERT_TRUE(first->AdjustGoal(other, craft));
    ExpectGoal(other, CVector3(10, 10, 0));
    // Once passed, the detour is over.
    craft->SetPosition(CVector3(20, 12, 0));
    other = CVector3(200, 12, 0);
    for (int call = 0; call < 3; ++call) slotZero->AdjustGoal(other, craft);
    EXPECT_FALSE(craft->GetDetour().active);
}

}  // namespace
