// The turret mover over a real AI turret controller bound to a craft: the
// axes it writes and reads follow the controller's settings, which it
// copies at binding and again whenever the controller's values change.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/RotorMover.h"
#include "ai/TurretMover.h"
#include "core/Utilities.h"
#include "geometry/math/Matrix3.h"
#include "motion/TurretCtrl.h"
#include "support/AIMoverFixture.h"

class TurretMoverTest : public AIMoverFixture {
protected:
    void SetUp() override
    {
        AIMoverFixture::SetUp();
        gun = AddCraft("gun", kAffiliationFriendly);
        brain = MakeBrain(gun, "CTurretAICtrl");
        turret = dynamic_cast<CTurretAICtrl*>(db->FindObjectByName("gun model"));
        ASSERT_NE(turret, nullptr);
        mover = WithMover(brain, new CTurretMover());
    }
    void Set(const char* name, const CValue& value) { ASSERT_EQ(turret->SetProperty(name, value), 0) << name; }
    void Aim(const CVector3& point, bool withTarget = true)
    {
        if (withTarget && !foe) {
            foe = AddTarget("foe", kAffiliationHostile, point);
            gun->SetTarget(foe);
        }
        brain->GetBrainState().mAimPoint = point;
    }
    CAIJoystickEvent& Stick() { return brain->GetJoystickEvent(); }
    void ResetAxes(float value)
    {
        Stick().mX = Stick().mY = Stick().mAxis6 = Stick().mAxis3 = value;
    }

    CCraft* gun = nullptr;
    CBrain* brain = nullptr;
    CTurretAICtrl* turret = nullptr;
    CTurretMover* mover = nullptr;
    CTestTarget* foe = nullptr;
};

// The command goes where the controller reads its joystick axis: "z" is
// the event's third axis (T, without the stick factor), "zrot" its
// rotation about z (Z, with it).
TEST_F(TurretMoverTest, TheCommandGoesToTheAxisTheControllerReads)
{
    struct SCase {
        const char* joyaxis;
        float CAIJoystickEvent::*axis;
        float value;
    };
    const std::vector<SCase> cases = {{"x", &CAIJoystickEvent::mX, 0.5f},
                                      {"y", &CAIJoystickEvent::mY, 0.5f},
                                      {"z", &CAIJoystickEvent::mAxis3, 1.0f},
                                      {"zrot", &CAIJoystickEvent::mAxis6, 0.5f}};
    Set("axis", CValue("z"));
    Register(brain);
    brain->GetBrainState().mMaxStick = 0.5f;
    Aim(CVector3(-100.0f, 0.0f, 0.0f));  // 90 degrees to the left: full command
    for (const SCase& c : cases) {
        Set("joyaxis", CValue(c.joyaxis));
        ASSERT_EQ(mover->GetJoystickAxis(), turret->GetJoystickAxis()) << c.joyaxis;
        ResetAxes(0.25f);
        Frame(1000.0f);
        for (float CAIJoystickEvent::*axis : {&CAIJoystickEvent::mX, &CAIJoystickEvent::mY, &CAIJoystickEvent::mAxis6,
                                              &CAIJoystickEvent::mAxis3})
            EXPECT_EQ(Stick().*axis, axis == c.axis ? c.value : 0.25f) << c.joyaxis;
    }
}

TEST_F(TurretMoverTest, TurretsOnTheThirdAxisOrTheMinusZAxisTurnTowardsTheTarget)
{
    for (const char* axis : {"z", "-z"}) {
        SCOPED_TRACE(axis);
        Set("axis", CValue(axis));
        Set("joyaxis", CValue("z"));
        if (!brain->IsActive()) Register(brain);
        Aim(CVector3(-100.0f, 100.0f, 0.0f));
        const float before = turret->GetAccumulatedAngle();
        Frame(1000.0f);
        EXPECT_NE(Stick().GetAxis3(), 0.0f);
        turret->Update(1000.0f, 100.0f);
        EXPECT_NE(turret->GetAccumulatedAngle(), before) << "the turret turned";
        CVector3 forward;
        gun->GetForwardVector(forward);
        EXPECT_LT(forward.x, 0.0f) << "towards the target on the left";
        gun->SetRotation(CMatrix3());
    }
}

