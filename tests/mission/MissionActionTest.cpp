#include "mission/MissionAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/ValueList.h"
#include "mission/ActionContext.h"
#include "mission/ChainEventAction.h"
#include "script/ScriptEngine.h"
#include "support/CaptureStdout.h"
#include "support/CountingMemoryHooks.h"
#include "support/LogRecorder.h"
#include "support/MissionTestObjects.h"

// This program's global allocation goes through the memory hooks, so that
// the allocation count below sees every `new` (once per program).
ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

class MissionActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        engine = std::make_unique<CScriptEngine>();
        sEngine = engine.get();
        sSaid.clear();
        GetClassManager()->RegisterObject("ScriptEngine", engine.get());
        GetClassManager()->RegisterObject("MissionMgrTask", &manager);
        engine->RegisterCommand("say", "", nullptr, &Say);
        engine->RegisterCommand("fail", "", nullptr, &Fail);
    }
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("MissionMgrTask");
        GetClassManager()->UnregisterObject("ScriptEngine");
        for (CMissionCondition* condition : manager.conditions) delete condition;
        CaptureStdout quiet;
        engine.reset();
    }

    // Records its argument, or with "vars" the values of "actor1" and
    // "newvar" as the lines see them ("-" when absent).
    static int32_t Say(void*, CValueList& args, std::string&, int32_t&)
    {
        const std::string text = args.GetAt(0).ToString();
        if (text != "vars") {
            sSaid.push_back(text);
            return 0;
        }
        std::string seen;
        for (const char* name : {"actor1", "newvar"}) {
            CValue value;
            seen += (seen.empty() ? "" : ",") + (sEngine->GetGlobalVar(name, value) == 0 ? value.ToString() : "-");
        }
        sSaid.push_back(seen);
        return 0;
    }
    static int32_t Fail(void*, CValueList&, std::string&, int32_t&) { return 42; }

    std::string Global(const char* name)
    {
        CValue value;
        return engine->GetGlobalVar(name, value) == 0 ? value.ToString() : "-";
    }

    std::unique_ptr<CScriptEngine> engine;
    CRecordingMissionMgr manager;
    static inline CScriptEngine* sEngine = nullptr;
    static inline std::vector<std::string> sSaid;
};

