// The agent's state machine: preconditions, exit, agent and stack
// transitions, switching by name through nested agents, the agent's own
// transitions started and stopped with each current thinker, boosters,
// thinkers and agents leaving the database, and the idle thinker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIFixture.h"
#include "ai/DoNothingThinker.h"
#include "ai/WithinRangeCondition.h"

namespace {

using Lines = std::vector<std::string>;

class AgentTest : public AIFixture {
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        craft = AddCraft("fighter");
        brain = AddBrain("brain", craft, AddFlightModel("fm"));
        first = Thinker(brain, "first");
        second = Thinker(brain, "second");
        third = Thinker(brain, "third");
    }
    CTestThinker* Thinker(CAgent* agent, const std::string& name)
    {
        CTestThinker* thinker = AddThinker(agent, name);
        thinker->log = &log;
        return thinker;
    }
    // Activates the brain (its current thinker is entered), then forgets
    // what that logged.
    void Activate()
    {
        ASSERT_EQ(task->RegisterBrain("brain", true), 0);
        log.clear();
    }
    int32_t Think() { return brain->Think(0.016f); }
    CBrainState* State() { return &brain->GetBrainState(); }
    // A thinker of the class handed to the agent although the database
    // refused it (no name, or a name the agent already uses).
    template <class T>
    T* Refused(const std::string& name, CAgent* agent)
    {
        auto* thinker = dynamic_cast<T*>(GetClassManager()->CreateObject(T::kClassID, nullptr));
        thinker->SetName(name);
        EXPECT_NE(db->AddObject(thinker, agent), 0) << name;
        EXPECT_EQ(agent->AddThinker(thinker), 0) << name;
        return thinker;
    }

    CCraft* craft = nullptr;
    CBrain* brain = nullptr;
    CTestThinker* first = nullptr;
    CTestThinker* second = nullptr;
    CTestThinker* third = nullptr;
};

TEST_F(AgentTest, TheFirstThinkerAddedIsCurrentAndAddingItAgainChangesNothing)
{
    EXPECT_EQ(brain->GetCurrentThinker(), first);
    EXPECT_EQ(brain->AddThinker(first), 1);
    EXPECT_EQ(brain->AddThinker(nullptr), 101);
    EXPECT_EQ(brain->GetThinkers().size(), 3u);
    EXPECT_EQ(brain->FindThinker("brain\\second"), second);
    EXPECT_EQ(brain->FindThinker("fighter"), nullptr);
}

TEST_F(AgentTest, AFailingPreconditionSwitchesBeforeTheThink)
{
    first->AddChildTransition(new CScriptedCondition(true, third));
    first->AddChildTransition(new CScriptedCondition(false, second));
    Activate();
    EXPECT_EQ(Think(), 0);
    EXPECT_EQ(log, (Lines{"exit first", "enter second", "think second"}));
}

TEST_F(AgentTest, AnExitTransitionWinsOverAnAgentTransition)
{
    first->AddExitTransition(new CScriptedCondition(true, second));
    brain->AddTransition(new CScriptedCondition(true, third));
    Activate();
    Think();
    EXPECT_EQ(log, (Lines{"think first", "exit first", "enter second"}));
}

TEST_F(AgentTest, AnAgentTransitionFiringWithoutTargetIsPassedOver)
{
    brain->AddTransition(new CScriptedCondition(true, nullptr));
    brain->AddTransition(new CScriptedCondition(true, third));
    Activate();
    Think();
    EXPECT_EQ(log, (Lines{"think first", "exit first", "enter third"}));
}

