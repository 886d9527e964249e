#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/PS2Timer.h"
#include "core/Performance.h"
#include "core/TaskManager.h"
#include "core/Utilities.h"
#include "platform/host/FrameClock.h"
#include "platform/kernel/Timer.h"
#include "support/CaptureStdout.h"
#include "support/ManualTimerFixture.h"

namespace {

using Lines = std::vector<std::string>;

// A task that writes what happens to it into a shared log and keeps the
// times it was given.
struct RecordingTask : CTask {
    RecordingTask(Lines& log, std::string tag) : log(log), tag(std::move(tag)) {}

    int32_t Init(CTaskManager*) override
    {
        log.push_back("init:" + tag);
        if (onInit) onInit();
        return initResult;
    }
    int32_t Execute(float realMs, float gameMs) override
    {
        log.push_back("exec:" + tag);
        real.push_back(realMs);
        game.push_back(gameMs);
        return onExecute ? onExecute() : 0;
    }
    int32_t Shutdown() override
    {
        log.push_back("shutdown:" + tag);
        if (onShutdown) onShutdown();
        return 0;
    }
    void OnTimeScaleChanged(float oldScale, float newScale) override
    {
        log.push_back("scale:" + tag + ":" + std::to_string(int(oldScale)) + ">" + std::to_string(int(newScale)));
    }
    void OnSuspend(bool suspended) override { log.push_back("suspend:" + tag + ":" + std::to_string(suspended)); }
    void OnPause(bool paused) override
    {
        log.push_back("pause:" + tag + ":" + std::to_string(paused));
        if (onPause) onPause(paused);
    }

    Lines& log;
    std::string tag;
    int32_t initResult = 0;
    std::function<int32_t()> onExecute;
    std::function<void()> onInit, onShutdown;
    std::function<void(bool)> onPause;
    std::vector<float> real, game;
};

// Drives the loop: after each frame it logs the pulse, moves the clock on by
// the next scripted frame length and stops the loop when the script ends.
// The first frame of a loop has no real time (it is measured from Run).
struct FrameDriver : CEventSink<CFramePulseEvent>, CEventSink<CPauseEvent> {
    FrameDriver(CTaskManager& manager, uint64_t& now, Lines& log) : manager(manager), now(now), log(log)
    {
        manager.CFramePulseEventSource::AddSink(this);
        manager.CPauseEventSource::AddSink(this);
    }
    bool HandleEvent(CFramePulseEvent&, CEventSource<CEventSink<CFramePulseEvent>, CFramePulseEvent>*) override
    {
        log.push_back("pulse");
        if (frame < nextMs.size()) now += MsToTicks(nextMs[frame]);
        else manager.Stop();
        ++frame;
        return true;
    }
    bool HandleEvent(CPauseEvent& event, CEventSource<CEventSink<CPauseEvent>, CPauseEvent>*) override
    {
        log.push_back("paused:" + std::to_string(event.paused));
        return true;
    }
    // Runs 1 + lengths.size() frames, the later ones lengths[i] ms long.
    int32_t RunFrames(std::vector<float> lengths)
    {
        nextMs = std::move(lengths);
        frame = 0;
        return manager.Run();
    }

    CTaskManager& manager;
    uint64_t& now;
    Lines& log;
    std::vector<float> nextMs;
    size_t frame = 0;
};

struct TaskManagerFixture : ManualTimerFixture {
    Lines log;
    std::deque<std::unique_ptr<RecordingTask>> tasks;  // outlive the manager
    std::unique_ptr<CTaskManager> manager;
    std::unique_ptr<FrameDriver> driver;

    void SetUp() override
    {
        ManualTimerFixture::SetUp();
        Fresh();
    }
    void TearDown() override
    {
        Drop();
        ManualTimerFixture::TearDown();
    }
    // A new manager with no tasks and an empty log, on the running clock.
    void Fresh()
    {
        if (manager) Drop();
        log.clear();
        manager = std::make_unique<CTaskManager>();
        driver = std::make_unique<FrameDriver>(*manager, now, log);
        // The tick counter starts with the first stopwatch; a loop that
        // starts at tick 0 would see no time in its first two frames.
        now += 1000000;
    }
    void Drop()
    {
        manager->CFramePulseEventSource::RemoveSink(driver.get());
        manager->CPauseEventSource::RemoveSink(driver.get());
        manager.reset();
        driver.reset();
        tasks.clear();
    }
    RecordingTask& NewTask(const std::string& tag)
    {
        tasks.push_back(std::make_unique<RecordingTask>(log, tag));
        return *tasks.back();
    }
    static float Ms(float ms) { return TicksToMsFloat(uint64_t(MsToTicks(ms))); }
    std::vector<std::string> Only(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& line : log)
            if (line.rfind(prefix, 0) == 0 || line == "pulse") out.push_back(line);
        return out;
    }
};

}  // namespace

