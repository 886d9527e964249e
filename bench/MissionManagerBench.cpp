// A busy mission's manager: 1,500 registered conditions of the test kinds,
// 100 of them polled (each poll answering "not yet"), 200 waiting in the
// delay queue with none due, the rest message-driven. One iteration is a
// 16.7 ms frame: CMissionMgrTask::Execute. Beside it, the baseline makes the
// same 100 polls through a plain array of pointers and compares the time
// with the head of a sorted array of due times. The same frame with the
// message-driven conditions doubled shows that they cost nothing per frame.
// A counting global operator new reports the allocations per frame. Last,
// one trigger of a message-driven condition with one recording action, its
// retirement and its deletion in the next frame of the busy mission.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "core/ClassManager.h"
#include "core/ClassRegistration.h"
#include "core/ProgramClasses.h"
#include "core/TaskManager.h"
#include "mission/MissionMgrTask.h"
#include "support/FakeInputDevice.h"
#include "support/MissionTestObjects.h"


namespace {

constexpr float kFrameMs = 1000.0f / 60.0f;
constexpr int kPolled = 100;
constexpr int kDelayed = 200;
constexpr int kMessageDriven = 1500 - kPolled - kDelayed;

// The manager as a started task, with a game clock the frames move.
class CBusyMission {
public:
    explicit CBusyMission(int messageDriven)
    {
        EnlistProgramClasses();
        RegisterStaticClasses();
        GetClassManager()->RegisterObject("GameClock", &mClock);
        mManager = std::make_unique<CMissionMgrTask>();
        mTasks.AddTask("MissionMgr", mManager.get(), 0, CTaskManager::kTaskAtEnd);
        mTasks.Start();
        mManager->OnPause(false);
        for (int i = 0; i < kPolled; ++i) {
            auto* polled = new CTestPolledCondition("polled" + std::to_string(i));
            polled->SetRepeats(0);
            mManager->ActivateCondition(polled, 1);
            mPolled.push_back(polled);
        }
        for (int i = 0; i < kDelayed; ++i) {
            auto* delayed = new CTestMessageCondition("delayed" + std::to_string(i));
            delayed->SetRepeats(0);
            delayed->SetDelay(1.0e6f + static_cast<float>(i));
            mManager->ActivateCondition(delayed, 1);
            delayed->Fire();
        }
        for (int i = 0; i < messageDriven; ++i) {
            auto* message = new CTestMessageCondition("message" + std::to_string(i));
            message->SetRepeats(0);
            mManager->ActivateCondition(message, 1);
        }
        // The first frames empty the queues the delayed triggers filled.
        for (int i = 0; i < 10; ++i) Frame();
    }
    ~CBusyMission()
    {
        mTasks.RemoveAllTasks();
        mManager.reset();
        GetClassManager()->UnregisterObject("GameClock");
    }

    void Frame()
    {
        mClock.time += kFrameMs;
        mManager->Execute(kFrameMs, kFrameMs);
    }
    CMissionMgrTask& Manager() { return *mManager; }
    const std::vector<CTestPolledCondition*>& Polled() const { return mPolled; }

private:
    CFakeGameClock mClock;
    CTaskManager mTasks;
    std::unique_ptr<CMissionMgrTask> mManager;
    std::vector<CTestPolledCondition*> mPolled;
};

void ReportAllocations(benchmark::State& state, uint64_t before, uint64_t frames)
{
    state.counters["allocs_per_frame"] =
        static_cast<double>(gAllocations.load() - before) / static_cast<double>(frames ? frames : 1);
}

void BM_MissionMgrFrame(benchmark::State& state)
{
    CBusyMission mission(static_cast<int>(state.range(0)));
    if (mission.Manager().GetConditionCount() != static_cast<size_t>(kPolled + kDelayed + state.range(0)) ||
        mission.Manager().GetDelayQueue().size() != static_cast<size_t>(kDelayed) ||
        mission.Manager().GetPolled().size() != static_cast<size_t>(kPolled)) {
        state.SkipWithError("the mission is not as described");
        return;
    }
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        mission.Frame();
        ++frames;
    }
    ReportAllocations(state, before, frames);
}
BENCHMARK(BM_MissionMgrFrame)->Arg(kMessageDriven)->Arg(2 * kMessageDriven)->Unit(benchmark::kMicrosecond);

// The baseline: the same polls through a plain array, one comparison with
// the first of the sorted due times.
void BM_PlainPollsBaseline(benchmark::State& state)
{
    CBusyMission mission(kMessageDriven);
    std::vector<CMissionCondition*> polled(mission.Polled().begin(), mission.Polled().end());
    std::vector<float> due;
    for (const CMissionCondition* delayed : mission.Manager().GetDelayQueue()) due.push_back(delayed->GetDueTime());
    float now = 0.0f;
    int ran = 0;
    const uint64_t before = gAllocations.load();
    uint64_t frames = 0;
    for (auto _ : state) {
        now += kFrameMs * 0.001f;
        for (CMissionCondition* condition : polled) condition->Poll();
        if (!(due.front() > now)) ++ran;
        benchmark::DoNotOptimize(ran);
        ++frames;
    }
    ReportAllocations(state, before, frames);
}
BENCHMARK(BM_PlainPollsBaseline)->Unit(benchmark::kMicrosecond);

// One message-driven condition with a recording action registered,
// activated and triggered in the busy mission, then the frame that deletes
// it (the frame's own work included).
void BM_TriggerRetireDelete(benchmark::State& state)
{
    CBusyMission mission(kMessageDriven);
    std::vector<std::string> journal;
    journal.reserve(16);
    for (auto _ : state) {
        auto* condition = new CTestMessageCondition("burst");
        condition->AddAction(new CRecordingAction(journal, "burst"));
        mission.Manager().ActivateCondition(condition, 1);
        condition->Fire();
        mission.Frame();
        journal.clear();
    }
    if (mission.Manager().FindCondition("burst")) state.SkipWithError("the condition was not deleted");
}
BENCHMARK(BM_TriggerRetireDelete)->Unit(benchmark::kMicrosecond);

}  // namespace
