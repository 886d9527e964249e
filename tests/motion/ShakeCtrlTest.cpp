// The camera shake over real crafts: which shakes it answers, how the
// controller manager and the controller task carry it from its activation
// to its end, the rotation it adds, and its settings.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/Random.h"
#include "core/ValueList.h"
#include "god/ControllerManager.h"
#include "god/ControllerTask.h"
#include "motion/FlightModel.h"
#include "motion/MotionUnits.h"
#include "motion/ShakeCtrl.h"
#include "support/CraftFixture.h"
#include "weapons/ExplosionManager.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class ShakeCtrlTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
        GetClassManager()->RegisterObject("CtrlMgr", &controllers);
        ASSERT_EQ(controllers.Attach(), 0);
        controllers.AddSink(&frameTask);
        first = AddCraft("first");
        second = AddCraft("second");
        ASSERT_EQ(db->SetPlayer(first, 0), 0);
        ASSERT_EQ(db->SetPlayer(second, 1), 0);
        shake = MakeShake("_shake");
    }
    void TearDown() override
    {
        frameTask.Clear();
        controllers.RemoveSink(&frameTask);
        controllers.Detach();
        CraftFixture::TearDown();
        GetClassManager()->UnregisterObject("CtrlMgr");
        GetClassManager()->UnregisterObject("ExplosionMgr");
    }

    CShakeCtrl* MakeShake(const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* made = dynamic_cast<CShakeCtrl*>(GetClassManager()->CreateObjectByName("CShakeCtrl", &args));
        EXPECT_NE(made, nullptr);
        if (made) {
            EXPECT_EQ(frameTask.AddController(made), 0);
        }
        return made;
    }
    // A camera shake of the object as the explosion manager sends it.
    void Shake(CActor* object, float amplitude, float duration, uint8_t cameraFlag = 1)
    {
        CShakeEvent event{object, amplitude, duration, 0.0f, 0.0f, 0, cameraFlag};
        explosions.SendShake(event);
    }
    void Frame(float gameMs) { ASSERT_EQ(frameTask.Execute(16.0f, gameMs), 0); }
    // The next draws of "Random" are those of a generator made with the seed.
    void ReseedRandom(uint32_t seed)
    {
        GetClassManager()->UnregisterObject("Random");
        random = std::make_unique<CRandom>(seed);
        GetClassManager()->RegisterObject("Random", random.get());
    }
    static CMatrix3 Level()
    {
        CMatrix3 m;
        CMatrix3::Identity(m);
        return m;
    }
    static int32_t Call(CShakeCtrl* controller, const char* method, std::vector<CValue> values)
    {
        CValueList args;
        for (const CValue& value : values) args.Add(value);
        return controller->InvokeMethod(method, args);
    }

    CExplosionManager explosions;
    CControllerManager controllers{nullptr};
    CControllerTask frameTask;
    CCraft* first = nullptr;
    CCraft* second = nullptr;
    CShakeCtrl* shake = nullptr;
};

// The rotation a shake of the largest angle `most` makes from a level
// actor, drawing its three angles from a generator of the seed: turns about
// X, then Y, then Z, each mixing two rows of the identity.
CMatrix3 ExpectedShake(uint32_t seed, float most)
{
    CRandom twin(seed);
    CMatrix3 m;
    CMatrix3::Identity(m);
    const int rows[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    for (const auto& pair : rows) {
        const float angle = most * (static_cast<float>(twin.Next()) * 2.3283064e-10f - 0.5f);
        const float s = std::sin(angle);
        const float c = std::cos(angle);
        for (int j = 0; j < 3; ++j) {
            const float a = m.m[pair[0]][j];
            const float b = m.m[pair[1]][j];
            m.m[pair[0]][j] = c * a + s * b;
            m.m[pair[1]][j] = c * b - s * a;
        }
    }
    return m;
}

void ExpectMatrixNear(const CMatrix3& actual, const CMatrix3& expected)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 2e-4f) << r << "," << c;
}

