// The steering behaviours, asked directly over real crafts in the AI
// mover world (crafts, craft manager, collision task): each answers a world
// point or declines, from the positions, axes, speeds and affiliations of
// the crafts it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ai/AvoidTargetBehavior.h"
#include "ai/CollideeAvoidBehavior.h"
#include "ai/EvadeBehavior.h"
#include "ai/GroupBehavior.h"
#include "ai/PointBehavior.h"
#include "ai/WaypointBehavior.h"
#include "collision/ProceduralPlane.h"
#include "collision/ProceduralSphere.h"
#include "geometry/math/Matrix3.h"
#include "support/AIMoverFixture.h"

namespace {

// A rotation about the vertical axis by the angle (degrees, to the left).
CMatrix3 Yawed(float degrees)
{
    const float a = degrees * 0.017453292f;
    CMatrix3 rotation;
    rotation.SetRow(0, CVector3(std::cos(a), std::sin(a), 0.0f));
    rotation.SetRow(1, CVector3(-std::sin(a), std::cos(a), 0.0f));
    rotation.SetRow(2, CVector3(0.0f, 0.0f, 1.0f));
    return rotation;
}

void ExpectNear(const CVector3& actual, const CVector3& expected, float tolerance = 1e-3f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace

class BehaviorTest : public AIMoverFixture {
protected:
    void SetUp() override
    {
        AIMoverFixture::SetUp();
        actor = AddCraft("actor", kAffiliationFriendly);
    }
    template <class T>
    T* Create(const char* className, const std::string& name, const CVector3& position)
    {
        CGOBCreateArgs args(name);
        auto* object = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(className, &args));
        EXPECT_NE(object, nullptr) << className;
        object->SetPosition(position);
        return object;
    }
    // The answer, or none written when the behaviour declines.
    bool Ask(CBehavior& behavior, CGameObject* target = nullptr)
    {
        point = CVector3(-7.0f, -7.0f, -7.0f);
        return behavior.GetSteeringPoint(point, actor, target);
    }
    void SetRadius(CCraft* craft, float radius)
    {
        craft->GetNode()->SetBoundingSphere(0.0f, 0.0f, 0.0f, radius);
        craft->GetNode()->GetBoundingSphere();
    }

    CCraft* actor = nullptr;
    CVector3 point;
};

TEST_F(BehaviorTest, APointBehaviourAlwaysAnswersItsPoint)
{
    CPointBehavior behavior;
    ASSERT_TRUE(Ask(behavior));
    ExpectNear(point, CVector3(0, 0, 0));
    behavior.SetPoint(CVector3(1, 2, 3));
    ASSERT_TRUE(Ask(behavior));
    ExpectNear(point, CVector3(1, 2, 3));
}

// The actor sits at the origin with its nose along +Y; a sphere of radius
// 50 gives a corridor of 25, a plane of 40 x 100 one of 40.
TEST_F(BehaviorTest, WaypointBehavioursHoldTheNoseWhileTheLinePassesCloseAndHeadForTheCentreOtherwise)
{
    auto* sphere = Create<CProceduralSphere>("CProceduralSphere", "wp", CVector3());
    sphere->SetProperty("radius", CValue(50.0f));
    auto* plane = Create<CProceduralPlane>("CProceduralPlane", "gate", CVector3());
    plane->SetProperty("width", CValue(40.0f));
    plane->SetProperty("height", CValue(100.0f));
    const CVector3 ahead(0, 100, 0);
    const struct {
        const char* what;
        bool plane;
        CVector3 centre;
        CVector3 expected;
    } cases[] = {
        {"straight ahead", false, CVector3(0, 200, 0), ahead},
        {"20 off the line", false, CVector3(20, 200, 0), ahead},
        {"30 off the line", false, CVector3(30, 200, 0), CVector3(30, 200, 0)},
        {"abeam and close counts as ahead", false, CVector3(10, 0, 0), ahead},
        {"behind and close", false, CVector3(0, -10, 0), CVector3(0, -10, 0)},
        {"plane 35 off the line", true, CVector3(35, 200, 0), ahead},
        {"plane 45 off the line", true, CVector3(45, 200, 0), CVector3(45, 200, 0)},
    };
    CWaypointBehavior waypoint;
    CWaypointPlaneBehavior gate;
    C2DWaypointBehavior flat;
    EXPECT_FALSE(Ask(waypoint));
    EXPECT_FALSE(Ask(gate));
    EXPECT_FALSE(Ask(flat));
    waypoint.SetWaypoint(sphere);
    gate.SetPlane(plane);
    flat.SetWaypoint(sphere);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.plane) {
            plane->SetPosition(c.centre);
            ASSERT_TRUE(Ask(gate));
        } else {
            sphere->SetPosition(c.centre);
            ASSERT_TRUE(Ask(flat));
            ExpectNear(point, c.centre);
            ASSERT_TRUE(Ask(waypoint));
        }
        ExpectNear(point, c.expected);
    }
}

