// The steering, throttle and boost movers, driven through the AI task's
// frame: each test builds a brain over a real craft and the AI pitch-yaw
// model (or the yaw-and-height model), sets what a thinker would write into
// the brain state and reads the brain's joystick event after the frame.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ai/BoostMover.h"
#include "ai/HeightMover.h"
#include "ai/RotorMover.h"
#include "ai/StickMover.h"
#include "ai/ThrottleMover.h"
#include "ai/VorboThrottleMover.h"
#include "ai/YawMover2D.h"
#include "ai/ZUpMover.h"
#include "core/Utilities.h"
#include "geometry/math/Matrix3.h"
#include "motion/FlightModelPYCtrl.h"
#include "support/AIMoverFixture.h"
#include "support/LogRecorder.h"

namespace {

constexpr float kDegree = 0.017453292f;

// The rotation of a craft banked by the angle about its forward axis.
CMatrix3 Banked(float degrees)
{
    const float a = degrees * kDegree;
    CMatrix3 rotation;
    rotation.SetRow(0, CVector3(std::cos(a), 0.0f, std::sin(a)));
    rotation.SetRow(1, CVector3(0.0f, 1.0f, 0.0f));
    rotation.SetRow(2, CVector3(-std::sin(a), 0.0f, std::cos(a)));
    return rotation;
}

}  // namespace

class MoverTest : public AIMoverFixture {
protected:
    void SetUp() override
    {
        AIMoverFixture::SetUp();
        craft = AddCraft("flier", kAffiliationFriendly);
        brain = MakeBrain(craft);
    }
    CBrainState& State() { return brain->GetBrainState(); }
    CAIJoystickEvent& Stick() { return brain->GetJoystickEvent(); }
    CFlightModelPYAICtrl* Model() { return dynamic_cast<CFlightModelPYAICtrl*>(brain->GetBoundController()); }

    CCraft* craft = nullptr;
    CBrain* brain = nullptr;
};

// Desired points in the craft's frame (the craft sits at the origin looking
// along +Y) and what the stick mover makes of them.
TEST_F(MoverTest, StickMoverCentresOnReachedOrStraightAheadPointsAndTakesTheInvertedShortcut)
{
    struct SCase {
        const char* what;
        CVector3 point;
        float y, z;
        uint8_t onCourse;
    };
    // Roll angle 170 degrees, 10 degrees below the nose: the shortcut rolls
    // 10 degrees the short way round at full stick and pushes.
    const float below = std::tan(10.0f * kDegree) * 100.0f;
    const CVector3 inverted(below * std::tan(10.0f * kDegree), 100.0f, -below);
    const std::vector<SCase> cases = {
        {"within the square root of 0.2", CVector3(0.3f, 0.2f, 0.1f), 0.0f, 0.0f, 1},
        {"straight ahead", CVector3(0.005f, 50.0f, -0.005f), 0.0f, 0.0f, 1},
        {"inverted, below the nose", inverted, -0.1f, -1.0f, 0},
    };
    WithMover(brain, new CStickMover());
    Register(brain);
    for (const SCase& c : cases) {
        Stick().mY = 0.5f;
        Stick().mAxis6 = 0.5f;
        State().mOnCourse = 1 - c.onCourse;
        State().mDesiredPoint = c.point;
        Frame();
        EXPECT_EQ(Stick().GetX(), 0.0f) << c.what;
        EXPECT_NEAR(Stick().GetY(), c.y, 1e-3f) << c.what;
        EXPECT_NEAR(Stick().GetAxis6(), c.z, 1e-3f) << c.what;
        EXPECT_EQ(State().mOnCourse, c.onCourse) << c.what;
    }
}

TEST_F(MoverTest, AYawMoverPlacedFirstMakesTheStickMoverCentrePitchAndRollEveryFrame)
{
    WithMover(brain, new CYawMover2D());
    WithMover(brain, new CStickMover());
    Register(brain);
    State().mDesiredPoint = CVector3(-50.0f, 50.0f, 20.0f);
    for (int frame = 0; frame < 2; ++frame) {
        Stick().mY = 0.5f;
        Stick().mAxis6 = 0.5f;
        Frame();
        EXPECT_EQ(Stick().GetX(), 1.0f) << "the point lies to the left";
        EXPECT_EQ(Stick().GetY(), 0.0f) << frame;
        EXPECT_EQ(Stick().GetAxis6(), 0.0f) << frame;
        EXPECT_EQ(State().mOnCourse, 0);
    }
}