TEST_F(TaskManagerFixture, IntervalTasksRunEveryIntervalPlusOneFramesWithSummedTimes)
{
    RecordingTask& every = NewTask("every"), &other = NewTask("other"), &third = NewTask("third");
    manager->AddTask("Every", &every, 0, 2);
    manager->AddTask("Other", &other, 1, 2);
    manager->AddTask("Third", &third, 2, 2);
    ASSERT_EQ(manager->Start(), 0);
    manager->StartGameClock();
    EXPECT_EQ(driver->RunFrames({10, 20, 30, 40, 50}), 0);

    ASSERT_EQ(every.real.size(), 6u);
    // Interval 1: frames 2, 4 and 6, each with the two frames' sums.
    ASSERT_EQ(other.real.size(), 3u);
    const float otherSums[] = {Ms(10), Ms(20) + Ms(30), Ms(40) + Ms(50)};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(other.real[i], otherSums[i], 1e-3f) << i;
        EXPECT_NEAR(other.game[i], otherSums[i], 1e-3f) << i;
    }
    // Interval 2: frames 3 and 6.
    ASSERT_EQ(third.real.size(), 2u);
    EXPECT_NEAR(third.real[0], Ms(10) + Ms(20), 1e-3f);
    EXPECT_NEAR(third.game[1], Ms(30) + Ms(40) + Ms(50), 1e-3f);
}

TEST_F(TaskManagerFixture, GameTimeReachingTasksIsLimitedButClockAdvancesFully)
{
    const struct { float scale, frameMs, taskGameMs, clockGrowthMs; } cases[] = {
        {1.0f, 250.0f, 200.0f, 250.0f},
        {2.0f, 16.0f, 32.0f, 32.0f},
        {2.0f, 250.0f, 400.0f, 500.0f},
    };
    for (const auto& c : cases) {
        Fresh();
        RecordingTask& task = NewTask("t");
        std::vector<float> realTimes;
        task.onExecute = [&] {
            realTimes.push_back(manager->GetRealTime());
            return 0;
        };
        manager->AddTask("t", &task, 0, 2);
        manager->Start();
        manager->StartGameClock();
        manager->SetTimeScale(c.scale);
        driver->RunFrames({c.frameMs});
        ASSERT_EQ(task.game.size(), 2u);
        EXPECT_NEAR(task.real[1], c.frameMs, 0.01f) << c.frameMs;
        EXPECT_NEAR(task.game[1], c.taskGameMs, 0.01f) << c.frameMs;
        EXPECT_NEAR(manager->GetGameTime(), c.clockGrowthMs, 0.01f) << c.frameMs;
        EXPECT_NEAR(realTimes[1] - realTimes[0], c.frameMs, 0.01f) << c.frameMs;
    }
}

TEST_F(TaskManagerFixture, StoppedClockGivesNoGameTime)
{
    RecordingTask& task = NewTask("t");
    manager->AddTask("t", &task, 0, 2);
    manager->Start();
    driver->RunFrames({40});
    EXPECT_FLOAT_EQ(task.game[1], 0.0f);
    EXPECT_NEAR(task.real[1], 40.0f, 0.01f);
    EXPECT_EQ(manager->GetGameTime(), 0.0f);
}

TEST_F(TaskManagerFixture, RealGapOverTenSecondsCountsAsNothing)
{
    RecordingTask& task = NewTask("t");
    manager->AddTask("t", &task, 0, 2);
    manager->Start();
    manager->StartGameClock();
    driver->RunFrames({10001, 100});
    EXPECT_EQ(task.real[1], 0.0f);
    EXPECT_EQ(task.game[1], 0.0f);
    EXPECT_NEAR(task.game[2], 100.0f, 0.01f);
}

TEST_F(TaskManagerFixture, FixedFrameRateAdvancesByWholeFramesWhateverTheScale)
{
    RecordingTask& task = NewTask("t");
    manager->AddTask("t", &task, 0, 2);
    manager->Start();
    manager->StartGameClock();
    manager->SetTimeScale(3.0f);
    manager->SetFrameRate(50.0f);
    driver->RunFrames({5, 70});
    const float frame = TicksToMsFloat(uint64_t(MsToTicks(20.0f)));
    for (float gameMs : task.game) EXPECT_NEAR(gameMs, frame, 1e-3f);
    EXPECT_NEAR(manager->GetGameTime(), 3 * frame, 1e-3f);
}

