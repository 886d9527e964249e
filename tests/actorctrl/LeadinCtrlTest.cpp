#include "actorctrl/LeadinCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ValueList.h"
#include "geometry/math/Angles.h"
#include "geometry/Animation.h"
#include "geometry/AnimationCtrl.h"
#include "geometry/ResourceRefs.h"
#include "god/ActorTestSupport.h"
#include "motion/CameraMath.h"
#include "support/LogRecorder.h"

namespace {

CQuaternion AboutZ(float radians) { return CQuaternion(std::cos(radians / 2), 0, 0, std::sin(radians / 2)); }

// One clip, "dock", whose root starts at (0, 50, 0) turned a quarter round z.
CAnimationRes* MakeDockResource()
{
    auto* res = new CAnimationRes;
    res->AddAnimation({"dock", 0, 2, 0, 0});
    CAnimationTrack root;
    root.times = {0, 2};
    root.positions = {{0, 50, 0}, {0, 60, 0}};
    root.rotations = {AboutZ(kPi / 2), AboutZ(kPi / 2)};
    res->AddTrack(root);
    return res;
}

class Leadin : public ActorFixture {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        ActorFixture::SetUp();
        leadin = Create<CLeadinCtrl>("CLeadinCtrl", "_Leadin");
        ASSERT_NE(leadin, nullptr);
        actor = MakeActor("ship");
        goal = MakeActor("goal");
    }
    // Binds the actor as the controller manager does on activation.
    void Bind(const CVector3& velocity)
    {
        actor->SetVelocity(velocity);
        leadin->RaiseActivation();
        ASSERT_EQ(leadin->SetActor(actor), 0);
    }
    int32_t Call(const char* method, std::vector<CValue> values)
    {
        CValueList args;
        for (const CValue& value : values) args.Add(value);
        return leadin->InvokeMethod(method, args);
    }
    static CVector3 Position(CActor* a) { return cameramath::WorldPosition(a); }
    static CMatrix3 Rotation(CActor* a) { return cameramath::WorldRotation(a); }

    CLeadinCtrl* leadin = nullptr;
    CActor* actor = nullptr;
    CActor* goal = nullptr;
};

void ExpectVectorNear(const CVector3& a, const CVector3& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

void ExpectSameRotation(const CMatrix3& a, const CMatrix3& b, float tolerance = 2e-3f)
{
    for (int row = 0; row < 3; ++row) ExpectRow(a, row, b.m[row][0], b.m[row][1], b.m[row][2], tolerance);
}

TEST_F(Leadin, MovesAtTheActorsSpeedAndTurnsOnTheWay)
{
    goal->SetPosition(CVector3(20, 0, 0));
    goal->Yaw(1.0f);
    Bind(CVector3(0, 10, 0));
    ASSERT_EQ(Call("GoToObject", {CValue("goal")}), 0);
    EXPECT_FLOAT_EQ(leadin->GetDuration(), 2.0f);
    leadin->Update(16, 500);
    ExpectVectorNear(Position(actor), CVector3(5, 0, 0));
    EXPECT_NEAR(actor->GetYaw(), 0.25f, 2e-3f);
    leadin->Update(16, 1500);
    ExpectVectorNear(Position(actor), CVector3(20, 0, 0));
    ExpectSameRotation(Rotation(actor), Rotation(goal));
    EXPECT_EQ(leadin->GetActivationCount(), 0u);  // ended its own updates
}

TEST_F(Leadin, AnglesTurnTheShortWayFromBelowOnly)
{
    const struct {
        float startYaw, goalYaw, chosen;
    } cases[] = {
        {-3.0f, 3.0f, 3.0f - 6.2831855f},  // the short way, through -pi
        {3.0f, -3.0f, -3.0f},              // the long way: only a turn down is tried
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startYaw << " to " << c.goalYaw);
        actor->SetRotation(CMatrix3());
        goal->SetRotation(CMatrix3());
        actor->Yaw(c.startYaw);
        goal->Yaw(c.goalYaw);
        Bind(CVector3(0, 1, 0));
        ASSERT_EQ(Call("GoToObject", {CValue("goal"), CValue("false"), CValue("false")}), 0);
        EXPECT_NEAR(leadin->GetTargetAngles().z, c.chosen, 2e-3f);
    }
}

TEST_F(Leadin, SnapBlendsTheHeadingAndSetsTheExactTurnOnArrival)
{
    goal->SetPosition(CVector3(0, 10, 0));
    goal->Yaw(kPi / 2);
    goal->Roll(0.7f);
    Bind(CVector3(0, 10, 0));
    ASSERT_EQ(Call("GoToObject", {CValue("goal"), CValue("true")}), 0);
    leadin->Update(16, 999);
    // Near the end the heading is almost the goal's, but no roll came with it.
    ExpectVectorNear(Rotation(actor).GetRow(1), Rotation(goal).GetRow(1), 5e-3f);
    EXPECT_NEAR(Rotation(actor).m[0][2], 0.0f, 1e-3f);
    leadin->Update(16, 1);
    ExpectSameRotation(Rotation(actor), Rotation(goal));
}