// The pass runs the common movers' bodies in place: a class derived from
// one of them keeps its own Apply, and movers added by a mover during the
// pass (the list growing, its storage moving) still run in that pass.
TEST_F(MoverTest, ThePassCallsADerivedMoversOwnApplyAndRunsMoversAddedDuringIt)
{
    struct CPullingStickMover : CStickMover {
        int32_t Apply(CBrainState* state) override
        {
            ++applies;
            state->mpBrain->GetJoystickEvent().mY = 0.25f;
            return 0;
        }
        uint32_t applies = 0;
    };
    auto* derived = WithMover(brain, new CPullingStickMover());
    auto* adder = WithMover(brain, new CScriptedMover());
    std::vector<CScriptedMover*> added;
    adder->onApply = [&](CBrainState*) {
        if (!added.empty()) return;
        for (int i = 0; i < 20; ++i) {
            added.push_back(new CScriptedMover(CScriptedMover::kAxisT, 0.05f * float(i)));
            EXPECT_EQ(brain->AddMover(added.back()), 0);
        }
        // A common mover far down the list still runs: T full.
        EXPECT_EQ(brain->AddMover(new CThrottleMover()), 0);
    };
    Register(brain);
    State().mDesiredPoint = CVector3(50.0f, 50.0f, 0.0f);
    Frame();
    EXPECT_EQ(derived->applies, 1u);
    EXPECT_EQ(Stick().GetY(), 0.25f) << "the stick mover's own body ran instead";
    ASSERT_EQ(added.size(), 20u);
    for (CScriptedMover* mover : added) EXPECT_EQ(mover->applies, 1u);
    EXPECT_EQ(Stick().GetAxis3(), 1.0f);
    EXPECT_EQ(Model()->GetPitchInput(), 0.25f) << "handed over";
}

// The controllers read the brain's axes as a plain record; a copy of the
// event names its own record, not the one it was copied from.
TEST_F(MoverTest, ACopiedJoystickEventHandsOverItsOwnAxes)
{
    Register(brain);
    Stick().mY = 0.5f;
    CAIJoystickEvent copy = Stick();
    copy.mY = -0.5f;
    copy.mX = 0.125f;
    CAIJoystickEvent assigned;
    assigned = copy;
    copy.mY = 0.0f;
    ASSERT_NE(Model(), nullptr);
    Model()->OnJoystickEvent(assigned, nullptr);
    EXPECT_EQ(Model()->GetPitchInput(), -0.5f);
    EXPECT_EQ(Model()->GetYawInput(), 0.125f);
    Model()->OnJoystickEvent(Stick(), nullptr);
    EXPECT_EQ(Model()->GetPitchInput(), 0.5f);
    EXPECT_EQ(Model()->GetYawInput(), 0.0f);
}

TEST_F(MoverTest, AReachedPointCentresTheYawMoverWithTheBrainsThrottleAndLeavesTheRobotThrottleAlone)
{
    CCraft* other = AddCraft("rover", kAffiliationFriendly, CVector3(100.0f, 0.0f, 0.0f));
    CBrain* robot = MakeBrain(other);
    WithMover(brain, new CYawMover2D());
    WithMover(robot, new CVorboThrottleMover());
    Register(brain);
    Register(robot);
    State().mThrottle = 0.4f;
    State().mDesiredPoint = CVector3(0.2f, 0.2f, 0.0f);
    robot->GetBrainState().mDesiredPoint = CVector3(100.2f, 0.2f, 0.0f);
    Stick().mX = 0.7f;
    robot->GetJoystickEvent().mAxis3 = 0.8f;
    Frame();
    EXPECT_EQ(Stick().GetX(), 0.0f);
    EXPECT_EQ(Stick().GetAxis3(), 0.4f);
    EXPECT_EQ(robot->GetJoystickEvent().GetAxis3(), 0.8f);
}