TEST_F(TaskManagerFixture, FrameRateThatIsNotPositiveTurnsTheFixedRateOff)
{
    for (float rate : {0.0f, -50.0f, std::numeric_limits<float>::quiet_NaN()}) {
        Fresh();
        RecordingTask& task = NewTask("t");
        manager->AddTask("t", &task, 0, 2);
        manager->Start();
        manager->StartGameClock();
        manager->SetFrameRate(50.0f);
        manager->SetFrameRate(rate);
        driver->RunFrames({10});
        ASSERT_EQ(task.game.size(), 2u);
        EXPECT_EQ(task.game[0], 0.0f) << rate;
        EXPECT_NEAR(task.game[1], 10.0f, 0.01f) << rate;
        EXPECT_NEAR(manager->GetGameTime(), 10.0f, 0.01f) << rate;
    }
}

TEST_F(TaskManagerFixture, PauseAndResumeTakeEffectAtFrameEndInOrder)
{
    RecordingTask& task = NewTask("t");
    int frame = 0;
    task.onExecute = [&] {
        ++frame;
        if (frame == 2) { EXPECT_EQ(manager->PauseGameClock(), 0); }
        if (frame == 4) { EXPECT_EQ(manager->ResumeGameClock(), 0); }
        return 0;
    };
    manager->AddTask("t", &task, 0, 2);
    manager->Start();
    manager->StartGameClock();
    driver->RunFrames({10, 10, 10, 10, 10});

    EXPECT_EQ(Only("exec"), (Lines{"exec:t", "pulse", "exec:t", "pulse", "exec:t", "pulse", "exec:t", "pulse",
                                 "exec:t", "pulse", "exec:t", "pulse"}));
    const Lines events = [&] {
        Lines out;
        for (const auto& line : log)
            if (line == "pulse" || line.rfind("pause", 0) == 0) out.push_back(line);
        return out;
    }();
    EXPECT_EQ(events, (Lines{"pulse", "pulse", "pause:t:1", "paused:1", "pulse", "pulse", "pause:t:0", "paused:0",
                           "pulse", "pulse"}));
    // Frame 2 still has game time; 3 and 4 have none; frame 5 is measured
    // from the resume, so game time comes back in frame 6.
    EXPECT_NEAR(task.game[1], 10.0f, 0.01f);
    EXPECT_EQ(task.game[2], 0.0f);
    EXPECT_EQ(task.game[3], 0.0f);
    EXPECT_EQ(task.real[4], 0.0f);
    EXPECT_NEAR(task.game[5], 10.0f, 0.01f);
}

TEST_F(TaskManagerFixture, PauseRequestsAnswerAndCancelEachOther)
{
    EXPECT_EQ(manager->PauseGameClock(), 1);  // stopped, nothing pending
    EXPECT_EQ(manager->ResumeGameClock(), 0);
    EXPECT_EQ(manager->PauseGameClock(), 0);  // cancels the resume
    EXPECT_EQ(manager->PauseGameClock(), 1);
    manager->StartGameClock();
    EXPECT_EQ(manager->ResumeGameClock(), 1);
    EXPECT_EQ(manager->ToggleGameClock(), 0);  // a pause request
    EXPECT_EQ(manager->ResumeGameClock(), 0);  // cancels it

    RecordingTask& task = NewTask("t");
    task.onExecute = [&] {
        manager->PauseGameClock();
        manager->ResumeGameClock();
        return 0;
    };
    manager->AddTask("t", &task, 0, 2);
    manager->Start();
    driver->RunFrames({10});
    EXPECT_TRUE(manager->IsGameClockRunning());
    for (const auto& line : log) EXPECT_EQ(line.find("pause"), std::string::npos) << line;
}

TEST_F(TaskManagerFixture, TaskRemovingItselfFinishesAndIsShutDownAtFrameEnd)
{
    RecordingTask& self = NewTask("self"), &other = NewTask("other");
    self.onExecute = [&] {
        EXPECT_EQ(manager->RemoveTask(&self), 0);
        EXPECT_EQ(manager->RemoveTask("SELF"), 0);  // twice: still one removal
        return 0;
    };
    manager->AddTask("self", &self, 0, 2);
    manager->AddTask("other", &other, 0, 2);
    manager->Start();
    driver->RunFrames({10});
    EXPECT_EQ(self.real.size(), 1u);
    EXPECT_EQ(other.real.size(), 2u);
    EXPECT_EQ(self.GetState(), CTask::kTaskRemovalPending);
    EXPECT_EQ(manager->GetTask("self"), nullptr);
    const auto shutdown = std::find(log.begin(), log.end(), "shutdown:self");
    ASSERT_NE(shutdown, log.end());
    EXPECT_EQ(*(shutdown - 1), "pulse");
    EXPECT_EQ(std::count(log.begin(), log.end(), "shutdown:self"), 1);
}

