#include "actorctrl/ForceFeedbackCtrl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "god/Actor.h"
#include "god/GameObjectDB.h"
#include "god/SimpleGameObject.h"
#include "input/InputTestSupport.h"
#include "weapons/ExplosionManager.h"

namespace {

using Levels = std::vector<float>;
const float kPadNaN = std::numeric_limits<float>::quiet_NaN();

// Two fake pads behind "InputMgr", a database with two players and a
// controller made by class name for pad 0.
class PadVibration : public InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        EnlistActorCtrlClasses();
        RegisterStaticClasses();
        ASSERT_EQ(Start(std::string(kThreeDevices) + "\"NumJoysticks\"=dword:00000002\r\n"), 0);
        ASSERT_EQ(manager->GetJoystickCount(), 2u);
        GetClassManager()->RegisterObject("InputMgr", manager.get());
        CAbsGameObjectDB::SetGOD(new CGameObjectDB);
        db = CAbsGameObjectDB::GetGOD();
        for (uint32_t i = 0; i < 2; ++i) {
            players[i] = new CSimpleGameObject;
            players[i]->SetName("pilot" + std::to_string(i));
            ASSERT_EQ(db->AddObject(players[i], nullptr), 0);
            ASSERT_EQ(db->SetPlayer(players[i], i), 0);
        }
        controller = Make("_ffeedbackctrl");
    }
    void TearDown() override
    {
        CAbsGameObjectDB::DeleteGOD();
        GetClassManager()->UnregisterObject("InputMgr");
        InputFixture::TearDown();
    }
    CForceFeedbackCtrl* Make(const std::string& name)
    {
        CGOBCreateArgs args(name);
        auto* made = dynamic_cast<CForceFeedbackCtrl*>(
            GetClassManager()->CreateObjectByName("CForceFeedbackCtrl", &args));
        EXPECT_NE(made, nullptr);
        return made;
    }
    int32_t Call(CForceFeedbackCtrl* target, const char* method, const std::vector<float>& values)
    {
        CValueList args;
        for (float value : values) args.Add(CValue(value));
        return target->InvokeMethod(method, args);
    }
    Levels& Pad(uint32_t index) { return Joystick(index)->vibrations; }

    CAbsGameObjectDB* db = nullptr;
    CGameObject* players[2] = {nullptr, nullptr};
    CForceFeedbackCtrl* controller = nullptr;
};

void ExpectLevels(const Levels& got, const Levels& expected)
{
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-5f) << "level " << i;
}

TEST_F(PadVibration, ItIsAnActiveFrameControllerHookedToThePadsThatSkipsTheInputControllerKind)
{
    EXPECT_EQ(controller->GetClassID(), 16082u);
    EXPECT_TRUE(controller->IsKindOf(CController::kClassID));
    EXPECT_TRUE(controller->IsKindOf(CGameObject::kClassID));
    EXPECT_FALSE(controller->IsKindOf(CInputController::kClassID));
    EXPECT_EQ(controller->GetCaps(), 0x2008u);
    EXPECT_EQ(controller->GetInputEventMask(), 0x8u);
    EXPECT_TRUE(controller->IsActive());
    EXPECT_EQ(manager->GetJoystickControllers().count(controller), 1u);
    EXPECT_EQ(db->FindObjectByName("_ffeedbackctrl"), controller);
    ASSERT_EQ(db->DestroyObjectByName("_ffeedbackctrl"), 0);
    EXPECT_EQ(manager->GetJoystickControllers().size(), 0u);
    EXPECT_TRUE(Pad(0).empty());
}

struct SVibrationCase {
    const char* name;
    float amplitude;
    float multiplier;
    Levels levels;  // after each 500 ms, with the game clock standing
};

void PrintTo(const SVibrationCase& c, std::ostream* os) { *os << c.name; }

class PadVibrationLevels : public PadVibration, public testing::WithParamInterface<SVibrationCase> {};

