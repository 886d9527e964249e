#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/Performance.h"
#include "core/ProgramClasses.h"
#include "platform/kernel/Timer.h"
#include "support/ManualTimerFixture.h"
#include "support/CaptureStdout.h"

namespace {
struct PerformanceFixture : ManualTimerFixture {};
}  // namespace

TEST_F(PerformanceFixture, FreshObjectReportsTotalOnly)
{
    CPerformance performance;
    EXPECT_FALSE(performance.IsEnabled());
    CaptureStdout out;
    performance.Report(1);
    EXPECT_EQ(out.Take(),
              "INFO:  Summary of performance measurements:\n"
              "INFO:  Total     0.0ms  100.0%  0.0\n");
}

TEST_F(PerformanceFixture, ReportIndentsTreeWithTimesSharesAndCountsPerFrame)
{
    CPerformance performance;
    CPerformanceItem* root = performance.GetRoot();
    CPerformanceItem* render = performance.GetChild(root, "Render");
    CPerformanceItem* meshes = performance.GetChild(render, "Meshes");
    CPerformanceItem* idle = performance.GetChild(root, "Idle");
    CPerformanceItem* spin = performance.GetChild(idle, "Spin");
    EXPECT_EQ(performance.GetChild(root, "Render"), render);
    for (int n = 0; n < 3; ++n) root->AddTime(30.0f);
    for (int n = 0; n < 6; ++n) render->AddTime(10.0f);
    for (int n = 0; n < 3; ++n) meshes->AddTime(5.0f);
    spin->AddTime(3.0f);

    CaptureStdout out;
    performance.Report(3);
    EXPECT_EQ(out.Take(),
              "INFO:  Summary of performance measurements:\n"
              "INFO:  Total    30.0ms  100.0%  1.0\n"
              "INFO:     Render    20.0ms  66.7%  2.0\n"
              "INFO:        Meshes     5.0ms  16.7%  1.0\n"
              "INFO:     Idle     0.0ms   0.0%  0.0\n"
              "INFO:        Spin     1.0ms  100.0%  0.3\n");

    std::vector<CPerformanceItem*> top;
    performance.GetTopLevelNodes(top);
    EXPECT_EQ(top, (std::vector<CPerformanceItem*>{render, idle}));
    std::vector<CPerformanceItem*> children;
    render->GetChildren(children);
    EXPECT_EQ(children, (std::vector<CPerformanceItem*>{meshes}));
}

TEST_F(PerformanceFixture, ShareStopsAtAZeroTimeOnTheWayUp)
{
    CPerformance performance;
    CPerformanceItem* root = performance.GetRoot();
    CPerformanceItem* a = performance.GetChild(root, "a");
    CPerformanceItem* b = performance.GetChild(a, "b");
    b->AddTime(7.0f);
    EXPECT_FLOAT_EQ(b->GetPercentOfTotal(), 100.0f);  // parent a has time 0
    EXPECT_FLOAT_EQ(root->GetPercentOfTotal(), 100.0f);
    root->AddTime(40.0f);
    a->AddTime(10.0f);
    EXPECT_FLOAT_EQ(a->GetPercentOfTotal(), 25.0f);
    EXPECT_FLOAT_EQ(b->GetPercentOfTotal(), 17.5f);
}

TEST_F(PerformanceFixture, TasksAndTheTotalComeFromTheSameFrames)
{
    // A report made inside a frame (a console line a task runs) sees the
    // tasks that frame has timed so far, but not the frame's own time yet.
    CPerformance performance;
    performance.Enable(1);
    CPerformance::STopLevelSlot engine, ai;
    auto report = [&] {
        CaptureStdout out;
        performance.Report(1);
        return out.Take();
    };
    performance.AddTopLevelTime(engine, "3d-engine", 3.8f);
    EXPECT_EQ(report(),
              "INFO:  Summary of performance measurements:\n"
              "INFO:  Total     0.0ms  100.0%  0.0\n"
              "INFO:     3d-engine     0.0ms  100.0%  0.0\n");
    performance.AddTopLevelTime(ai, "ai", 1.0f);
    performance.AddFrameTime(5.0f, 4.0f);
    // The next frame's first task is not counted before that frame ends.
    performance.AddTopLevelTime(engine, "3d-engine", 4.0f);
    EXPECT_EQ(report(),
              "INFO:  Summary of performance measurements:\n"
              "INFO:  Total     5.0ms  100.0%  1.0\n"
              "INFO:     3d-engine     3.8ms  76.0%  1.0\n"
              "INFO:     ai     1.0ms  20.0%  1.0\n"
              "INFO:  Frames measured: 1, mean 5.00ms, worst 5.00ms; processor time mean 4.00ms, worst 4.00ms.\n");
    performance.AddFrameTime(5.0f, 4.0f);
    EXPECT_FLOAT_EQ(performance.GetRoot()->FindChild("3d-engine")->GetTime(), 7.8f);
    EXPECT_EQ(performance.GetRoot()->FindChild("3d-engine")->GetCount(), 2u);
    EXPECT_FLOAT_EQ(performance.GetRoot()->FindChild("3d-engine")->GetPercentOfTotal(), 78.0f);
}

