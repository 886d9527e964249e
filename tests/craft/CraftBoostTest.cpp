// The craft's boost and brake on real crafts flown by the pitch-yaw model:
// the movement mode's steps, the mode handed to the flight model, and the
// camera shake sent through the explosion manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ValueList.h"
#include "motion/FlightModelPYCtrl.h"
#include "motion/MineCtrl.h"
#include "support/CatalogSoundWorld.h"
#include "support/CraftFixture.h"
#include "support/ExplosionTestObjects.h"
#include "support/LogRecorder.h"
#include "weapons/ExplosionManager.h"

namespace {

enum class EStep { kBeginBoost, kEndBoost, kBeginBrake, kEndBrake };

const char* StepName(EStep step)
{
    switch (step) {
    case EStep::kBeginBoost: return "BeginBoost";
    case EStep::kEndBoost: return "EndBoost";
    case EStep::kBeginBrake: return "BeginBrake";
    case EStep::kEndBrake: return "EndBrake";
    }
    return "";
}

void Take(CCraft& craft, EStep step)
{
    switch (step) {
    case EStep::kBeginBoost: craft.BeginBoost(); break;
    case EStep::kEndBoost: craft.EndBoost(); break;
    case EStep::kBeginBrake: craft.BeginBrake(); break;
    case EStep::kEndBrake: craft.EndBrake(); break;
    }
}

class CraftBoostTest : public CraftFixture {
protected:
    void SetUp() override
    {
        CraftFixture::SetUp();
        GetClassManager()->RegisterObject("ExplosionMgr", &explosions);
        explosions.GetShakeSource().AddSink(&shakes);
    }
    void TearDown() override
    {
        explosions.GetShakeSource().RemoveSink(&shakes);
        CraftFixture::TearDown();
        GetClassManager()->UnregisterObject("ExplosionMgr");
    }

    // A craft flown by a model of the class.
    template <class T = CFlightModelPYCtrl>
    CCraft* Flown(const std::string& name, const char* modelClass = "CFlightModelPYCtrl", T** model = nullptr)
    {
        CCraft* craft = AddCraft(name, kAffiliationFriendly);
        CGOBCreateArgs args(name + " model");
        auto* made = dynamic_cast<T*>(GetClassManager()->CreateObjectByName(modelClass, &args));
        EXPECT_NE(made, nullptr);
        if (made) {
            EXPECT_EQ(made->SetActor(craft), 0);
        }
        if (model) *model = made;
        return craft;
    }

