#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/Random.h"
#include "core/Utilities.h"
#include "motion/MineCtrl.h"
#include "support/MotionTestSupport.h"

namespace {

class MineModel : public MotionFixture {
protected:
    void SetUp() override
    {
        MotionFixture::SetUp();
        mine = Create<CMineCtrl>("CMineCtrl", "mine");
        actor = MakeActor("mine_body");
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("Random");
        MotionFixture::TearDown();
    }
    // A flight-model information file with these lines, set on the mine.
    void UseInfo(const std::string& name, const std::string& lines)
    {
        LoadPack({{name, lines}}, name + ".pak");
        ASSERT_EQ(mine->SetFlightInfo(Info(name)), 0);
    }
    const CMatrix3& Rotation() const { return static_cast<CWorldNode*>(actor->GetNode())->GetLocalRotation(); }
    float Height() const { return static_cast<CWorldNode*>(actor->GetNode())->GetLocalPosition()[2]; }

    CMineCtrl* mine = nullptr;
    CActor* actor = nullptr;
    CRandom random{1234};
};

// Steps of 0.125 s at 2 units a second are exact binary fractions, so the
// ends of the range are met exactly.
constexpr float kStepMs = 125.0f;

TEST_F(MineModel, BobsBetweenTheEndsOfItsRangeTurningAtEach)
{
    // Without a "Random" object every draw is 0: the lower end, no scatter.
    UseInfo("bob.flt", "offsetheight = 0\r\noffsetvariance = 1\r\noffsetvelocity = 2\r\n");
    EXPECT_EQ(mine->GetTargetOffset(), -1.0f);
    mine->SetActor(actor);
    EXPECT_EQ(mine->GetCurrentOffset(), 0.0f);
    std::vector<float> heights;
    for (int i = 0; i < 14; ++i) {
        mine->Update(16.0f, kStepMs);
        heights.push_back(Height());
    }
    // The height follows the offset one update behind.
    const std::vector<float> expected = {0.0f,  -0.25f, -0.5f, -0.75f, -1.0f, -0.75f, -0.5f,
                                         -0.25f, 0.0f,   0.25f, 0.5f,   0.75f, 1.0f,   0.75f};
    EXPECT_EQ(heights, expected);
    EXPECT_EQ(mine->GetTargetOffset(), -1.0f);
}

TEST_F(MineModel, ARangeOfWidthZeroReachesItsTargetEveryFrameAndAppliesTheLastStepOnlyOnceMore)
{
    UseInfo("flat.flt", "offsetheight = 1\r\noffsetvariance = 0\r\noffsetvelocity = 2\r\n");
    mine->SetActor(actor);
    for (int i = 0; i < 4; ++i) mine->Update(16.0f, kStepMs);
    EXPECT_EQ(mine->GetCurrentOffset(), 1.0f);
    EXPECT_EQ(mine->GetTargetOffset(), 1.0f);
    mine->Update(16.0f, kStepMs);  // on the target: the last step stays
    EXPECT_EQ(Height(), 1.0f);
    EXPECT_EQ(mine->GetHeightStep(), 0.25f);
    for (int i = 0; i < 10; ++i) {
        mine->Update(16.0f, kStepMs);
        EXPECT_EQ(mine->GetTargetOffset(), 1.0f);
        EXPECT_EQ(mine->GetCurrentOffset(), 1.0f);
    }
    // Applied once more, then the mine holds its height.
    EXPECT_EQ(Height(), 1.25f);
}

TEST_F(MineModel, SpinsAboutItsAxisAndPrecessesEachOnlyWhenItsRateIsNotZero)
{
    CValue value;
    mine->GetBuiltinProperty("rotationrate", value);
    EXPECT_NEAR(value.AsFloat(), 45.0f, 1e-4f);
    mine->GetBuiltinProperty("processionrate", value);
    EXPECT_NEAR(value.AsFloat(), 30.0f, 1e-4f);
    const CVector3 axis0 = mine->GetSpinAxis();
    ExpectVector(axis0, 0.1f / std::sqrt(0.82f), 0, 0.9f / std::sqrt(0.82f), 1e-6f);
    mine->SetActor(actor);

    // No spin: the orientation stays, the axis still turns about the vertical.
    ASSERT_EQ(mine->SetBuiltinProperty("rotationrate", CValue(0.0f)), 0);
    const CMatrix3 start = Rotation();
    mine->Update(16.0f, 1000.0f);
    EXPECT_EQ(Rotation(), start);
    const float phi = Deg(30);
    ExpectVector(mine->GetSpinAxis(), std::cos(phi) * axis0.x, std::sin(phi) * axis0.x, axis0.z, 1e-5f);

    // No precession: the axis stays, the orientation spins about it.
    ASSERT_EQ(mine->SetBuiltinProperty("processionrate", CValue(0.0f)), 0);
    ASSERT_EQ(mine->SetBuiltinProperty("rotationrate", CValue(90.0f)), 0);
    const CVector3 axis = mine->GetSpinAxis();
    mine->Update(16.0f, 1000.0f);
    EXPECT_EQ(mine->GetSpinAxis(), axis);
    CMatrix3 turn;
    CMatrix3::SetAxisAngle(turn, axis, Deg(90));
    for (int r = 0; r < 3; ++r) ExpectVector(Rotation().GetRow(r), turn.m[r][0], turn.m[r][1], turn.m[r][2], 1e-5f);
    // A vector along the axis is left where it is.
    ExpectVector(Rotation().Transform(axis), axis.x, axis.y, axis.z, 1e-5f);

    CPropertyMap map;
    mine->GetBuiltinProperties(map);
    EXPECT_NEAR(map["rotationrate"].AsFloat(), 90.0f, 1e-4f);
    EXPECT_EQ(map["processionrate"].AsFloat(), 0.0f);
    EXPECT_EQ(map.count("enabled"), 1u);
    EXPECT_EQ(mine->GetBuiltinPropertyNames().count("processionrate"), 1u);
}

TEST_F(MineModel, BindingScattersTheStartFromTheRandomObjectExceptWhereARateIsZero)
{
    GetClassManager()->RegisterObject("Random", &random);
    UseInfo("scatter.flt", "offsetheight = 2\r\noffsetvariance = 10\r\nprocessionrate = 0\r\nrotationrate = 0\r\n");
    const float target = mine->GetTargetOffset();
    EXPECT_TRUE(target == -8.0f || target == 12.0f) << target;
    const CVector3 axis = mine->GetSpinAxis();
    mine->SetActor(actor);
    EXPECT_LE(std::fabs(mine->GetCurrentOffset()), std::fabs(target));
    EXPECT_EQ(mine->GetHeightStep(), mine->GetCurrentOffset());
    EXPECT_EQ(mine->GetSpinAxis(), axis);
    EXPECT_EQ(Rotation(), CMatrix3());

    // With both rates the phases are drawn: two mines do not move in step.
    auto* other = Create<CMineCtrl>("CMineCtrl", "mine2");
    CActor* body = MakeActor("mine_body2");
    other->SetActor(body);
    mine->SetBuiltinProperty("rotationrate", CValue(45.0f));
    mine->SetBuiltinProperty("processionrate", CValue(30.0f));
    mine->SetActor(actor);
    EXPECT_NE(other->GetSpinAxis(), mine->GetSpinAxis());
    EXPECT_NEAR(mine->GetSpinAxis().Length(), 1.0f, 1e-5f);
    EXPECT_NE(Rotation(), CMatrix3());
    EXPECT_NE(static_cast<CWorldNode*>(body->GetNode())->GetLocalRotation(), Rotation());
}

TEST_F(MineModel, AZeroProcessionAxisKeepsTheSpinAxisAndTheAxisStaysUnitLength)
{
    const CVector3 axis = mine->GetSpinAxis();
    UseInfo("flataxis.flt", "processionaxis = 0, 0, 0\r\nrotationrate = 60\r\n");
    EXPECT_EQ(mine->GetSpinAxis(), axis);
    EXPECT_FLOAT_EQ(mine->GetRotationRate(), Deg(60));
    UseInfo("tilted.flt", "processionaxis = 0, 3, 4\r\n");
    ExpectVector(mine->GetSpinAxis(), 0, 0.6f, 0.8f, 1e-6f);
    mine->SetActor(actor);
    // A long run keeps the axis a unit vector and the orientation unscaled.
    for (int i = 0; i < 2000; ++i) mine->Update(16.0f, 16.0f);
    EXPECT_NEAR(mine->GetSpinAxis().Length(), 1.0f, 1e-5f);
    EXPECT_NEAR(Rotation().GetRow(0).Length(), 1.0f, 1e-3f);
    EXPECT_EQ(mine->GetSpeed(), 0.0f);
    EXPECT_EQ(mine->GetCaps(), 0x2000u);
}

}  // namespace
