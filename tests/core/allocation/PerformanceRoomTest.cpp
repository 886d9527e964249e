// The performance tree's room made ahead: a node first timed in play (a
// task that first runs as play begins) takes nothing from the heap, and the
// tree reports exactly as one grown without the room. Its own program, since
// the counts need the program's `new` routed through the memory hooks, which
// the memory hooks' own tests in the core suite must not have.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/Performance.h"
#include "core/TaskManager.h"
#include "platform/kernel/Timer.h"
#include "support/CaptureStdout.h"
#include "support/CountingMemoryHooks.h"
#include "support/ManualTimerFixture.h"

ZOV_ROUTE_GLOBAL_ALLOCATION_THROUGH_HOOKS()

namespace {

struct PerformanceRoom : ManualTimerFixture {
    void SetUp() override
    {
        ManualTimerFixture::SetUp();
        counted = CCountingMemoryHooks::SeesGlobalAllocation();
    }
    // Whether the counts see the program's allocations (not in the
    // sanitizer builds, which keep global allocation).
    bool counted = false;
};

std::string ReportOf(CPerformance& performance, uint32_t frames)
{
    CaptureStdout out;
    performance.Report(frames);
    return out.Take();
}

// Names short enough for a string's own storage, longer ones, and one cut
// to the longest name a node keeps; timed in an order that is not the
// names' order, so that the report's order (first timed first) shows.
const std::vector<std::string> kNames = {
    "input",         "3d-engine", "periodiccontrollers", "collision", std::string(100, 'w'),
    "zenthhosts",    "ai",        "missionmgr",          "uicontrollers-of-the-hud-pages",
    "a",
};
constexpr size_t kFirstTimedAtLoad = 4;

// Times every name once a frame over three frames, the first `early` of
// them from the first frame on and the rest from the second.
void TimeFrames(CPerformance& performance, std::vector<CPerformance::STopLevelSlot>& slots, size_t early,
                size_t frameFrom, size_t frameTo)
{
    for (size_t frame = frameFrom; frame < frameTo; ++frame) {
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (frame == 0 && i >= early) continue;
            performance.AddTopLevelTime(slots[i], kNames[i], 0.5f * float(i + 1) + float(frame));
        }
        performance.AddFrameTime(40.0f + float(frame), 30.0f);
    }
}

TEST_F(PerformanceRoom, NodesFirstTimedWithinTheRoomTakeNothingFromTheHeapAndReportAsATreeGrownWithout)
{
    // The tree grown as it always was, node by node, first.
    std::string expected;
    uint32_t plainSerialStep = 0;
    {
        CPerformance plain;
        plain.Enable(1);
        std::vector<CPerformance::STopLevelSlot> slots(kNames.size());
        TimeFrames(plain, slots, kFirstTimedAtLoad, 0, 3);
        expected = ReportOf(plain, 3);
        plainSerialStep = slots.back().item->GetSerial() - slots.front().item->GetSerial();
    }

    CPerformance made;
    made.MakeTopLevelRoom(kNames.size());
    made.Enable(1);
    std::vector<CPerformance::STopLevelSlot> slots(kNames.size());
    TimeFrames(made, slots, kFirstTimedAtLoad, 0, 1);
    {
        CCountingMemoryHooks hooks;
        TimeFrames(made, slots, kFirstTimedAtLoad, 1, 3);
        if (counted) {
            EXPECT_EQ(hooks.Allocations(), 0u) << "nodes first timed in play";
        }
    }
    EXPECT_EQ(ReportOf(made, 3), expected);
    // Nodes made ahead are numbered as they are first timed, as before.
    EXPECT_EQ(slots.back().item->GetSerial() - slots.front().item->GetSerial(), plainSerialStep);
    EXPECT_EQ(made.GetRoot()->FindChild(std::string(120, 'w')), slots[4].item);
    EXPECT_EQ(slots[4].item->GetName(), std::string(CPerformanceItem::kMaxNameLength, 'w'));

    // The room is made again for the tree that follows a switch-off.
    made.Enable(0);
    made.Enable(1);
    std::vector<CPerformance::STopLevelSlot> again(kNames.size());
    CCountingMemoryHooks hooks;
    TimeFrames(made, again, kNames.size(), 0, 1);
    if (counted) {
        EXPECT_EQ(hooks.Allocations(), 0u) << "a new tree's first nodes";
    }
}

