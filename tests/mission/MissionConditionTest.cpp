#include "mission/MissionCondition.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/Random.h"
#include "support/MissionTestObjects.h"

namespace {

// Records every status event of the conditions it listens to, with what
// IsPending answered while the event was sent.
class StatusRecorder : public CConditionStatusSink {
public:
    struct Seen {
        uint8_t kind;
        CMissionCondition* condition;
        bool pending;
    };
    bool HandleEvent(CConditionStatusEvent& event, CConditionStatusSource*) override
    {
        seen.push_back({event.kind, event.condition, event.condition->IsPending()});
        return true;
    }
    std::vector<uint8_t> Kinds() const
    {
        std::vector<uint8_t> kinds;
        for (const Seen& s : seen) kinds.push_back(s.kind);
        return kinds;
    }
    std::vector<Seen> seen;
};

class MissionCondition : public ::testing::Test {
protected:
    void TearDown() override
    {
        GetClassManager()->UnregisterObject("Random");
        GetClassManager()->UnregisterObject("MissionMgrTask");
    }

    // A started condition with one recording action "a".
    std::unique_ptr<CTestMessageCondition> MakeStarted()
    {
        auto condition = std::make_unique<CTestMessageCondition>();
        condition->AddAction(new CRecordingAction(journal, "a"));
        condition->Start();
        journal.clear();
        return condition;
    }
    int Executions() const
    {
        int n = 0;
        for (const std::string& entry : journal) n += entry == "a:execute";
        return n;
    }

    std::vector<std::string> journal;
};

TEST_F(MissionCondition, ExecuteIntervalThreeExecutesOnTriggersThreeAndSix)
{
    auto condition = MakeStarted();
    condition->SetRepeats(0);
    condition->SetExecuteInterval(3);
    std::vector<int> executedOn;
    for (int trigger = 1; trigger <= 7; ++trigger) {
        const int before = Executions();
        EXPECT_EQ(condition->Fire(), 0);
        if (Executions() != before) executedOn.push_back(trigger);
    }
    EXPECT_EQ(executedOn, (std::vector<int>{3, 6}));
}

TEST_F(MissionCondition, PercentageOfHundredNeverRollsAndZeroStillExecutesOnARollOfZero)
{
    CRandom random(4242);
    GetClassManager()->RegisterObject("Random", &random);
    auto condition = MakeStarted();
    condition->SetRepeats(0);

    const uint32_t indexBefore = random.GetIndexI();
    for (int i = 0; i < 5; ++i) condition->Fire();
    EXPECT_EQ(Executions(), 5);
    EXPECT_EQ(random.GetIndexI(), indexBefore);

    // A twin of the generator shows which draws are rolls of 0 (below one
    // hundredth of the range); exactly those execute at percentage 0.
    CRandom twin(4242);
    condition->SetExecutePercentage(0);
    journal.clear();
    int zeros = 0;
    for (int i = 0; i < 1000; ++i) {
        zeros += twin.Next() < 42949673u;
        condition->Fire();
    }
    ASSERT_GT(zeros, 0);
    EXPECT_EQ(Executions(), zeros);
}

// The largest draws make a roll of 99, never 100: a condition at 99 percent
// executes on them. Seed 12345's draw number 21476650 is 0xFFFFFFEB, whose
// conversion to float would reach 2^32.
TEST_F(MissionCondition, LargestDrawRollsNinetyNine)
{
    CRandom random(12345), twin(12345);
    for (uint32_t n = 1; n < 21476650u; ++n) {
        random.Next();
        twin.Next();
    }
    ASSERT_EQ(twin.Next(), 0xFFFFFFEBu);
    GetClassManager()->RegisterObject("Random", &random);
    auto condition = MakeStarted();
    condition->SetExecutePercentage(99);
    condition->Fire();
    EXPECT_EQ(Executions(), 1);
}

TEST_F(MissionCondition, RepeatsThreeExecutesThreeTimesAndTheLastEventIsNoLongerPending)
{
    auto condition = MakeStarted();
    condition->SetRepeats(3);
    StatusRecorder recorder;
    condition->AddSink(&recorder);
    for (int i = 0; i < 3; ++i) condition->Fire();
    ASSERT_EQ(recorder.seen.size(), 3u);
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{3, 3, 3}));
    EXPECT_TRUE(recorder.seen[0].pending);
    EXPECT_TRUE(recorder.seen[1].pending);
    EXPECT_FALSE(recorder.seen[2].pending);
    EXPECT_EQ(Executions(), 3);
    EXPECT_TRUE(condition->HasFired());
    condition->RemoveSink(&recorder);
}

TEST_F(MissionCondition, RepeatsZeroStaysPending)
{
    auto condition = MakeStarted();
    condition->SetRepeats(0);
    for (int i = 0; i < 300; ++i) condition->Fire();
    EXPECT_TRUE(condition->IsPending());
    EXPECT_EQ(Executions(), 300);
}

TEST_F(MissionCondition, ATriggerOnARetiredConditionDoesNotEvenCount)
{
    auto condition = MakeStarted();
    condition->SetRepeats(0);
    condition->SetExecuteInterval(3);
    condition->Fire();
    condition->SetDone(true);
    condition->Fire();
    condition->Fire();
    condition->SetDone(false);
    condition->Fire();
    EXPECT_EQ(Executions(), 0);
    condition->Fire();
    EXPECT_EQ(Executions(), 1);
}