TEST_F(MoverTest, RobotThrottleDecaysBehindAndGrowsAheadWithinItsBounds)
{
    struct SCase {
        const char* what;
        CVector3 point;
        float throttle, ms, expected;
    };
    const std::vector<SCase> cases = {
        {"ahead grows by a quarter of the frame time", CVector3(0, 100, 0), 0.7f, 1000.0f, 0.875f},
        {"ahead stops at 1.0", CVector3(0, 100, 0), 0.9f, 1000.0f, 1.0f},
        {"ahead is raised to 0.6", CVector3(0, 100, 0), 0.3f, 1000.0f, 0.6f},
        {"behind decays by half the frame time", CVector3(0, -100, 0), 0.9f, 200.0f, 0.81f},
        {"behind stops at 0.6", CVector3(0, -100, 0), 0.8f, 1000.0f, 0.6f},
    };
    WithMover(brain, new CVorboThrottleMover());
    Register(brain);
    for (const SCase& c : cases) {
        Stick().mAxis3 = c.throttle;
        State().mDesiredPoint = c.point;
        Frame(c.ms);
        EXPECT_NEAR(Stick().GetAxis3(), c.expected, 1e-5f) << c.what;
    }
}

TEST_F(MoverTest, WingsLevelMoverLevelsOnCourseOutsideItsTwoDegreeDeadBand)
{
    struct SCase {
        float bank, ms, z;
    };
    // Within one frame's roll the command is -|bank| / (2m) for both signs.
    const std::vector<SCase> cases = {
        {1.5f, kFrameMs, 0.0f},
        {10.0f, kFrameMs, -1.0f},
        {-10.0f, kFrameMs, 1.0f},
        {10.0f, 1000.0f, -10.0f / 120.0f},
        {-10.0f, 1000.0f, -10.0f / 120.0f},
    };
    WithMover(brain, new CStickMover());
    WithMover(brain, new CZUpMover());
    Register(brain);
    State().mDesiredPoint = CVector3(0.0f, 100.0f, 0.0f);
    for (const SCase& c : cases) {
        craft->SetRotation(Banked(c.bank));
        Stick().mAxis6 = 0.5f;
        Frame(c.ms);
        EXPECT_EQ(State().mOnCourse, 1) << "straight ahead";
        EXPECT_NEAR(Stick().GetAxis6(), c.z, 2e-3f) << c.bank << " degrees over " << c.ms << " ms";
    }
}

TEST_F(MoverTest, ThrottleMoverFollowsTheModeAndFailsTheFrameWhenMatchingWithoutATarget)
{
    WithMover(brain, new CThrottleMover());
    WithMover(brain, new CStickMover());
    brain->SetPrintJoystick(true);
    Register(brain);
    State().mDesiredPoint = CVector3(50.0f, 50.0f, 0.0f);
    State().mThrottle = 0.4f;

    State().mThrottleMode = CBrainState::kThrottleMatchSpeed;
    Stick().mAxis3 = 0.2f;
    Stick().mY = 0.3f;
    {
        CLogRecorder log;
        Frame();
        EXPECT_EQ(log.Count(kLogError, "A mover failed in brain flier brain"), 1u);
        EXPECT_FALSE(log.Has(kLogInfo, "for flier brain"));
    }
    EXPECT_EQ(Stick().GetAxis3(), 1.0f);
    EXPECT_EQ(Stick().GetY(), 0.3f) << "the stick mover did not run";
    EXPECT_EQ(Model()->GetPitchInput(), 0.0f) << "nothing was handed over";

    CTestTarget* foe = AddTarget("foe", kAffiliationHostile, CVector3(0.0f, 200.0f, 0.0f));
    craft->SetTarget(foe);
    foe->SetVelocity(CVector3(0.0f, 30.0f, 0.0f));
    craft->SetVelocity(CVector3(0.0f, 10.0f, 0.0f));
    struct SCase {
        uint8_t mode;
        float expected;
    };
    // Matching: 0.5 + 0.1 x (30 - 10) x 0.1 s.
    for (const SCase& c : {SCase{CBrainState::kThrottleMatchSpeed, 0.7f}, SCase{CBrainState::kThrottleValue, 0.4f},
                           SCase{0, 1.0f}}) {
        State().mThrottleMode = c.mode;
        Stick().mAxis3 = 0.5f;
        CLogRecorder log;
        Frame(100.0f);
        EXPECT_NEAR(Stick().GetAxis3(), c.expected, 1e-5f) << int(c.mode);
        EXPECT_FALSE(log.Has(kLogError, "A mover failed"));
        EXPECT_TRUE(log.Has(kLogInfo, "for flier brain: X:"));
        EXPECT_EQ(Model()->GetPitchInput(), Stick().GetY()) << "handed over";
    }
}