// Counts nothing and stops the loop after the frames asked for.
struct QuietDriver : CEventSink<CFramePulseEvent> {
    explicit QuietDriver(CTaskManager& manager) : manager(manager) { manager.CFramePulseEventSource::AddSink(this); }
    ~QuietDriver() { manager.CFramePulseEventSource::RemoveSink(this); }
    bool HandleEvent(CFramePulseEvent&, CEventSource<CEventSink<CFramePulseEvent>, CFramePulseEvent>*) override
    {
        if (onPulse) onPulse(frame);
        if (++frame >= frames) manager.Stop();
        return true;
    }
    CTaskManager& manager;
    size_t frame = 0;
    size_t frames = 0;
    void (*onPulse)(size_t) = nullptr;
};

struct QuietTask : CTask {
    int32_t Execute(float, float) override { return 0; }
};

CCountingMemoryHooks* gHooks = nullptr;
uint64_t gCountedAllocations = 0;

// A task added at the load that first runs frames later (an interval task
// counts its interval down first): its node is made by a frame of play from
// the room the task manager keeps for its tasks.
TEST_F(PerformanceRoom, ATaskFirstRunInPlayTimesIntoTheTreeWithoutTakingFromTheHeap)
{
    // The node pool is program-wide: the nodes earlier tests gave back are
    // held by a tree of their own, so that no spare node but the room the
    // task manager asks for serves this test.
    CPerformance holder;
    const uint32_t spare = CPerformance::GetPoolInfo().pooled;
    for (uint32_t i = 0; i < spare; ++i) holder.GetChild(holder.GetRoot(), "held" + std::to_string(i));
    ASSERT_EQ(CPerformance::GetPoolInfo().pooled, 0u);
    CPerformance performance;
    std::vector<QuietTask> tasks(6);
    {
        CTaskManager manager;
        manager.SetPerformance(&performance);
        const char* const names[] = {"Input", "3D-Engine", "PeriodicControllers", "Collision", "MissionMgr", "AI"};
        for (size_t i = 0; i < tasks.size(); ++i)
            ASSERT_EQ(manager.AddTask(names[i], &tasks[i], i < 4 ? 0 : 3, CTaskManager::kTaskAtEnd), 0);
        ASSERT_EQ(manager.Start(), 0);
        performance.Enable(1);
        QuietDriver driver(manager);
        driver.frames = 6;
        gCountedAllocations = 0;
        // The count runs from the end of the first frame, which timed the
        // tasks that run at once, to the last.
        driver.onPulse = [](size_t frame) {
            if (frame == 0) gHooks = new CCountingMemoryHooks;
            if (frame == 5) {
                gCountedAllocations = gHooks->Allocations();
                delete gHooks;
                gHooks = nullptr;
            }
        };
        now += 1000000;
        ASSERT_EQ(manager.Run(), 0);
        manager.SetPerformance(nullptr);
    }
    if (counted) {
        EXPECT_EQ(gCountedAllocations, 0u);
    }
    std::vector<CPerformanceItem*> top;
    performance.GetTopLevelNodes(top);
    ASSERT_EQ(top.size(), tasks.size());
    // The two that ran late come last, each timed once.
    std::vector<std::string> late = {top[4]->GetName(), top[5]->GetName()};
    std::sort(late.begin(), late.end());
    EXPECT_EQ(late, (std::vector<std::string>{"ai", "missionmgr"}));
    EXPECT_EQ(top[4]->GetCount(), 1u) << "first run at the fourth frame";
    EXPECT_EQ(top[5]->GetCount(), 1u);
}

}  // namespace