// With a target the angle is the aim point's elevation, roll or heading in
// the craft's frame; without one the craft's own attitude is levelled.
TEST_F(TurretMoverTest, EachRotationAxisDrivesItsAngleWithAndWithoutATarget)
{
    Set("joyaxis", CValue("x"));
    Register(brain);
    CMatrix3 tilted;
    tilted.SetRow(0, CVector3(0.995f, 0.0998f, 0.0f));
    tilted.SetRow(1, CVector3(-0.0998f, 0.995f, 0.0f));
    tilted.SetRow(2, CVector3(0.0f, 0.0f, 1.0f));
    const CVector3 point(-10.0f, 100.0f, 5.0f);
    struct SCase {
        const char* axis;
        bool withTarget;
        float angle;
    };
    const std::vector<SCase> cases = {
        {"x", true, FastAtan2(5.0f, 100.0f)},   {"y", true, FastAtan2(-10.0f, 5.0f)},
        {"z", true, -FastAtan2(-10.0f, 100.0f)},
    };
    Aim(point);
    for (const SCase& c : cases) {
        Set("axis", CValue(c.axis));
        Frame(1000.0f);
        const float rate = turret->GetRotationRate();
        const float expected = std::fabs(c.angle) <= rate ? 0.95f * c.angle : std::copysign(1.0f, c.angle);
        EXPECT_NEAR(Stick().GetX(), expected, 1e-4f) << c.axis;
    }
    gun->ReleaseTarget();
    gun->SetRotation(tilted);
    struct SAttitude {
        const char* axis;
        float angle;
    };
    for (const SAttitude& c : {SAttitude{"x", -gun->GetPitch()}, SAttitude{"y", -gun->GetRoll()},
                               SAttitude{"z", gun->GetYaw()}}) {
        Set("axis", CValue(c.axis));
        Frame(1000.0f);
        EXPECT_NEAR(Stick().GetX(), 0.95f * c.angle, 1e-4f) << c.axis << " without a target";
    }
    EXPECT_NE(gun->GetYaw(), 0.0f);
}

TEST_F(TurretMoverTest, DeadZoneSilencesSmallAnglesAndTheCommandSlewsAtEightPerSecond)
{
    Set("axis", CValue("z"));
    Set("joyaxis", CValue("x"));
    Register(brain);
    mover->SetDeadZone(0.2f);
    Aim(CVector3(-10.0f, 100.0f, 0.0f));  // about 0.1 rad to the left
    Stick().mX = 0.25f;
    Frame(1000.0f);
    EXPECT_EQ(Stick().GetX(), 0.0f);

    brain->GetBrainState().mAimPoint = CVector3(-100.0f, 0.0f, 0.0f);
    Frame(50.0f);
    EXPECT_NEAR(Stick().GetX(), 0.4f, 1e-5f) << "8 per second over 50 ms";
    Frame(50.0f);
    EXPECT_NEAR(Stick().GetX(), 0.8f, 1e-5f);
    Frame(50.0f);
    EXPECT_NEAR(Stick().GetX(), 1.0f, 1e-5f);
}

TEST_F(TurretMoverTest, AnAimPointAtTheFrameCentresX)
{
    Set("joyaxis", CValue("y"));
    Register(brain);
    Aim(CVector3(0.01f, 0.01f, 0.01f));
    Stick().mX = 0.25f;
    Stick().mY = 0.25f;
    Frame();
    EXPECT_EQ(Stick().GetX(), 0.0f) << "whatever the configured axis";
    EXPECT_EQ(Stick().GetY(), 0.25f);
}

TEST_F(TurretMoverTest, ChangedControllerValuesAreCopiedAgainAndADestroyedControllerIsDropped)
{
    Set("axis", CValue("z"));
    Set("joyaxis", CValue("y"));
    Register(brain);
    ASSERT_EQ(mover->GetTurretCtrl(), turret);
    Set("minangle", CValue(-30.0f));
    Set("rotationrate", CValue(90.0f));
    EXPECT_EQ(mover->GetMinAngle(), turret->GetMinAngle());
    EXPECT_NE(mover->GetMinAngle(), -3.1415927f);
    EXPECT_EQ(mover->GetRotationRate(), turret->GetRotationRate());

    Destroy(turret);
    EXPECT_EQ(mover->GetTurretCtrl(), nullptr);
    Aim(CVector3(-100.0f, 0.0f, 0.0f));
    Frame();
    EXPECT_NE(Stick().GetY(), 0.0f) << "the mover keeps working with its copies";
}

TEST_F(TurretMoverTest, InitWithoutATurretControllerAnswersOneAndKeepsTheDefaults)
{
    CCraft* flier = AddCraft("flier", kAffiliationFriendly);
    CBrain* other = MakeBrain(flier);
    auto* plain = WithMover(other, new CTurretMover());
    Register(other);
    EXPECT_EQ(plain->Init(&other->GetBrainState()), 1);
    EXPECT_EQ(plain->GetTurretCtrl(), nullptr);
    EXPECT_EQ(plain->GetJoystickAxis(), 1);
}

// Movers end their subscriptions with themselves: a brain destroyed while
// bound leaves no sink that a later change or destruction would reach. (The
// brain is bound without the task, which would take the controller along.)
TEST_F(TurretMoverTest, ABrainDestroyedWhileBoundLeavesNoSinkOfItsMovers)
{
    CTestTarget* rotor = Place<CTestTarget>("rotor", kAffiliationFriendly, CVector3(), 0, gun);
    auto* spinner = WithMover(brain, new CRotorMover());
    spinner->SetRotorName("rotor");
    const size_t attributeSinks = turret->CAttributeChangeSource::GetSinkCount();
    ASSERT_EQ(brain->Activate(true), 0);
    ASSERT_EQ(spinner->GetRotor(), rotor);
    ASSERT_EQ(turret->CAttributeChangeSource::GetSinkCount(), attributeSinks + 1);

    Destroy(brain);
    EXPECT_EQ(turret->CAttributeChangeSource::GetSinkCount(), attributeSinks);
    Set("minangle", CValue(-10.0f));
    Destroy(rotor);
    Destroy(turret);
}
