#include <gtest/gtest.h>

#include <cmath>

#include "core/ValueList.h"
#include "motion/FlightAxes.h"
#include "support/MotionTestSupport.h"
#include "motion/PlayerFlightModel.h"
#include "script/scene/Scene.h"

namespace {

class PlayerModel : public MotionFixture {
protected:
    void SetUp() override
    {
        MotionFixture::SetUp();
        model = Create<CPlayerFlightModel>("CPlayerFlightModel", "player_fm");
        actor = MakeActor("player");
        model->SetActor(actor);
    }
    void Feed(TestStick event) { model->OnJoystickEvent(event, nullptr); }
    const CMatrix3& Rotation() const { return static_cast<CWorldNode*>(actor->GetNode())->GetLocalRotation(); }
    CVector3 Forward() const
    {
        CVector3 forward;
        actor->GetForwardVector(forward);
        return forward;
    }
    void UseFile(const std::string& name, const std::string& text)
    {
        LoadPack({{name, text}}, name + ".pak");
        model->SetFlightInfo(Info(name));
    }
    CPlayerFlightModel* model = nullptr;
    CActor* actor = nullptr;
};

TEST_F(PlayerModel, TurnRatesBlendBetweenTheMinimumAndMaximumVelocitySets)
{
    // The sample file with speeds and rates of the test's own, whatever the
    // sample's fighters are tuned to.
    UseFile("default.flt", SamplePackFile("default.flt") +
                               "maxvelocity = 150\r\nturnratemaxvelocity = 70, 180, 60\r\n"
                               "turnrateminvelocity = 100, 90, 80\r\n");
    struct Case {
        float speed;
        float pitch, roll, yaw;  // degrees per second
    };
    // The sample file rolls at 180 degrees a second at every speed.
    const Case cases[] = {
        {0.0f, 70, 180, 60},    // at rest: the maximum-velocity rates
        {75.0f, 85, 135, 70},   // t = 1 - 75 / 150 = 0.5
        {120.0f, 76, 162, 64},  // t = 0.2
        {150.0f, 70, 180, 60},
        {400.0f, 70, 180, 60},
    };
    for (const Case& c : cases) {
        actor->SetVelocity(CVector3(c.speed, 0, 0));
        ExpectVector(model->ComputeTurnRates() * kRadiansToDegrees, c.pitch, c.roll, c.yaw, 1e-3f);
    }
    // A fourth value gives the speeds of the two sets.
    UseFile("speeds.flt", "turnratemaxvelocity = 70, 60, 60, 200\r\nturnrateminvelocity = 100, 90, 80, 100\r\n");
    actor->SetVelocity(CVector3(0, 50, 0));
    ExpectVector(model->ComputeTurnRates() * kRadiansToDegrees, 100, 90, 80, 1e-3f);
    actor->SetVelocity(CVector3(0, 150, 0));
    ExpectVector(model->ComputeTurnRates() * kRadiansToDegrees, 85, 75, 70, 1e-3f);
    CPropertyMap info;
    model->GetDebugInfo(info);
    EXPECT_NEAR(info["TurnRate - pitch"].AsFloat(), Deg(85), 1e-5f);
    EXPECT_EQ(info["Velocity of actor"].AsFloat(), 150.0f);
}

TEST_F(PlayerModel, PushedSticksMeetTheAngularFrictionReleasedOnesTheDownFriction)
{
    EXPECT_TRUE(model->IsPitchGrowing());
    Feed(Stick(0, 1));
    EXPECT_TRUE(model->IsPitchGrowing());
    model->Update(16.0f, 100.0f);
    const float rate = Deg(70);
    const float grown = 4.0f * rate * 0.1f;
    EXPECT_NEAR(actor->GetAngularVelocity().x, grown, 1e-5f);
    Feed(Stick(0, 0.5f));
    EXPECT_FALSE(model->IsPitchGrowing());
    EXPECT_TRUE(model->IsYawGrowing());  // unchanged at 0
    model->Update(16.0f, 100.0f);
    EXPECT_NEAR(actor->GetAngularVelocity().x, grown + 10.0f * (0.5f * rate - grown) * 0.1f, 1e-5f);
    Feed(Stick(0, 0.5f));
    EXPECT_FALSE(model->IsPitchGrowing());  // equal magnitude: unchanged
}

TEST_F(PlayerModel, CosmeticBankFollowsTheYawInputWithinTheBankAngle)
{
    // The bank force against the counter-force settles the bank at
    // 27 * (pi/6)^2 / 20 of the bank angle; a stronger force meets the limit.
    Feed(Stick(1.0f, 0));
    for (int i = 0; i < 200; ++i) model->Update(16.0f, 50.0f);
    EXPECT_NEAR(model->GetBankState(), -Deg(7) * 27.0f * 0.5235988f * 0.5235988f / 20.0f, Deg(0.05f));
    model->SetBuiltinProperty("bankforce", CValue(200.0f));
    float most = 0.0f;
    for (int i = 0; i < 200; ++i) {
        model->Update(16.0f, 50.0f);
        most = std::max(most, std::fabs(model->GetBankState()));
    }
    EXPECT_LE(most, Deg(7) + 1e-6f);
    EXPECT_NEAR(model->GetBankState(), -Deg(7), 1e-6f);  // banks into a yaw toward +x
    Feed(Stick(0, 0));
    float previous = std::fabs(model->GetBankState());
    for (int i = 0; i < 60; ++i) {
        model->Update(16.0f, 50.0f);
        EXPECT_LE(std::fabs(model->GetBankState()), previous + 1e-7f);
        previous = std::fabs(model->GetBankState());
    }
    EXPECT_LT(previous, Deg(0.5f));
    model->Cleanup();
    EXPECT_EQ(model->GetBankState(), 0.0f);
}

TEST_F(PlayerModel, AngleOfAttackZeroKeepsTheVelocityOnTheNoseAndOneLeavesItFree)
{
    model->SetBuiltinProperty("allowedaoa", CValue(0.0f));
    actor->SetVelocity(CVector3(30, 0, 0));  // sideways
    model->Update(16.0f, 20.0f);
    CVector3 v = CVector3::Normalize(actor->GetVelocity());
    const CVector3 nose = CVector3::Normalize(Forward());
    ExpectVector(v, nose.x, nose.y, nose.z, 1e-5f);

    model->SetBuiltinProperty("allowedaoa", CValue(0.5f));  // at most 45 degrees
    actor->SetVelocity(CVector3(30, 0, 0));
    model->Update(16.0f, 20.0f);
    EXPECT_NEAR(AngleBetween(actor->GetVelocity(), Forward()) * kRadiansToDegrees, 45.0f, 0.05f);

    model->SetBuiltinProperty("allowedaoa", CValue(3.0f));  // clamped to 1: no limit
    CValue allowed;
    model->GetBuiltinProperty("allowedaoa", allowed);
    EXPECT_EQ(allowed.AsFloat(), 1.0f);
    actor->SetVelocity(CVector3(30, 0, 0));
    model->Update(16.0f, 20.0f);
    EXPECT_GT(AngleBetween(actor->GetVelocity(), Forward()) * kRadiansToDegrees, 80.0f);
}

TEST_F(PlayerModel, AutoLevelRequestsNeedATerrainSceneWithoutRadialGravity)
{
    CValueList none;
    model->InvokeMethod("AutolevelRoll", none);
    EXPECT_FALSE(model->IsAutoLevelRollRequested());  // no scene
    CScene scene;
    GetClassManager()->RegisterObject("Scene", &scene);
    model->InvokeMethod("AutolevelRoll", none);
    EXPECT_FALSE(model->IsAutoLevelRollRequested());  // no terrain
    scene.SetTerrainFlag(true);
    scene.SetRadialGravityValues(100.0f, 1.0f, 200.0f, 1.0f);
    model->InvokeMethod("AutolevelPitch", none);
    EXPECT_FALSE(model->IsAutoLevelPitchRequested());  // radial gravity
    scene.SetRadialGravityValues(-1.0f, 0.0f, 0.0f, 0.0f);
    model->InvokeMethod("AutolevelPitch", none);
    model->InvokeMethod("AutolevelRoll", none);
    EXPECT_TRUE(model->IsAutoLevelPitchRequested());
    EXPECT_TRUE(model->IsAutoLevelRollRequested());
    GetClassManager()->UnregisterObject("Scene");
}

TEST_F(PlayerModel, AutoLevelRequestsEndAtOnceWhenThereIsNothingToLevel)
{
    // Level already: both requests end in the first step and nothing turns.
    model->RequestAutoLevelRoll();
    model->RequestAutoLevelPitch();
    model->Update(16.0f, 50.0f);
    EXPECT_FALSE(model->IsAutoLevelRollRequested());
    EXPECT_FALSE(model->IsAutoLevelPitchRequested());
    ExpectVector(Rotation().GetRow(0), 1, 0, 0, 1e-6f);

    // Nose straight up: no horizontal part, so the roll request ends unrolled.
    actor->Pitch(Deg(90));
    actor->Roll(Deg(20));
    const CVector3 right = Rotation().GetRow(0);
    model->RequestAutoLevelRoll();
    model->Update(16.0f, 50.0f);
    EXPECT_FALSE(model->IsAutoLevelRollRequested());
    const CVector3 after = Rotation().GetRow(0);
    ExpectVector(after, right.x, right.y, right.z, 1e-4f);
}

TEST_F(PlayerModel, AutoLevelRequestsLevelTheWingsAndTheNose)
{
    actor->Pitch(Deg(20));
    actor->Roll(Deg(30));
    model->RequestAutoLevelRoll();
    model->RequestAutoLevelPitch();
    for (int i = 0; i < 40 && (model->IsAutoLevelRollRequested() || model->IsAutoLevelPitchRequested()); ++i)
        model->Update(16.0f, 20.0f);
    EXPECT_FALSE(model->IsAutoLevelRollRequested());
    EXPECT_FALSE(model->IsAutoLevelPitchRequested());
    EXPECT_NEAR(Forward().z, 0.0f, 0.002f);
    EXPECT_NEAR(Rotation().GetRow(0).z, 0.0f, 0.01f);
}

TEST_F(PlayerModel, BoostModelReplacesHandlingUntilBoostEnds)
{
    LoadPack({{"fighter.flt", SamplePackFile("fighter.flt")},
              {"fighter_boost.flt", SamplePackFile("fighter_boost.flt")},
              {"fighter_brake.flt", SamplePackFile("fighter_brake.flt")},
              {"plain.flt", "maxvelocity = 100\r\nboostmultiplier = 1.5\r\nexpertmode = 1\r\n"}});
    CFlightModelInfo* fighter = Info("fighter.flt");
    model->SetFlightInfo(fighter);
    ASSERT_NE(model->GetBoostModel(), nullptr);
    EXPECT_EQ(model->GetBoostModel()->GetRefCount(), 2);  // the file's and the model's
    EXPECT_EQ(model->GetMaxVelocity(), 180.0f);
    model->SetBoost(true);
    EXPECT_EQ(model->GetMaxVelocity(), 320.0f);
    EXPECT_EQ(model->GetAngularFriction(), 3.0f);
    EXPECT_EQ(model->GetThrottleTarget(), 1.0f);
    actor->SetVelocity(CVector3(0, 320, 0));
    ExpectVector(model->ComputeTurnRates() * kRadiansToDegrees, 40, 50, 30, 1e-3f);
    model->SetBoost(false);
    EXPECT_EQ(model->GetMaxVelocity(), 180.0f);
    EXPECT_EQ(model->GetAngularFriction(), 5.0f);
    model->SetBrake(true);
    EXPECT_EQ(model->GetMaxVelocity(), 70.0f);
    model->SetBrake(false);
    EXPECT_EQ(model->GetMaxVelocity(), 180.0f);

    // Without a boost model only the throttle target moves; the file's
    // expert flag is not taken.
    model->SetFlightInfo(Info("plain.flt"));
    EXPECT_EQ(model->GetBoostModel(), nullptr);
    EXPECT_FALSE(model->IsExpert());
    model->SetBoost(true);
    EXPECT_EQ(model->GetThrottleTarget(), 1.5f);
    EXPECT_EQ(model->GetMaxVelocity(), 100.0f);
    model->SetBoost(false);
    EXPECT_EQ(model->GetThrottleTarget(), 1.0f);
    EXPECT_EQ(fighter->pBoostModel->GetRefCount(), 1);  // the model gave its reference back
}

TEST_F(PlayerModel, PadSticksMapBothSticksAndNegateTheRightInExpertMode)
{
    CValueList one;
    one.Add(CValue("1"));
    EXPECT_EQ(model->InvokeMethod("SetPS2JoystickMode", CValueList()), 1);
    EXPECT_FALSE(model->IsPadStickMode());
    EXPECT_EQ(model->InvokeMethod("SetPS2JoystickMode", one), 0);
    EXPECT_TRUE(model->IsPadStickMode());
    Feed(Stick(0.4f, -0.2f, 0, 0, 1));
    EXPECT_EQ(model->GetRightStickX(), 0.4f);
    EXPECT_EQ(model->InvokeMethod("SetExpertMode", CValueList()), 0);
    EXPECT_TRUE(model->IsExpert());
    Feed(Stick(0.4f, -0.2f, 0, 0, 1));
    EXPECT_EQ(model->GetRightStickX(), -0.4f);
    EXPECT_EQ(model->GetRightStickY(), -0.2f);
    Feed(Stick(0.3f, 0.6f, 0.5f));
    EXPECT_EQ(model->GetSpeed(), 0.5f);  // the throttle still follows the third axis
    model->Update(16.0f, 10.0f);
    // Expert: roll from the left X, pitch from the left Y, yaw from the (negated) right X.
    EXPECT_EQ(model->GetRollInput(), -0.3f);
    EXPECT_EQ(model->GetPitchInput(), 0.6f);
    EXPECT_EQ(model->GetYawInput(), 0.4f);
    {
        CLogRecorder log;
        CValueList two;
        two.Add(CValue("1"));
        two.Add(CValue("0"));
        model->InvokeMethod("SetExpertMode", two);
        EXPECT_TRUE(HasLine(log, kLogWarning, "Try \"SetExpertMode <bool>\" instead."));
    }
}

TEST_F(PlayerModel, TimeMultipliersOfZeroFreezeTurningOrTravel)
{
    Feed(Stick(0.5f, 0.5f, 1.0f, 0.5f));
    model->Update(16.0f, 100.0f);
    model->SetPullX(0.1f);
    model->SetBuiltinProperty("turntimemult", CValue(0.0f));
    model->SetBuiltinProperty("speedtimemult", CValue(-1.0f));  // ignored
    const CVector3 spin = actor->GetAngularVelocity();
    const CVector3 forward = Forward();
    model->Update(16.0f, 100.0f);
    EXPECT_EQ(actor->GetAngularVelocity(), spin);
    const CVector3 now = Forward();
    ExpectVector(now, forward.x, forward.y, forward.z, 1e-5f);
    EXPECT_EQ(model->GetRangeLimits()->timeLeft, 15.0f);

    model->SetBuiltinProperty("turntimemult", CValue(1.0f));
    model->SetBuiltinProperty("speedtimemult", CValue(0.0f));
    CValue mult;
    model->GetBuiltinProperty("speedtimemult", mult);
    EXPECT_EQ(mult.AsFloat(), 0.0f);
    CVector3 position;
    actor->GetPosition(position);
    const float speed = actor->GetVelocity().Length();
    model->Update(16.0f, 100.0f);
    CVector3 after;
    actor->GetPosition(after);
    EXPECT_EQ(after, position);
    EXPECT_NEAR(actor->GetVelocity().Length(), speed, 1e-4f);
}

TEST_F(PlayerModel, LongGameStepsWithFullStickAndBoostStayFinite)
{
    // One second is beyond the stable step of the boost's frictions (3
    // angular, 2.5 linear) and of the down friction (12) once released.
    LoadPack({{"fighter.flt", SamplePackFile("fighter.flt")},
              {"fighter_boost.flt", SamplePackFile("fighter_boost.flt")},
              {"fighter_brake.flt", SamplePackFile("fighter_brake.flt")}});
    model->SetFlightInfo(Info("fighter.flt"));
    model->SetBoost(true);
    auto finite = [](const CVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (int step = 0; step < 300; ++step) {
        // Full stick on every axis, released for a while now and then.
        Feed(step % 100 < 80 ? Stick(1.0f, 1.0f, 1.0f) : Stick(0.0f, 0.0f, 1.0f));
        model->Update(16.0f, 1000.0f);
        CVector3 position;
        actor->GetPosition(position);
        const CVector3 spin = actor->GetAngularVelocity();
        ASSERT_TRUE(finite(position) && finite(actor->GetVelocity()) && finite(spin)) << "step " << step;
        for (int row = 0; row < 3; ++row) ASSERT_TRUE(finite(Rotation().GetRow(row))) << "step " << step;
        // The spin never swings past the fastest commanded turn.
        EXPECT_LE(spin.Length(), Deg(150.0f)) << "step " << step;
        EXPECT_LE(actor->GetVelocity().Length(), 321.0f) << "step " << step;
    }
}

TEST_F(PlayerModel, PropertiesConvertDegreesAndKeepTheirOddName)
{
    model->SetBuiltinProperty("bankangle", CValue(10.0f));
    CValue value;
    model->GetBuiltinProperty("bankangle", value);
    EXPECT_NEAR(value.AsFloat(), 10.0f, 1e-4f);
    // The name set says "allowedaoanormalized"; that name is not the field.
    const CPropertyNameSet& names = model->GetBuiltinPropertyNames();
    EXPECT_EQ(names.count("allowedaoanormalized"), 1u);
    EXPECT_EQ(names.count("twojoysticks"), 1u);
    EXPECT_NE(model->GetBuiltinProperty("allowedaoanormalized", value), kPropertyHandled);
    CPropertyMap all;
    model->GetBuiltinProperties(all);
    EXPECT_EQ(all.count("turntimemult"), 1u);
    EXPECT_EQ(all.count("usezaxisrotforroll"), 1u);
}

}  // namespace