TEST_F(AgentTest, StackTransitionsCountOnlyWithAStackAndForTheAgentOnlyWithoutPlainTransitions)
{
    struct Case {
        const char* what;
        bool stacked;
        bool agentLevel;
        bool plainAgentTransition;
        const char* current;
    } cases[] = {
        {"thinker's, empty stack", false, false, false, "first"},
        {"thinker's, stacked", true, false, false, "second"},
        {"agent's, empty stack", false, true, false, "first"},
        {"agent's, stacked", true, true, false, "second"},
        {"agent's beside a plain one that does not fire", true, true, true, "first"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string name = "b" + std::to_string(i);
        CBrain* agent = AddBrain(name, AddCraft(name + "craft"));
        CTestThinker* start = AddThinker(agent, "first");
        CTestThinker* target = AddThinker(agent, "second");
        if (c.agentLevel) {
            agent->AddStackTransition(new CScriptedCondition(true, target));
        } else {
            start->AddStackExitTransition(new CScriptedCondition(true, target));
        }
        if (c.plainAgentTransition) agent->AddTransition(new CScriptedCondition(false, target));
        ASSERT_EQ(task->RegisterBrain(name, true), 0);
        if (c.stacked) {
            ASSERT_EQ(agent->PushState(), 0);
        }
        agent->Think(0.016f);
        EXPECT_EQ(agent->GetCurrentThinker()->GetName(), c.current);
    }
}

TEST_F(AgentTest, AtMostTwoSwitchesHappenInOneThink)
{
    first->AddChildTransition(new CScriptedCondition(false, second));
    second->AddExitTransition(new CScriptedCondition(true, third));
    third->AddExitTransition(new CScriptedCondition(true, first));
    brain->AddTransition(new CScriptedCondition(true, first));
    Activate();
    Think();
    EXPECT_EQ(log, (Lines{"exit first", "enter second", "think second", "exit second", "enter third"}));
    EXPECT_EQ(brain->GetCurrentThinker(), third);
}

TEST_F(AgentTest, AnExitTransitionWithoutTargetEndsTheSearchWithoutSwitching)
{
    first->AddExitTransition(new CScriptedCondition(true, nullptr));
    first->AddExitTransition(new CScriptedCondition(true, second));
    Activate();
    Think();
    EXPECT_EQ(brain->GetCurrentThinker(), first);
}

TEST_F(AgentTest, ThinkingWithoutACurrentThinkerAnswers18002)
{
    CAgent* empty = AddAgent(brain, "empty");
    EXPECT_EQ(empty->Think(State()), 18002);
    EXPECT_EQ(empty->EnterCurrentThinker(State()), 1);
    EXPECT_EQ(empty->ExitCurrentThinker(State()), 1);
    EXPECT_EQ(empty->GetThinkerName(), "");
}

TEST_F(AgentTest, SwitchingByNameTwoAgentsDeepEntersTheAgentOnTheWayThenSwitchesInside)
{
    CAgent* outer = AddAgent(brain, "outer");
    CTestThinker* outerStart = Thinker(outer, "outerstart");
    CAgent* inner = AddAgent(outer, "inner");
    CTestThinker* innerStart = Thinker(inner, "innerstart");
    CTestThinker* goal = Thinker(inner, "goal");
    Activate();
    EXPECT_EQ(brain->SwitchToThinker("brain\\outer\\inner\\goal", State()), 0);
    EXPECT_EQ(log, (Lines{"exit first", "enter outerstart", "exit outerstart", "enter innerstart", "exit innerstart",
                        "enter goal"}));
    EXPECT_EQ(brain->GetCurrentThinker(), outer);
    EXPECT_EQ(outer->GetCurrentThinker(), inner);
    EXPECT_EQ(inner->GetCurrentThinker(), goal);
    EXPECT_EQ(brain->GetThinkerName(), "brain\\outer\\inner\\goal");
    // The innermost thinker's own name, not a copy: asking allocates nothing.
    EXPECT_EQ(&brain->GetThinkerName(), &goal->GetFullName());
    (void)outerStart;
    (void)innerStart;

    // Names outside the agent, or unknown, change nothing.
    log.clear();
    EXPECT_EQ(inner->SwitchToThinker("brain\\first", State()), 1);
    EXPECT_EQ(brain->SwitchToThinker("nobody", State()), 1);
    EXPECT_EQ(brain->SwitchToThinker("fighter", State()), 1);
    EXPECT_TRUE(log.empty());
}

TEST_F(AgentTest, TheAgentsOwnNameReEntersItWithoutExiting)
{
    CAgent* nested = AddAgent(brain, "nested");
    Thinker(nested, "inside");
    Activate();
    ASSERT_EQ(brain->SwitchToThinker("brain\\nested", State()), 0);
    log.clear();
    EXPECT_EQ(nested->SwitchToThinker("brain\\nested", State()), 0);
    EXPECT_EQ(log, Lines{"enter inside"});
}

TEST_F(AgentTest, ANestedAgentResumesItsOwnCurrentThinker)
{
    CAgent* nested = AddAgent(brain, "nested");
    Thinker(nested, "one");
    CTestThinker* two = Thinker(nested, "two");
    Activate();
    ASSERT_EQ(brain->SwitchToThinker("brain\\nested\\two", State()), 0);
    ASSERT_EQ(brain->SwitchToThinker("brain\\first", State()), 0);
    log.clear();
    ASSERT_EQ(brain->SwitchToThinker("brain\\nested", State()), 0);
    EXPECT_EQ(nested->GetCurrentThinker(), two);
    EXPECT_EQ(log, (Lines{"exit first", "enter two"}));
}

// An agent of a class derived from the agent, counting its thinks.
class CCountingAgent : public CAgent {
public:
    int32_t Think(CBrainState* state) override
    {
        ++thinks;
        return CAgent::Think(state);
    }
    int thinks = 0;
};

TEST_F(AgentTest, ANestedAgentOfADerivedClassThinksThroughItsOwnThinkAndAPlainOneThroughTheAgentsStep)
{
    auto* derived = new CCountingAgent();
    derived->SetName("derived");
    ASSERT_EQ(db->AddObject(derived, brain), 0);
    ASSERT_EQ(brain->AddThinker(derived), 0);
    CTestThinker* inside = Thinker(derived, "inside");
    CAgent* plain = AddAgent(brain, "plain");
    CTestThinker* deeper = Thinker(plain, "deeper");
    Activate();

    ASSERT_EQ(brain->SwitchToThinker("brain\\derived", State()), 0);
    EXPECT_EQ(Think(), 0);
    EXPECT_EQ(Think(), 0);
    EXPECT_EQ(derived->thinks, 2);
    EXPECT_EQ(inside->thinks, 2u);

    ASSERT_EQ(brain->SwitchToThinker("brain\\plain", State()), 0);
    EXPECT_EQ(Think(), 0);
    EXPECT_EQ(deeper->thinks, 1u);
    EXPECT_EQ(derived->thinks, 2);
}

TEST_F(AgentTest, ABoosterAgentRaisesTheBoostRequestWhileItIsCurrent)
{
    CAgent* booster = AddAgent(brain, "booster");
    booster->SetBooster(true);
    Thinker(booster, "fast");
    Activate();
    ASSERT_EQ(brain->SwitchToThinker("brain\\booster", State()), 0);
    EXPECT_EQ(State()->mBoostRequest, 1);
    ASSERT_EQ(brain->SwitchToThinker("brain\\first", State()), 0);
    EXPECT_EQ(State()->mBoostRequest, 0);
}

TEST_F(AgentTest, AgentTransitionsAreBoundWithTheAgentAndStartedAndStoppedWithEachCurrentThinker)
{
    auto* shared = new CScriptedCondition(false, second);
    auto* stacked = new CScriptedCondition(false, third);
    brain->AddTransition(shared);
    brain->AddStackTransition(stacked);
    Activate();  // bound, and started with the first thinker's entry
    for (CScriptedCondition* condition : {shared, stacked}) {
        EXPECT_EQ(condition->binds, 1u);
        EXPECT_EQ(condition->starts, 1u);
        EXPECT_EQ(condition->stops, 0u);
    }
    shared->answer = true;
    Think();  // a switch: stopped with first, started with second
    EXPECT_EQ(brain->GetCurrentThinker(), second);
    EXPECT_EQ(shared->stops, 1u);
    EXPECT_EQ(shared->starts, 2u);
    shared->answer = false;
    brain->Deactivate(true);
    EXPECT_EQ(shared->stops, 2u);
    EXPECT_EQ(shared->unbinds, 1u);
    EXPECT_EQ(stacked->unbinds, 1u);
}

TEST_F(AgentTest, AFailingStartOfAnAgentTransitionIsAWarningNamingTheAgent)
{
    CLogRecorder recorder;
    auto* failing = new CScriptedCondition(false, second);
    failing->startResult = 7;
    brain->AddTransition(failing);
    Activate();
    EXPECT_TRUE(recorder.Has(kLogWarning, "Difficulty initializing conditions for brain."));
}

TEST_F(AgentTest, EntryAndExitStartAndStopTheThinkersOwnTransitionsAndWarnOfFailures)
{
    CLogRecorder recorder;
    auto* exitTransition = new CScriptedCondition(false, second);
    auto* precondition = new CScriptedCondition(true, second);
    precondition->startResult = 3;
    // A plain band first: it has nothing to start, the transitions added
    // after it have.
    first->AddExitTransition(new CWithinRangeCondition());
    first->AddExitTransition(exitTransition);
    first->AddChildTransition(precondition);
    Activate();
    EXPECT_EQ(exitTransition->starts, 1u);
    EXPECT_EQ(precondition->starts, 1u);
    EXPECT_TRUE(recorder.Has(kLogWarning, "Difficulty initializing preconditions for brain\\first."));
    EXPECT_EQ(first->Enter(State()), 3);
    brain->Deactivate(true);
    EXPECT_EQ(exitTransition->stops, 1u);
    EXPECT_EQ(exitTransition->unbinds, 2u);  // with its thinker, and as the current one
}

TEST_F(AgentTest, AThinkerRemovedFromTheDatabaseLeavesItsAgentWithoutCurrentThinker)
{
    Activate();
    Destroy(first);
    EXPECT_EQ(brain->GetCurrentThinker(), nullptr);
    EXPECT_EQ(brain->GetThinkers().size(), 2u);
    EXPECT_EQ(Think(), 18002);
    EXPECT_EQ(brain->SwitchToThinker("brain\\second", State()), 0);
    EXPECT_EQ(Think(), 0);
}

TEST_F(AgentTest, ARemovedThinkerNoLongerPassesForRegistered)
{
    bool marked = true;
    first->markAfterRemoval = &marked;
    Destroy(first);
    EXPECT_FALSE(marked);
}

TEST_F(AgentTest, ARemovedAgentLeavesNoBehaviourInTheActiveList)
{
    CAgent* nested = AddAgent(brain, "nested");
    Thinker(nested, "inside");
    nested->AddBehavior(new CTestBehavior());
    auto* own = new CTestBehavior();
    EXPECT_EQ(brain->AddBehavior(own), 0);
    EXPECT_EQ(brain->AddBehavior(own), 1);
    EXPECT_EQ(brain->AddBehavior(nullptr), 1);
    Activate();
    ASSERT_EQ(brain->SwitchToThinker("brain\\nested", State()), 0);
    ASSERT_EQ(State()->mActiveBehaviors.size(), 2u);
    Destroy(nested);
    EXPECT_EQ(State()->mActiveBehaviors, std::vector<CBehavior*>{own});
}

TEST_F(AgentTest, ThinkersTheDatabaseRefusedAreDeletedWithTheirAgent)
{
    int deletions = 0;
    CAgent* nameless = Refused<CAgent>("", brain);
    const struct {
        const char* name;
        CAgent* agent;
    } cases[] = {{"", brain}, {"first", brain}, {"", nameless}};
    for (const auto& c : cases) Refused<CTestThinker>(c.name, c.agent)->deletions = &deletions;
    first->deletions = &deletions;
    Activate();
    Destroy(brain);
    EXPECT_EQ(deletions, 4);  // the three refused and the one the database held
}

TEST_F(AgentTest, TheIdleThinkerStopsTheSubBrainsWhileItIsCurrent)
{
    auto* idle = MakeAIObject<CDoNothingThinker>("idle", brain);
    ASSERT_NE(idle, nullptr);
    ASSERT_EQ(brain->AddThinker(idle), 0);
    CSubBrain* sub = AddBrain<CSubBrain>("turret", AddCraft("gun"));
    Thinker(sub, "aim");
    brain->AddSubBrain(sub);
    Activate();
    ASSERT_EQ(brain->SwitchToThinker("brain\\idle", State()), 0);
    EXPECT_EQ(State()->mSubBrainsActive, 0);
    log.clear();
    Think();
    EXPECT_TRUE(log.empty());
    ASSERT_EQ(brain->SwitchToThinker("brain\\first", State()), 0);
    EXPECT_EQ(State()->mSubBrainsActive, 1);
    log.clear();
    Think();
    EXPECT_EQ(log, (Lines{"think first", "think aim"}));
}

}  // namespace
