#include "mission/MissionMgrTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/TaskManager.h"
#include "mission/ChainEventAction.h"
#include "support/FakeInputDevice.h"
#include "support/LogRecorder.h"
#include "support/MissionMgrFixture.h"
#include "support/MissionTestObjects.h"

namespace {

using MissionMgr = MissionMgrFixture;

TEST_F(MissionMgr, RegistersUnderItsNameAndAnswersItsKind)
{
    EXPECT_EQ(FindNamedObject<CMissionMgrTask>("MissionMgrTask"), manager.get());
    EXPECT_EQ(FindMissionMgr(), manager.get());
    EXPECT_TRUE(manager->IsKindOf(19000));
    EXPECT_TRUE(manager->IsKindOf(CTask::kClassID));
    EXPECT_EQ(manager->GetLevelOfDifficulty(), "medium");
}

// The lookup is kept between calls: it must follow the name to whatever is
// registered under it now.
TEST_F(MissionMgr, TheManagerLookupFollowsTheRegisteredName)
{
    ASSERT_EQ(FindMissionMgr(), manager.get());
    auto* classes = GetClassManager();
    classes->UnregisterObject("MissionMgrTask");
    EXPECT_EQ(FindMissionMgr(), nullptr);
    EXPECT_FALSE(IsParkedByMissionMgr(nullptr));
    CTestMissionPlayerInfo other;
    classes->RegisterObject("MissionMgrTask", &other);
    EXPECT_EQ(FindMissionMgr(), nullptr);
    classes->UnregisterObject("MissionMgrTask");
    CMissionMgrTask second;
    EXPECT_EQ(FindMissionMgr(), &second);
    auto* duo = new CTestMessageCondition("duo");
    duo->SetNumPlayerValidity(2);
    EXPECT_TRUE(IsParkedByMissionMgr(duo));
    EXPECT_EQ(second.ActivateCondition(duo, 1), 0);
    classes->UnregisterObject("MissionMgrTask");
    classes->RegisterObject("MissionMgrTask", manager.get());
    EXPECT_EQ(FindMissionMgr(), manager.get());
}

TEST_F(MissionMgr, NameClashesAreRenamedWithTheFirstFreeNumber)
{
    for (const char* name : {"Alarm", "alarm", "ALARM", "", ""}) {
        auto* condition = new CTestMessageCondition(name);
        EXPECT_EQ(manager->AddCondition(condition), 0);
    }
    for (const char* name : {"alarm", "alarm0", "alarm1", "event", "event0"})
        EXPECT_NE(manager->FindCondition(name), nullptr) << name;
    // Found by the name as given: blanks around it and case do not count.
    EXPECT_EQ(manager->FindCondition(" \tALARM0 \r\n"), manager->FindCondition("alarm0"));
    EXPECT_EQ(manager->FindCondition("alarm 0"), nullptr);
    EXPECT_EQ(manager->AddCondition(nullptr), 1);
}

// Siblings of one name are numbered in a row; a number freed since, or given
// to a condition that was parked rather than registered, is the first free
// one again.
TEST_F(MissionMgr, TheFirstFreeNumberIsFoundAgainAfterARemovalOrAParking)
{
    const auto add = [&](const char* name, uint8_t validity = 0) {
        auto* condition = new CTestMessageCondition(name);
        condition->SetNumPlayerValidity(validity);
        EXPECT_EQ(manager->AddCondition(condition), 0);
        return condition;
    };
    add("a");
    CMissionCondition* first = add("a");
    add("a");
    add("a");
    EXPECT_EQ(first->GetName(), "a0");
    EXPECT_EQ(manager->DestroyCondition(first), 0);
    EXPECT_EQ(add("a")->GetName(), "a0");
    EXPECT_EQ(add("a")->GetName(), "a3");
    add("b");
    EXPECT_EQ(add("b")->GetName(), "b0");
    add("A4");
    EXPECT_EQ(add("a")->GetName(), "a5");

    CTestMissionPlayerInfo info;
    info.SetNumPlayers(2);
    GetClassManager()->RegisterObject("MissionPlayerInfo", &info);
    CMissionCondition* parked = add("a", 1);
    EXPECT_EQ(parked->GetName(), "a6");
    EXPECT_EQ(manager->GetParked(), (std::vector<CMissionCondition*>{parked}));
    EXPECT_EQ(add("a")->GetName(), "a6");
    EXPECT_EQ(add("a")->GetName(), "a7");
}

TEST_F(MissionMgr, PlayerValidityParksConditionsByThePlayerCount)
{
    auto* duo = new CTestMessageCondition("duo");
    duo->SetNumPlayerValidity(2);
    EXPECT_EQ(manager->ActivateCondition(duo, 1), 0);
    EXPECT_EQ(manager->GetParked(), (std::vector<CMissionCondition*>{duo}));
    EXPECT_EQ(manager->FindCondition("duo"), nullptr);
    EXPECT_FALSE(duo->IsRunning());
    EXPECT_FALSE(duo->HasSinks());

    CTestMissionPlayerInfo info;
    info.SetNumPlayers(2);
    GetClassManager()->RegisterObject("MissionPlayerInfo", &info);
    auto* pair = new CTestMessageCondition("pair");
    pair->SetNumPlayerValidity(2);
    auto* solo = new CTestMessageCondition("solo");
    solo->SetNumPlayerValidity(1);
    EXPECT_EQ(manager->ActivateCondition(pair, 1), 0);
    EXPECT_EQ(manager->ActivateCondition(solo, 1), 0);
    EXPECT_EQ(manager->FindCondition("pair"), pair);
    EXPECT_TRUE(pair->IsRunning());
    EXPECT_EQ(manager->GetParked().size(), 2u);
    CLogRecorder log;
    manager->PrintConditions(false, "", true);
    EXPECT_EQ(log.lines.size(), 4u);
    EXPECT_TRUE(log.Has(4, "pair"));
    EXPECT_FALSE(log.Has(4, "duo"));
}

TEST_F(MissionMgr, ALastExecutionInThePolledPassRetiresAndIsDeletedNextFrame)
{
    auto* polled = Activate<CTestPolledCondition>("polled");
    polled->answer = 1;
    Frames(1);
    EXPECT_EQ(Executions("polled"), 1);
    EXPECT_TRUE(polled->IsDone());
    EXPECT_EQ(polled->Trigger(), 0);
    EXPECT_EQ(Executions("polled"), 1);
    EXPECT_EQ(manager->FindCondition("polled"), polled);
    Frames(1);
    EXPECT_EQ(manager->FindCondition("polled"), nullptr);
    EXPECT_EQ(journal.back(), "polled:delete");
}

TEST_F(MissionMgr, ADisabledConditionStopsNextFrameUnlessEnabledFirst)
{
    auto* condition = Activate("c", 0);
    condition->Disable();
    EXPECT_TRUE(condition->IsRunning());
    Frames(1);
    EXPECT_FALSE(condition->IsRunning());

    condition->Enable();
    EXPECT_TRUE(condition->IsRunning());
    condition->Disable();
    condition->Enable();
    Frames(1);
    EXPECT_TRUE(condition->IsRunning());
}

TEST_F(MissionMgr, DelayedConditionsDueTogetherRunInReverseOrderOfScheduling)
{
    auto* first = Activate("first");
    auto* second = Activate("second");
    first->SetDelay(0.02f);
    second->SetDelay(0.02f);
    first->Fire();
    second->Fire();
    EXPECT_EQ(manager->GetDelayQueue(), (std::vector<CMissionCondition*>{second, first}));
    journal.clear();
    Frames(3);
    EXPECT_EQ(journal, (std::vector<std::string>{"first:stop", "second:stop", "second:execute", "second:stop",
                                                 "second:delete", "first:execute", "first:stop", "first:delete"}));
}

TEST_F(MissionMgr, ADelayedConditionWithRepeatsThreeExecutesThreeTimes)
{
    auto* condition = Activate("late", 3);
    condition->SetDelay(0.05f);
    for (int round = 0; round < 5 && manager->FindCondition("late"); ++round) {
        condition->Fire();
        Frames(5);
    }
    EXPECT_EQ(Executions("late"), 3);
    EXPECT_EQ(manager->FindCondition("late"), nullptr);
}

TEST_F(MissionMgr, NothingRunsWithoutGameTimeOrWhileSuspended)
{
    auto* polled = Activate<CTestPolledCondition>("p", 0);
    Frames(2, 0.0f);
    EXPECT_EQ(polled->polls, 0);
    tasks.SuspendTask("MissionMgr");
    Frames(2);
    EXPECT_EQ(polled->polls, 0);
    EXPECT_FALSE(polled->IsRunning());
    tasks.ResumeTask("MissionMgr");
    EXPECT_TRUE(polled->IsRunning());
    Frames(2);
    EXPECT_EQ(polled->polls, 2);
}

TEST_F(MissionMgr, PauseStopsTopLevelConditionsThatStopWhenPaused)
{
    auto* stops = Activate("stops", 0);
    auto* keeps = Activate("keeps", 0);
    keeps->SetStopsWhenPaused(false);
    manager->OnPause(true);
    EXPECT_FALSE(stops->IsRunning());
    EXPECT_TRUE(keeps->IsRunning());
    auto* late = Activate("late", 0);
    EXPECT_FALSE(late->IsRunning());
    manager->OnPause(false);
    EXPECT_TRUE(stops->IsRunning());
    EXPECT_TRUE(late->IsRunning());
}

// Deletion in every state the manager keeps a condition in: each is
// destroyed while queued there, and nothing touches it afterwards (the
// sanitizer build watches).
TEST_F(MissionMgr, DestroysAConditionInEveryStateWithoutTouchingItAfterwards)
{
    auto* stopping = Activate("stopping", 0);
    stopping->Disable();
    auto* unpolling = Activate<CTestPolledCondition>("unpolling", 0);
    CConditionStatusEvent pollingDone{CConditionStatusEvent::kPollingDone, unpolling};
    manager->HandleEvent(pollingDone, unpolling);
    auto* delayed = Activate("delayed");
    delayed->SetDelay(10.0f);
    delayed->Fire();
    auto* retired = Activate("retired");
    retired->Fire();
    auto* parked = new CTestMessageCondition("parked");
    parked->SetNumPlayerValidity(2);
    manager->ActivateCondition(parked, 1);
    auto* chained = new CTestMessageCondition("chained");
    manager->AddCondition(chained);
    CChainEventAction chain;
    chain.AddChild(chained);
    chain.Start();
    const std::vector<CMissionCondition*> all = {stopping, unpolling, delayed, retired, parked, chained};
    for (CMissionCondition* condition : all) EXPECT_EQ(manager->DestroyCondition(condition), 0);
    EXPECT_TRUE(chain.GetChainedConditions().empty());
    EXPECT_TRUE(manager->GetParked().empty());
    EXPECT_TRUE(manager->AreQueuesEmpty());
    EXPECT_EQ(manager->GetConditionCount(), 0u);
    Frames(2);
}

// Kinds that listen to the manager's timers from before they start: parked,
// dormant, delayed or destroyed by their own actions during the timer event,
// none is heard from after it is deleted.
TEST_F(MissionMgr, ConditionsListeningBeforeTheyStartLeaveNoSinkBehind)
{
    auto listen = [&](CTestMessageCondition* condition) {
        condition->ListenTo(manager.get());
        condition->AddAction(new CRecordingAction(journal, condition->GetName()));
        return condition;
    };
    auto* parked = listen(new CTestMessageCondition("parked"));
    parked->SetNumPlayerValidity(2);
    manager->ActivateCondition(parked, 1);
    manager->AddCondition(listen(new CTestMessageCondition("dormant")));
    auto* delayed = listen(new CTestMessageCondition("delayed"));
    delayed->SetDelay(10.0f);
    manager->ActivateCondition(delayed, 1);
    auto* self = listen(new CTestMessageCondition("self"));
    self->SetRepeats(0);
    auto* destroyer = new CRecordingAction(journal, "destroyer");
    destroyer->onExecute = [&] { manager->DestroyCondition(self); };
    self->AddAction(destroyer);
    manager->ActivateCondition(self, 1);

    manager->StartMissionTimer("delayed");
    manager->StartMissionTimer("self");
    EXPECT_EQ(Executions("self"), 1);
    EXPECT_EQ(Executions("delayed"), 0);
    Frames(1);
    EXPECT_EQ(manager->FindCondition("self"), nullptr);
    manager->ClearConditions();
    manager->ClearMissionData();
    EXPECT_FALSE(manager->CMissionTimerSource::HasSinks());
    manager->StartMissionTimer("parked");
    EXPECT_EQ(Executions("parked"), 0);
}

// Registered in a one-player game, activated by a chain after a second
// player joined: they are ruled out, stay registered, never start and are
// deleted once each, beside one parked when it was registered.
TEST_F(MissionMgr, ConditionsRuledOutAtActivationAreDeletedOnce)
{
    std::vector<CMissionCondition*> singles;
    for (const char* name : {"first", "second"}) {
        auto* single = new CTestMessageCondition(name);
        single->SetNumPlayerValidity(1);
        single->AddAction(new CRecordingAction(journal, name));
        ASSERT_EQ(manager->AddCondition(single), 0);
        singles.push_back(single);
    }
    CTestMissionPlayerInfo info;
    info.SetNumPlayers(2);
    GetClassManager()->RegisterObject("MissionPlayerInfo", &info);
    for (CMissionCondition* single : singles) {
        EXPECT_EQ(manager->ActivateCondition(single, 0), 0);
        EXPECT_FALSE(single->IsRunning());
    }
    auto* parked = new CTestMessageCondition("parked");
    parked->SetNumPlayerValidity(1);
    parked->AddAction(new CRecordingAction(journal, "parked"));
    EXPECT_EQ(manager->ActivateCondition(parked, 1), 0);
    EXPECT_EQ(manager->GetTopLevelCount(), 0u);
    manager->ClearConditions();
    manager->ClearMissionData();
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (std::vector<std::string>{"first:delete", "parked:delete", "second:delete"}));
}