TEST_P(PadVibrationLevels, TheLevelFallsOverTwoSecondsOfRealTimeAndEndsWithOneZero)
{
    const SVibrationCase& c = GetParam();
    ASSERT_EQ(Call(controller, "SetAmplitudeMultiplier", {c.multiplier}), 0);
    ASSERT_EQ(Call(controller, "SetAmplitude", {c.amplitude}), 0);
    for (size_t i = 0; i < c.levels.size() + 2; ++i) ASSERT_EQ(controller->Update(500, 0), 0);
    ExpectLevels(Pad(0), c.levels);
    EXPECT_TRUE(Pad(1).empty());
    EXPECT_FALSE(controller->IsVibrating());
    EXPECT_EQ(controller->GetAmplitude(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Amplitudes, PadVibrationLevels,
    testing::Values(SVibrationCase{"Full", 1.0f, 1.0f, {0.75f, 0.5f, 0.25f, 0.0f}},
                    SVibrationCase{"ThreeHoldsOneUntilItFallsBelow", 3.0f, 1.0f, {1.0f, 1.0f, 0.75f, 0.0f}},
                    SVibrationCase{"NegativeGivesZero", -1.0f, 1.0f, {0.0f, 0.0f, 0.0f, 0.0f}},
                    SVibrationCase{"HalvedByTheMultiplier", 1.0f, 0.5f, {0.375f, 0.25f, 0.125f, 0.0f}},
                    SVibrationCase{"HugeMultiplierStillOne", 1.0f, 1e38f, {1.0f, 1.0f, 1.0f, 0.0f}}),
    [](const testing::TestParamInfo<SVibrationCase>& info) { return info.param.name; });

TEST_F(PadVibration, ScriptMethodsTakeOneFiniteNumberAndADurationAboveZero)
{
    for (const char* method : {"SetDuration", "SetAmplitude", "SetAmplitudeMultiplier"}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(Call(controller, method, {}), 1);
        EXPECT_EQ(Call(controller, method, {1.0f, 2.0f}), 1);
        EXPECT_EQ(Call(controller, method, {kPadNaN}), 0);
        EXPECT_EQ(Call(controller, method, {std::numeric_limits<float>::infinity()}), 0);
    }
    EXPECT_FALSE(controller->IsVibrating());
    EXPECT_EQ(controller->GetAmplitude(), 1.0f);
    EXPECT_EQ(controller->GetAmplitudeMultiplier(), 1.0f);
    EXPECT_EQ(controller->GetDuration(), 2.0f);

    // A duration of 0 or less changes nothing; a positive one restarts.
    ASSERT_EQ(Call(controller, "SetAmplitude", {1.0f}), 0);
    controller->Update(500, 16);
    for (float ignored : {0.0f, -3.0f}) EXPECT_EQ(Call(controller, "SetDuration", {ignored}), 0);
    EXPECT_EQ(controller->GetDuration(), 2.0f);
    EXPECT_FLOAT_EQ(controller->GetElapsed(), 0.5f);
    EXPECT_EQ(Call(controller, "SetDuration", {4.0f}), 0);
    EXPECT_EQ(controller->GetElapsed(), 0.0f);
    controller->Update(1000, 16);
    ExpectLevels(Pad(0), {0.75f, 0.75f});
}

TEST_F(PadVibration, OnlyPadShakesOfThisPadsPlayerVibrateAndALaterShakeReplacesTheAmplitude)
{
    CForceFeedbackCtrl* second = Make("_ffeedbackctrl2");
    second->SetControllerNum(1);
    struct {
        CGameObject* object;
        float amplitude;
        float duration;
        uint8_t padFlag;
    } const ignored[] = {
        {players[0], 1.0f, 1.0f, 0},      // the camera's only
        {players[1], 1.0f, 1.0f, 1},      // the other player's
        {nullptr, 1.0f, 1.0f, 1},         // nobody's
        {players[0], kPadNaN, 1.0f, 1},      // not a number
        {players[0], 1.0f, kPadNaN, 1},
        {players[0], 1.0f, std::numeric_limits<float>::infinity(), 1},
    };
    for (const auto& shake : ignored) controller->ApplyShake(shake.object, shake.amplitude, shake.duration, shake.padFlag);
    EXPECT_FALSE(controller->IsVibrating());

    controller->ApplyShake(players[0], 1.0f, 1.0f, 1);
    second->ApplyShake(players[1], 0.5f, 0.0f, 1);  // keeps the 2 s countdown
    controller->Update(500, 0);
    second->Update(500, 0);
    // A weaker shake weakens the running vibration; without a duration the
    // countdown goes on.
    controller->ApplyShake(players[0], 0.4f, -1.0f, 1);
    controller->Update(250, 0);
    ExpectLevels(Pad(0), {0.5f, 0.1f});
    ExpectLevels(Pad(1), {0.375f});
}

TEST_F(PadVibration, ControllerGoingDuringAVibrationStopsItsPadOnce)
{
    CForceFeedbackCtrl* idle = Make("idle");
    idle->SetControllerNum(1);
    ASSERT_EQ(Call(controller, "SetAmplitude", {1.0f}), 0);
    controller->Update(500, 16);
    ASSERT_EQ(db->DestroyObjectByName("_ffeedbackctrl"), 0);
    ASSERT_EQ(db->DestroyObjectByName("idle"), 0);
    ExpectLevels(Pad(0), {0.75f, 0.0f});
    EXPECT_TRUE(Pad(1).empty());
}

TEST_F(PadVibration, AControllerMadeBeforeThePadsFindsThemOnUse)
{
    GetClassManager()->UnregisterObject("InputMgr");
    CForceFeedbackCtrl* early = Make("early");
    EXPECT_EQ(manager->GetJoystickControllers().count(early), 0u);
    ASSERT_EQ(Call(early, "SetAmplitude", {1.0f}), 0);
    early->Update(500, 16);
    GetClassManager()->RegisterObject("InputMgr", manager.get());
    early->Update(500, 16);
    EXPECT_EQ(manager->GetJoystickControllers().count(early), 1u);
    ExpectLevels(Pad(0), {0.5f});
}

// The explosion manager's shakes reach the pad of the player shaken,
// whether the manager was there before the controller or came after it,
// and not once the controller has gone.
TEST_F(PadVibration, ExplosionShakesOfThePadsPlayerVibrateItWhicheverCameFirst)
{
    auto* pilot = new CActor;
    pilot->SetName("shaken");
    ASSERT_EQ(db->AddObject(pilot, nullptr), 0);
    ASSERT_EQ(db->SetPlayer(pilot, 0), 0);
    CExplosionManager explosions;
    // Made while the manager is missing: it joins in its first update
    // after the manager came.
    CForceFeedbackCtrl* early = Make("early");
    GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
    early->Update(0, 0);
    CForceFeedbackCtrl* late = Make("late");
    late->SetControllerNum(1);
    explosions.RaiseShake(pilot, 0.0f, 0.0f, 0.5f, 1.0f);
    EXPECT_FALSE(late->IsVibrating()) << "the other player's pad";
    early->Update(500, 0);
    ASSERT_EQ(db->DestroyObjectByName("early"), 0);
    ExpectLevels(Pad(0), {0.25f, 0.0f});
    ASSERT_EQ(db->SetPlayer(pilot, 1), 0);
    explosions.RaiseShake(pilot, 0.0f, 0.0f, 0.8f, 2.0f);
    late->Update(500, 0);
    ASSERT_EQ(db->DestroyObjectByName("late"), 0);
    ExpectLevels(Pad(1), {0.6f, 0.0f});
    EXPECT_FALSE(explosions.GetShakeSource().HasSinks());
    GetClassManager()->UnregisterObject("ExplosionMgr");
}

}  // namespace