TEST_F(BehaviorTest, EvadeFleesOpposingTargetsWithinItsRangeAndDeclinesOthers)
{
    CCraft* other = AddCraft("other", kAffiliationHostile, CVector3(0, 100, 0));
    const struct {
        const char* what;
        uint8_t actorSide, targetSide;
        float rangeSquared;
        CVector3 at;
        bool answers;
    } cases[] = {
        {"friendly from hostile, no range, far away", kAffiliationFriendly, kAffiliationHostile, 0.0f,
         CVector3(0, 1e5f, 0), true},
        {"friendly from friendly", kAffiliationFriendly, kAffiliationFriendly, 0.0f, CVector3(0, 100, 0), false},
        {"hostile from friendly", kAffiliationHostile, kAffiliationFriendly, 0.0f, CVector3(0, 100, 0), true},
        {"hostile from neutral", kAffiliationHostile, kAffiliationNeutral, 0.0f, CVector3(0, 100, 0), false},
        {"neutral from neutral", kAffiliationNeutral, kAffiliationNeutral, 0.0f, CVector3(0, 100, 0), true},
        {"within the range", kAffiliationFriendly, kAffiliationHostile, 2500.0f, CVector3(0, 50, 0), true},
        {"beyond the range", kAffiliationFriendly, kAffiliationHostile, 2500.0f, CVector3(0, 51, 0), false},
    };
    CEvadeBehavior evade;
    EXPECT_FALSE(Ask(evade));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        actor->SetAffiliation(c.actorSide);
        other->SetAffiliation(c.targetSide);
        other->SetPosition(c.at);
        evade.SetRangeSquared(c.rangeSquared);
        ASSERT_EQ(Ask(evade, other), c.answers);
        if (c.answers) ExpectNear(point, CVector3(0, -1000, 0));
    }
}

TEST_F(BehaviorTest, AvoidTargetNosesUpOverATargetAheadWithinTheAvoidTimeAndNeverAtRest)
{
    CCraft* other = AddCraft("other", kAffiliationHostile, CVector3(0, 150, 0));
    SetRadius(other, 20.0f);
    CAvoidTargetBehavior avoid;
    EXPECT_FALSE(Ask(avoid, other));  // at rest
    actor->SetVelocity(CVector3(0, 100, 0));
    EXPECT_FALSE(Ask(avoid, other));  // 150 away, 100 in one second
    other->SetPosition(CVector3(0, 90, 0));
    ASSERT_TRUE(Ask(avoid, other));
    ExpectNear(point, CVector3(0, 1, 2));
    other->SetPosition(CVector3(50, 50, 0));  // well outside the cone
    EXPECT_FALSE(Ask(avoid, other));

    // A large target: two seconds and a cone three times as wide.
    other->SetSmallCraft(false);
    avoid.SetLargeSizeFactor(3.0f);
    other->SetPosition(CVector3(0, 150, 0));
    ASSERT_TRUE(Ask(avoid, other));
    other->SetPosition(CVector3(40, 150, 0));  // 15 degrees off; the small cone is 7.3
    EXPECT_TRUE(Ask(avoid, other));
    other->SetPosition(CVector3(0, 201, 0));
    EXPECT_FALSE(Ask(avoid, other));
}

TEST_F(BehaviorTest, CohereAndAlignAnswerTheGroupsMeanPositionAndHeading)
{
    AddCraft("a", kAffiliationFriendly, CVector3(0, 0, 0));
    CCraft* b = AddCraft("b", kAffiliationFriendly, CVector3(10, 0, 0));
    CCohereBehavior cohere;
    CAlignBehavior align;
    EXPECT_FALSE(Ask(cohere));
    EXPECT_FALSE(Ask(align));
    for (CGroupBehavior* group : {static_cast<CGroupBehavior*>(&cohere), static_cast<CGroupBehavior*>(&align)}) {
        group->AddTarget("a");
        group->AddTarget("b");
    }
    ASSERT_TRUE(Ask(cohere));
    ExpectNear(point, CVector3(5, 0, 0));

    // Members heading +Y: the actor flies +Y whatever its own heading.
    actor->SetPosition(CVector3(100, 0, 0));
    actor->SetRotation(Yawed(70.0f));
    ASSERT_TRUE(Ask(align));
    ExpectNear(point, CVector3(100, 1, 0));
    // Turned by 90 degrees about the actor's own up axis.
    actor->SetRotation(Yawed(0.0f));
    align.SetOffset(CVector3(0, 0, 1), 1.5707964f);
    ASSERT_TRUE(Ask(align));
    ExpectNear(point, CVector3(99, 0, 0));

    // With a radius only what lies within it counts, the target too.
    cohere.SetRadiusSquared(100.0f);
    EXPECT_FALSE(Ask(cohere));
    CCraft* target = AddCraft("target", kAffiliationHostile, CVector3(104, 0, 0));
    ASSERT_TRUE(Ask(cohere, target));
    ExpectNear(point, CVector3(104, 0, 0));
    b->SetPosition(CVector3(96, 0, 0));
    ASSERT_TRUE(Ask(cohere, target));
    ExpectNear(point, CVector3(100, 0, 0));
}

