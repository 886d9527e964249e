#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Utilities.h"
#include "support/MotionTestSupport.h"
#include "motion/YawAndZCtrl.h"

namespace {

class HoverModel : public MotionFixture {
protected:
    void SetUp() override
    {
        MotionFixture::SetUp();
        hover = Create<CYawAndZCtrl>("CYawAndZCtrl", "hover");
        actor = MakeActor("skiff");
        hover->SetActor(actor);
    }
    void Feed(TestStick event) { hover->OnJoystickEvent(event, nullptr); }
    const CMatrix3& Rotation() const { return static_cast<CWorldNode*>(actor->GetNode())->GetLocalRotation(); }
    CVector3 Position() const { return CVector3::FromArray(static_cast<CWorldNode*>(actor->GetNode())->GetLocalPosition()); }

    CYawAndZCtrl* hover = nullptr;
    CActor* actor = nullptr;
};

TEST_F(HoverModel, ClimbsAtTheRaiseRateWithoutPitchInsideTheDeadZone)
{
    ASSERT_EQ(hover->SetBuiltinProperty("heighttolerance", CValue(0.2f)), 0);
    actor->SetLocalPosition(CVector3(3, 4, 10));
    Feed(Stick(0, -0.1f));  // stick back: climb 0.1
    hover->Update(16.0f, 1000.0f);
    ExpectVector(actor->GetVelocity(), 0, 0, 5.0f, 1e-6f);
    ExpectVector(Position(), 3, 4, 15, 1e-5f);
    EXPECT_EQ(hover->GetInducedPitch(), 0.0f);
    ExpectVector(Rotation().GetRow(1), 0, 1, 0, 1e-6f);

    // Outside the dead zone the nose rises toward climb × the maximum pitch.
    Feed(Stick(0, -0.5f));
    hover->Update(16.0f, 250.0f);
    EXPECT_NEAR(hover->GetInducedPitch(), Deg(3.75f), 1e-6f);
    hover->Update(16.0f, 500.0f);
    EXPECT_NEAR(hover->GetInducedPitch(), Deg(7.5f), 1e-6f);
    CVector3 nose;
    actor->GetForwardVector(nose);
    EXPECT_NEAR(nose.z, std::sin(Deg(7.5f)), 1e-3f);

    // With the climb at 0 and no throttle the height and place hold exactly.
    Feed(Stick(0, 0));
    const CVector3 held = Position();
    for (int i = 0; i < 5; ++i) hover->Update(16.0f, 100.0f);
    EXPECT_EQ(Position(), held);
    ExpectVector(actor->GetVelocity(), 0, 0, 0, 0.0f);
    EXPECT_NEAR(hover->GetInducedPitch(), Deg(0.0f), 1e-6f);
}

TEST_F(HoverModel, FullSteeringLeansToTheMaximumRollAfterOneSecondAndLevelsWhenReleased)
{
    Feed(Stick(1, 0, 1));
    EXPECT_EQ(hover->GetSpeed(), 1.0f);
    for (int i = 0; i < 10; ++i) hover->Update(16.0f, 100.0f);
    EXPECT_NEAR(hover->GetInducedRoll(), -Deg(15), 1e-6f);
    hover->Update(16.0f, 100.0f);
    EXPECT_EQ(hover->GetInducedRoll(), -Deg(15));  // held on the target

    // Heading: 45 degrees a second for 1.1 s, counter-clockwise from +y.
    const float h = Deg(49.5f);
    const CMatrix3& m = Rotation();
    const float c = std::cos(-Deg(15)), s = std::sin(-Deg(15));
    // The roll turns the right axis about the nose: X' = cX - sZ.
    ExpectVector(m.GetRow(0), c * std::cos(h), c * std::sin(h), -s, 2e-3f);
    ExpectVector(m.GetRow(1), -std::sin(h), std::cos(h), 0, 2e-3f);
    // Full throttle along the heading at the maximum velocity.
    ExpectVector(actor->GetVelocity(), -50.0f * std::sin(h), 50.0f * std::cos(h), 0, 0.1f);

    // Released: the vehicle stops at once and levels at the induced rate.
    Feed(Stick(0, 0, -1));
    EXPECT_EQ(hover->GetSpeed(), 0.0f);
    hover->Update(16.0f, 500.0f);
    ExpectVector(actor->GetVelocity(), 0, 0, 0, 0.0f);
    EXPECT_NEAR(hover->GetInducedRoll(), -Deg(7.5f), 1e-6f);
    hover->Update(16.0f, 600.0f);
    EXPECT_EQ(hover->GetInducedRoll(), 0.0f);
    ExpectVector(Rotation().GetRow(2), 0, 0, 1, 1e-6f);
}

TEST_F(HoverModel, NoseStraightUpTakesTheHeadingFromTheBelly)
{
    actor->Yaw(Deg(30));
    actor->Pitch(Deg(90));
    CVector3 nose;
    actor->GetForwardVector(nose);
    ASSERT_NEAR(nose.z, 1.0f, 1e-4f);
    CVector3 belly = -Rotation().GetRow(2);
    belly.z = 0.0f;
    ASSERT_NEAR(belly.Length(), 1.0f, 1e-4f);
    ASSERT_GT(std::fabs(belly.x), 0.4f);  // turned away from +y
    hover->Update(16.0f, 100.0f);
    // Level again, facing where the belly pointed.
    ExpectVector(Rotation().GetRow(1), belly.x, belly.y, 0, 2e-3f);
    ExpectVector(Rotation().GetRow(2), 0, 0, 1, 1e-6f);
}

TEST_F(HoverModel, HeadingWrapMatchesTheSubtractAndAddLoopAndStaysBounded)
{
    const float twoPi = 6.2831855f;
    const auto loop = [twoPi](float h) {
        while (h >= twoPi) h -= twoPi;
        while (h < 0.0f) h += twoPi;
        return h;
    };
    for (float h : {0.0f, 1.0f, 3.0f, twoPi - 1e-6f, twoPi, 7.0f, 12.0f, -1e-9f, -1.0f, -twoPi, -7.0f})
        EXPECT_EQ(WrapHeading(h), loop(h)) << h;
    const float inf = std::numeric_limits<float>::infinity();
    for (float h : {1e30f, -1e30f, inf, -inf, std::numeric_limits<float>::quiet_NaN()}) {
        const float wrapped = WrapHeading(h);
        EXPECT_TRUE(wrapped >= 0.0f && wrapped <= twoPi) << h;
    }

    // A turn rate too large to count in periods still leaves a heading.
    ASSERT_EQ(hover->SetBuiltinProperty("yawrate", CValue(1e37f)), 0);
    Feed(Stick(1, 0, 1));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hover->Update(16.0f, 100.0f), 0);
    ASSERT_EQ(hover->SetBuiltinProperty("yawrate", CValue(std::numeric_limits<float>::infinity())), 0);
    hover->Update(16.0f, 100.0f);
    const CMatrix3& m = Rotation();
    EXPECT_NEAR(m.GetRow(1).Length(), 1.0f, 1e-3f);
}

