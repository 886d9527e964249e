#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "mission/AndCondition.h"
#include "mission/ConditionProxy.h"
#include "mission/NotCondition.h"
#include "mission/OrCondition.h"
#include "mission/SequentialAndCondition.h"
#include "support/MissionMgrFixture.h"

namespace {

class CompoundCondition : public MissionMgrFixture {
protected:
    // A registered test condition with a recording action, handed to the
    // compound as the mission filters do.
    template <class T = CTestMessageCondition>
    T* Sub(CMissionCondition* compound, const std::string& name, uint8_t repeats = 1)
    {
        auto* sub = new T(name);
        sub->SetRepeats(repeats);
        sub->AddAction(new CRecordingAction(journal, name));
        EXPECT_EQ(manager->AddCondition(sub), 0);
        EXPECT_EQ(dynamic_cast<CMissionMgrObject*>(compound)->AddChild(sub), 0);
        return sub;
    }
    // A compound with a recording action, activated top-level.
    template <class T>
    T* Compound(const std::string& name, uint8_t repeats = 0)
    {
        auto* compound = new T;
        compound->SetName(name);
        compound->SetRepeats(repeats);
        compound->AddAction(new CRecordingAction(journal, name));
        EXPECT_EQ(manager->ActivateCondition(compound, 1), 0);
        return compound;
    }
    bool Polled(const CMissionCondition* condition) const
    {
        const auto& polled = manager->GetPolled();
        return std::find(polled.begin(), polled.end(), condition) != polled.end();
    }
};

TEST_F(CompoundCondition, AndTriggersOnceEverySubConditionExecutedAndForgetsUsedUpOnes)
{
    auto* both = Compound<CAndCondition>("both");
    auto* a = Sub(both, "a");
    auto* b = Sub(both, "b");
    a->Fire();
    EXPECT_EQ(Executions("both"), 0);
    EXPECT_EQ(both->GetSubConditions(), (std::vector<CMissionCondition*>{b}));
    b->Fire();
    EXPECT_EQ(Executions("both"), 1);
    // The poll the AND asked for deletes the used-up ones.
    Frames(1);
    EXPECT_EQ(manager->FindCondition("a"), nullptr);
    EXPECT_EQ(manager->FindCondition("b"), nullptr);
    EXPECT_FALSE(Polled(both));
}

TEST_F(CompoundCondition, OrTriggersOnEachExecutionOfEither)
{
    auto* either = Compound<COrCondition>("either");
    auto* a = Sub(either, "a", 0);
    auto* b = Sub(either, "b", 0);
    a->Fire();
    b->Fire();
    a->Fire();
    EXPECT_EQ(Executions("either"), 3);
}

TEST_F(CompoundCondition, SequenceFiresOnlyInOrderAndStartsOver)
{
    auto* seq = Compound<CSequentialAndCondition>("seq");
    auto* a = Sub(seq, "a", 0);
    auto* b = Sub(seq, "b", 0);
    auto* c = Sub(seq, "c", 0);
    EXPECT_TRUE(a->IsRunning());
    EXPECT_FALSE(b->IsRunning());
    b->Fire();
    EXPECT_EQ(Executions("b"), 0);
    for (auto* sub : {a, b}) {
        sub->Fire();
        Frames(1);
    }
    EXPECT_EQ(Executions("seq"), 0);
    c->Fire();
    EXPECT_EQ(Executions("seq"), 1);
    Frames(1);
    // Over again from the first.
    EXPECT_EQ(seq->GetCurrent(), a);
    EXPECT_TRUE(a->IsRunning());
    EXPECT_FALSE(c->IsRunning());
    c->Fire();
    EXPECT_EQ(Executions("c"), 1);
}

// The one just passed is stopped only at the next poll, so it may execute
// again before then: that moves the sequence no further, or a, a, c would
// complete a, b, c without b.
TEST_F(CompoundCondition, SequenceIsNotMovedOnByTheOneItJustPassedExecutingAgain)
{
    auto* seq = Compound<CSequentialAndCondition>("seq");
    auto* a = Sub(seq, "a", 0);
    auto* b = Sub(seq, "b", 0);
    auto* c = Sub(seq, "c", 0);
    a->Fire();
    ASSERT_TRUE(a->IsRunning()) << "stopped before the poll";
    a->Fire();
    EXPECT_EQ(seq->GetCurrent(), b);
    EXPECT_FALSE(c->IsRunning());
    c->Fire();
    Frames(1);
    EXPECT_FALSE(a->IsRunning());
    EXPECT_EQ(Executions("a"), 2);
    EXPECT_EQ(Executions("c"), 0);
    EXPECT_EQ(Executions("seq"), 0);
    b->Fire();
    c->Fire();
    EXPECT_EQ(Executions("seq"), 1);
}

TEST_F(CompoundCondition, SequenceWhoseOnlySubConditionFiresTwiceBeforeThePollDeletesItOnce)
{
    auto* seq = Compound<CSequentialAndCondition>("seq");
    auto* once = Sub(seq, "once", 2);
    once->Fire();
    once->Fire();
    EXPECT_EQ(Executions("seq"), 2);
    Frames(1);
    EXPECT_EQ(manager->FindCondition("once"), nullptr);
    EXPECT_TRUE(seq->GetSubConditions().empty());
}

TEST_F(CompoundCondition, NotTriggersWhenItsSubConditionBecomesUnsatisfiableAndStaysRegistered)
{
    auto* calm = Compound<CNotCondition>("calm");
    auto* alarm = Sub(calm, "alarm", 0);
    CConditionStatusEvent gone{CConditionStatusEvent::kUnsatisfiable, alarm};
    calm->HandleEvent(gone, alarm);
    EXPECT_EQ(Executions("calm"), 1);
    Frames(2);
    EXPECT_EQ(manager->FindCondition("calm"), calm);
    EXPECT_EQ(calm->GetRepeats(), 0);
}

TEST_F(CompoundCondition, NotOfAConditionThatExecutesIsRetiredWithoutExecuting)
{
    auto* never = Compound<CNotCondition>("never");
    auto* watched = Sub(never, "watched", 0);
    EXPECT_TRUE(never->HasFired());
    watched->Fire();
    EXPECT_FALSE(never->HasFired());
    Frames(1);
    EXPECT_EQ(manager->FindCondition("never"), nullptr);
    EXPECT_EQ(Executions("never"), 0);
}

TEST_F(CompoundCondition, ProxyStartedBeforeItsTargetBindsWhenTheTargetRegisters)
{
    auto* proxy = new CConditionProxy;
    proxy->SetName("proxy");
    proxy->SetRepeats(0);
    proxy->SetEventName("target");
    proxy->AddAction(new CRecordingAction(journal, "proxy"));
    manager->ActivateCondition(proxy, 1);
    EXPECT_EQ(proxy->GetTarget(), nullptr);
    auto* target = Activate("target", 2);
    EXPECT_EQ(proxy->GetTarget(), target);
    EXPECT_EQ(proxy->GetRepeats(), 2);
    target->Fire();
    EXPECT_EQ(Executions("proxy"), 1);
}

TEST_F(CompoundCondition, ProxyTakesTheRepeatsOfATargetThatCanFireAgain)
{
    Activate("target", 2);
    auto* proxy = new CConditionProxy;
    proxy->SetName("proxy");
    proxy->SetRepeats(0);
    proxy->SetEventName("target");
    manager->ActivateCondition(proxy, 1);
    EXPECT_EQ(proxy->GetRepeats(), 2);
}

TEST_F(CompoundCondition, AndWithAPolledSubConditionStaysOnTheManagersPolledList)
{
    auto* both = Compound<CAndCondition>("both");
    auto* polled = Sub<CTestPolledCondition>(both, "polled", 0);
    Sub(both, "plain", 0);
    EXPECT_TRUE(Polled(both));
    // Paused and resumed: started again by the manager.
    manager->OnPause(true);
    manager->OnPause(false);
    Frames(2);
    EXPECT_TRUE(Polled(both));
    EXPECT_EQ(polled->polls, 2);
}

TEST_F(CompoundCondition, ProxiesStandingForEachOtherDoNotFireWithoutEnd)
{
    auto* first = new CConditionProxy;
    first->SetName("first");
    first->SetRepeats(0);
    first->SetEventName("second");
    auto* second = new CConditionProxy;
    second->SetName("second");
    second->SetRepeats(0);
    second->SetEventName("first");
    first->AddAction(new CRecordingAction(journal, "first"));
    manager->ActivateCondition(first, 1);
    manager->ActivateCondition(second, 1);
    first->Trigger();
    EXPECT_EQ(Executions("first"), 2);

    // A proxy of the AND it belongs to hears the AND become unsatisfiable.
    auto* loop = Compound<CAndCondition>("loop");
    auto* self = new CConditionProxy;
    self->SetName("self");
    self->SetEventName("loop");
    manager->AddCondition(self);
    loop->AddChild(self);
    manager->DestroyCondition(Sub(loop, "other"));
    EXPECT_EQ(self->GetTarget(), loop);
}

// Compounds and their sub-conditions deleted in every order; the
// sanitizers watch that no deleted condition is touched.
TEST_F(CompoundCondition, MissionClearedWithSubConditionsQueuedPendingAndParked)
{
    CTestMissionPlayerInfo info;
    info.SetNumPlayers(1);
    GetClassManager()->RegisterObject("MissionPlayerInfo", &info);
    auto* both = Compound<CAndCondition>("both");
    auto* seq = Compound<CSequentialAndCondition>("seq");
    auto* either = Compound<COrCondition>("either");
    auto* never = Compound<CNotCondition>("never");
    Sub(both, "queued")->Fire();
    Sub(both, "waiting");
    Sub(seq, "pending")->Fire();
    Sub(seq, "next");
    for (CMissionCondition* compound : std::vector<CMissionCondition*>{both, seq, either, never}) {
        auto* parked = new CTestMessageCondition("parked");
        parked->SetNumPlayerValidity(2);
        manager->AddCondition(parked);
        EXPECT_EQ(dynamic_cast<CMissionMgrObject*>(compound)->AddChild(parked), 0);
    }
    EXPECT_EQ(both->GetDeleteQueue().size(), 1u);
    manager->ClearConditions();
    manager->ClearMissionData();
    EXPECT_EQ(manager->GetConditionCount(), 0u);
    EXPECT_TRUE(manager->GetParked().empty());
}

TEST_F(CompoundCondition, ClearingTheMissionRunsNothingForASubConditionDeletedFirst)
{
    // Still running when the data goes (started again by a delayed
    // execution, say): whichever of each pair goes first, no NOT executes.
    for (int i = 0; i < 8; ++i) {
        auto* never = Compound<CNotCondition>("never" + std::to_string(i));
        never->SetDelay(1.0f);
        Sub(never, "watched" + std::to_string(i));
    }
    manager->ClearMissionData();
    EXPECT_TRUE(manager->AreQueuesEmpty());
    EXPECT_TRUE(manager->GetDelayQueue().empty());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Executions("never" + std::to_string(i)), 0);
}