TEST_F(ShakeCtrlTest, IsAFrameControllerAfterTheOrdinaryOnes)
{
    EXPECT_EQ(shake->GetCaps(), 0x2000u);
    EXPECT_EQ(shake->GetUpdatePriority(), 400u);
    EXPECT_FALSE(shake->IsActive());
    EXPECT_FLOAT_EQ(shake->GetDuration(), 1.0f);
    EXPECT_FLOAT_EQ(shake->GetStrength(), 1.0f);
    EXPECT_TRUE(shake->IsDecreasingOverTime());
    EXPECT_EQ(shake->GetPlayerIndex(), 0u);
}

TEST_F(ShakeCtrlTest, ActsOnlyForItsPlayersObjectWithTheCameraFlag)
{
    struct SCase {
        const char* what;
        bool secondPlayer;
        uint8_t cameraFlag;
        bool acts;
    };
    const SCase cases[] = {
        {"own player, camera flag 1", false, 1, true},
        {"other player", true, 1, false},
        {"own player, camera flag 0", false, 0, false},
        {"own player, camera flag 2", false, 2, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        controllers.DeactivateController(shake);
        Shake(c.secondPlayer ? second : first, 2.5f, 4.0f, c.cameraFlag);
        EXPECT_EQ(shake->IsActive(), c.acts);
        EXPECT_EQ(shake->GetActor(), c.acts ? first : nullptr);
        EXPECT_FLOAT_EQ(shake->GetStrength(), c.acts ? 2.5f : 1.0f);
        EXPECT_FLOAT_EQ(shake->GetDuration(), c.acts ? 4.0f : 1.0f);
        if (c.acts) {
            // Back to the defaults the other cases compare with.
            Shake(first, 1.0f, 1.0f);
        }
    }
    // A shake of no object, with no player set for that index, is nobody's.
    CShakeCtrl* third = MakeShake("_third");
    ASSERT_EQ(Call(third, "SetPlayerNum", {CValue(3.0f)}), 0);
    Shake(nullptr, 2.0f, 2.0f);
    EXPECT_FALSE(third->IsActive());
}

TEST_F(ShakeCtrlTest, SetPlayerNumTwoFollowsThePlayerTwo)
{
    ASSERT_EQ(Call(shake, "SetPlayerNum", {CValue(2.0f)}), 0);
    EXPECT_EQ(shake->GetPlayerIndex(), 1u);
    Shake(first, 1.0f, 1.0f);
    EXPECT_FALSE(shake->IsActive());
    Shake(second, 1.0f, 1.0f);
    EXPECT_TRUE(shake->IsActive());
    EXPECT_EQ(shake->GetActor(), second);
}

// A new shake restarts the elapsed time with its strength; a duration of 0
// or less keeps the one before.
TEST_F(ShakeCtrlTest, ANewShakeRestartsItAndADurationOfZeroOrLessKeepsThePreviousOne)
{
    Shake(first, 1.0f, 2.0f);
    Frame(500.0f);
    EXPECT_FLOAT_EQ(shake->GetElapsed(), 0.5f);
    for (const float kept : {0.0f, -1.0f}) {
        Shake(first, 3.0f, kept);
        EXPECT_FLOAT_EQ(shake->GetElapsed(), 0.0f);
        EXPECT_FLOAT_EQ(shake->GetDuration(), 2.0f);
        EXPECT_FLOAT_EQ(shake->GetStrength(), 3.0f);
        Frame(500.0f);
    }
}

// The controller task runs it until its time is up; it then lowers its own
// activation and the task lets the controller manager release it.
TEST_F(ShakeCtrlTest, LowersItsActivationWhenTheDurationHasPassed)
{
    Shake(first, 1.0f, 0.05f);
    ASSERT_TRUE(frameTask.HoldsActive(shake));
    Frame(30.0f);
    EXPECT_TRUE(shake->IsActive());
    first->SetRotation(Level());
    Frame(30.0f);
    EXPECT_FALSE(shake->IsActive());
    EXPECT_EQ(shake->GetActor(), nullptr);
    EXPECT_EQ(controllers.CountBindings(first), 0u);
    // The last update turned nothing.
    ExpectMatrixNear(first->GetNode()->GetLocalRotation(), Level());
}

TEST_F(ShakeCtrlTest, FreezesWhileTheGameClockStands)
{
    Shake(first, 1.0f, 1.0f);
    first->SetRotation(Level());
    Frame(0.0f);
    EXPECT_FLOAT_EQ(shake->GetElapsed(), 0.0f);
    ExpectMatrixNear(first->GetNode()->GetLocalRotation(), Level());
}

// The largest angle is the shake angle times the strength, falling linearly
// to 0 over the duration with "decreaseovertime", steady without.
TEST_F(ShakeCtrlTest, TheShakeAngleFallsLinearlyOverTheDurationWhenAskedTo)
{
    const float angle = shake->GetShakeAngle();
    struct SCase {
        bool decrease;
        float elapsedMs;
        float most;
    };
    const SCase cases[] = {
        {true, 1.0f, angle * 0.9995f * 2.0f}, {true, 1000.0f, angle * 0.5f * 2.0f},
        {true, 1750.0f, angle * 0.125f * 2.0f}, {true, 1999.0f, angle * 0.0005f * 2.0f},
        {false, 1000.0f, angle * 2.0f},        {false, 1999.0f, angle * 2.0f},
    };
    uint32_t seed = 11;
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.decrease ? "decreasing" : "steady") << " at " << c.elapsedMs << " ms");
        shake->SetProperty("decreaseovertime", CValue(c.decrease));
        Shake(first, 2.0f, 2.0f);
        // A turned actor: the shake turns its current rotation.
        CMatrix3 turned;
        CMatrix3::SetAxisAngle(turned, CVector3(0, 0, 1), 0.5f);
        first->SetRotation(turned);
        ReseedRandom(++seed);
        Frame(c.elapsedMs);
        CMatrix3 expected;
        CMatrix3::Multiply(expected, ExpectedShake(seed, c.most), turned);
        ExpectMatrixNear(first->GetNode()->GetLocalRotation(), expected);
    }
}