TEST_F(HoverModel, PropertiesAndFlightInfo)
{
    CValue value;
    hover->GetBuiltinProperty("yawrate", value);
    EXPECT_NEAR(value.AsFloat(), 45.0f, 1e-4f);
    hover->GetBuiltinProperty("raiserate", value);
    EXPECT_EQ(value.AsFloat(), 50.0f);
    ASSERT_EQ(hover->SetBuiltinProperty("yawrate", CValue(90.0f)), 0);
    EXPECT_FLOAT_EQ(hover->GetYawRate(), 90.0f * 0.017453292f);
    CPropertyMap map;
    hover->GetBuiltinProperties(map);
    EXPECT_NEAR(map["yawrate"].AsFloat(), 90.0f, 1e-4f);
    EXPECT_EQ(map["heighttolerance"].AsFloat(), 0.0f);
    EXPECT_EQ(map.count("affiliation"), 1u);
    EXPECT_EQ(hover->GetBuiltinPropertyNames().count("raiserate"), 1u);
    EXPECT_EQ(hover->SetBuiltinProperty("hidden", CValue(true)), 0);  // the game object's own

    LoadPack({{"skiff.flt", "maxvelocity = 20\r\nyawrate = 30\r\nraiserate = 8\r\nmaxinducedroll = 10\r\n"
                            "maxinducedpitch = 5\r\ninducedrollrate = 20\r\ninducedpitchrate = 25\r\n"
                            "heighttolerance = 0.3\r\n"}});
    EXPECT_EQ(hover->SetFlightInfo(Info("skiff.flt")), 0);
    EXPECT_EQ(hover->GetMaxVelocity(), 20.0f);
    EXPECT_FLOAT_EQ(hover->GetYawRate(), Deg(30));
    EXPECT_EQ(hover->GetRaiseRate(), 8.0f);
    EXPECT_FLOAT_EQ(hover->GetMaxInducedRoll(), Deg(10));
    EXPECT_FLOAT_EQ(hover->GetMaxInducedPitch(), Deg(5));
    EXPECT_FLOAT_EQ(hover->GetInducedRollRate(), Deg(20));
    EXPECT_FLOAT_EQ(hover->GetInducedPitchRate(), Deg(25));
    EXPECT_FLOAT_EQ(hover->GetHeightTolerance(), 0.3f);

    // Nothing moves while paused or disabled.
    Feed(Stick(1, -1, 1));
    hover->Update(16.0f, 0.0f);
    actor->Disable();
    hover->Update(16.0f, 100.0f);
    EXPECT_EQ(Position(), CVector3());
    EXPECT_EQ(hover->GetInducedRoll(), 0.0f);
}

}  // namespace
