// The AI commands over the sample pack: binding a brain from an AI file to
// an actor, unbinding it, loading an AI file, and "CreateAIGOB" setting up
// the AI of the crafts it creates.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "core/ClassManager.h"
#include "core/CommandSource.h"
#include "craft/Craft.h"
#include "god/GameObjectClass.h"
#include "motion/FlightModel.h"
#include "game/GameCommandFixture.h"

namespace {

std::vector<std::string> g_calls;

int32_t RecordCall(CImplementsDispatchMethods*, const CValueList& args)
{
    g_calls.clear();
    for (uint32_t i = 0; i < args.GetCount(); ++i) g_calls.push_back(args.GetAt(i).ToString());
    return 0;
}

class AICommandsTest : public GameCommandTest {
protected:
    // The game with the AI files in its pack, and an AI task: the game's
    // own when it has one, else one started here for the test.
    void StartWithAI()
    {
        Start(true, {{"default.ai", SampleFile("default.ai")},
                     {"default.flt", SampleFile("default.flt")},
                     {"named.ai", "brain { name \"loaded\" thinkers [ donothing { name \"t\" } ] }"}});
        if (FindNamedObject<CAITask>("AITask")) return;
        ownTask = std::make_unique<CAITask>();
        ASSERT_EQ(ownTask->Init(nullptr), 0);
        GetClassManager()->RegisterObject("AITask", ownTask.get());
    }
    void TearDown() override
    {
        GameCommandTest::TearDown();
        if (!ownTask) return;
        GetClassManager()->UnregisterObject("AITask");
        ownTask.reset();
    }
    CBrain* RegisteredBrain(const std::string& actor)
    {
        CAITask* task = FindNamedObject<CAITask>("AITask");
        CGameObject* object = Object(actor);
        return task && object ? task->FindBrain(object->GetNetID()) : nullptr;
    }
    static bool Logged(const Outcome& outcome, const std::string& text)
    {
        return outcome.log.find(text) != std::string::npos;
    }