    CExplosionManager explosions;
    CRecordingShakeSink shakes;
};

// A camera shake of the craft: flag 0 for the pad, 1 for the camera.
void ExpectShake(const CShakeEvent& event, CCraft* craft, float cameraAmplitude, float cameraDuration,
                 float controllerAmplitude, float controllerDuration)
{
    EXPECT_EQ(event.pObject, craft);
    EXPECT_FLOAT_EQ(event.fCameraAmplitude, cameraAmplitude);
    EXPECT_FLOAT_EQ(event.fCameraDuration, cameraDuration);
    EXPECT_FLOAT_EQ(event.fControllerAmplitude, controllerAmplitude);
    EXPECT_FLOAT_EQ(event.fControllerDuration, controllerDuration);
    EXPECT_EQ(event.ucControllerFlag, 0);
    EXPECT_EQ(event.ucCameraFlag, 1);
}

// Each step from a mode reached by the steps before it: the mode after it,
// the flight model's throttle target (4/3 boosting, 0.75 braking, 1
// otherwise) and the one shake the step sends, if any.
TEST_F(CraftBoostTest, TheMovementModeStepsByItsTableAndTheFlightModelFollows)
{
    enum EShake { kNone, kBoostStart, kBrakeStart, kStop };
    struct SCase {
        std::vector<EStep> before;
        EStep step;
        uint8_t mode;
        float throttle;
        EShake shake;
    };
    using S = EStep;
    const float boost = 4.0f / 3.0f;
    const SCase cases[] = {
        {{}, S::kBeginBoost, 2, boost, kBoostStart},
        {{}, S::kBeginBrake, 3, 0.75f, kBrakeStart},
        {{}, S::kEndBoost, 1, 1.0f, kNone},
        {{}, S::kEndBrake, 1, 1.0f, kNone},
        {{S::kBeginBoost}, S::kEndBoost, 1, 1.0f, kStop},
        {{S::kBeginBoost}, S::kBeginBrake, 4, 1.0f, kStop},
        {{S::kBeginBoost}, S::kBeginBoost, 2, boost, kNone},
        {{S::kBeginBoost}, S::kEndBrake, 2, boost, kNone},
        {{S::kBeginBrake}, S::kBeginBoost, 4, 1.0f, kStop},
        {{S::kBeginBrake}, S::kEndBrake, 1, 1.0f, kStop},
        {{S::kBeginBrake}, S::kEndBoost, 3, 0.75f, kNone},
        {{S::kBeginBrake}, S::kBeginBrake, 3, 0.75f, kNone},
        {{S::kBeginBoost, S::kBeginBrake}, S::kEndBoost, 3, 0.75f, kBrakeStart},
        {{S::kBeginBoost, S::kBeginBrake}, S::kEndBrake, 2, boost, kBoostStart},
        {{S::kBeginBoost, S::kBeginBrake}, S::kBeginBoost, 4, 1.0f, kNone},
        {{S::kBeginBoost, S::kBeginBrake}, S::kBeginBrake, 4, 1.0f, kNone},
    };
    int index = 0;
    for (const SCase& c : cases) {
        testing::Message trace;
        for (EStep step : c.before) trace << StepName(step) << ", ";
        trace << "then " << StepName(c.step);
        SCOPED_TRACE(trace);
        CFlightModelPYCtrl* model = nullptr;
        CCraft* craft = Flown("craft" + std::to_string(++index), "CFlightModelPYCtrl", &model);
        ASSERT_NE(model, nullptr);
        for (EStep step : c.before) Take(*craft, step);
        shakes.events.clear();
        Take(*craft, c.step);
        EXPECT_EQ(craft->GetMovementMode(), c.mode);
        EXPECT_FLOAT_EQ(model->GetThrottleTarget(), c.throttle);
        ASSERT_EQ(shakes.events.size(), c.shake == kNone ? 0u : 1u);
        switch (c.shake) {
        case kBoostStart: ExpectShake(shakes.events[0], craft, 0.5f, 3.0f, 0.5f, 3.0f); break;
        case kBrakeStart: ExpectShake(shakes.events[0], craft, 0.3f, 3.0f, 0.3f, 3.0f); break;
        case kStop: ExpectShake(shakes.events[0], craft, 0.0f, 0.0f, 0.0f, 0.0f); break;
        case kNone: break;
        }
    }
}

// The craft's script methods take the same steps, answering 0 whatever
// the mode; a boost with a brake held cancels both.
TEST_F(CraftBoostTest, TheScriptMethodsStepTheMovementMode)
{
    CFlightModelPYCtrl* model = nullptr;
    CCraft* craft = Flown("scripted", "CFlightModelPYCtrl", &model);
    ASSERT_NE(model, nullptr);
    struct SCall {
        const char* method;
        uint8_t mode;
        float throttle;
    };
    const SCall calls[] = {
        {"EndBoost", 1, 1.0f},   {"BeginBoost", 2, 4.0f / 3.0f}, {"BeginBrake", 4, 1.0f},
        {"EndBoost", 3, 0.75f},  {"BeginBrake", 3, 0.75f},       {"EndBrake", 1, 1.0f},
    };
    for (const SCall& call : calls) {
        SCOPED_TRACE(call.method);
        EXPECT_EQ(craft->InvokeMethod(call.method, CValueList()), 0);
        EXPECT_EQ(craft->GetMovementMode(), call.mode);
        EXPECT_FLOAT_EQ(model->GetThrottleTarget(), call.throttle);
    }
}

// The shake values are the craft's properties where it has them; the pad
// flag stays 0 whatever the controller values say.
TEST_F(CraftBoostTest, AStartShakesWithTheCraftsPropertiesWhereItHasThem)
{
    CCraft* craft = Flown("craft");
    for (const char* prefix : {"boost", "brake"}) {
        const std::string p = prefix;
        craft->SetProperty(p + "camerashakeamplitude", CValue(1.5f));
        craft->SetProperty(p + "controllershakeduration", CValue(7.0f));
    }
    craft->SetProperty("brakecamerashakeduration", CValue("2.5"));
    craft->StartBoost();
    craft->StartBrake();
    ASSERT_EQ(shakes.events.size(), 2u);
    ExpectShake(shakes.events[0], craft, 1.5f, 3.0f, 0.5f, 7.0f);
    ExpectShake(shakes.events[1], craft, 1.5f, 2.5f, 0.3f, 7.0f);
}

// Without a flight model the mode still moves, but nothing is handed over
// or shaken; a model without the boost and brake methods keeps its
// handling, and the shake still goes.
TEST_F(CraftBoostTest, TheModeMovesWithoutAFlightModelAndAModelWithoutTheMethodsIsLeftAlone)
{
    CCraft* bare = AddCraft("bare");
    bare->BeginBoost();
    EXPECT_EQ(bare->GetMovementMode(), 2);
    bare->BeginBrake();
    EXPECT_EQ(bare->GetMovementMode(), 4);
    bare->StartBrake();
    EXPECT_TRUE(shakes.events.empty());

    CMineCtrl* mine = nullptr;
    CCraft* mined = Flown<CMineCtrl>("mined", "CMineCtrl", &mine);
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mined->GetFlightModel(), mine);
    mined->BeginBoost();
    EXPECT_EQ(mined->GetMovementMode(), 2);
    ASSERT_EQ(shakes.events.size(), 1u);
    ExpectShake(shakes.events[0], mined, 0.5f, 3.0f, 0.5f, 3.0f);
}

