#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/Utilities.h"
#include "core/ValueList.h"
#include "motion/FlightAxes.h"
#include "motion/FlightModelPYCtrl.h"
#include "support/MotionTestSupport.h"

namespace {

class PitchYawModel : public MotionFixture {
protected:
    void SetUp() override
    {
        MotionFixture::SetUp();
        model = Create<CFlightModelPYCtrl>("CFlightModelPYCtrl", "fm");
        actor = MakeActor("craft");
        model->SetActor(actor);
    }
    void Feed(TestStick event) { model->OnJoystickEvent(event, nullptr); }
    // The angle of the actor's up axis from the world's vertical, degrees.
    float TiltDegrees() const
    {
        const CMatrix3& m = static_cast<CWorldNode*>(actor->GetNode())->GetLocalRotation();
        return AngleBetween(m.GetRow(2), CVector3(0, 0, 1)) * kRadiansToDegrees;
    }
    CFlightModelPYCtrl* model = nullptr;
    CActor* actor = nullptr;
};

// What a brain's joystick event reads of the model, from the range limits'
// pointer to the last friction the throttle chooses, lies on one cache line,
// the one the model names for the brains to ask for ahead.
// (The members lie in their order, the throttle first and that friction
// last.)
struct JoystickFieldsProbe : CFlightModelPYAICtrl {
    uintptr_t First() const { return reinterpret_cast<uintptr_t>(&mThrottle); }
    uintptr_t End() const { return reinterpret_cast<uintptr_t>(&mThrottleDownFriction + 1); }
};

TEST_F(PitchYawModel, WhatTheJoystickEventReadsLiesOnOneCacheLine)
{
    const auto probe = std::make_unique<JoystickFieldsProbe>();
    const auto line = reinterpret_cast<uintptr_t>(probe->GetJoystickLine());
    EXPECT_EQ(line % 64, 0u);
    EXPECT_GT(probe->First(), line);
    EXPECT_LE(probe->End(), line + 64);
}

TEST_F(PitchYawModel, TurnRatesRiseToTheCornerAndSettleAtFullSpeed)
{
    struct Case {
        float speed;
        float pitch, roll, yaw;  // degrees per second
    };
    const Case cases[] = {
        {0.0f, 70, 60, 60},              // zero-speed rates
        {0.35f * 112.5f, 77, 66, 66},    // half-way to the corner
        {0.7f * 112.5f, 84, 72, 72},     // the corner
        {0.85f * 112.5f, 77, 66, 66},    // half-way on to full speed
        {112.5f, 70, 60, 60},            // full-speed rates
        {300.0f, 70, 60, 60},
    };
    for (const Case& c : cases) {
        actor->SetVelocity(CVector3(0, 0, c.speed));
        const CVector3 r = model->ComputeTurnRates();
        ExpectVector(r * kRadiansToDegrees, c.pitch, c.roll, c.yaw, 1e-3f);
    }
}

TEST_F(PitchYawModel, PushingTheNoseDownTurnsAtThePushMultiplier)
{
    CActor* other = MakeActor("other");
    auto* second = Create<CFlightModelPYCtrl>("CFlightModelPYCtrl", "fm2");
    second->SetActor(other);
    Feed(Stick(0, 1));
    TestStick down = Stick(0, -1);
    second->OnJoystickEvent(down, nullptr);
    model->Update(16.0f, 100.0f);
    second->Update(16.0f, 100.0f);
    const float rate = Deg(70);
    EXPECT_NEAR(actor->GetAngularVelocity().x, 4.0f * rate * 0.1f, 1e-5f);
    EXPECT_NEAR(other->GetAngularVelocity().x, -4.0f * rate * 0.75f * 0.1f, 1e-5f);
    // Pitch turns the nose up about the right axis.
    CVector3 forward;
    actor->GetForwardVector(forward);
    EXPECT_GT(forward.z, 0.0f);
}

TEST_F(PitchYawModel, TerrainAutoLevelRollsBackNoFasterThanTheCounterRollSpeed)
{
    model->SetTerrainFlight(true);
    actor->Roll(Deg(30));
    Feed(Stick(0, 0, 0, -0.5f));  // a roll input alone does not stop the levelling
    ASSERT_NEAR(TiltDegrees(), 30.0f, 0.1f);
    float tilt = TiltDegrees();
    for (int i = 0; i < 8; ++i) {
        model->Update(16.0f, 100.0f);
        const float now = TiltDegrees();
        EXPECT_LE(now, tilt + 1e-3f);
        EXPECT_LE(tilt - now, 9.0f + 0.05f);  // 90 degrees per second
        tilt = now;
    }
    EXPECT_NEAR(tilt, 0.0f, 0.5f);
    // With a yaw input the wings stay where they are.
    actor->Roll(Deg(20));
    Feed(Stick(0.0001f, 0));
    const float before = TiltDegrees();
    model->Update(16.0f, 100.0f);
    EXPECT_GT(TiltDegrees(), before - 1.0f);
}

TEST_F(PitchYawModel, TerrainRollStopsAtTheMaximumTerrainRoll)
{
    LoadPack({{"t.flt", "overterrain = 1\r\nautolevel = 0\r\nmaximumterrainroll = 30\r\n"}});
    model->SetFlightInfo(Info("t.flt"));
    ASSERT_TRUE(model->IsTerrainFlight());
    for (float roll : {1.0f, -1.0f}) {
        Feed(Stick(0, 0, 0, -roll));
        float most = 0.0f;
        for (int i = 0; i < 40; ++i) {
            model->Update(16.0f, 50.0f);
            most = std::max(most, TiltDegrees());
        }
        EXPECT_LE(most, 30.0f + 0.05f) << roll;
        EXPECT_NEAR(TiltDegrees(), 30.0f, 0.05f) << roll;
        Feed(Stick(0, 0));
        // back to level for the other side
        actor->SetRotation(CMatrix3());
        actor->SetAngularVelocity(CVector3());
    }
}

TEST_F(PitchYawModel, TwoSticksSteerOrSetTheThrottleTarget)
{
    model->SetBuiltinProperty("twojoysticks", CValue(true));
    struct Case {
        float x, z, y, zRot;
        float yaw, pitch, roll, target;
    };
    const Case cases[] = {
        {-0.5f, 0.5f, 0, 0, 0, 0, 0, 0.8f},          // apart, X back: boost
        {0.5f, -0.5f, 0, 0, 0, 0, 0, 0.85f},         // apart, X forward: brake
        {0.5f, 0.25f, 0, 0, 0.45f, 0, 0, 1.0f},      // together: steer
        {0, 0, 0.5f, -0.5f, 0, 0.6f, 0, 1.0f},       // Y with -ZRot together: pitch
        {0, 0, 0.5f, 0.5f, 0, 0, -0.6f, 1.0f},       // apart: roll
    };
    for (const Case& c : cases) {
        Feed(Stick(c.x, c.y, c.z, c.zRot));
        EXPECT_NEAR(model->GetYawInput(), c.yaw, 1e-6f);
        EXPECT_NEAR(model->GetPitchInput(), c.pitch, 1e-6f);
        EXPECT_NEAR(model->GetRollInput(), c.roll, 1e-6f);
        EXPECT_NEAR(model->GetThrottleTarget(), c.target, 1e-6f);
    }
    CValue weight;
    model->SetBuiltinProperty("twojoystickweight", CValue(1.0f));
    model->GetBuiltinProperty("twojoystickweight", weight);
    EXPECT_EQ(weight.AsFloat(), 1.0f);
    Feed(Stick(0.5f, 0, 0.25f));
    EXPECT_NEAR(model->GetYawInput(), 0.375f, 1e-6f);
}

TEST_F(PitchYawModel, ThrottleFollowsTheThirdAxisUnlessButtonsDriveIt)
{
    LoadPack({{"f.flt", "friction = 2\r\nthrottledownfriction = 3\r\n"}});
    model->SetFlightInfo(Info("f.flt"));
    Feed(Stick(0, 0, 0.5f));
    EXPECT_EQ(model->GetSpeed(), 0.5f);
    EXPECT_EQ(model->GetLinearFriction(), 2.0f);
    Feed(Stick(0, 0, -0.3f));
    EXPECT_EQ(model->GetSpeed(), 0.0f);
    EXPECT_EQ(model->GetLinearFriction(), 3.0f);
    // The pad's second stick changes nothing.
    Feed(Stick(0.9f, 0.9f, 0.9f, 0.9f, 1));
    EXPECT_EQ(model->GetSpeed(), 0.0f);
    EXPECT_EQ(model->GetYawInput(), 0.0f);
    EXPECT_EQ(model->GetPitchInput(), 0.0f);

    EXPECT_EQ(model->InvokeMethod("ButtonThrottle", CValueList()), 0);
    EXPECT_TRUE(model->IsButtonThrottle());
    Feed(Stick(0, 0, 0.9f));
    EXPECT_EQ(model->GetSpeed(), 0.0f);
    model->Update(16.0f, 500.0f);
    EXPECT_NEAR(model->GetSpeed(), 0.5f, 1e-6f);
    model->SetBoost(true);
    model->Update(16.0f, 2000.0f);
    EXPECT_NEAR(model->GetSpeed(), 4.0f / 3.0f, 1e-6f);  // stops at the target
    model->SetBrake(true);
    model->Update(16.0f, 100.0f);
    EXPECT_NEAR(model->GetSpeed(), 4.0f / 3.0f - 0.1f, 1e-6f);
    EXPECT_EQ(model->GetLinearFriction(), 3.0f);
}

TEST_F(PitchYawModel, FliesAlongTheNoseTowardThrottledMaximumVelocity)
{
    Feed(Stick(0, 0, 1.0f));
    for (int i = 0; i < 200; ++i) model->Update(16.0f, 50.0f);
    EXPECT_NEAR(actor->GetVelocity().y, 112.5f, 0.01f);
    CVector3 position;
    actor->GetPosition(position);
    EXPECT_GT(position.y, 0.0f);
    EXPECT_NEAR(position.x, 0.0f, 1e-4f);
}

TEST_F(PitchYawModel, LongTurningFlightKeepsTheAxesUnitAndSquare)
{
    Feed(Stick(0.7f, 0.4f, 1.0f, -0.6f));
    for (int i = 0; i < 60 * 60 * 2; ++i) model->Update(16.0f, 16.0f);  // two minutes
    const CMatrix3& m = static_cast<CWorldNode*>(actor->GetNode())->GetLocalRotation();
    for (int row = 0; row < 3; ++row) {
        EXPECT_NEAR(m.GetRow(row).Length(), 1.0f, 1e-4f) << row;
        EXPECT_NEAR(CVector3::Dot(m.GetRow(row), m.GetRow((row + 1) % 3)), 0.0f, 1e-4f) << row;
    }
}

TEST_F(PitchYawModel, PausedClockChangesNothing)
{
    Feed(Stick(0.5f, 0.5f, 1.0f, 0.5f));
    model->Update(16.0f, 100.0f);
    model->SetPullX(0.1f);
    const CVector3 velocity = actor->GetVelocity();
    const CVector3 spin = actor->GetAngularVelocity();
    const CMatrix3 rotation = static_cast<CWorldNode*>(actor->GetNode())->GetLocalRotation();
    CVector3 position;
    actor->GetPosition(position);
    model->Update(16.0f, 0.0f);
    CVector3 after;
    actor->GetPosition(after);
    EXPECT_EQ(after, position);
    EXPECT_EQ(actor->GetVelocity(), velocity);
    EXPECT_EQ(actor->GetAngularVelocity(), spin);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(static_cast<CWorldNode*>(actor->GetNode())->GetLocalRotation().GetRow(row), rotation.GetRow(row));
    EXPECT_EQ(model->GetRangeLimits()->timeLeft, 15.0f);
    // Nor does an update of a disabled actor.
    actor->Disable();
    model->Update(16.0f, 100.0f);
    EXPECT_EQ(actor->GetVelocity(), velocity);
}

TEST_F(PitchYawModel, ScriptMethodsSayWhatTheySet)
{
    struct Case {
        const char* method;
        std::vector<const char*> args;
        uint8_t level;
        const char* line;
    };
    const Case cases[] = {
        {"SetMaxVelocity", {"200"}, kLogInfo, "Flight-model max velocity set to 200.000000."},
        {"SetMaxVelocity", {}, kLogError,
         "Bad flight-model arguments specified: Specify one argument, the max velocity in meters per second."},
        {"SetMaxYaw", {"1"}, kLogInfo, "Function currently unimplemented."},
        {"SetMaxPitch", {}, kLogInfo, "Function currently unimplemented."},
        {"SetFriction", {"3"}, kLogInfo, "Flight-model friction coefficient set to 3.000000."},
        {"SetFriction", {"3", "4"}, kLogError,
         "Bad flight-model arguments specified: Specify a friction coefficient (default is 4.0, to give you an idea)."},
        {"FlyTerrain", {"true"}, kLogInfo, "Flight model is now in terrain mode."},
        {"FlyTerrain", {"0"}, kLogInfo, "Flight model is now in space flight mode."},
        {"FlyTerrain", {}, kLogInfo, "Try \"FlyTerrain <bool>\" instead."},
        {"ButtonThrottle", {"1", "2"}, kLogInfo, "Try \"ButtonThrottle <bool>\" instead."},
        {"SetBoostMode", {}, kLogDebug, "Flight model is now in boost mode."},
        {"SetBoostMode", {"false"}, kLogDebug, "Flight model is now in normal mode."},
        {"SetBoostMode", {"1", "1"}, kLogDebug, "Try \"SetBoostMode <bool>\" instead."},
        {"SetBrakeMode", {"1", "1"}, kLogDebug, "Try \"SetBrakeMode <bool>\" instead."},
        {"SetAutoLevelMode", {}, kLogInfo, "Flight model is now in auto-levelling mode for terrain flight."},
        {"SetAutoLevelMode", {"no"}, kLogInfo, "Flight model is now not in auto-levelling mode (over terrain)."},
        {"SetAutoLevelMode", {"1", "1"}, kLogWarning, "Try \"SetAutoLevelMode <bool>\" instead."},
    };
    for (const Case& c : cases) ExpectMethodSays(*model, c.method, c.args, 0, c.level, c.line);
    EXPECT_EQ(model->GetMaxVelocity(), 200.0f);
    EXPECT_EQ(model->GetAngularFriction(), 3.0f);
    EXPECT_FALSE(model->IsAutoLevel());
    CValueList brakeOn;
    brakeOn.Add(CValue("1"));
    model->InvokeMethod("SetBrakeMode", brakeOn);
    EXPECT_EQ(model->GetThrottleTarget(), 0.75f);
    model->InvokeMethod("StartThrottle", CValueList());
    EXPECT_EQ(model->GetThrottleTarget(), 1.0f);
}

}  // namespace