TEST_F(MoverTest, BoostStartsAtTheUnsquaredOnThresholdAndStopsAtTheSquaredOffDistance)
{
    auto* boost = WithMover(brain, new CBoostMover());
    boost->SetBoostOnThreshold(400.0f);
    boost->SetBoostOffDistanceSquared(100.0f);
    Register(brain);
    CTestTarget* foe = AddTarget("foe", kAffiliationHostile, CVector3(0.0f, 15.0f, 0.0f));
    craft->SetTarget(foe);
    State().mBoostRequest = 1;
    struct SCase {
        float distance;
        bool boosting;
        float throttle;
    };
    // T is preset to 0.5 each frame; boosting writes the multiplier 2.0,
    // stopping leaves T alone.
    const std::vector<SCase> cases = {{15.0f, false, 0.5f}, {20.0f, true, 2.0f}, {12.0f, true, 2.0f},
                                      {10.0f, false, 0.5f}, {15.0f, false, 0.5f}};
    for (const SCase& c : cases) {
        foe->SetPosition(CVector3(0.0f, c.distance, 0.0f));
        Stick().mAxis3 = 0.5f;
        Frame();
        EXPECT_EQ(boost->IsBoosting(), c.boosting) << c.distance;
        EXPECT_EQ(Stick().GetAxis3(), c.throttle) << c.distance;
    }
    foe->SetPosition(CVector3(0.0f, 30.0f, 0.0f));
    Frame();
    ASSERT_TRUE(boost->IsBoosting());
    State().mBoostRequest = 0;
    Stick().mAxis3 = 0.5f;
    Frame();
    EXPECT_FALSE(boost->IsBoosting()) << "the request ended";
    EXPECT_EQ(Stick().GetAxis3(), 0.5f);
}

TEST_F(MoverTest, HeightMoverClimbsByItsThreeBandsAtTheControllersRaiseRate)
{
    CCraft* skiff = AddCraft("skiff", kAffiliationFriendly);
    CBrain* hover = MakeBrain(skiff, "CYawAndZAICtrl");
    ASSERT_EQ(db->FindObjectByName("skiff model")->SetProperty("raiserate", CValue(600.0f)), 0);
    auto* height = WithMover(hover, new CHeightMover());
    Register(hover);
    EXPECT_EQ(height->GetMaxRaiseRate(), 600.0f);
    struct SCase {
        float desired, y;
    };
    // Tolerance 2: half stick between 0.5 and 2 units, none below 0.5, and
    // beyond 2 the error over one frame's raise (10 units).
    const std::vector<SCase> cases = {{-1.5f, 0.5f}, {1.5f, -0.5f}, {0.3f, 0.0f}, {4.0f, -0.4f}, {-30.0f, 1.0f}};
    for (const SCase& c : cases) {
        hover->GetBrainState().mDesiredPoint = CVector3(0.0f, 0.0f, c.desired);
        hover->GetJoystickEvent().mY = 0.7f;
        Frame();
        EXPECT_NEAR(hover->GetJoystickEvent().GetY(), c.y, 1e-4f) << c.desired;
    }
}

TEST_F(MoverTest, RotorTurnsAboutItsForwardAxisAndIsDroppedWhenDestroyed)
{
    CTestTarget* rotor = Place<CTestTarget>("rotor", kAffiliationFriendly, CVector3(), 0, craft);
    auto* mover = WithMover(brain, new CRotorMover());
    mover->SetRotorName("rotor");
    mover->SetRate(1.5707964f);
    Register(brain);
    ASSERT_EQ(mover->GetRotor(), rotor);
    Frame(1000.0f);
    const CMatrix3& turned = rotor->GetNode()->GetLocalRotation();
    const CVector3 expected[3] = {CVector3(0, 0, -1), CVector3(0, 1, 0), CVector3(1, 0, 0)};
    for (int row = 0; row < 3; ++row) {
        EXPECT_NEAR(turned.GetRow(row).x, expected[row].x, 1e-3f) << row;
        EXPECT_NEAR(turned.GetRow(row).y, expected[row].y, 1e-3f) << row;
        EXPECT_NEAR(turned.GetRow(row).z, expected[row].z, 1e-3f) << row;
    }
    Destroy(rotor);
    EXPECT_EQ(mover->GetRotor(), nullptr);
    Frame();
}

