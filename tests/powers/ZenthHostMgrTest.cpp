#include "powers/ZenthHostMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "core/TaskManager.h"
#include "core/TickCounter.h"
#include "platform/kernel/Timer.h"
#include "support/ZenthFixture.h"

namespace {

// The manager as the game runs it: the task "ZenthHosts" of a real task
// manager whose timer the test moves by hand, one frame per length.
class ZenthHostMgrTest : public ZenthFixture, public CEventSink<CFramePulseEvent> {
protected:
    void SetUp() override
    {
        ZenthFixture::SetUp();
        ResetKernelTimer();
        ResetTickCounter();
        SetKernelClockSource([this] { return now; });
        // Made after the timer is reset: its stopwatch starts the tick
        // counter.
        taskManager = std::make_unique<CTaskManager>();
        ASSERT_EQ(taskManager->AddTask("ZenthHosts", &hosts, 0, CTaskManager::kTaskAtEnd), 0);
        ASSERT_EQ(taskManager->Start(), 0);
        taskManager->StartGameClock();
        taskManager->CFramePulseEventSource::AddSink(this);
        // The tick counter starts with the first stopwatch: a loop from
        // tick 0 would see no time in its first frames.
        now += 1000000;
    }
    void TearDown() override
    {
        taskManager->CFramePulseEventSource::RemoveSink(this);
        taskManager->RemoveAllTasks();
        taskManager.reset();
        ZenthFixture::TearDown();
        ResetKernelTimer();
        ResetTickCounter();
    }
    // One frame without time (the loop measures from its start), then one
    // frame for each length.
    void Run(std::vector<float> lengths)
    {
        frameLengths = std::move(lengths);
        frame = 0;
        taskManager->Run();
    }
    bool HandleEvent(CFramePulseEvent&, CEventSource<CEventSink<CFramePulseEvent>, CFramePulseEvent>*) override
    {
        if (frame < frameLengths.size())
            now += static_cast<uint64_t>(MsToTicks(frameLengths[frame]));
        else
            taskManager->Stop();
        ++frame;
        return true;
    }