    std::unique_ptr<CAITask> ownTask;
};

TEST_F(AICommandsTest, BindAIBindsTheSampleDefaultFileAndRefusesASecondBrain)
{
    StartWithAI();
    ASSERT_EQ(Run("GOB+ CCraft, wing1").result, 0);
    ASSERT_EQ(Run("GOB+ CCraft, wing2").result, 0);
    EXPECT_EQ(Run("BindAI wing1").result, 0);
    auto* brain = dynamic_cast<CBrain*>(Object("wing1ai"));
    ASSERT_NE(brain, nullptr);
    EXPECT_EQ(RegisteredBrain("wing1"), brain);
    EXPECT_NE(Object("wing1ai\\cruise\\drift"), nullptr);

    // Not an "ai" file: the default one.
    EXPECT_EQ(Run("BindAI wing2, custom.txt").result, 0);
    EXPECT_NE(Object("wing2ai\\hold"), nullptr);

    const Outcome again = Run("BindAI wing1");
    EXPECT_EQ(again.result, 0);
    EXPECT_TRUE(Logged(again, "An AI already exists for wing1.")) << again.log;
}

TEST_F(AICommandsTest, ABrainBoundBeforeAMachineIDChangeIsFoundAndRemovedAfterIt)
{
    StartWithAI();
    ASSERT_EQ(Run("GOB+ CCraft, _x").result, 0);
    ASSERT_EQ(Run("BindAI _x, default.ai").result, 0);
    CBrain* brain = RegisteredBrain("_x");
    ASSERT_NE(brain, nullptr);
    ASSERT_EQ(Run("SetMachineID 7").result, 0);
    EXPECT_EQ(RegisteredBrain("_x"), brain);
    // Its thinkers leave it one by one, then the brain goes; the craft's
    // removal after must read none of them.
    ASSERT_EQ(Run("GOB- _xai").result, 0);
    EXPECT_EQ(Object("_xai"), nullptr);
    EXPECT_EQ(RegisteredBrain("_x"), nullptr);
    EXPECT_EQ(Run("GOB- _x").result, 0);
}

TEST_F(AICommandsTest, BindAIFailuresGiveTheirLinesAndResults)
{
    StartWithAI();
    ASSERT_EQ(Run("GOB+ CCraft, wing1").result, 0);
    const Outcome nobody = Run("BindAI nobody");
    EXPECT_EQ(nobody.result, 0);
    EXPECT_TRUE(Logged(nobody, "Unable to get the actor from the GOD")) << nobody.log;
    const Outcome none = Run("BindAI");
    EXPECT_EQ(none.result, kCommandWrongArgumentCount);
    EXPECT_TRUE(Logged(none, "Wrong number of arguments: bindai <actor name> [<filename> <classname>]"));
    EXPECT_EQ(Run("BindAI a, b, c, d").result, kCommandWrongArgumentCount);
}

TEST_F(AICommandsTest, BindAIWithoutTheFileSaysSoAndBuildsNothing)
{
    Start(true);
    std::string errorText;
    int32_t errorArgument = 0;
    ASSERT_EQ(Run("GOB+ CCraft, wing1").result, 0);
    CaptureStdout quiet;
    EXPECT_NE(game->GetScriptEngine()->ExecuteLine("BindAI wing1", errorText, errorArgument, nullptr), 0);
    EXPECT_EQ(errorText, "Failed to load AI file resource.");
    EXPECT_EQ(Object("wing1ai"), nullptr);
}

TEST_F(AICommandsTest, BindAIWithAClassThatIsNoFlightModelBindsTheBrainWithoutOne)
{
    StartWithAI();
    ASSERT_EQ(Run("GOB+ CCraft, wing1").result, 0);
    ASSERT_EQ(Run("GOB+ CCraft, wing2").result, 0);
    for (const char* line : {"BindAI wing1, default.ai, CNoSuchClass", "BindAI wing2, default.ai, CCraft"}) {
        const Outcome outcome = Run(line);
        EXPECT_TRUE(Logged(outcome, "Error processing AI flight model bindings for")) << line << outcome.log;
    }
    EXPECT_NE(Object("wing1ai"), nullptr);
    EXPECT_EQ(Object("wing1fm"), nullptr);
    EXPECT_EQ(Object("wing2fm"), nullptr);
    EXPECT_EQ(Run("BindAI wing1, default.ai, CFlightModelPYAICtrl").result, 0);  // wing1ai exists
}

TEST_F(AICommandsTest, BindAIWithAFlightModelClassMakesTheModel)
{
    StartWithAI();
    ASSERT_EQ(Run("GOB+ CCraft, wing1").result, 0);
    EXPECT_EQ(Run("BindAI wing1, default.ai, CFlightModelPYAICtrl").result, 0);
    auto* model = dynamic_cast<CFlightModel*>(Object("wing1fm"));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(dynamic_cast<CBrain*>(Object("wing1ai"))->GetFlightModelNetID(), model->GetNetID());
}

TEST_F(AICommandsTest, UnbindCommandsUnregisterAndRemoveTheBrain)
{
    StartWithAI();
    EXPECT_EQ(Run("UnbindAI nosuchbrain").result, 18010);
    ASSERT_EQ(Run("GOB+ CCraft, wing1").result, 0);
    ASSERT_EQ(Run("BindAI wing1").result, 0);
    const Outcome outcome = Run("UnbindAIFromCraft wing1, true");
    EXPECT_EQ(outcome.result, 0);
    EXPECT_TRUE(Logged(outcome, "AI removed from GOD.")) << outcome.log;
    EXPECT_EQ(Object("wing1ai"), nullptr);
    EXPECT_EQ(RegisteredBrain("wing1"), nullptr);
    EXPECT_TRUE(Logged(Run("UnbindAIFromCraft wing1"), "Unable to find brain for wing1 in AI task."));
    EXPECT_TRUE(Logged(Run("UnbindAIFromCraft ghost"), "Unable to find object ghost in the GOD."));
    EXPECT_EQ(Run("UnbindAIFromCraft").result, kCommandWrongArgumentCount);
}

TEST_F(AICommandsTest, LoadAIFileBuildsTheNamedBrainOfAnAIFile)
{
    StartWithAI();
    EXPECT_EQ(Run("LoadAIFile named.ai").result, 0);
    EXPECT_NE(dynamic_cast<CBrain*>(Object("loaded")), nullptr);
    EXPECT_NE(Object("loaded\\t"), nullptr);
}

TEST_F(AICommandsTest, CreateAIGOBSetsUpTheCraftsAIAndCallsTheMethodOnItsBrain)
{
    StartWithAI();
    auto* record = dynamic_cast<CGameObjectClass*>(GetClassManager()->FindFactory(CCraft::kClassID));
    ASSERT_NE(record, nullptr);
    CValue ai;
    ai.SetString("default.ai");
    record->AddProperty("ai", ai);
    auto* registrar = dynamic_cast<CBrain*>(GetClassManager()->CreateObject(CBrain::kClassID, nullptr));
    ASSERT_NE(registrar, nullptr);
    registrar->RegisterMethod("testcall", RecordCall);
    g_calls.clear();

    EXPECT_EQ(Run("AIGOB+ CCraft, ace, TestCall, 1, two").result, 0);
    auto* brain = dynamic_cast<CBrain*>(Object("aceai"));
    EXPECT_NE(brain, nullptr);
    EXPECT_EQ(RegisteredBrain("ace"), brain);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1", "two"}));

    record->RemoveProperty("ai");
    const Outcome plain = Run("AIGOB+ CCraft, plain");
    EXPECT_EQ(plain.result, 0);
    EXPECT_TRUE(Logged(plain, "Unable to create AI for plain.")) << plain.log;
    registrar->UnregisterMethod("testcall");
    GetClassManager()->DestroyObject(registrar);
}

TEST_F(AICommandsTest, DispatchOrdersABrainThroughItsScriptMethods)
{
    StartWithAI();
    ASSERT_EQ(Run("GOB+ CCraft, wing1").result, 0);
    ASSERT_EQ(Run("GOB+ CWaypoint, _wp1").result, 0);
    ASSERT_EQ(Run("BindAI wing1").result, 0);
    auto* brain = dynamic_cast<CBrain*>(Object("wing1ai"));
    ASSERT_NE(brain, nullptr);

    EXPECT_EQ(Run("Dispatch wing1ai, SetThrottle, 0.4").result, 0);
    EXPECT_FLOAT_EQ(brain->GetBrainState().mThrottle, 0.4f);
    const Outcome refused = Run("Call wing1ai, SetThrottle, 2");
    EXPECT_EQ(refused.result, 0);
    EXPECT_TRUE(Logged(refused, "INFO:  Values must be between 0.0 and 1.0 inclusive.")) << refused.log;
    EXPECT_FLOAT_EQ(brain->GetBrainState().mThrottle, 0.4f);
    EXPECT_EQ(Run("Dispatch wing1ai, SetThrottle, lots").result, kCommandSyntaxError);

    // The sample AI's route node, ordered round the one waypoint.
    EXPECT_EQ(Run("Dispatch wing1ai, FlyWPLoop, _wp1").result, 0);
    std::string thinker;
    brain->GetCurrentThinkerName(thinker);
    EXPECT_EQ(thinker, "wing1ai\\followroute");
    const Outcome unknown = Run("Dispatch wing1ai, FlyAway");
    EXPECT_EQ(unknown.result, 101);
}

}  // namespace