TEST_F(MissionMgr, AConditionDestroyedByItsOwnActionsGoesAfterThem)
{
    auto* self = Activate("self", 0);
    auto* action = new CRecordingAction(journal, "destroyer");
    action->onExecute = [&] { manager->DestroyCondition(self); };
    self->AddAction(action);
    self->AddAction(new CRecordingAction(journal, "after"));
    self->Fire();
    EXPECT_EQ(Executions("after"), 1);
    EXPECT_TRUE(self->IsDone());
    Frames(1);
    EXPECT_EQ(manager->FindCondition("self"), nullptr);
}

// A condition that triggers as it starts, as one a chain wakes may.
class CTriggersOnStart : public CTestMessageCondition {
public:
    using CTestMessageCondition::CTestMessageCondition;
    int32_t Start() override
    {
        const int32_t started = CTestMessageCondition::Start();
        Trigger();
        return started;
    }
};

// Where a condition's actions (or the mission-load actions) run when one of
// them takes the whole mission down, as a line that unloads or replaces the
// mission does.
enum class EUnloadSite { kPolledPass, kMessage, kDelayedExecution, kChain, kMissionLoadActions };

struct UnloadSiteCase {
    const char* name;
    EUnloadSite site;
    friend void PrintTo(const UnloadSiteCase& c, std::ostream* os) { *os << c.name; }
};

