#pragma once
// The main loop. Tasks are added by name and called each frame (or every
// interval + 1 frames) in run-list order with real and game milliseconds;
// the manager is also the game clock, which it pauses and resumes at frame
// ends on request, telling every task and the pause listeners, and it sends
// a frame pulse after every frame. It never owns a task. Tasks may add and
// remove tasks (even all of them) from inside a frame: removals wait for
// the frame's end, so the walk of the run list is never disturbed.
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Console.h"
#include "core/EventSource.h"
#include "core/GameClock.h"
#include "core/PS2Timer.h"
#include "core/Task.h"
#include "core/ZOVObject.h"

class CPerformance;

// Sent after every frame.
struct CFramePulseEvent {};

// Sent when a pause or resume request takes effect at a frame's end.
struct CPauseEvent {
    uint8_t paused = 0;  // 1 the clock was paused, 0 it was resumed
};

using CPauseEventSource = CEventSource<CEventSink<CPauseEvent>, CPauseEvent>;
using CFramePulseEventSource = CEventSource<CEventSink<CFramePulseEvent>, CFramePulseEvent>;

class CTaskManager : public CZOVObject,
                     public CGameClock,
                     public CPauseEventSource,
                     public CFramePulseEventSource,
                     public CConsoleEventSink {
public:
    static constexpr uint32_t kClassID = 0x0F000000;

    // Positions for tasks added while the loop runs.
    enum : uint8_t { kTaskAtHead = 1, kTaskAtEnd = 2 };

    CTaskManager();
    ~CTaskManager() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override;
    // Same as RemoveAllTasks.
    void Cleanup() override;

    // Tasks. Names are normalised; unknown names answer 1 everywhere.
    // AddTask: 0; 100 without memory; or the non-zero result of the task's
    // Init (only called while started). A task added under a name in use
    // replaces the earlier one, which is shut down and dropped.
    int32_t AddTask(const std::string& name, CTask* task, uint32_t interval, uint8_t position);
    // Inside a frame the task is skipped from now on and removed (with
    // Shutdown) at the end of the frame; between frames at once.
    int32_t RemoveTask(const std::string& name);
    // By the task's own name; 1 when that name now stands for another task.
    int32_t RemoveTask(CTask* task);
    int32_t SuspendTask(const std::string& name);
    int32_t ResumeTask(const std::string& name);
    CTask* GetTask(const std::string& name) const;
    int32_t GetTaskInfo(const std::string& name, uint32_t& runsLastSecond, float& averageRunsPerSecond,
                        uint32_t& interval, bool& suspended) const;
    int32_t SetTaskInterval(const std::string& name, uint32_t interval);
    int32_t ResetTaskTimes(const std::string& name);
    // The names of the run list, in run order.
    void GetTaskNames(std::vector<std::string>& names) const;
    int32_t GetFrameStatistics(uint32_t& framesLastWindow, uint32_t& framesSinceRun,
                               uint32_t& windowLengthMs) const;

    // The loop.
    // 0; 1 when already started; or the first non-zero Init result.
    int32_t Start();
    // Runs frames until stopped; 0, or 1 at once when already started.
    int32_t Run();
    // When started, the loop ends after the current frame.
    void Stop();
    // While the tree's counters are on, each frame's tasks (a node per task
    // name under the root) and the frame as a whole are timed into it in
    // real time. Null: nothing is timed. The tree keeps room for a node per
    // task added, so that a task first run in play times into it without
    // taking from the heap.
    void SetPerformance(CPerformance* performance);
    // Shuts down every started task and forgets all tasks; no longer
    // started. Called inside a frame it takes effect at the frame's end,
    // and the loop then ends, having nothing left to run.
    void RemoveAllTasks();
    // When started: Cleanup.
    void ShutdownTasks();
    // Fixed frames per second for the game time; 0 (or any rate that is not
    // positive) turns it off.
    void SetFrameRate(float framesPerSecond);
    // Tasks receive at most factor x scale game milliseconds per frame.
    void SetMaxDeltaFactor(float factor);
    bool IsStarted() const { return mbInLoop != 0; }

    // Game clock requests, taking effect at the end of the current frame.
    // 0, or 1 when the clock is already in that state with nothing pending.
    int32_t PauseGameClock();
    int32_t ResumeGameClock();
    int32_t ToggleGameClock();

    // The game clock.
    int32_t StartGameClock() override;
    int32_t StopGameClock() override;
    void ToggleGameClockNow() override;
    int32_t ResetGameClock() override;
    int32_t SetGameTime(float ms) override;
    int32_t SetGameTimeFromParts(uint8_t hours, uint8_t minutes, uint8_t seconds) override;
    float GetGameTime() override;
    void GetGameTimeParts(uint8_t& hours, uint8_t& minutes, uint8_t& seconds) override;
    float GetRealTime() override;
    void SetTimeScale(float scale) override;

    // The console's opening (kind 1) and closing (kind 0): the game is paused
    // while the console is open, unless it was already paused when it opened.
    // Both answer true; HandleEvent is the sink's entry and passes the event on.
    bool HandleConsoleEvent(CConsoleEvent& event, CConsoleEventSink::SourceType* source);
    bool HandleConsoleKind(uint8_t kind);
    bool HandleEvent(CConsoleEvent& event, CConsoleEventSink::SourceType* source) override;

private:
    struct STaskRecord;

    void RunFrame();
    void RemoveTaskNow(STaskRecord* record);
    void RemoveAllTasksNow();
    // Calls visit for each record of the name table as it stands now. A
    // task told something may add or remove tasks: records that leave the
    // table meanwhile are skipped, and those added are not visited.
    template <class Visit>
    void ForEachNamedRecord(Visit visit);
    void ScheduleRemoval(STaskRecord* record);
    void CountRun(STaskRecord* record);

    CPS2Timer mStatTimer;
    CPerformance* mpPerformance = nullptr;
    uint8_t mbInLoop = 0;
    CFramePulseEvent mFramePulse;
    std::list<STaskRecord*> mRunList;
    std::vector<STaskRecord*> mRemovalList;
    std::unordered_map<std::string, STaskRecord*> mNameTable;
    // ForEachNamedRecord's list, with room for the game's tasks from the
    // start so that a pause in play does not grow it.
    static constexpr size_t kVisitRoom = 64;
    std::vector<std::pair<STaskRecord*, uint64_t>> mVisitRecords;
    uint8_t mbListChanged = 0;
    uint8_t mbKeepRunning = 1;
    uint8_t mbPausePending = 0;
    uint8_t mbResumePending = 0;
    uint32_t mLastWindowMs = 0;
    uint32_t mFramesLastWindow = 0;
    uint32_t mFramesSinceRun = 0;
    uint32_t mFramesThisWindow = 0;
    float mFixedFrameRate = 0.0f;
    uint64_t mGameTime = 0;
    uint64_t mLastTick = 0;
    uint32_t mMaxRealDelta;
    float mMaxDeltaFactor = 200.0f;
    uint8_t mbConsoleClosed = 1;
    uint8_t mbClockWasStopped = 0;
    uint8_t mbInFrame = 0;
    uint8_t mbRemoveAllPending = 0;
    // Start's walk: the names still to visit (tasks added meanwhile join
    // it), and the walk's number, which marks the records it has visited.
    std::vector<std::string>* mpStartQueue = nullptr;
    uint32_t mStartGeneration = 0;
    uint64_t mRecordSerial = 0;
};
