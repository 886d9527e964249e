#include <gtest/gtest.h>

#include "core/Utilities.h"
#include "support/MotionTestSupport.h"
#include "motion/TurretCtrl.h"

namespace {

class TurretModel : public MotionFixture {
protected:
    void SetUp() override
    {
        MotionFixture::SetUp();
        turret = Create<CTurretCtrl>("CTurretCtrl", "turret");
        actor = MakeActor("gun");
        turret->SetActor(actor);
    }
    void Feed(TestStick event) { turret->OnJoystickEvent(event, nullptr); }
    void Set(const char* name, const CValue& value) { EXPECT_EQ(turret->SetBuiltinProperty(name, value), 0) << name; }
    CValue Get(const char* name)
    {
        CValue value;
        EXPECT_EQ(turret->GetBuiltinProperty(name, value), 0) << name;
        return value;
    }
    const CMatrix3& Rotation() const { return static_cast<CWorldNode*>(actor->GetNode())->GetLocalRotation(); }
    float AngleDegrees() const { return turret->GetAccumulatedAngle() * kRadiansToDegrees; }

    CTurretCtrl* turret = nullptr;
    CActor* actor = nullptr;
};

TEST_F(TurretModel, LimitsShortenTheLastStepAndHoldAtTheEnd)
{
    Set("rotationrate", CValue(100.0f));
    Feed(Stick(1, 0));
    turret->Update(16.0f, 1000.0f);
    EXPECT_NEAR(AngleDegrees(), 100.0f, 1e-3f);
    turret->Update(16.0f, 1000.0f);  // 200 would pass the limit: the step ends on 180
    EXPECT_NEAR(turret->GetAccumulatedAngle(), kPi, 1e-6f);
    // Half a turn about x: the nose points backwards, the top down.
    ExpectVector(Rotation().GetRow(1), 0, -1, 0, 1e-3f);
    ExpectVector(Rotation().GetRow(2), 0, 0, -1, 1e-3f);
    const CMatrix3 atLimit = Rotation();
    turret->Update(16.0f, 1000.0f);
    EXPECT_EQ(Rotation(), atLimit);
    EXPECT_NEAR(turret->GetAccumulatedAngle(), kPi, 1e-6f);

    // Back the other way, down to the minimum.
    Feed(Stick(-1, 0));
    for (float expected : {80.0f, -20.0f, -120.0f, -180.0f, -180.0f}) {
        turret->Update(16.0f, 1000.0f);
        EXPECT_NEAR(AngleDegrees(), expected, 1e-3f);
    }

    // A minimum above the maximum removes the limits.
    Set("minangle", CValue(10.0f));
    Set("maxangle", CValue(-10.0f));
    for (int i = 0; i < 3; ++i) turret->Update(16.0f, 1000.0f);
    EXPECT_NEAR(AngleDegrees(), -480.0f, 1e-2f);

    // Binding again makes the current orientation the zero of the limits.
    turret->SetActor(actor);
    EXPECT_EQ(turret->GetAccumulatedAngle(), 0.0f);
}

TEST_F(TurretModel, MinusAxesTurnLikeTheirPlainAxesAndZTurnsAgainstTheStick)
{
    struct Case {
        const char* axis;
        int turn;  // 0 about x, 1 about y, 2 about z
        float sign;
    };
    const Case cases[] = {
        {"x", 0, 1.0f}, {"-x", 0, 1.0f}, {"y", 1, 1.0f}, {"-y", 1, 1.0f}, {"z", 2, -1.0f}, {"-z", 2, -1.0f},
    };
    const float a = Deg(45) * 0.5f * 0.5f;  // the default rate at half stick for half a second
    for (const Case& c : cases) {
        CActor* gun = MakeActor(std::string("gun") + c.axis);
        turret->SetActor(gun);
        Set("axis", CValue(c.axis));
        Feed(Stick(0.5f, 0));
        EXPECT_EQ(turret->GetStickValue(), 0.5f * c.sign) << c.axis;
        turret->Update(16.0f, 500.0f);
        const float step = c.sign * a;
        EXPECT_NEAR(turret->GetAccumulatedAngle(), step, 1e-6f) << c.axis;
        const float co = FastCos(step);
        const float s = FastSin(step);
        const CMatrix3& m = static_cast<CWorldNode*>(gun->GetNode())->GetLocalRotation();
        SCOPED_TRACE(c.axis);
        if (c.turn == 0) {  // Y' = cY + sZ, Z' = cZ - sY
            ExpectVector(m.GetRow(0), 1, 0, 0, 1e-6f);
            ExpectVector(m.GetRow(1), 0, co, s, 1e-6f);
            ExpectVector(m.GetRow(2), 0, -s, co, 1e-6f);
        } else if (c.turn == 1) {  // X' = cX - sZ, Z' = cZ + sX
            ExpectVector(m.GetRow(0), co, 0, -s, 1e-6f);
            ExpectVector(m.GetRow(1), 0, 1, 0, 1e-6f);
            ExpectVector(m.GetRow(2), s, 0, co, 1e-6f);
        } else {  // X' = cX - sY, Y' = cY + sX, with the negative step
            ExpectVector(m.GetRow(0), co, -s, 0, 1e-6f);
            ExpectVector(m.GetRow(1), s, co, 0, 1e-6f);
            ExpectVector(m.GetRow(2), 0, 0, 1, 1e-6f);
            EXPECT_LT(turret->GetAccumulatedAngle(), 0.0f);
        }
    }
}

TEST_F(TurretModel, PropertiesReadInDegreesAndRefuseUnknownAxisNames)
{
    EXPECT_EQ(Get("axis").AsString(), "x");
    EXPECT_EQ(Get("joyaxis").AsString(), "x");
    EXPECT_NEAR(Get("minangle").AsFloat(), -180.0f, 1e-4f);
    EXPECT_NEAR(Get("maxangle").AsFloat(), 180.0f, 1e-4f);
    EXPECT_NEAR(Get("rotationrate").AsFloat(), 45.0f, 1e-4f);

    EXPECT_EQ(turret->SetBuiltinProperty("axis", CValue("X")), 2);
    EXPECT_EQ(turret->SetBuiltinProperty("axis", CValue("w")), 2);
    EXPECT_EQ(turret->SetBuiltinProperty("joyaxis", CValue("-x")), 2);
    EXPECT_EQ(turret->GetRotationAxis(), CTurretCtrl::kAxisX);
    EXPECT_EQ(turret->GetJoystickAxis(), CTurretCtrl::kJoyX);
    Set("axis", CValue("-y"));
    Set("minangle", CValue(-30.0f));
    EXPECT_FLOAT_EQ(turret->GetMinAngle(), -30.0f * 0.017453292f);

    CPropertyMap map;
    turret->GetBuiltinProperties(map);
    EXPECT_EQ(map["axis"].AsString(), "-y");
    EXPECT_NEAR(map["minangle"].AsFloat(), -30.0f, 1e-4f);
    EXPECT_NEAR(map["rotationrate"].AsFloat(), 45.0f, 1e-4f);
    EXPECT_EQ(map["joyaxis"].AsString(), "x");
    EXPECT_EQ(map.count("enabled"), 1u);
    EXPECT_EQ(turret->GetBuiltinPropertyNames().count("joyaxis"), 1u);
    EXPECT_EQ(turret->GetBuiltinPropertyNames().count("affiliation"), 1u);

    // Each joystick axis by its name.
    const TestStick stick = Stick(0.1f, 0.2f, 0.3f, 0.4f);
    const std::pair<const char*, float> axes[] = {{"y", 0.2f}, {"z", 0.3f}, {"zrot", 0.4f}, {"x", 0.1f}};
    for (const auto& [name, value] : axes) {
        Set("joyaxis", CValue(name));
        Feed(stick);
        EXPECT_EQ(turret->GetStickValue(), value) << name;
        EXPECT_EQ(Get("joyaxis").AsString(), name);
    }
}

TEST_F(TurretModel, FlightInfoSetsLimitsAndAxesButKeepsAxesItDoesNotKnow)
{
    LoadPack({{"gun.flt", "turretdata = -90, 45, 30\r\nrotationaxis = -z\r\njoystickaxis = zrot\r\n"},
              {"odd.flt", "rotationaxis = sideways\r\njoystickaxis = wheel\r\n"}});
    EXPECT_EQ(turret->SetFlightInfo(Info("gun.flt")), 0);
    EXPECT_FLOAT_EQ(turret->GetMinAngle(), Deg(-90));
    EXPECT_FLOAT_EQ(turret->GetMaxAngle(), Deg(45));
    EXPECT_FLOAT_EQ(turret->GetRotationRate(), Deg(30));
    EXPECT_EQ(turret->GetRotationAxis(), CTurretCtrl::kAxisMinusZ);
    EXPECT_EQ(turret->GetJoystickAxis(), CTurretCtrl::kJoyZRot);
    turret->SetFlightInfo(Info("odd.flt"));
    EXPECT_EQ(turret->GetRotationAxis(), CTurretCtrl::kAxisMinusZ);
    EXPECT_EQ(turret->GetJoystickAxis(), CTurretCtrl::kJoyZRot);
    EXPECT_EQ(turret->GetSpeed(), 0.0f);
}

TEST_F(TurretModel, DoesNotTurnForTinyStepsPausesDisabledActorsOrWithoutAnActor)
{
    const CMatrix3 start = Rotation();
    // 0.0001 / (rate × dt) is the smallest stick that turns.
    const float dt = 0.1f;
    Feed(Stick(0.9f * 0.0001f / (Deg(45) * dt), 0));
    turret->Update(16.0f, 100.0f);
    EXPECT_EQ(turret->GetAccumulatedAngle(), 0.0f);
    Feed(Stick(1, 0));
    turret->Update(16.0f, 0.0f);
    turret->Update(16.0f, -5.0f);
    actor->Disable();
    turret->Update(16.0f, 100.0f);
    EXPECT_EQ(turret->GetAccumulatedAngle(), 0.0f);
    EXPECT_EQ(Rotation(), start);
    actor->Enable();
    turret->Update(16.0f, 100.0f);
    EXPECT_GT(turret->GetAccumulatedAngle(), 0.0f);

    auto* loose = Create<CTurretCtrl>("CTurretCtrl", "loose");
    TestStick full = Stick(1, 0);
    loose->OnJoystickEvent(full, nullptr);
    EXPECT_EQ(loose->Update(16.0f, 100.0f), 0);
    EXPECT_EQ(loose->GetAccumulatedAngle(), 0.0f);
}

}  // namespace