TEST_F(TaskManagerFixture, TaskAddedDuringFrameStartsAtOnceAndRunsFromNextFrame)
{
    RecordingTask& adder = NewTask("adder"), &x = NewTask("x"), &y = NewTask("y"), &z = NewTask("z");
    int frame = 0;
    adder.onExecute = [&] {
        ++frame;
        if (frame == 1) { EXPECT_EQ(manager->AddTask("X", &x, 0, 2), 0); }
        if (frame == 2) { EXPECT_EQ(manager->AddTask("Y", &y, 0, 2), 0); }
        if (frame == 3) { EXPECT_EQ(manager->AddTask("Z", &z, 0, 1), 0); }
        return 0;
    };
    manager->AddTask("adder", &adder, 0, 2);
    manager->Start();
    driver->RunFrames({10, 10, 10});
    // Frame 2: x stands behind the adder, which added y, so x waits.
    EXPECT_EQ(Only("exec"), (Lines{"exec:adder", "pulse", "exec:adder", "pulse", "exec:adder", "pulse", "exec:z",
                                 "exec:adder", "exec:x", "exec:y", "pulse"}));
    EXPECT_LT(std::find(log.begin(), log.end(), "init:x") - log.begin(),
              std::find(log.begin(), log.end(), "pulse") - log.begin());
    std::vector<std::string> names;
    manager->GetTaskNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"z", "adder", "x", "y"}));
}

TEST_F(TaskManagerFixture, FailingInitWhileRunningAddsNothing)
{
    RecordingTask& adder = NewTask("adder"), &bad = NewTask("bad");
    bad.initResult = 42;
    adder.onExecute = [&] {
        EXPECT_EQ(manager->AddTask("bad", &bad, 0, 2), 42);
        return 0;
    };
    manager->AddTask("adder", &adder, 0, 2);
    manager->Start();
    driver->RunFrames({10});
    EXPECT_EQ(manager->GetTask("bad"), nullptr);
    EXPECT_TRUE(bad.real.empty());
    // The failed add did not end the walk early either.
    EXPECT_EQ(adder.real.size(), 2u);
}

TEST_F(TaskManagerFixture, NameInUseReplacesAndShutsDownTheEarlierTask)
{
    RecordingTask& first = NewTask("first"), &second = NewTask("second"), &third = NewTask("third");
    manager->AddTask("job", &first, 0, 2);
    manager->AddTask(" JOB ", &second, 0, 2);
    EXPECT_EQ(manager->GetTask("job"), &second);
    ASSERT_EQ(manager->Start(), 0);
    int frame = 0;
    second.onExecute = [&] {
        if (++frame == 1) manager->AddTask("job", &third, 0, 2);
        return 0;
    };
    driver->RunFrames({10, 10});
    EXPECT_EQ(manager->GetTask("job"), &third);
    EXPECT_EQ(std::count(log.begin(), log.end(), "init:first"), 0);
    EXPECT_EQ(second.real.size(), 1u);
    EXPECT_EQ(third.real.size(), 2u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "shutdown:second"), 1);
    // The replaced task's owner removing it leaves its successor alone.
    EXPECT_EQ(manager->RemoveTask(&second), 1);
    EXPECT_EQ(manager->GetTask("job"), &third);
    std::vector<std::string> names;
    manager->GetTaskNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"job"}));
}

TEST_F(TaskManagerFixture, SameTaskAddedAgainUnderItsNameKeepsRunningOnce)
{
    RecordingTask& task = NewTask("t");
    int frame = 0;
    task.onExecute = [&] {
        if (++frame == 1) manager->AddTask("t", &task, 0, 2);
        return 0;
    };
    manager->AddTask("t", &task, 0, 2);
    manager->Start();
    driver->RunFrames({10, 10});
    EXPECT_EQ(task.real.size(), 3u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "shutdown:t"), 0);
    EXPECT_EQ(task.GetState(), CTask::kTaskRunning);
}

TEST_F(TaskManagerFixture, ShutdownTasksInsideFrameWaitsForFrameEndAndEndsLoop)
{
    RecordingTask& a = NewTask("a"), &b = NewTask("b");
    auto quitter = [&] {
        manager->ShutdownTasks();
        return 0;
    };
    a.onExecute = quitter;
    b.onExecute = quitter;
    manager->AddTask("a", &a, 0, 2);
    manager->AddTask("b", &b, 0, 2);
    manager->Start();
    EXPECT_EQ(driver->RunFrames({10, 10, 10}), 0);
    // Whichever ran first asked; the other was skipped.
    EXPECT_EQ(a.real.size() + b.real.size(), 1u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "pulse"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "shutdown:a"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "shutdown:b"), 1);
    EXPECT_FALSE(manager->IsStarted());
    EXPECT_EQ(a.GetState(), CTask::kTaskNotStarted);
    EXPECT_EQ(manager->GetTask("a"), nullptr);
}

