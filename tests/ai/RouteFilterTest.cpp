// The route and meta-behaviour nodes of AI definition files: a
// "followwproute" thinker over the named waypoints, the meta-behaviours a
// brain takes from its "metaBehaviors" list, and one outside a brain.
#include <gtest/gtest.h>

#include <string>

#include "ai/FollowRoute.h"
#include "ai/TerrainAvoidMetaBehavior.h"
#include "ai/TerrainMetaBehavior2.h"
#include "ai/Waypoint.h"
#include "support/AIFileFixture.h"

namespace {

class RouteNodes : public AIFileFixture {
protected:
    void Waypoint(const std::string& name)
    {
        CGOBCreateArgs args(name);
        ASSERT_NE(GetClassManager()->CreateObjectByName("CWaypoint", &args), nullptr);
    }
};

TEST_F(RouteNodes, FollowRouteTakesTheWaypointsItFinds)
{
    Waypoint("wp1");
    Waypoint("wp3");
    ASSERT_EQ(Load(R"(brain { thinkers [ agent { name "a" thinkers [
        followwproute { name "followroute" route [ "wp1" "wp2" "wp3" ] } ] } ] })",
                   "x"),
              0);
    auto* route = Find<CFollowRoute>("x\\a\\followroute");
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->GetRoute().size(), 2u);
    EXPECT_EQ(route->GetRoute()[0]->GetName(), "wp1");
    EXPECT_EQ(route->GetRoute()[1]->GetName(), "wp3");
}

TEST_F(RouteNodes, BrainTakesItsMetaBehavioursInOrder)
{
    ASSERT_EQ(Load(R"(brain { metaBehaviors [ terrainmetabehavior2 { altitude 120 }
        avoidterrainmetabehavior { } terrainmetabehavior2 { } ] })",
                   "x"),
              0);
    const auto& rules = Find<CBrain>("x")->GetMetaBehaviors();
    ASSERT_EQ(rules.size(), 3u);
    auto* climb = dynamic_cast<CTerrainMetaBehavior2*>(rules[0]);
    ASSERT_NE(climb, nullptr);
    EXPECT_FLOAT_EQ(climb->GetMinAltitude(), 120.0f);
    EXPECT_NE(dynamic_cast<CTerrainAvoidMetaBehavior*>(rules[1]), nullptr);
    auto* plain = dynamic_cast<CTerrainMetaBehavior2*>(rules[2]);
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->GetMinAltitude(), 350.0f);
}

TEST_F(RouteNodes, MetaBehaviourOutsideABrainStopsTheFile)
{
    // The sanitizer tree shows that the refused object is not leaked.
    EXPECT_EQ(Load(R"(brain { thinkers [ agent { name "a" thinkers [
        donothing { name "t" preconditions [ avoidterrainmetabehavior { } ] } ] } ] })",
                   "x"),
              1);
}

}  // namespace