TEST_F(MissionActions, AScriptActionRunsItsLinesInOrderPastAFailingOne)
{
    CLogRecorder log;
    CScriptAction action;
    for (const char* line : {"say one", "fail now", "say two"}) action.AddCommandLine(line);
    EXPECT_EQ(action.Execute(), 0);
    EXPECT_EQ(sSaid, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(log.Count(5, "Script action fail now returned error code 42."), 1u);
}

// Script actions keep the engine they found between runs, but each run
// goes to the engine registered then: another put in its place, or none.
TEST_F(MissionActions, AScriptActionRunsOnTheEngineRegisteredWhenItRuns)
{
    CScriptAction first, second;
    first.AddCommandLine("say first");
    second.AddCommandLine("say second");
    EXPECT_EQ(first.Execute(), 0);

    CScriptEngine other;
    std::vector<std::string> heard;
    static std::vector<std::string>* sHeard = nullptr;
    sHeard = &heard;
    other.RegisterCommand("say", "", nullptr, [](void*, CValueList& args, std::string&, int32_t&) {
        sHeard->push_back(args.GetAt(0).ToString());
        return 0;
    });
    GetClassManager()->UnregisterObject("ScriptEngine");
    GetClassManager()->RegisterObject("ScriptEngine", &other);
    EXPECT_EQ(second.Execute(), 0);
    EXPECT_EQ(first.Execute(), 0);
    GetClassManager()->UnregisterObject("ScriptEngine");
    EXPECT_EQ(second.Execute(), 0);   // no engine: nothing runs
    GetClassManager()->RegisterObject("ScriptEngine", engine.get());

    EXPECT_EQ(sSaid, (std::vector<std::string>{"first"}));
    EXPECT_EQ(heard, (std::vector<std::string>{"second", "first"}));
}

TEST_F(MissionActions, AContextHoldsItsVariablesOnlyWhileTheLinesRun)
{
    engine->SetGlobalVar("actor1", CValue("old"));
    auto* context = new CActionContext();
    context->AddRef();
    context->SetValue("actor1", CValue("ship"));
    context->SetValue("newvar", CValue("fresh"));
    CScriptAction action;
    action.AddCommandLine("say vars");
    EXPECT_EQ(action.SetContext(context), 0);
    EXPECT_EQ(context->GetRefCount(), 2);

    EXPECT_EQ(action.Execute(), 0);
    EXPECT_EQ(sSaid, (std::vector<std::string>{"ship,fresh"}));
    EXPECT_EQ(Global("actor1"), "old");
    EXPECT_EQ(Global("newvar"), "-");
    EXPECT_EQ(action.GetContext(), nullptr);
    EXPECT_EQ(context->GetRefCount(), 1);
    context->Release();
}

// A firing hands its actions a context as if new; the contexts are used
// again, so firings after the first few allocate nothing, and one still held by
// an action that has not run is not handed out again.
TEST_F(MissionActions, EachFiringHandsAFreshContextAndAfterTheFirstAllocatesNothing)
{
    engine->SetGlobalVar("actor1", CValue("old"));
    CScriptAction first, second;
    std::vector<CMissionAction*> actions{&first};
    // One firing's context as the action runs it, without running lines.
    const auto fire = [&](std::string_view actor) {
        HandActionContext(actions, {{"actor1", actor}, {"newvar", "fresh"}});
        CActionContext* context = first.GetContext();
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(context->Apply(), 0);
        ASSERT_EQ(context->Restore(), 0);
        first.SetContext(nullptr);
    };
    // The first two fill the kept storage (the engine's variables swap
    // their spare nodes between the names).
    fire("a fighter with a long name");
    fire("a fighter with a long name");
    if (CCountingMemoryHooks::SeesGlobalAllocation()) {
        CCountingMemoryHooks hooks;
        for (int i = 0; i < 3; ++i) fire("a fighter with a long name");
        EXPECT_EQ(hooks.Allocations(), 0u);
    }
    EXPECT_EQ(Global("actor1"), "old");
    EXPECT_EQ(Global("newvar"), "-");

    // Held by an action that has not run: the next firing gets another,
    // holding only its own values.
    HandActionContext({&second}, {{"actor1", "held"}, {"newvar", "kept"}});
    CActionContext* held = second.GetContext();
    HandActionContext(actions, {{"actor1", "ship"}});
    CActionContext* next = first.GetContext();
    ASSERT_NE(held, nullptr);
    ASSERT_NE(next, nullptr);
    EXPECT_NE(held, next);
    ASSERT_EQ(next->GetValues().size(), 1u);
    EXPECT_EQ(next->GetValues()[0].first, "actor1");
    EXPECT_EQ(next->GetValues()[0].second.ToString(), "ship");
    ASSERT_EQ(held->GetValues().size(), 2u);
    EXPECT_EQ(held->GetValues()[1].second.ToString(), "kept");
    first.SetContext(nullptr);
    second.SetContext(nullptr);
}

TEST_F(MissionActions, ADestroyEventDestroysTheNamedConditionAndIgnoresAnUnknownName)
{
    manager.conditions = {new CTestMessageCondition("target")};
    CDestroyEvent action;
    action.SetEventName("nobody");
    EXPECT_EQ(action.Execute(), 0);
    EXPECT_TRUE(manager.destroyed.empty());
    EXPECT_EQ(manager.conditions.size(), 1u);
    action.SetEventName("target");
    EXPECT_EQ(action.Execute(), 0);
    EXPECT_EQ(manager.destroyed, (std::vector<std::string>{"target"}));
    EXPECT_TRUE(manager.conditions.empty());
}

TEST_F(MissionActions, AChainActivatesItsConditionsOnceInOrder)
{
    auto* first = new CTestMessageCondition("chain\\first");
    auto* second = new CTestMessageCondition("chain\\second");
    manager.conditions = {first, second};
    CChainEventAction chain;
    CChainEventAction notACondition;
    EXPECT_EQ(chain.AddChild(nullptr), 1);
    EXPECT_EQ(chain.AddChild(&notACondition), 1);
    EXPECT_EQ(chain.AddChild(first), 0);
    EXPECT_EQ(chain.AddChild(second), 0);
    EXPECT_EQ(chain.AddChild(first), 1);
    EXPECT_EQ(chain.Start(), 0);
    EXPECT_EQ(chain.Execute(), 0);
    EXPECT_EQ(chain.Execute(), 0);
    EXPECT_EQ(manager.activated, (std::vector<std::string>{"chain\\first", "chain\\second"}));
    EXPECT_TRUE(chain.GetChainedConditions().empty());
    EXPECT_FALSE(first->HasSink(&chain));
}

TEST_F(MissionActions, AChainForgetsADestroyedConditionWhetherOrNotItRuns)
{
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "not running");
        manager.activated.clear();
        auto* gone = new CTestMessageCondition("gone");
        auto* kept = new CTestMessageCondition("kept");
        manager.conditions = {gone, kept};
        CChainEventAction chain;
        chain.AddChild(gone);
        chain.AddChild(kept);
        if (running) chain.Start();
        manager.DestroyCondition(gone);
        EXPECT_EQ(chain.GetChainedConditions(), (std::vector<CMissionCondition*>{kept}));
        chain.Execute();
        EXPECT_EQ(manager.activated, (std::vector<std::string>{"kept"}));
        manager.DestroyCondition(kept);
    }
}

TEST_F(MissionActions, AChainActivationThatDestroysALaterConditionSkipsIt)
{
    auto* first = new CTestMessageCondition("first");
    auto* second = new CTestMessageCondition("second");
    manager.conditions = {first, second};
    manager.onActivate = [&](CMissionCondition* condition) {
        if (condition == first) manager.DestroyCondition(second);
    };
    CChainEventAction chain;
    chain.AddChild(first);
    chain.AddChild(second);
    chain.Start();
    chain.Execute();
    EXPECT_EQ(manager.activated, (std::vector<std::string>{"first"}));
    EXPECT_EQ(manager.destroyed, (std::vector<std::string>{"second"}));
}

TEST_F(MissionActions, ADeletedChainLeavesNoSinkAndStopStopsItsConditions)
{
    auto* condition = new CTestMessageCondition("c");
    manager.conditions = {condition};
    condition->Start();
    {
        CChainEventAction chain;
        chain.AddChild(condition);
        chain.Start();
        EXPECT_TRUE(condition->HasSink(&chain));
        chain.Stop();
        EXPECT_FALSE(condition->IsRunning());
        EXPECT_FALSE(chain.IsRunning());
    }
    EXPECT_FALSE(condition->HasSinks());
}

}  // namespace