TEST_F(TaskManagerFixture, TasksAddedOrRemovedByInitDuringStartAreHandledLikeTheRest)
{
    RecordingTask& a = NewTask("a"), &sub = NewTask("sub"), &gone = NewTask("gone");
    a.onInit = [&] { manager->AddTask("sub", &sub, 0, 2); };
    gone.onInit = [&] { manager->RemoveTask("gone"); };
    manager->AddTask("a", &a, 0, 2);
    manager->AddTask("gone", &gone, 0, 2);
    ASSERT_EQ(manager->Start(), 0);

    EXPECT_EQ(std::count(log.begin(), log.end(), "init:sub"), 1);
    EXPECT_EQ(sub.GetState(), CTask::kTaskRunning);
    EXPECT_EQ(manager->GetTask("gone"), nullptr);
    EXPECT_EQ(gone.GetState(), CTask::kTaskNotStarted);
    std::vector<std::string> names;
    manager->GetTaskNames(names);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"a", "sub"}));
    driver->RunFrames({});
    EXPECT_EQ(sub.real.size(), 1u);
    EXPECT_TRUE(gone.real.empty());
    EXPECT_EQ(std::count(log.begin(), log.end(), "shutdown:gone"), 0);
}

// The replacement's record may take the freed record's address: the
// start must still tell them apart.
TEST_F(TaskManagerFixture, TaskReplacedUnderItsNameByItsOwnInitStartsOnce)
{
    RecordingTask& old = NewTask("old"), &replacement = NewTask("new");
    old.onInit = [&] {
        manager->RemoveTask("slot");
        manager->AddTask("slot", &replacement, 0, 2);
    };
    manager->AddTask("slot", &old, 0, 2);
    ASSERT_EQ(manager->Start(), 0);

    EXPECT_EQ(old.GetState(), CTask::kTaskNotStarted);
    EXPECT_EQ(replacement.GetState(), CTask::kTaskRunning);
    EXPECT_EQ(std::count(log.begin(), log.end(), "init:new"), 1);
    std::vector<std::string> names;
    manager->GetTaskNames(names);
    EXPECT_EQ(names, (Lines{"slot"}));
    driver->RunFrames({});
    EXPECT_EQ(replacement.real.size(), 1u);
    EXPECT_TRUE(old.real.empty());
}

// A task that owns helper tasks removes them in its Shutdown, and one that
// reacts to the pause may add tasks: each task is told once, nothing twice.
TEST_F(TaskManagerFixture, ShutdownAndPauseMayChangeTheTaskList)
{
    RecordingTask& owner = NewTask("owner"), &helper = NewTask("helper"), &spawner = NewTask("spawner");
    owner.onShutdown = [&] { EXPECT_EQ(manager->RemoveTask("helper"), 1); };  // already taken out
    spawner.onPause = [&](bool paused) {
        if (!paused) return;
        for (int n = 0; n < 40; ++n) {
            RecordingTask& extra = NewTask("extra" + std::to_string(n));
            manager->AddTask(extra.tag, &extra, 0, 2);
        }
    };
    owner.onExecute = [&] {
        manager->PauseGameClock();
        return 0;
    };
    manager->AddTask("owner", &owner, 0, 2);
    manager->AddTask("helper", &helper, 0, 2);
    manager->AddTask("spawner", &spawner, 0, 2);
    manager->Start();
    manager->StartGameClock();
    driver->RunFrames({});

    size_t told = 0;
    for (const std::string& line : log) told += line.rfind("pause:", 0) == 0;
    EXPECT_EQ(told, 3u);
    for (const char* tag : {"owner", "helper", "spawner"})
        EXPECT_EQ(std::count(log.begin(), log.end(), std::string("pause:") + tag + ":1"), 1) << tag;

    manager->ShutdownTasks();
    EXPECT_EQ(tasks.size(), 43u);
    for (const auto& task : tasks) {
        EXPECT_EQ(std::count(log.begin(), log.end(), "shutdown:" + task->tag), 1) << task->tag;
        EXPECT_EQ(task->GetState(), CTask::kTaskNotStarted);
    }
    EXPECT_EQ(manager->GetTask("helper"), nullptr);
}

TEST_F(TaskManagerFixture, NonZeroExecuteResultEndsLoopAfterTheFrame)
{
    RecordingTask& a = NewTask("a"), &b = NewTask("b");
    a.onExecute = [] { return 5; };
    b.onExecute = [] { return 5; };
    manager->AddTask("a", &a, 0, 2);
    manager->AddTask("b", &b, 0, 2);
    manager->Start();
    EXPECT_EQ(driver->RunFrames({10, 10}), 0);
    EXPECT_EQ(a.real.size(), 1u);
    EXPECT_EQ(b.real.size(), 1u);
    EXPECT_EQ(std::count(log.begin(), log.end(), "pulse"), 1);
    EXPECT_TRUE(manager->IsStarted());
    EXPECT_EQ(manager->Run(), 1);
    manager->ShutdownTasks();
    EXPECT_EQ(std::count(log.begin(), log.end(), "shutdown:a"), 1);
    EXPECT_FALSE(manager->IsStarted());
}