TEST_F(Leadin, SnapToAnOppositeHeadingTurnsHalfRoundTheUpAxis)
{
    goal->Yaw(kPi);
    Bind(CVector3());
    ASSERT_EQ(Call("GoToObject", {CValue("goal"), CValue("true")}), 0);
    const CQuaternion& q = leadin->GetTargetRotation();
    EXPECT_NEAR(std::fabs(q.z), 1.0f, 2e-3f);
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
}

TEST_F(Leadin, AnActorAtRestArrivesOnItsFirstUpdate)
{
    goal->SetPosition(CVector3(3, 4, 5));
    Bind(CVector3());
    ASSERT_EQ(Call("GoToObject", {CValue("goal")}), 0);
    EXPECT_FLOAT_EQ(leadin->GetDuration(), 0.0f);
    leadin->Update(16, 16);
    ExpectVectorNear(Position(actor), CVector3(3, 4, 5));
    EXPECT_FALSE(std::isnan(Rotation(actor).m[0][0]));
    EXPECT_EQ(leadin->GetActivationCount(), 0u);
}

TEST_F(Leadin, NothingMovesWhileTheClockStands)
{
    goal->SetPosition(CVector3(10, 0, 0));
    Bind(CVector3(10, 0, 0));
    ASSERT_EQ(Call("GoToObject", {CValue("goal")}), 0);
    leadin->Update(16, 0);
    ExpectVectorNear(Position(actor), CVector3());
    leadin->Update(16, 500);
    ExpectVectorNear(Position(actor), CVector3(5, 0, 0));
}

TEST_F(Leadin, GoToAnimationReachesTheClipsStartAndStartsItOnArrival)
{
    CAnimationRes* resource = MakeDockResource();
    HoldResource(resource);
    static_cast<CWorldNode*>(actor->GetNode())->SetAnimation(resource);
    auto* animator = Create<CAnimationCtrl>("CAnimationCtrl", "_Animator");
    ASSERT_NE(animator, nullptr);
    animator->RaiseActivation();
    Bind(CVector3(0, 10, 0));
    ASSERT_EQ(Call("GoToAnimation", {CValue("dock")}), 0);
    EXPECT_FLOAT_EQ(leadin->GetDuration(), 5.0f);
    leadin->Update(16, 4000);
    EXPECT_EQ(animator->GetClipCount(), 0u);
    leadin->Update(16, 1000);
    ExpectVectorNear(Position(actor), CVector3(0, 50, 0));
    ExpectRow(Rotation(actor), 1, -1, 0, 0, 3e-3f);
    EXPECT_EQ(animator->GetClipCount(), 1u);
    db->DestroyObjectByName("ship");
    GiveBack(resource);
}

TEST_F(Leadin, ActivatedAgainItMovesFromWhereTheActorIsTowardTheLastTarget)
{
    goal->SetPosition(CVector3(10, 0, 0));
    Bind(CVector3(10, 0, 0));
    ASSERT_EQ(Call("GoToObject", {CValue("goal")}), 0);
    leadin->Update(16, 1000);
    EXPECT_EQ(leadin->GetActivationCount(), 0u);
    actor->SetPosition(CVector3(10, 20, 0));
    Bind(CVector3(0, 10, 0));  // a new start, the old target and duration
    EXPECT_TRUE(leadin->IsMoving());
    leadin->Update(16, 500);
    ExpectVectorNear(Position(actor), CVector3(10, 10, 0));
}

TEST_F(Leadin, GoToAnimationAfterAnAngleMoveTurnsByAngles)
{
    CAnimationRes* resource = MakeDockResource();
    HoldResource(resource);
    static_cast<CWorldNode*>(actor->GetNode())->SetAnimation(resource);
    auto* animator = Create<CAnimationCtrl>("CAnimationCtrl", "_Animator");
    ASSERT_NE(animator, nullptr);
    goal->Yaw(1.0f);
    Bind(CVector3(0, 10, 0));
    ASSERT_EQ(Call("GoToObject", {CValue("goal"), CValue("false"), CValue("false")}), 0);
    ASSERT_EQ(Call("GoToAnimation", {CValue("dock")}), 0);
    leadin->Update(16, 2500);  // half of the 5 s to the clip's start
    EXPECT_NEAR(actor->GetYaw(), 0.5f, 3e-3f);
    db->DestroyObjectByName("ship");
    GiveBack(resource);
}

TEST_F(Leadin, MethodsAnswerAndLogTheirFailures)
{
    CLogRecorder log;
    EXPECT_EQ(Call("GoToObject", {}), CLeadinCtrl::kResultMissingArgument);
    EXPECT_EQ(Call("GoToAnimation", {}), CLeadinCtrl::kResultMissingArgument);
    EXPECT_EQ(Call("GoToObject", {CValue("goal")}), 1);  // nothing bound: no line
    EXPECT_TRUE(log.lines.empty());
    Bind(CVector3(1, 0, 0));
    EXPECT_EQ(Call("GoToObject", {CValue("nobody")}), 1);
    EXPECT_TRUE(log.Has(kLogError, "Couldn't find actor \"nobody\"."));
    EXPECT_EQ(Call("GoToAnimation", {CValue("wave")}), 1);
    EXPECT_TRUE(log.Has(kLogError, "Couldn't find animation \"wave\"."));
    EXPECT_FALSE(leadin->IsMoving());
}

}  // namespace