TEST_F(MoverTest, RateSettersRefuseNegativeValuesAndKeepTheOldRate)
{
    CStickMover stick;
    CYawMover2D yaw;
    struct SCase {
        const char* what;
        std::function<int32_t(float)> set;
        std::function<float()> get;
    };
    const std::vector<SCase> cases = {
        {"roll", [&](float v) { return stick.SetRollRate(v); }, [&] { return stick.GetRollRate(); }},
        {"pull", [&](float v) { return stick.SetPullRate(v); }, [&] { return stick.GetPullRate(); }},
        {"turn", [&](float v) { return yaw.SetMaxTurnRate(v); }, [&] { return yaw.GetMaxTurnRate(); }},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(c.set(500.0f), 0) << c.what;
        EXPECT_FLOAT_EQ(c.get(), 0.5f) << c.what << ": thousandths of a radian per second";
        EXPECT_EQ(c.set(-1.0f), 101) << c.what;
        EXPECT_FLOAT_EQ(c.get(), 0.5f) << c.what;
    }
}

TEST_F(MoverTest, HeightMoverWithoutACraftFails)
{
    CHeightMover height;
    State().mpCraft = nullptr;
    EXPECT_EQ(height.Apply(&State()), 1);
}

TEST_F(MoverTest, YawMoverTurnsByTheHeadingErrorAndEasesTheThrottleWhileThePointIsBehind)
{
    auto* yaw = WithMover(brain, new CYawMover2D());
    State().mThrottle = 0.5f;
    Register(brain);
    ASSERT_EQ(yaw->GetCurrentThrottle(), 0.5f) << "restarts at the brain's throttle";
    struct SCase {
        const char* what;
        CVector3 point;
        float ms, x;
    };
    // 30 degrees per second: a frame turns at most half a degree.
    const float e = FastAtan2(10.0f, 100.0f);
    const std::vector<SCase> cases = {
        {"to the left at full stick", CVector3(-50, 50, 0), kFrameMs, 1.0f},
        {"to the right at full stick", CVector3(50, 50, 0), kFrameMs, -1.0f},
        {"inside the one-degree tolerance", CVector3(-1, 100, 0), kFrameMs, 0.0f},
        {"within one frame's turn", CVector3(-10, 100, 0), 1000.0f, e / 0.5235988f},
    };
    for (const SCase& c : cases) {
        State().mDesiredPoint = c.point;
        Frame(c.ms);
        EXPECT_NEAR(Stick().GetX(), c.x, 1e-4f) << c.what;
    }

    // The throttle is raised after binding: ahead it climbs towards it and
    // T takes it at once; behind it falls again, no lower than half.
    State().mThrottle = 0.8f;
    State().mDesiredPoint = CVector3(0, 100, 0);
    Frame(200.0f);
    EXPECT_NEAR(yaw->GetCurrentThrottle(), 0.6f, 1e-5f);
    EXPECT_EQ(Stick().GetAxis3(), 0.8f);
    State().mDesiredPoint = CVector3(0, -100, 0);
    Frame(200.0f);
    EXPECT_NEAR(yaw->GetCurrentThrottle(), 0.5f, 1e-5f);
    EXPECT_NEAR(Stick().GetAxis3(), 0.5f, 1e-5f);
}