class MissionUnloadedByItsActions : public MissionMgrFixture, public testing::WithParamInterface<UnloadSiteCase> {
protected:
    // The actions "taker" (takes the mission down as the overseer's unload
    // does, and activates the next mission's polled condition "next") and
    // "after" (the next action of the same list).
    void Arm(CMissionCondition* condition)
    {
        auto* taker = new CRecordingAction(journal, "taker");
        taker->onExecute = [this] {
            manager->ClearConditions();
            manager->ClearMissionData();
            Activate<CTestPolledCondition>("next", 0)->answer = 1;
        };
        condition->AddAction(taker);
        condition->AddAction(new CRecordingAction(journal, "after"));
    }
    bool Has(const std::string& entry) const
    {
        return std::find(journal.begin(), journal.end(), entry) != journal.end();
    }
};

TEST_P(MissionUnloadedByItsActions, StopsTheWalkAndIsDeletedOnceTheActionsAreBack)
{
    auto* bystander = Activate<CTestPolledCondition>("bystander", 0);
    CTestPolledCondition* later = nullptr;
    switch (GetParam().site) {
    case EUnloadSite::kPolledPass: {
        auto* polled = Activate<CTestPolledCondition>("polled", 0);
        Arm(polled);
        polled->answer = 1;
        later = Activate<CTestPolledCondition>("later", 0);
        Frames(1);
        break;
    }
    case EUnloadSite::kMessage: {
        auto* message = Activate("message", 0);
        Arm(message);
        message->Fire();
        break;
    }
    case EUnloadSite::kDelayedExecution: {
        auto* delayed = Activate("delayed", 0);
        Arm(delayed);
        delayed->SetDelay(0.05f);
        auto* alongside = Activate("alongside", 0);
        alongside->SetDelay(0.05f);
        // Due together, the later scheduled runs first.
        alongside->Fire();
        delayed->Fire();
        for (int frame = 0; frame < 20 && !Has("taker:execute"); ++frame) Frames(1);
        EXPECT_EQ(Executions("alongside"), 0) << "the delayed executions were the mission's";
        break;
    }
    case EUnloadSite::kChain: {
        auto* starter = Activate("starter", 0);
        auto* woken = new CTriggersOnStart("woken");
        Arm(woken);
        auto* second = new CTriggersOnStart("second");
        second->AddAction(new CRecordingAction(journal, "second"));
        ASSERT_EQ(manager->AddCondition(woken), 0);
        ASSERT_EQ(manager->AddCondition(second), 0);
        auto* chain = new CChainEventAction;
        chain->AddChild(woken);
        chain->AddChild(second);
        starter->AddAction(chain);
        starter->Fire();
        EXPECT_EQ(Executions("second"), 0) << "the chain's rest was the mission's";
        break;
    }
    case EUnloadSite::kMissionLoadActions: {
        auto* first = new CRecordingAction(journal, "first");
        first->onExecute = [this] {
            manager->ClearConditions();
            manager->ClearMissionData();
            Activate<CTestPolledCondition>("next", 0)->answer = 1;
        };
        manager->AddMissionLoadAction(first);
        manager->AddMissionLoadAction(new CRecordingAction(journal, "after"));
        manager->RunMissionLoadActions();
        EXPECT_TRUE(manager->AreActionsIdle());
        manager->DeleteMissionLoadActions();
        EXPECT_TRUE(Has("first:execute"));
        EXPECT_FALSE(Has("first:delete"));
        break;
    }
    }
    ASSERT_TRUE(Has("taker:execute") || Has("first:execute"));
    // The rest of the walk was the mission's, and what it walked is still
    // there: deleted once the actions are back, at the next frame.
    EXPECT_EQ(Executions("after"), 0);
    if (later) {
        EXPECT_EQ(later->polls, 0);
    }
    if (GetParam().site == EUnloadSite::kPolledPass) {
        EXPECT_EQ(bystander->polls, 1);
    }
    EXPECT_FALSE(Has("bystander:delete"));
    EXPECT_FALSE(Has("taker:delete"));
    EXPECT_EQ(Executions("next"), 0);
    // The next mission's condition alone is in the tables.
    EXPECT_EQ(manager->GetConditionCount(), 1u);
    EXPECT_NE(manager->FindCondition("next"), nullptr);
    EXPECT_GT(manager->GetUnloadedCount(), 0u);
    EXPECT_TRUE(manager->AreActionsIdle());

    Frames(1);
    EXPECT_EQ(manager->GetUnloadedCount(), 0u);
    EXPECT_TRUE(Has("bystander:delete"));
    EXPECT_TRUE(Has("after:delete"));
    EXPECT_EQ(Executions("next"), 1);
    EXPECT_EQ(Executions("after"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sites, MissionUnloadedByItsActions,
    testing::Values(UnloadSiteCase{"PolledPass", EUnloadSite::kPolledPass},
                    UnloadSiteCase{"Message", EUnloadSite::kMessage},
                    UnloadSiteCase{"DelayedExecution", EUnloadSite::kDelayedExecution},
                    UnloadSiteCase{"Chain", EUnloadSite::kChain},
                    UnloadSiteCase{"MissionLoadActions", EUnloadSite::kMissionLoadActions}),
    [](const testing::TestParamInfo<UnloadSiteCase>& info) { return std::string(info.param.name); });

TEST_F(MissionMgr, ClearingLeavesEveryTableAndQueueEmpty)
{
    auto* stopping = Activate("stopping", 0);
    stopping->Disable();
    auto* delayed = Activate("delayed");
    delayed->SetDelay(10.0f);
    delayed->Fire();
    Activate("retired")->Fire();
    Activate<CTestPolledCondition>("polled", 0);
    auto* parked = new CTestMessageCondition("parked");
    parked->SetNumPlayerValidity(2);
    manager->ActivateCondition(parked, 1);
    manager->ClearConditions();
    manager->ClearMissionData();
    EXPECT_TRUE(manager->AreQueuesEmpty());
    EXPECT_EQ(manager->GetConditionCount(), 0u);
    EXPECT_EQ(manager->GetTopLevelCount(), 0u);
    EXPECT_TRUE(manager->GetPolled().empty());
    EXPECT_TRUE(manager->GetParked().empty());
    CLogRecorder log;
    manager->PrintConditions(true, "", true);
    EXPECT_EQ(log.lines.size(), 3u);
    Frames(1);
}

TEST_F(MissionMgr, ShowsConditionsPlainAndVerbose)
{
    auto* polled = Activate<CTestPolledCondition>("Beta", 0);
    polled->SetDelay(1.5f);
    auto* message = Activate("alpha", 2);
    message->SetNumPlayerValidity(1);
    CLogRecorder log;
    manager->PrintConditions(false, "", false);
    manager->PrintConditions(true, "", false);
    manager->PrintConditions(true, "ghost", false);
    std::vector<std::string> lines;
    for (const auto& [level, line] : log.lines) {
        EXPECT_EQ(level, 4);
        lines.push_back(line);
    }
    const std::string rule = "-------------------------- ";
    const std::string head = "MISSION MANAGER CONDITIONS:";
    EXPECT_EQ(lines, (std::vector<std::string>{
                         head, rule, "Beta", "alpha", rule,
                         head, rule,
                         "Beta is a POLLED event with current status false, ",
                         "    delay-time 1.500000, repeat-count 0, enabled true, single/multi/all: All.",
                         "Beta is in the list of polled conditions. ",
                         "alpha is a message-driven event with current status false. ",
                         "    delay-time 0.000000, repeat-count 2, enabled true, single/multi/all: Single.",
                         rule,
                         head, rule, "ghost IS NOT LOOKUPABLE!!!!!!!!!!!", rule}));
}

TEST_F(MissionMgr, TimerEventsReachEverySink)
{
    struct : CMissionTimerSink {
        std::vector<std::string> seen;
        bool HandleEvent(CMissionTimerEvent& event, CMissionTimerSource*) override
        {
            seen.push_back(event.timerName + ":" + std::to_string(event.action));
            return true;
        }
    } sink;
    manager->CMissionTimerSource::AddSink(&sink);
    manager->StartMissionTimer("clock");
    manager->StopMissionTimer("clock");
    manager->ResetMissionTimer("other");
    EXPECT_EQ(sink.seen, (std::vector<std::string>{"clock:0", "clock:1", "other:2"}));
    manager->CMissionTimerSource::RemoveSink(&sink);
}

}  // namespace

namespace {

TEST_F(MissionMgr, ReplacementScriptsAreJoinedPerKnownClass)
{
    EXPECT_EQ(manager->AddReplacementConScript("CNoSuchClass", "a.con"), 1);
    EXPECT_EQ(manager->AddReplacementConScript("CPerformance", "first.con"), 0);
    EXPECT_EQ(manager->AddReplacementConScript("CPerformance", "second.con"), 0);
    EXPECT_EQ(manager->GetPlayerConScripts("CPerformance"), "first.con|second.con");
    EXPECT_EQ(manager->GetPlayerConScripts("CNoSuchClass"), "");
    EXPECT_EQ(manager->GetPlayerConScripts("CRandom"), "");
}

TEST_F(MissionMgr, ThePlayerOneReplacementReadsEmptyWhileSuspended)
{
    manager->SetPlayer1Replacement("CBonusCraft");
    EXPECT_TRUE(manager->IsReplacementSuspended());
    EXPECT_EQ(manager->GetPlayer1Replacement(), "");
    manager->SetReplacementSuspended(false);
    EXPECT_EQ(manager->GetPlayer1Replacement(), "CBonusCraft");
    manager->SetPlayer2Replacement(std::string(80, 'x'));
    EXPECT_EQ(manager->GetPlayer2Replacement(), std::string(63, 'x'));
}

TEST_F(MissionMgr, StatusAndGoalDumpsFrameTheirTables)
{
    CLogRecorder log;
    manager->PrintStatusData();
    manager->PrintGoalData();
    const std::string rule(50, '-');
    std::vector<std::string> lines;
    for (const auto& [level, line] : log.lines) {
        EXPECT_EQ(level, 4);
        lines.push_back(line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{rule, "                    STATUS DATA", rule, rule, rule,
                                               "                    GOAL DATA", rule, rule}));
}

}  // namespace