// The game resets the tree's times every thirtieth frame; a report covers
// the frames since the last report all the same, and its tasks add up to the
// mean of its frame line.
TEST_F(PerformanceFixture, ReportCoversTheFramesSinceTheLastReportThroughPeriodicResets)
{
    CPerformance performance;
    performance.Enable(1);
    CPerformance::STopLevelSlot engine, ai;
    auto frame = [&](float engineMs, float aiMs, float frameMs) {
        performance.AddTopLevelTime(engine, "3d-engine", engineMs);
        performance.AddTopLevelTime(ai, "ai", aiMs);
        performance.AddFrameTime(frameMs, frameMs);
    };
    auto report = [&] {
        CaptureStdout out;
        performance.Report(2);
        return out.Take();
    };
    frame(3.0f, 1.0f, 5.0f);
    frame(5.0f, 1.0f, 7.0f);
    performance.ResetTimes();
    frame(4.0f, 1.0f, 6.0f);
    performance.ResetTimes();
    EXPECT_EQ(report(),
              "INFO:  Summary of performance measurements:\n"
              "INFO:  Total     6.0ms  100.0%  1.0\n"
              "INFO:     3d-engine     4.0ms  66.7%  1.0\n"
              "INFO:     ai     1.0ms  16.7%  1.0\n"
              "INFO:  Frames measured: 3, mean 6.00ms, worst 7.00ms; processor time mean 6.00ms, worst 7.00ms.\n");
    // The next report starts from there: the one frame since.
    frame(2.0f, 0.5f, 3.0f);
    EXPECT_EQ(report(),
              "INFO:  Summary of performance measurements:\n"
              "INFO:  Total     3.0ms  100.0%  1.0\n"
              "INFO:     3d-engine     2.0ms  66.7%  1.0\n"
              "INFO:     ai     0.5ms  16.7%  1.0\n"
              "INFO:  Frames measured: 1, mean 3.00ms, worst 3.00ms; processor time mean 3.00ms, worst 3.00ms.\n");
    // The tree itself still holds the frames since the periodic reset.
    EXPECT_FLOAT_EQ(performance.GetRoot()->GetTime(), 3.0f);
    EXPECT_FLOAT_EQ(performance.GetRoot()->FindChild("3d-engine")->GetPercentOfTotal(), 200.0f / 3.0f);
}

// Switching the counters on again while they run (the console's "perf+"
// twice) starts the report there: its tasks and total cover the frames
// since, as its frame line does, not the frames before as well.
TEST_F(PerformanceFixture, SwitchingOnAgainStartsTheReportFromThere)
{
    CPerformance performance;
    performance.Enable(1);
    CPerformance::STopLevelSlot engine;
    for (const float ms : {3.0f, 5.0f, 4.0f}) {
        performance.AddTopLevelTime(engine, "3d-engine", ms);
        performance.AddFrameTime(ms + 2.0f, ms + 2.0f);
    }
    performance.Enable(1);
    performance.AddTopLevelTime(engine, "3d-engine", 1.0f);
    performance.AddFrameTime(2.0f, 2.0f);
    CaptureStdout out;
    performance.Report(1);
    EXPECT_EQ(out.Take(),
              "INFO:  Summary of performance measurements:\n"
              "INFO:  Total     2.0ms  100.0%  1.0\n"
              "INFO:     3d-engine     1.0ms  50.0%  1.0\n"
              "INFO:  Frames measured: 1, mean 2.00ms, worst 2.00ms; processor time mean 2.00ms, worst 2.00ms.\n");
}