// An error that leaves a task's Execute (a thread the system will not
// start) leaves the loop too: the manager is out of its frame, so removing
// every task afterwards (the game's tear-down) shuts them down and forgets
// them at once, rather than at the end of a frame that never comes and after
// their objects are gone.
TEST_F(TaskManagerFixture, AnErrorLeavingAFrameLeavesTheLoopAndTheTasksAreRemovedAtOnce)
{
    RecordingTask& a = NewTask("a"), &b = NewTask("b");
    a.onExecute = []() -> int32_t { throw std::runtime_error("refused"); };
    manager->AddTask("a", &a, 0, 2);
    manager->AddTask("b", &b, 0, 2);
    manager->Start();
    EXPECT_THROW(driver->RunFrames({10, 10}), std::runtime_error);
    EXPECT_EQ(std::count(log.begin(), log.end(), "pulse"), 0);
    manager->RemoveAllTasks();
    EXPECT_EQ(std::count(log.begin(), log.end(), "shutdown:a"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "shutdown:b"), 1);
    EXPECT_EQ(manager->GetTask("a"), nullptr);
    EXPECT_EQ(manager->GetTask("b"), nullptr);
    EXPECT_FALSE(manager->IsStarted());
    EXPECT_EQ(a.GetState(), CTask::kTaskNotStarted);
}

TEST_F(TaskManagerFixture, FailingStartUndoesTheTasksAlreadyStarted)
{
    RecordingTask& a = NewTask("a"), &b = NewTask("b"), &c = NewTask("c");
    b.initResult = 9;
    manager->AddTask("a", &a, 0, 2);
    manager->AddTask("b", &b, 0, 2);
    manager->AddTask("c", &c, 0, 2);
    EXPECT_EQ(manager->Start(), 9);
    for (RecordingTask* t : {&a, &c}) {
        const bool initialised = std::count(log.begin(), log.end(), "init:" + t->tag) == 1;
        EXPECT_EQ(std::count(log.begin(), log.end(), "shutdown:" + t->tag), initialised ? 1 : 0);
        EXPECT_EQ(t->GetState(), CTask::kTaskNotStarted);
    }
    std::vector<std::string> names;
    manager->GetTaskNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(manager->IsStarted());
    EXPECT_EQ(manager->GetTask("a"), &a);
}

TEST_F(TaskManagerFixture, SuspendedTaskIsSkippedAndResumesWithFreshCountdown)
{
    RecordingTask& task = NewTask("t");
    manager->AddTask("t", &task, 1, 2);
    EXPECT_EQ(manager->SuspendTask("t"), 1);  // not running yet
    manager->Start();
    EXPECT_EQ(manager->SuspendTask("t"), 0);
    EXPECT_EQ(manager->SuspendTask("t"), 1);
    uint32_t runs = 0, interval = 0;
    float average = 0;
    bool suspended = false;
    EXPECT_EQ(manager->GetTaskInfo("T", runs, average, interval, suspended), 0);
    EXPECT_TRUE(suspended);
    EXPECT_EQ(interval, 1u);
    driver->RunFrames({10, 10});
    EXPECT_TRUE(task.real.empty());
    EXPECT_EQ(manager->ResumeTask("t"), 0);
    EXPECT_EQ(manager->ResumeTask("t"), 1);
    EXPECT_EQ(Only("suspend"), (Lines{"suspend:t:1", "pulse", "pulse", "pulse", "suspend:t:0"}));
    EXPECT_EQ(manager->SuspendTask("nobody"), 1);
    EXPECT_EQ(manager->ResumeTask("nobody"), 1);
    EXPECT_EQ(manager->GetTaskInfo("nobody", runs, average, interval, suspended), 1);
}

TEST_F(TaskManagerFixture, CountsRunsAndFramesPerStatisticsWindow)
{
    RecordingTask& every = NewTask("every"), &other = NewTask("other");
    manager->AddTask("every", &every, 0, 2);
    manager->AddTask("other", &other, 1, 2);
    manager->Start();
    // 100 ms frames: a window closes when 1001 ms have passed, after 10 frames.
    driver->RunFrames(std::vector<float>(20, 100.0f));
    uint32_t framesLast = 0, framesSinceRun = 0, windowMs = 0;
    EXPECT_EQ(manager->GetFrameStatistics(framesLast, framesSinceRun, windowMs), 0);
    EXPECT_EQ(framesLast, 10u);
    EXPECT_EQ(framesSinceRun, 21u);
    EXPECT_EQ(windowMs, uint32_t(10 * MsToTicks(100.0f) / 586));
    uint32_t runs = 0, interval = 0;
    float average = 0;
    bool suspended = true;
    manager->GetTaskInfo("every", runs, average, interval, suspended);
    EXPECT_EQ(runs, 10u);
    EXPECT_FLOAT_EQ(average, 10.0f);
    EXPECT_FALSE(suspended);
    manager->GetTaskInfo("other", runs, average, interval, suspended);
    EXPECT_EQ(runs, 5u);
    EXPECT_EQ(manager->ResetTaskTimes("other"), 0);
    manager->GetTaskInfo("other", runs, average, interval, suspended);
    EXPECT_EQ(average, 0.0f);
    EXPECT_EQ(manager->SetTaskInterval("other", 4), 0);
    manager->GetTaskInfo("other", runs, average, interval, suspended);
    EXPECT_EQ(interval, 4u);
    EXPECT_EQ(manager->SetTaskInterval("nobody", 4), 1);
    EXPECT_EQ(manager->ResetTaskTimes("nobody"), 1);
}