// The craft's boost start shakes its player's camera with the boost
// values; the stop's zeros leave the camera still.
TEST_F(ShakeCtrlTest, ABoostOfThePlayersCraftShakesAndItsStopEndsTheShake)
{
    CGOBCreateArgs args("first model");
    auto* model = dynamic_cast<CFlightModel*>(GetClassManager()->CreateObjectByName("CFlightModelPYCtrl", &args));
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->SetActor(first), 0);
    first->BeginBoost();
    EXPECT_TRUE(shake->IsActive());
    EXPECT_FLOAT_EQ(shake->GetStrength(), 0.5f);
    EXPECT_FLOAT_EQ(shake->GetDuration(), 3.0f);
    first->SetRotation(Level());
    Frame(16.0f);
    EXPECT_NE(first->GetNode()->GetLocalRotation(), Level());

    first->EndBoost();
    EXPECT_FLOAT_EQ(shake->GetStrength(), 0.0f);
    EXPECT_FLOAT_EQ(shake->GetDuration(), 3.0f);
    first->SetRotation(Level());
    Frame(16.0f);
    ExpectMatrixNear(first->GetNode()->GetLocalRotation(), Level());
}

// Nothing else turns the craft: each frame takes the last frame's turn off
// before it adds its own, so the craft trembles about the rotation it
// stood at. A flight model that turns its craft on from the rotation it
// finds would otherwise fly on along every frame's shake.
TEST_F(ShakeCtrlTest, TheCraftTremblesAboutItsRotationWithoutDriftingAway)
{
    CMatrix3 start;
    CMatrix3::SetAxisAngle(start, CVector3(0, 0, 1), 0.5f);
    first->SetRotation(start);
    Shake(first, 2.0f, 1.0f);
    for (uint32_t frame = 1; frame <= 60; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        ReseedRandom(100 + frame);
        Frame(16.0f);
        const float most = shake->GetShakeAngle() * (1.0f - 0.016f * static_cast<float>(frame)) * 2.0f;
        CMatrix3 expected;
        CMatrix3::Multiply(expected, ExpectedShake(100 + frame, most), start);
        // The turns' sines are quick approximations: taking one off again
        // leaves a trace of a ten-thousandth a frame.
        const CMatrix3& actual = first->GetNode()->GetLocalRotation();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 2e-3f) << r << "," << c;
    }
}