TEST_F(PerformanceFixture, ResetTimesZeroesTheWholeTree)
{
    CPerformance performance;
    CPerformanceItem* child = performance.GetChild(performance.GetRoot(), "x");
    CPerformanceItem* grandchild = performance.GetChild(child, "y");
    performance.GetRoot()->AddTime(1.0f);
    grandchild->AddTime(2.0f);
    performance.ResetTimes();
    for (CPerformanceItem* item : {performance.GetRoot(), child, grandchild}) {
        EXPECT_EQ(item->GetTime(), 0.0f);
        EXPECT_EQ(item->GetCount(), 0u);
    }
    EXPECT_EQ(performance.GetRoot()->FindChild("x"), child);  // the nodes stay
}

TEST_F(PerformanceFixture, LongNamesAreCutTo79Characters)
{
    CPerformance performance;
    const std::string name(100, 'n');
    CPerformanceItem* item = performance.GetChild(performance.GetRoot(), name);
    EXPECT_EQ(item->GetName(), std::string(79, 'n'));
    EXPECT_EQ(performance.GetChild(performance.GetRoot(), name), item);
}

TEST_F(PerformanceFixture, SwitchingOffLeavesFreshRootAndPoolKeepsTwentyNodes)
{
    // The pool is program-wide: what this test does is counted from here,
    // the spare nodes an earlier test left taken first.
    const CPerformance::SPoolInfo before = CPerformance::GetPoolInfo();
    CPerformance performance;
    performance.Enable(1);
    EXPECT_TRUE(performance.IsEnabled());
    CPerformanceItem* oldRoot = performance.GetRoot();
    const uint32_t rootSerial = oldRoot->GetSerial();
    for (int n = 0; n < 24; ++n) performance.GetChild(oldRoot, "node" + std::to_string(n));
    oldRoot->AddTime(5.0f);
    EXPECT_EQ(CPerformance::GetPoolInfo().allocated - before.allocated, 25u - before.pooled);

    performance.Enable(0);  // 25 nodes given back
    EXPECT_FALSE(performance.IsEnabled());
    const CPerformance::SPoolInfo info = CPerformance::GetPoolInfo();
    EXPECT_EQ(info.deleted - before.deleted, 5u);
    EXPECT_EQ(info.highWater, 20u);
    EXPECT_EQ(info.pooled, 19u);  // one went to the new root
    CPerformanceItem* root = performance.GetRoot();
    EXPECT_EQ(root->GetName(), "Total");
    EXPECT_EQ(root->GetTime(), 0.0f);
    std::vector<CPerformanceItem*> top;
    performance.GetTopLevelNodes(top);
    EXPECT_TRUE(top.empty());
    // Serial numbers: 24 children, 5 deleted nodes cleared, then the new root.
    EXPECT_EQ(root->GetSerial(), rootSerial + 24 + 5 + 1);
}

TEST_F(PerformanceFixture, WithoutPoolingEveryNodeIsDeleted)
{
    // The pool is program-wide: what this test does is counted from here.
    CPerformance::SetPooling(false);
    const CPerformance::SPoolInfo before = CPerformance::GetPoolInfo();
    {
        CPerformance performance;
        performance.GetChild(performance.GetRoot(), "a");
    }
    const CPerformance::SPoolInfo info = CPerformance::GetPoolInfo();
    EXPECT_EQ(info.pooled, before.pooled);  // spare nodes neither taken nor given back
    EXPECT_EQ(info.allocated - before.allocated, 2u);
    EXPECT_EQ(info.deleted - before.deleted, 2u);
    CPerformance::SetPooling(true);
}

TEST_F(PerformanceFixture, CreatedByItsFactory)
{
    EnlistCoreClasses();
    RegisterStaticClasses();
    CClassManager* manager = GetClassManager();
    CZOVObject* object = manager->CreateObjectByName("CPerformance", nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), 0x0F000005u);
    EXPECT_TRUE(object->IsKindOf(13));
    manager->DestroyObject(object);
    object = manager->CreateObject(251658245, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), 0x0F000005u);
    manager->DestroyObject(object);
}