TEST_F(TaskManagerFixture, GameClockOperations)
{
    EXPECT_FALSE(manager->IsGameClockRunning());
    EXPECT_EQ(manager->StopGameClock(), 1);
    EXPECT_EQ(manager->StartGameClock(), 0);
    manager->ToggleGameClockNow();
    EXPECT_FALSE(manager->IsGameClockRunning());
    manager->ToggleGameClockNow();
    EXPECT_TRUE(manager->IsGameClockRunning());

    EXPECT_EQ(manager->SetGameTimeFromParts(1, 2, 3), 0);
    EXPECT_NEAR(manager->GetGameTime(), 3723000.0f, 1.0f);
    uint8_t h = 0, m = 0, s = 0;
    manager->GetGameTimeParts(h, m, s);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 3);

    RecordingTask& task = NewTask("t");
    manager->AddTask("t", &task, 0, 2);
    // Scales that would stop the clock, run it back or make its time NaN.
    for (float refused : {0.0f, -1.0f, std::nanf(""), INFINITY, -INFINITY}) manager->SetTimeScale(refused);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(manager->GetTimeScale(), 1.0f);
    manager->SetTimeScale(2.0f);
    EXPECT_EQ(log, (Lines{"scale:t:1>2"}));
    EXPECT_EQ(manager->GetTimeScale(), 2.0f);

    EXPECT_EQ(manager->ResetGameClock(), 0);
    EXPECT_FALSE(manager->IsGameClockRunning());
    EXPECT_EQ(manager->GetGameTime(), 0.0f);
    EXPECT_EQ(manager->GetTimeScale(), 1.0f);
    EXPECT_EQ(manager->GetRealTime(), 0.0f);  // no loop yet
}

TEST_F(TaskManagerFixture, ConsolePausesGameWhileOpenUnlessAlreadyPaused)
{
    RecordingTask& task = NewTask("t");
    int frame = 0;
    // The console's events arrive through the manager's sink.
    CConsoleEventSink& sink = *manager;
    auto send = [&](uint8_t kind) {
        CConsoleEvent event;
        event.ucKind = kind;
        // Openings come straight to the named handler, closings through the sink.
        EXPECT_TRUE(kind == 1 ? manager->HandleConsoleEvent(event, nullptr) : sink.HandleEvent(event, nullptr));
    };
    task.onExecute = [&] {
        ++frame;
        if (frame == 3) manager->StopGameClock();  // paused before the console opens
        if (frame == 1 || frame == 3) send(1);
        if (frame == 2 || frame == 4) send(0);
        return 0;
    };
    manager->AddTask("t", &task, 0, 2);
    manager->Start();
    manager->StartGameClock();
    driver->RunFrames({10, 10, 10, 10});
    EXPECT_EQ(Only("paused"), (Lines{"pulse", "paused:1", "pulse", "paused:0", "pulse", "pulse", "pulse"}));
    EXPECT_FALSE(manager->IsGameClockRunning());
}

