// The boat: steering and throttle, the bobbing height over the ground,
// moves off the ground undone, its properties and what it binds.
#include <gtest/gtest.h>

#include <string>

#include "craft/Craft.h"
#include "engine3d/MeshNode.h"
#include "motion/BoatCtrl.h"
#include "support/CraftFixture.h"
#include "support/MotionTestSupport.h"

namespace {

class BoatTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        // Water at 10 from -500 to 500.
        SetFlag(AddScenegraph("water", collisionfixture::MakeGridMeshNode(-500, -500, 1000, 4, 10.0f,
                                                                          kMeshNodeCollidable | kMeshNodeHeightProbes)),
                "terrain", true);
        CGOBCreateArgs args("boat");
        boat = dynamic_cast<CBoatCtrl*>(GetClassManager()->CreateObjectByName("CBoatCtrl", &args));
        ASSERT_NE(boat, nullptr);
    }
    CCraft* Launch(const CVector3& position)
    {
        CCraft* craft = AddCraft("hull", kAffiliationHostile, position);
        EXPECT_EQ(boat->SetActor(craft), 0);
        return craft;
    }
    void Feed(TestStick event) { boat->OnJoystickEvent(event, nullptr); }
    static CVector3 At(CActor* actor) { return CVector3::FromArray(GetNodeWorldPosition(actor->GetNode())); }
    static CVector3 Nose(CActor* actor) { return GetNodeWorldOrientation(actor->GetNode())->GetRow(1); }

    CBoatCtrl* boat = nullptr;
};

TEST_F(BoatTest, ThrottleZeroOrANegativeThirdAxisLeavesItAtRestOnTheWater)
{
    CCraft* hull = Launch(CVector3(5, 6, 30));
    ASSERT_EQ(boat->SetBuiltinProperty("offsetvariance", CValue(2.0f)), 0);
    for (float z : {0.0f, -0.8f}) {
        Feed(Stick(0.5f, 0, z));
        EXPECT_EQ(boat->GetSpeed(), 0.0f);
        for (int i = 0; i < 5; ++i) boat->Update(16.0f, 100.0f);
        ExpectVector(At(hull), 5, 6, 10);
        ExpectVector(hull->GetVelocity(), 0, 0, 0, 0.0f);
        EXPECT_EQ(boat->GetCurrentOffset(), 0.0f);
    }
    // Equal offsets drew a new target all the same.
    EXPECT_NE(boat->GetTargetOffset(), 0.0f);
    // It turned: full steering at 30 degrees a second for a second.
    ExpectVector(Nose(hull), -std::sin(Deg(15)), std::cos(Deg(15)), 0, 1e-3f);
    EXPECT_NEAR(hull->GetAngularVelocity().z, Deg(15), 1e-6f);
}

TEST_F(BoatTest, SettlesAtTheOffsetWithoutVarianceAndDrivesAlongItsNose)
{
    CCraft* hull = Launch(CVector3(0, -400, 10));
    ASSERT_EQ(boat->SetBuiltinProperty("offset", CValue(2.0f)), 0);
    Feed(Stick(0, 0, 1));
    // The first step draws the first target; then 0.5 a step.
    for (int i = 0; i < 5; ++i) boat->Update(16.0f, 100.0f);
    EXPECT_EQ(boat->GetCurrentOffset(), 2.0f);
    for (int i = 0; i < 5; ++i) {
        boat->Update(16.0f, 100.0f);
        EXPECT_EQ(boat->GetTargetOffset(), 2.0f);
        EXPECT_FLOAT_EQ(At(hull).z, 12.0f);
    }
    EXPECT_NEAR(At(hull).y, -400.0f + 75.0f, 1e-3f);
    ExpectVector(hull->GetVelocity(), 0, 75, 0, 1e-4f);
}

TEST_F(BoatTest, AMoveOffTheWaterIsUndoneButTheNewHeadingAndVelocityStay)
{
    CCraft* hull = Launch(CVector3(0, 495, 10));
    boat->Update(16.0f, 100.0f);  // settles on the water
    const CVector3 before = At(hull);
    Feed(Stick(1, 0, 1));
    boat->Update(16.0f, 100.0f);
    EXPECT_EQ(At(hull), before);
    const CVector3 nose = Nose(hull);
    EXPECT_LT(nose.x, -0.05f);  // turned to the left
    ExpectVector(hull->GetVelocity(), nose.x * 75, nose.y * 75, 0, 1e-3f);
}

TEST_F(BoatTest, AStepThatWouldLeaveTheNumbersIsSkipped)
{
    CCraft* hull = Launch(CVector3(0, 0, 10));
    ASSERT_EQ(boat->SetBuiltinProperty("speed", CValue(3e38f)), 0);
    Feed(Stick(0.5f, 0, 1.2f));
    boat->Update(16.0f, 100.0f);
    EXPECT_TRUE(At(hull).IsFinite());
    EXPECT_TRUE(hull->GetVelocity().IsFinite());
    ASSERT_EQ(boat->SetBuiltinProperty("speed", CValue(10.0f)), 0);
    boat->Update(16.0f, 100.0f);
    EXPECT_GT(At(hull).Length(), 10.0f);
}

TEST_F(BoatTest, PropertiesReadBackAndOnlyCraftsAreBound)
{
    ASSERT_EQ(boat->SetBuiltinProperty("yawrate", CValue(45.0f)), 0);
    CValue value;
    boat->GetBuiltinProperty("yawrate", value);
    EXPECT_NEAR(value.AsFloat(), 45.0f, 1e-4f);
    EXPECT_FLOAT_EQ(boat->GetYawRate(), Deg(45));
    boat->SetBuiltinProperty("yawrate", CValue("nan"));
    EXPECT_FLOAT_EQ(boat->GetYawRate(), Deg(45));
    CPropertyMap map;
    boat->GetBuiltinProperties(map);
    EXPECT_EQ(map["speed"].AsFloat(), 75.0f);
    EXPECT_EQ(map["pitchactor"].AsString(), "NULL");
    EXPECT_EQ(map.count("affiliation"), 1u);

    // An actor that is no craft is refused and changes nothing.
    auto* buoy = dynamic_cast<CActor*>(GetClassManager()->CreateObjectByName("CActor", nullptr));
    ASSERT_NE(buoy, nullptr);
    buoy->SetNode(new CWorldNode);
    buoy->SetName("buoy");
    ASSERT_EQ(db->AddObject(buoy, nullptr), 0);
    EXPECT_EQ(boat->SetActor(buoy), 1);
    EXPECT_EQ(boat->GetActor(), nullptr);
    boat->SetBuiltinProperty("pitchactor", CValue("buoy"));
    EXPECT_EQ(boat->GetPitchActor(), buoy);

    // A craft is bound and becomes the pitch actor; a destroyed pitch actor
    // reads as none.
    CCraft* hull = Launch(CVector3(0, 0, 10));
    EXPECT_EQ(boat->GetCraft(), hull);
    boat->GetBuiltinProperty("pitchactor", value);
    EXPECT_EQ(value.AsString(), "hull");
    Destroy(hull);
    boat->GetBuiltinProperty("pitchactor", value);
    EXPECT_EQ(value.AsString(), "NULL");
    EXPECT_EQ(boat->GetCraft(), nullptr);
    EXPECT_EQ(boat->Update(16.0f, 100.0f), 0);
}

}  // namespace