TEST_F(BehaviorTest, GroupMembersLeaveWhenDestroyedAndPendingNamesJoinWhenTheirCraftIsCreated)
{
    AddCraft("a", kAffiliationFriendly, CVector3(0, 0, 0));
    auto cohere = std::make_unique<CCohereBehavior>();
    cohere->AddTarget("a");
    cohere->AddTarget("late");
    ASSERT_EQ(cohere->GetMembers().size(), 1u);
    ASSERT_EQ(cohere->GetPendingNames(), std::vector<std::string>{"late"});
    ASSERT_EQ(db->DestroyObjectByName("a"), 0);
    EXPECT_TRUE(cohere->GetMembers().empty());
    EXPECT_FALSE(Ask(*cohere));
    AddCraft("late", kAffiliationFriendly, CVector3(0, 30, 0));
    EXPECT_TRUE(cohere->GetPendingNames().empty());
    ASSERT_TRUE(Ask(*cohere));
    ExpectNear(point, CVector3(0, 30, 0));
    // Gone with its sink: a later craft reaches nothing.
    cohere.reset();
    AddCraft("later", kAffiliationFriendly);
    ASSERT_EQ(db->DestroyObjectByName("late"), 0);
}

// The nearest craft lies 10 ahead of an actor flying 100 units a second;
// each instance answers on one call in three, by the slot it took.
TEST_F(BehaviorTest, CollideeAvoidAnswersOnOneCallInThreeAndSteersUpOrAside)
{
    actor->SetVelocity(CVector3(0, 100, 0));
    CCraft* other = AddCraft("other", kAffiliationHostile, CVector3(0, 10, 0.5f));
    SetRadius(other, 5.0f);
    CCollideeAvoidBehavior first;
    CCollideeAvoidBehavior second;
    EXPECT_EQ(second.GetFrameSlot(), (first.GetFrameSlot() + 1) % 3);
    first.SetSearchRadius(100.0f);
    std::vector<bool> answers;
    for (int call = 1; call <= 6; ++call) answers.push_back(Ask(first));
    const int slot = first.GetFrameSlot();
    for (int call = 1; call <= 6; ++call) EXPECT_EQ(answers[call - 1], call % 3 == slot) << call;
    // Slightly above the nose: the vertical mode dips 0.2 below.
    const auto askOnItsCall = [&](CCollideeAvoidBehavior& behavior) {
        bool answered = false;
        CVector3 answer;
        for (int call = 0; call < 3; ++call) {
            if (Ask(behavior)) {
                answered = true;
                answer = point;
            }
        }
        point = answer;
        return answered;
    };
    ASSERT_TRUE(askOnItsCall(first));
    ExpectNear(point, CVector3(0, 1, -0.2f));
    other->SetPosition(CVector3(0, 10, -0.5f));
    ASSERT_TRUE(askOnItsCall(first));
    ExpectNear(point, CVector3(0, 1, 2));

    // The side mode: to the left of the nose moves right, on the line left.
    first.SetVerticalMode(false);
    other->SetPosition(CVector3(-0.5f, 10, 0));
    ASSERT_TRUE(askOnItsCall(first));
    ExpectNear(point, CVector3(2, 1, 0));
    other->SetPosition(CVector3(0, 10, 0));
    ASSERT_TRUE(askOnItsCall(first));
    ExpectNear(point, CVector3(-2, 1, 0));

    // Too far for the speed, or nobody within the search radius.
    actor->SetVelocity(CVector3(0, 4, 0));
    EXPECT_FALSE(askOnItsCall(first));
    actor->SetVelocity(CVector3(0, 100, 0));
    first.SetSearchRadius(5.0f);
    EXPECT_FALSE(askOnItsCall(first));
}