TEST_F(CompoundCondition, ASubConditionsActionDestroyingItsSiblingDuringThePoll)
{
    for (auto* either : {static_cast<CMissionCondition*>(Compound<COrCondition>("either")),
                         static_cast<CMissionCondition*>(Compound<CAndCondition>("both"))}) {
        const std::string secondName = either->GetName() + "second";
        auto* first = Sub<CTestPolledCondition>(either, either->GetName() + "first", 0);
        auto* second = Sub<CTestPolledCondition>(either, secondName, 0);
        first->answer = 1;
        second->answer = 1;
        auto* action = new CDestroyEvent;
        action->SetEventName(secondName);
        first->AddAction(action);
        Frames(2);
        EXPECT_EQ(manager->FindCondition(secondName), nullptr);
        EXPECT_GE(Executions(either->GetName()), 1);
    }
    manager->ClearConditions();
    manager->ClearMissionData();
}

TEST_F(CompoundCondition, ProxyOutlivesItsTargetAndCompoundsOutliveOrPrecedeTheirSubConditions)
{
    auto* target = Activate("target", 0);
    auto* proxy = new CConditionProxy;
    proxy->SetName("proxy");
    proxy->SetEventName("target");
    manager->ActivateCondition(proxy, 1);
    manager->DestroyCondition(target);
    EXPECT_EQ(proxy->GetTarget(), nullptr);
    manager->DestroyCondition(proxy);

    // Each compound deleted before its sub-condition, and after it.
    const std::vector<std::function<CMissionCondition*(const std::string&)>> kinds = {
        [this](const std::string& name) { return Compound<CAndCondition>(name); },
        [this](const std::string& name) { return Compound<COrCondition>(name); },
        [this](const std::string& name) { return Compound<CSequentialAndCondition>(name); },
        [this](const std::string& name) { return Compound<CNotCondition>(name); },
    };
    for (const auto& make : kinds) {
        CMissionCondition* early = make("early");
        CMissionCondition* orphan = Sub(early, "orphan");
        manager->DestroyCondition(early);
        manager->DestroyCondition(orphan);
        CMissionCondition* late = make("late");
        manager->DestroyCondition(Sub(late, "first"));
        manager->DestroyCondition(late);
    }
    EXPECT_EQ(manager->GetConditionCount(), 0u);
}

}  // namespace