    uint64_t now = 0;
    std::unique_ptr<CTaskManager> taskManager;
    std::vector<float> frameLengths;
    size_t frame = 0;
};

TEST_F(ZenthHostMgrTest, FramesUpdateEveryHostInGameSeconds)
{
    CZenthHost* host = AddPoweredCraft("ship", StandardBundle());
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    Run({100.0f, 150.0f});
    EXPECT_NEAR(host->GetCoalesceTime(), 0.25f, 1e-3f);
}

TEST_F(ZenthHostMgrTest, AFrameWithoutGameTimeUpdatesNoHost)
{
    CZenthBundle* bundle = StandardBundle();
    CZenthHost* host = AddPoweredCraft("ship", bundle);
    ASSERT_EQ(host->ActivatePower(0.6f), 0);
    ASSERT_EQ(host->StartCoalesceEffect(), 1);  // meditating
    host->SetMeditationTime(0.0f);
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    host->SetMeditationTime(2.0f);
    taskManager->StopGameClock();
    Run({100.0f, 100.0f});
    EXPECT_TRUE(PowerOf(bundle, "standard")->updates.empty());
    EXPECT_EQ(host->GetCoalesceTime(), 0.0f);
    EXPECT_EQ(host->GetMeditationTime(), 2.0f);
    // The manager itself turns the frame away.
    EXPECT_EQ(hosts.Execute(16.7f, 0.0f), 0);
    EXPECT_TRUE(PowerOf(bundle, "standard")->updates.empty());
}

TEST_F(ZenthHostMgrTest, KeepsEachHostOnceAndRemovesOnlyWhatItHas)
{
    CZenthHost* host = AddPoweredCraft("ship", StandardBundle());
    ASSERT_TRUE(hosts.HasHost(host));
    EXPECT_EQ(hosts.AddHost(host), 0);
    EXPECT_EQ(hosts.GetHostCount(), 1u);
    CZenthHost stranger;
    EXPECT_EQ(hosts.RemoveHost(&stranger), 0);
    EXPECT_EQ(hosts.GetHostCount(), 1u);
    EXPECT_EQ(hosts.RemoveHost(host), 0);
    EXPECT_FALSE(hosts.HasHost(host));
    ASSERT_EQ(host->StartCoalesceEffect(), 0);
    EXPECT_EQ(hosts.Execute(16.7f, 16.7f), 0);
    EXPECT_EQ(host->GetCoalesceTime(), 0.0f);
}

// A power that destroys one craft the first time it runs.
struct CDestroyingPower : CTestZenthPower {
    CCraft* victim = nullptr;
    bool Update(CZenthHost* host, ZenthPowerEntry* entry, float real, float game) override
    {
        if (victim) CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(victim->GetNetID());
        victim = nullptr;
        return CTestZenthPower::Update(host, entry, real, game);
    }
};

TEST_F(ZenthHostMgrTest, AHostWhosePowerTakesAnotherCraftDownIsNotUpdatedAfterwards)
{
    CZenthHost* first = AddPoweredCraft("first", StandardBundle());
    CCraft* firstCraft = craft;
    CZenthHost* second = AddPoweredCraft("second", StandardBundle());
    CCraft* secondCraft = craft;
    ASSERT_EQ(first->StartCoalesceEffect(), 0);
    ASSERT_EQ(second->StartCoalesceEffect(), 0);
    // Whichever host runs first destroys the other craft; the other host
    // must not run.
    auto* killFirst = new CDestroyingPower();
    killFirst->victim = secondCraft;
    auto* killSecond = new CDestroyingPower();
    killSecond->victim = firstCraft;
    first->GetBundles()[0]->SetPower("perfect", killFirst);
    second->GetBundles()[0]->SetPower("perfect", killSecond);
    ASSERT_EQ(first->ActivatePower(1.0f), 0);
    ASSERT_EQ(second->ActivatePower(1.0f), 0);
    EXPECT_EQ(hosts.Execute(16.7f, 16.7f), 0);
    EXPECT_EQ(hosts.GetHostCount(), 1u);
}

TEST_F(ZenthHostMgrTest, AHostRemovedBeforeTheWalksPlaceSkipsNoOtherHost)
{
    std::vector<CZenthHost*> order;
    for (const char* name : {"a", "b", "c", "d"}) {
        order.push_back(AddPoweredCraft(name, StandardBundle()));
        ASSERT_EQ(order.back()->StartCoalesceEffect(), 0);
    }
    std::sort(order.begin(), order.end(), std::less<CZenthHost*>());
    // The second host in the walk takes the first one's craft down.
    auto* killer = new CDestroyingPower();
    killer->victim = order[0]->GetCraft();
    order[1]->GetBundles()[0]->SetPower("perfect", killer);
    ASSERT_EQ(order[1]->ActivatePower(1.0f), 0);
    EXPECT_EQ(hosts.Execute(100.0f, 100.0f), 0);
    ASSERT_EQ(hosts.GetHostCount(), 3u);
    for (size_t i = 1; i < order.size(); ++i) EXPECT_NEAR(order[i]->GetCoalesceTime(), 0.1f, 1e-5f) << "host " << i;
}

// A power that destroys its own craft, then reads the craft again as a
// power must after anything that may run script or deal damage; what it
// saw outlives it (its host deletes it).
struct SSelfDestruction {
    bool ran = false;
    CCraft* craftAfter = nullptr;
};

struct CSelfDestroyingPower : CTestZenthPower {
    SSelfDestruction* seen = nullptr;
    bool Update(CZenthHost* host, ZenthPowerEntry* entry, float real, float game) override
    {
        seen->ran = true;
        CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(host->GetCraft()->GetNetID());
        seen->craftAfter = host->GetCraft();
        return CTestZenthPower::Update(host, entry, real, game);
    }
};

struct SSelfDestructionCase {
    const char* name;
    int runningBundles;  // on the doomed craft, the killer's the last
};

void PrintTo(const SSelfDestructionCase& c, std::ostream* os) { *os << c.name; }

class ZenthHostSelfDestruction : public ZenthHostMgrTest,
                                 public testing::WithParamInterface<SSelfDestructionCase> {};

TEST_P(ZenthHostSelfDestruction, APowerThatEndsItsOwnCraftEndsTheFrameOfItsHostSafely)
{
    CZenthHost* bystander = AddPoweredCraft("bystander", StandardBundle());
    ASSERT_EQ(bystander->StartCoalesceEffect(), 0);
    CZenthHost* host = AddPoweredCraft("doomed", StandardBundle());
    SSelfDestruction seen;
    seen.craftAfter = craft;
    auto* killer = new CSelfDestroyingPower();
    killer->seen = &seen;
    for (int i = 1; i < GetParam().runningBundles; ++i) ASSERT_EQ(craft->AddZenthBundle(StandardBundle()), 0);
    const uint8_t last = static_cast<uint8_t>(GetParam().runningBundles - 1);
    host->GetBundles()[last]->SetPower("perfect", killer);
    for (uint8_t i = 0; i <= last; ++i) {
        ASSERT_EQ(host->SetActivePower(i), 0);
        ASSERT_EQ(host->ActivatePower(1.0f), 0);
    }
    ASSERT_EQ(host->GetRunning().size(), size_t(GetParam().runningBundles));
    EXPECT_EQ(hosts.Execute(100.0f, 100.0f), 0);
    EXPECT_TRUE(seen.ran);
    EXPECT_EQ(seen.craftAfter, nullptr);
    EXPECT_EQ(db->FindObjectByName("doomed"), nullptr);
    EXPECT_EQ(hosts.GetHostCount(), 1u);
    EXPECT_NEAR(bystander->GetCoalesceTime(), 0.1f, 1e-5f);
    EXPECT_EQ(hosts.Execute(100.0f, 100.0f), 0);
    EXPECT_NEAR(bystander->GetCoalesceTime(), 0.2f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Walks, ZenthHostSelfDestruction,
                         testing::Values(SSelfDestructionCase{"SoleRunningPower", 1},
                                         SSelfDestructionCase{"AmongOtherRunningPowers", 3}),
                         [](const testing::TestParamInfo<SSelfDestructionCase>& info) { return info.param.name; });

// A power whose activation destroys its own craft.
struct CSelfDestroyingActivation : CTestZenthPower {
    int32_t Activate(CZenthHost* host, ZenthPowerEntry* entry) override
    {
        CAbsGameObjectDB::GetGOD()->DestroyObjectByNetID(host->GetCraft()->GetNetID());
        return CTestZenthPower::Activate(host, entry);
    }
};

TEST_F(ZenthHostMgrTest, APowerWhoseActivationEndsItsCraftLeavesNoHostBehind)
{
    CZenthHost* bystander = AddPoweredCraft("bystander", StandardBundle());
    ASSERT_EQ(bystander->StartCoalesceEffect(), 0);
    CZenthHost* host = AddPoweredCraft("doomed", StandardBundle());
    host->GetBundles()[0]->SetPower("perfect", new CSelfDestroyingActivation());
    EXPECT_EQ(host->ActivatePower(1.0f), 0);
    EXPECT_EQ(db->FindObjectByName("doomed"), nullptr);
    EXPECT_EQ(hosts.GetHostCount(), 1u);
    EXPECT_EQ(hosts.Execute(100.0f, 100.0f), 0);
    EXPECT_NEAR(bystander->GetCoalesceTime(), 0.1f, 1e-5f);
}

}  // namespace