// The catalog plays the items of "boostitems" and "brakeitems" for real.
class CraftBoostSounds : public CraftBoostTest {
protected:
    void SetUp() override
    {
        CraftBoostTest::SetUp();
        world.Start(db, engine->GetDynamicRootNode(), {"go", "roar", "halt"}, CVector3(0, -50, 0));
    }
    void TearDown() override
    {
        world.Stop();
        CraftBoostTest::TearDown();
    }
    CatalogSoundWorld world;
};

// The first item plays once at the start, the second loops attached to
// the craft until the stop, the third plays once at the stop; an empty
// entry plays nothing in its place. The brake reads its own key.
TEST_F(CraftBoostSounds, AStartPlaysItsFirstItemAndLoopsTheSecondUntilTheStopPlaysTheThird)
{
    struct SCase {
        const char* key;
        const char* items;
        std::vector<std::string> atStart;
        bool loops;
        std::vector<std::string> atStop;
    };
    const SCase cases[] = {
        {"boostitems", " Go | ROAR | Halt ", {"go.vbx"}, true, {"halt.vbx"}},
        {"brakeitems", "go|roar|halt", {"go.vbx"}, true, {"halt.vbx"}},
        {"boostitems", "go", {"go.vbx"}, false, {}},
        {"boostitems", "|roar|", {}, true, {}},
        {"brakeitems", "go||halt", {"go.vbx"}, false, {"halt.vbx"}},
    };
    int index = 0;
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " \"" + c.items + "\"");
        CCraft* craft = Flown("craft" + std::to_string(++index));
        craft->SetProperty(c.key, CValue(c.items));
        const bool boost = std::string(c.key) == "boostitems";
        world.wrapped.calls.clear();
        boost ? craft->BeginBoost() : craft->BeginBrake();
        EXPECT_EQ(world.Started(), c.atStart);
        const int32_t loop = craft->GetMovementLoopHandle();
        EXPECT_EQ(loop != 0, c.loops);
        if (c.loops) {
            EXPECT_EQ(world.Status(loop), kSoundEventPlaying);
        }

        world.wrapped.calls.clear();
        boost ? craft->EndBoost() : craft->EndBrake();
        EXPECT_EQ(world.Started(), c.atStop);
        EXPECT_EQ(craft->GetMovementLoopHandle(), 0);
        if (c.loops) {
            EXPECT_EQ(world.notices.Count("roar", kSoundEventStopped), 1u);
        }
        world.notices.sounds.clear();
    }
}

TEST_F(CraftBoostSounds, ALoopTheCatalogCannotAttachIsLoggedAndTheBoostGoesOn)
{
    CLogRecorder log;
    CCraft* craft = Flown("craft");
    craft->SetProperty("boostitems", CValue("go|nothing"));
    craft->BeginBoost();
    EXPECT_EQ(craft->GetMovementMode(), CCraft::kModeBoost);
    EXPECT_EQ(world.Started(), std::vector<std::string>{"go.vbx"});
    EXPECT_EQ(log.Count(kLogWarning, "Could not attach sound to Actor. Item = \"nothing\", Err = 1"), 1u);
    EXPECT_EQ(shakes.events.size(), 1u);
}

// A loop still playing when the craft goes is stopped with it.
TEST_F(CraftBoostSounds, TheBoostLoopStopsWithTheCraft)
{
    CCraft* craft = Flown("craft");
    craft->SetProperty("boostitems", CValue("|roar"));
    craft->BeginBoost();
    const int32_t loop = craft->GetMovementLoopHandle();
    ASSERT_NE(loop, 0);
    db->DestroyObjectByName("craft");
    EXPECT_EQ(world.Status(loop), 2);
    EXPECT_EQ(world.notices.Count("roar", kSoundEventStopped), 1u);
}

}  // namespace