// The brain's pass reads its own copies of the common movers' settings: a
// setting changed after the brain has flown a frame must steer its next
// frame exactly as a fresh brain built with that setting from the start
// steers its first (neither mover below keeps anything from frame to frame
// at these distances but the boosting state, which both start the same).
TEST_F(MoverTest, ASettingChangedAfterAFrameFliesTheNextFrameAsAFreshBrainWithIt)
{
    using Setting = std::function<void(CStickMover&, CBoostMover&)>;
    struct SCase {
        const char* what;
        Setting change;
        Setting setUp;  // both brains' movers, before their first frame
    };
    // Fast enough to roll proportionally at the point below.
    const Setting rollFast = [](CStickMover& stick, CBoostMover&) { stick.SetRollRate(30000.0f); };
    const std::vector<SCase> cases = {
        {"the roll tolerance", [](CStickMover& stick, CBoostMover&) { stick.SetRollTolerance(1.2f); }, nullptr},
        {"the roll rate", rollFast, nullptr},
        {"the pitch tolerance", [](CStickMover& stick, CBoostMover&) { stick.SetPitchTolerance(0.9f); }, nullptr},
        {"the inverted roll pitch limit",
         [](CStickMover& stick, CBoostMover&) { stick.SetInvertedRollPitchLimit(0.05f); }, rollFast},
        {"the boost's on threshold", [](CStickMover&, CBoostMover& boost) { boost.SetBoostOnThreshold(400.0f); },
         nullptr},
        {"the boost's multiplier", [](CStickMover&, CBoostMover& boost) { boost.SetBoostMultiplier(3.5f); },
         [](CStickMover&, CBoostMover& boost) { boost.SetBoostOnThreshold(400.0f); }},
    };
    // Far enough apart that nothing of one pair touches another; a point
    // rolled 160 degrees and a little below the nose, so that every stick
    // setting above moves the axes.
    const float below = std::tan(8.0f * kDegree) * 100.0f;
    const CVector3 point(below * std::tan(20.0f * kDegree), 100.0f, -below);
    int made = 0;
    struct SFlier {
        CBrain* brain;
        CStickMover* stick;
        CBoostMover* boost;
        CVector3 at;
    };
    const auto fly = [&](const Setting& setUp, const Setting& change) {
        const CVector3 at(5000.0f * float(++made), 0.0f, 0.0f);
        CCraft* flier = AddCraft("pair" + std::to_string(made), kAffiliationFriendly, at);
        CTestTarget* foe = AddTarget("foe" + std::to_string(made), kAffiliationHostile, at + CVector3(0.0f, 30.0f, 0.0f));
        flier->SetTarget(foe);
        CBrain* flying = MakeBrain(flier);
        auto* stick = WithMover(flying, new CStickMover());
        auto* boost = WithMover(flying, new CBoostMover());
        boost->SetBoostOnThreshold(1.0e6f);
        if (setUp) setUp(*stick, *boost);
        if (change) change(*stick, *boost);
        Register(flying);
        flying->GetBrainState().mBoostRequest = 1;
        flying->GetBrainState().mDesiredPoint = at + point;
        flying->GetJoystickEvent().mAxis3 = 0.5f;
        return SFlier{flying, stick, boost, at};
    };
    for (const SCase& c : cases) {
        const SFlier changed = fly(c.setUp, nullptr);
        Frame();
        const CAIJoystickEvent first = changed.brain->GetJoystickEvent();
        c.change(*changed.stick, *changed.boost);
        const SFlier fresh = fly(c.setUp, c.change);
        changed.brain->GetJoystickEvent().mAxis3 = 0.5f;
        Frame();  // the changed brain's second frame, the fresh one's first
        const CAIJoystickEvent& next = changed.brain->GetJoystickEvent();
        const CAIJoystickEvent& expected = fresh.brain->GetJoystickEvent();
        EXPECT_TRUE(next.GetY() != first.GetY() || next.GetAxis6() != first.GetAxis6() ||
                    next.GetAxis3() != first.GetAxis3())
            << c.what << " changes nothing here";
        EXPECT_EQ(next.GetY(), expected.GetY()) << c.what;
        EXPECT_EQ(next.GetAxis6(), expected.GetAxis6()) << c.what;
        EXPECT_EQ(next.GetAxis3(), expected.GetAxis3()) << c.what;
        EXPECT_EQ(changed.boost->IsBoosting(), fresh.boost->IsBoosting()) << c.what;
        aiTask->UnregisterBrain(changed.brain, true);
        aiTask->UnregisterBrain(fresh.brain, true);
    }
}

// The boosting state the pass steps is the mover's own: a boost stopped by
// the mover's own Apply outside the pass stays stopped in it, and one the
// pass starts is what the mover reports.
TEST_F(MoverTest, TheBoostingStateIsOneBetweenTheMoverAndThePass)
{
    auto* boost = WithMover(brain, new CBoostMover());
    boost->SetBoostOnThreshold(400.0f);
    boost->SetBoostOffDistanceSquared(100.0f);
    Register(brain);
    CTestTarget* foe = AddTarget("foe", kAffiliationHostile, CVector3(0.0f, 25.0f, 0.0f));
    craft->SetTarget(foe);
    State().mBoostRequest = 1;
    Frame();
    ASSERT_TRUE(boost->IsBoosting()) << "started by the pass";
    // Between the off distance and the on threshold a boost goes on as it is.
    foe->SetPosition(CVector3(0.0f, 15.0f, 0.0f));
    State().mBoostRequest = 0;
    ASSERT_EQ(boost->Apply(&State()), 0);
    ASSERT_FALSE(boost->IsBoosting());
    State().mBoostRequest = 1;
    Stick().mAxis3 = 0.5f;
    Frame();
    EXPECT_FALSE(boost->IsBoosting());
    EXPECT_EQ(Stick().GetAxis3(), 0.5f) << "the pass boosted on a state the mover had left";
}