TEST_F(ShakeCtrlTest, AmplitudeIsReadAndWrittenInDegrees)
{
    CValue value;
    ASSERT_EQ(shake->GetBuiltinProperty("amplitude", value), kPropertyHandled);
    EXPECT_NEAR(value.AsFloat(), 7.45f, 1e-3f);
    shake->SetProperty("amplitude", CValue(10.0f));
    EXPECT_FLOAT_EQ(shake->GetShakeAngle(), 10.0f * kDegreesToRadians);
    shake->GetBuiltinProperty("amplitude", value);
    EXPECT_NEAR(value.AsFloat(), 10.0f, 1e-4f);
    ASSERT_EQ(Call(shake, "SetShakeAngle", {CValue(20.0f)}), 0);
    EXPECT_FLOAT_EQ(shake->GetShakeAngle(), 20.0f * kDegreesToRadians);
    shake->SetProperty("duration", CValue(2.5f));
    EXPECT_FLOAT_EQ(shake->GetDuration(), 2.5f);
    CPropertyMap properties;
    shake->GetBuiltinProperties(properties);
    EXPECT_NEAR(properties["amplitude"].AsFloat(), 20.0f, 1e-4f);
    EXPECT_FLOAT_EQ(properties["duration"].AsFloat(), 2.5f);
    EXPECT_TRUE(properties["decreaseovertime"].AsBool());
    for (const char* name : {"duration", "amplitude", "decreaseovertime", "enabled"})
        EXPECT_EQ(shake->GetBuiltinPropertyNames().count(name), 1u) << name;
}

TEST_F(ShakeCtrlTest, MethodsWithAnotherArgumentCountAnswerOneAndChangeNothing)
{
    for (const char* method : {"SetPlayerNum", "SetShakeAngle"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(Call(shake, method, {}), 1);
        EXPECT_EQ(Call(shake, method, {CValue(2.0f), CValue(2.0f)}), 1);
    }
    EXPECT_EQ(shake->GetPlayerIndex(), 0u);
    EXPECT_FLOAT_EQ(shake->GetShakeAngle(), CShakeCtrl::kDefaultShakeAngle);
}

// Values that are no numbers would end in every rotation the shake writes.
TEST_F(ShakeCtrlTest, SettingsThatAreNoFiniteNumbersAreIgnored)
{
    const float bad[] = {kNaN, std::numeric_limits<float>::infinity()};
    for (const float value : bad) {
        shake->SetProperty("duration", CValue(value));
        shake->SetProperty("amplitude", CValue(value));
        EXPECT_EQ(Call(shake, "SetShakeAngle", {CValue(value)}), 0);
        Shake(first, value, value);
    }
    EXPECT_FLOAT_EQ(shake->GetDuration(), 1.0f);
    EXPECT_FLOAT_EQ(shake->GetShakeAngle(), CShakeCtrl::kDefaultShakeAngle);
    EXPECT_FLOAT_EQ(shake->GetStrength(), 1.0f);
    Frame(100.0f);
    for (const auto& row : first->GetNode()->GetLocalRotation().m)
        for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(row[c]));
}

TEST_F(ShakeCtrlTest, HearsShakesOnlyOfTheManagerItJoinedAndLeavesItWhenDestroyed)
{
    ASSERT_TRUE(explosions.GetShakeSource().HasSinks());
    frameTask.RemoveController(shake);
    ASSERT_EQ(db->DestroyObjectByName("_shake"), 0);
    EXPECT_FALSE(explosions.GetShakeSource().HasSinks());

    GetClassManager()->UnregisterObject("ExplosionMgr");
    CShakeCtrl* deaf = MakeShake("_deaf");
    GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
    Shake(first, 1.0f, 1.0f);
    EXPECT_FALSE(deaf->IsActive());
    EXPECT_FALSE(explosions.GetShakeSource().HasSinks());
    frameTask.RemoveController(deaf);
    EXPECT_EQ(db->DestroyObjectByName("_deaf"), 0);
}

}  // namespace