TEST_F(MissionCondition, EnableAndDisableAnswerAndSendOnlyOnAChange)
{
    CTestMessageCondition condition;
    StatusRecorder recorder;
    condition.AddSink(&recorder);
    EXPECT_EQ(condition.Enable(), 0);
    EXPECT_EQ(condition.Disable(), 1);
    EXPECT_FALSE(condition.IsEnabled());
    EXPECT_EQ(condition.Disable(), 0);
    EXPECT_EQ(condition.Enable(), 1);
    EXPECT_TRUE(condition.IsEnabled());
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{1, 2}));
    condition.RemoveSink(&recorder);
}

TEST_F(MissionCondition, AddActionRefusesNullAndDuplicatesAndStartsLateActionsAtOnce)
{
    CTestMessageCondition condition;
    auto* early = new CRecordingAction(journal, "early");
    EXPECT_EQ(condition.AddAction(nullptr), 17300);
    EXPECT_EQ(condition.AddAction(early), 0);
    EXPECT_EQ(condition.AddAction(early), 17301);
    EXPECT_TRUE(journal.empty());

    EXPECT_EQ(condition.Start(), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"early:start"}));
    EXPECT_EQ(condition.AddAction(new CRecordingAction(journal, "late")), 0);
    EXPECT_EQ(journal.back(), "late:start");
    condition.Fire();
    journal.clear();
    EXPECT_EQ(condition.Stop(), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"early:stop", "late:stop"}));
    EXPECT_FALSE(condition.IsRunning());
    EXPECT_TRUE(condition.HasFired());
    EXPECT_EQ(condition.GetActions().size(), 2u);
}

TEST_F(MissionCondition, StartClearsFired)
{
    auto condition = MakeStarted();
    condition->SetRepeats(0);
    condition->Fire();
    ASSERT_TRUE(condition->HasFired());
    condition->Stop();
    condition->Start();
    EXPECT_FALSE(condition->HasFired());
}

TEST_F(MissionCondition, ADelayedTriggerGoesToTheManagerAfterItsIntervalAndRunsNothing)
{
    CRecordingMissionMgr manager;
    manager.scheduleResult = 9;
    GetClassManager()->RegisterObject("MissionMgrTask", &manager);
    auto condition = MakeStarted();
    condition->SetExecuteInterval(2);
    condition->SetDelay(1.5f);
    EXPECT_EQ(condition->Fire(), 0);
    EXPECT_TRUE(manager.scheduled.empty());
    EXPECT_EQ(condition->Fire(), 9);
    ASSERT_EQ(manager.scheduled.size(), 1u);
    EXPECT_EQ(manager.scheduled[0].first, condition.get());
    EXPECT_EQ(manager.scheduled[0].second, 1.5f);
    EXPECT_EQ(Executions(), 0);
    EXPECT_EQ(condition->GetRepeats(), 1);

    // The manager brings it back when it is due.
    EXPECT_EQ(condition->ExecuteActions(), 0);
    EXPECT_EQ(Executions(), 1);
}

TEST_F(MissionCondition, ADelayedTriggerWithoutAManagerRunsNothing)
{
    auto condition = MakeStarted();
    condition->SetDelay(1.0f);
    EXPECT_NE(condition->Trigger(), 0);
    EXPECT_EQ(Executions(), 0);
}

TEST_F(MissionCondition, ActionsRunWithTheManagerNotIdleEvenWhenTheyTriggerAnotherCondition)
{
    CRecordingMissionMgr manager;
    GetClassManager()->RegisterObject("MissionMgrTask", &manager);
    std::vector<bool> idleSeen;
    auto inner = MakeStarted();
    auto outer = std::make_unique<CTestMessageCondition>("outer");
    auto* first = new CRecordingAction(journal, "first");
    first->onExecute = [&] {
        idleSeen.push_back(manager.AreActionsIdle());
        inner->Fire();
    };
    auto* second = new CRecordingAction(journal, "second");
    second->onExecute = [&] { idleSeen.push_back(manager.AreActionsIdle()); };
    outer->AddAction(first);
    outer->AddAction(second);
    outer->Start();
    outer->Fire();
    EXPECT_EQ(idleSeen, (std::vector<bool>{false, false}));
    EXPECT_EQ(Executions(), 1);
    EXPECT_TRUE(manager.AreActionsIdle());
}

TEST_F(MissionCondition, DestructionSendsDestroyedThenDeletesTheActions)
{
    auto condition = std::make_unique<CTestMessageCondition>();
    condition->AddAction(new CRecordingAction(journal, "a"));
    condition->AddAction(new CRecordingAction(journal, "b"));
    struct : CConditionStatusSink {
        std::vector<std::string>* journal;
        bool HandleEvent(CConditionStatusEvent& event, CConditionStatusSource*) override
        {
            journal->push_back("event:" + std::to_string(event.kind));
            return true;
        }
    } sink;
    sink.journal = &journal;
    condition->AddSink(&sink);
    condition.reset();
    EXPECT_EQ(journal, (std::vector<std::string>{"event:7", "a:delete", "b:delete"}));
}

TEST_F(MissionCondition, ACompoundTakesOnlyConditionsAsChildren)
{
    struct Compound : CMCondWSubConds {
        int32_t Poll() override { return 0; }
        int32_t AddSubCondition(CMissionCondition* condition) override
        {
            taken.push_back(condition);
            return 5;
        }
        std::vector<CMissionCondition*> taken;
    } compound;
    struct NotACondition : CMissionMgrObject {
        int32_t AddChild(CNamedParentObject*) override { return 0; }
    } other;
    CTestMessageCondition child;
    EXPECT_EQ(compound.AddChild(&other), 1);
    EXPECT_EQ(compound.AddChild(&child), 5);
    EXPECT_EQ(compound.taken, (std::vector<CMissionCondition*>{&child}));
    EXPECT_EQ(child.AddChild(&other), 1);
    EXPECT_EQ(child.GetClassID(), CZOVObject::kClassID);
}

}  // namespace