TEST_F(TaskManagerFixture, RemovingUnknownOrStoppedTasks)
{
    RecordingTask& task = NewTask("t");
    EXPECT_EQ(manager->RemoveTask("t"), 1);
    manager->AddTask("t", &task, 0, 2);
    EXPECT_EQ(manager->RemoveTask("T"), 0);  // not started: at once, no shutdown
    EXPECT_EQ(manager->GetTask("t"), nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(manager->IsKindOf(CTaskManager::kClassID));
    EXPECT_TRUE(manager->IsKindOf(CZOVObject::kClassID));
    EXPECT_FALSE(manager->IsKindOf(CTask::kClassID));
    EXPECT_TRUE(task.IsKindOf(CTask::kClassID));
    EXPECT_EQ(task.GetName(), "t");
}

// The performance tree measures the work in real time, even while the
// kernel's clock stands still within a frame (a fixed-step run moves it only
// when a frame is shown).
TEST_F(TaskManagerFixture, ThePerformanceTreeTimesTasksAndFramesInRealTimeOnAStillClock)
{
    constexpr double kBusyMs = 2.0;
    CPerformance performance;
    manager->SetPerformance(&performance);
    RecordingTask& busy = NewTask("busy");
    RecordingTask& idle = NewTask("idle");
    CPS2Timer kernelWatch;
    busy.onExecute = [&] {
        // The first frame switches the counters on: it is not counted.
        if (!performance.IsEnabled()) performance.Enable(1);
        kernelWatch.Start();
        // Busy on the processor, so both real and processor time pass.
        const double start = CPerformance::ThreadCpuMs();
        while (CPerformance::ThreadCpuMs() - start < kBusyMs) {
        }
        kernelWatch.Stop();
        return 0;
    };
    manager->AddTask("Busy", &busy, 0, 2);
    manager->AddTask("Idle", &idle, 0, 2);
    ASSERT_EQ(manager->Start(), 0);
    // Four frames, the clock never moving.
    ASSERT_EQ(driver->RunFrames({0, 0, 0}), 0);
    ASSERT_EQ(busy.real.size(), 4u);
    EXPECT_EQ(kernelWatch.GetElapsedMsFloat(), 0.0f);

    CPerformanceItem* busyNode = performance.GetRoot()->FindChild("busy");
    CPerformanceItem* idleNode = performance.GetRoot()->FindChild("idle");
    ASSERT_NE(busyNode, nullptr);
    ASSERT_NE(idleNode, nullptr);
    EXPECT_EQ(busyNode->GetCount(), 3u);
    EXPECT_GE(busyNode->GetTime(), 3 * kBusyMs);
    EXPECT_EQ(idleNode->GetCount(), 3u);
    EXPECT_LT(idleNode->GetTime(), busyNode->GetTime());
    EXPECT_EQ(performance.GetRoot()->GetCount(), 3u);
    EXPECT_GE(performance.GetRoot()->GetTime(), busyNode->GetTime());
    const CPerformance::SFrameFigures& figures = performance.GetFrameFigures();
    EXPECT_EQ(figures.frames, 3u);
    EXPECT_GE(figures.worstMs, kBusyMs);
    EXPECT_GE(figures.totalMs, 3 * kBusyMs);
    EXPECT_LE(figures.worstMs, figures.totalMs);
    EXPECT_GE(figures.cpuWorstMs, kBusyMs);
    EXPECT_GE(figures.cpuTotalMs, 3 * kBusyMs);
    EXPECT_LE(figures.cpuTotalMs, figures.totalMs + 0.1);

    // The report gives the frames' figures and starts them again.
    CaptureStdout out;
    performance.Report(3);
    const std::string report = out.Take();
    EXPECT_NE(report.find("INFO:     busy "), std::string::npos) << report;
    EXPECT_NE(report.find("INFO:  Frames measured: 3, mean "), std::string::npos) << report;
    EXPECT_EQ(performance.GetFrameFigures().frames, 0u);

    // Switched off: nothing more is timed.
    performance.Enable(0);
    busy.onExecute = nullptr;
    Fresh();
    manager->SetPerformance(&performance);
    RecordingTask& later = NewTask("later");
    manager->AddTask("Later", &later, 0, 2);
    ASSERT_EQ(manager->Start(), 0);
    ASSERT_EQ(driver->RunFrames({0}), 0);
    EXPECT_EQ(performance.GetRoot()->FindChild("later"), nullptr);
    EXPECT_EQ(performance.GetFrameFigures().frames, 0u);
}

// Under a fixed step the clocks move only as frames pass. A frame the loop
// runs without showing anything (loading, a stage that draws nothing) still
// passes one, or a program that never shows a frame would stand still for
// ever; a frame in which a task shows one (the display's swap) passes once,
// not twice.
TEST(TaskManagerFrameClock, EachFrameRunPassesOneFrameOfTimeShownOrNot)
{
    host::ResetFrameClock();
    host::StartFrameStepClock(16);
    uint32_t hookCalls = 0;
    host::AddFrameHook([&](uint64_t) { ++hookCalls; });
    Lines log;
    RecordingTask task(log, "frames");
    const std::vector<bool> shows = {false, true, false, false, true, true};
    std::vector<uint64_t> passedBefore;
    task.onExecute = [&] {
        passedBefore.push_back(host::CountFramesPassed());
        if (shows[passedBefore.size() - 1]) host::NotifyFrameShown();
        return passedBefore.size() == shows.size() ? 1 : 0;
    };
    {
        CTaskManager manager;
        manager.AddTask("Frames", &task, 0, 0);
        ASSERT_EQ(manager.Start(), 0);
        manager.Run();
    }
    EXPECT_EQ(passedBefore, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(host::CountFramesPassed(), 6u);
    EXPECT_EQ(hookCalls, 6u);
    EXPECT_EQ(KernelClockTicks(), 6u * 16000000u / kKernelNanosecondsPerTick);
    host::ResetFrameClock();
}
