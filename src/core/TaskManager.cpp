#include "core/TaskManager.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "core/Performance.h"
#include "core/TickCounter.h"
#include "core/Utilities.h"
#include "platform/host/FrameClock.h"

namespace {
// A float tick count as whole ticks; what no tick count can be (negative,
// not a number, beyond 64 bits) saturates instead of being undefined.
uint64_t WholeTicks(float ticks)
{
    if (!(ticks > 0.0f)) return 0;
    if (ticks >= 18446744073709551616.0f) return UINT64_MAX;
    return static_cast<uint64_t>(ticks);
}
}  // namespace

struct CTaskManager::STaskRecord {
    CTask* task = nullptr;  // null once the task went on under a newer record
    uint32_t interval = 0;
    uint32_t countdown = 0;
    float accumulatedGameMs = 0.0f;
    float accumulatedRealMs = 0.0f;
    uint32_t runsLastSecond = 0;
    uint32_t runsThisSecond = 0;
    float averageRuns = 0.0f;
    uint32_t averageSeconds = 0;
    bool removalScheduled = false;  // on the removal list
    uint32_t startGeneration = 0;   // the last Start walk that visited it
    uint64_t serial = 0;            // tells records apart where addresses are reused
    CPerformance::STopLevelSlot timing;  // the task's node in the performance tree
};

CTaskManager::CTaskManager() : mMaxRealDelta(static_cast<uint32_t>(MsToTicks(10000.0f)))
{
    mNameTable.max_load_factor(2.0f);
    mVisitRecords.reserve(kVisitRoom);
}

CTaskManager::~CTaskManager() { RemoveAllTasksNow(); }

bool CTaskManager::IsKindOf(uint32_t classID) const
{
    return classID == kClassID || CZOVObject::IsKindOf(classID);
}

void CTaskManager::Cleanup() { RemoveAllTasks(); }

// ---------------------------------------------------------------------------
// Tasks
// ---------------------------------------------------------------------------

int32_t CTaskManager::AddTask(const std::string& name, CTask* task, uint32_t interval, uint8_t position)
{
    const std::string key = NormalizedKey(name);
    STaskRecord* record = new (std::nothrow) STaskRecord;
    if (!record) return 100;
    record->task = task;
    record->serial = ++mRecordSerial;
    record->interval = interval;
    record->countdown = interval;

    task->mState = mbInLoop ? CTask::kTaskRunning : CTask::kTaskNotStarted;
    task->SetName(key);
    if (mbInLoop) {
        const int32_t result = task->Init(this);
        if (result != 0) {
            delete record;
            return result;
        }
        mbListChanged = 1;
    }

    // An earlier record under this name would otherwise stay in the run list
    // with nothing to reach it: it is dropped like a removed task. When it
    // holds the same task, that task simply goes on under the new record.
    auto found = mNameTable.find(key);
    if (found != mNameTable.end()) {
        STaskRecord* old = found->second;
        mNameTable.erase(found);
        if (old->task == task) old->task = nullptr;
        if (mbInFrame) ScheduleRemoval(old);
        else if (!old->removalScheduled) RemoveTaskNow(old);
    }
    mNameTable.emplace(key, record);
    if (mpStartQueue) mpStartQueue->push_back(key);
    if (mpPerformance) mpPerformance->MakeTopLevelRoom(mNameTable.size());

    if (mbInLoop) {
        if (position == kTaskAtEnd) mRunList.push_back(record);
        else if (position == kTaskAtHead) mRunList.push_front(record);
    }
    return 0;
}

void CTaskManager::SetPerformance(CPerformance* performance)
{
    mpPerformance = performance;
    if (mpPerformance) mpPerformance->MakeTopLevelRoom(mNameTable.size());
}

int32_t CTaskManager::RemoveTask(const std::string& name)
{
    const auto found = mNameTable.find(NormalizedKey(name));
    if (found == mNameTable.end()) return 1;
    STaskRecord* record = found->second;
    if (mbInFrame) ScheduleRemoval(record);
    else if (!record->removalScheduled) RemoveTaskNow(record);
    return 0;
}

int32_t CTaskManager::RemoveTask(CTask* task)
{
    // Only when the name still stands for this task: a task replaced under
    // its name must not take its successor with it.
    if (!task || GetTask(task->GetName()) != task) return 1;
    return RemoveTask(task->GetName());
}

// The task is skipped from now on and removed at the end of the frame. A
// record is listed once however often it is removed.
void CTaskManager::ScheduleRemoval(STaskRecord* record)
{
    if (record->task) record->task->mState = CTask::kTaskRemovalPending;
    if (record->removalScheduled) return;
    record->removalScheduled = true;
    mRemovalList.push_back(record);
}

void CTaskManager::RemoveTaskNow(STaskRecord* record)
{
    mRunList.remove(record);
    // The name may already belong to a newer record.
    for (auto it = mNameTable.begin(); it != mNameTable.end(); ++it) {
        if (it->second == record) {
            mNameTable.erase(it);
            break;
        }
    }
    if (record->task && record->task->mState != CTask::kTaskNotStarted) record->task->Shutdown();
    delete record;
}

int32_t CTaskManager::SuspendTask(const std::string& name)
{
    const auto found = mNameTable.find(NormalizedKey(name));
    if (found == mNameTable.end()) return 1;
    CTask* task = found->second->task;
    if (task->mState != CTask::kTaskRunning) return 1;
    task->mState = CTask::kTaskSuspended;
    task->OnSuspend(true);
    return 0;
}

int32_t CTaskManager::ResumeTask(const std::string& name)
{
    const auto found = mNameTable.find(NormalizedKey(name));
    if (found == mNameTable.end()) return 1;
    STaskRecord* record = found->second;
    if (record->task->mState != CTask::kTaskSuspended) return 1;
    record->countdown = record->interval;
    record->accumulatedGameMs = 0.0f;
    record->accumulatedRealMs = 0.0f;
    record->runsLastSecond = 0;
    record->runsThisSecond = 0;
    record->averageSeconds = 0;
    record->task->mState = CTask::kTaskRunning;
    record->task->OnSuspend(false);
    return 0;
}

CTask* CTaskManager::GetTask(const std::string& name) const
{
    const auto found = mNameTable.find(NormalizedKey(name));
    return found == mNameTable.end() ? nullptr : found->second->task;
}

int32_t CTaskManager::GetTaskInfo(const std::string& name, uint32_t& runsLastSecond, float& averageRunsPerSecond,
                                  uint32_t& interval, bool& suspended) const
{
    const auto found = mNameTable.find(NormalizedKey(name));
    if (found == mNameTable.end()) return 1;
    const STaskRecord* record = found->second;
    runsLastSecond = record->runsLastSecond;
    averageRunsPerSecond = record->averageRuns;
    interval = record->interval;
    suspended = record->task->mState == CTask::kTaskSuspended;
    return 0;
}

int32_t CTaskManager::SetTaskInterval(const std::string& name, uint32_t interval)
{
    const auto found = mNameTable.find(NormalizedKey(name));
    if (found == mNameTable.end()) return 1;
    found->second->interval = interval;
    found->second->countdown = interval;
    return 0;
}

int32_t CTaskManager::ResetTaskTimes(const std::string& name)
{
    const auto found = mNameTable.find(NormalizedKey(name));
    if (found == mNameTable.end()) return 1;
    found->second->averageRuns = 0.0f;
    found->second->averageSeconds = 0;
    return 0;
}

void CTaskManager::GetTaskNames(std::vector<std::string>& names) const
{
    names.clear();
    for (const STaskRecord* record : mRunList) {
        if (record->task) names.push_back(record->task->GetName());
    }
}

int32_t CTaskManager::GetFrameStatistics(uint32_t& framesLastWindow, uint32_t& framesSinceRun,
                                         uint32_t& windowLengthMs) const
{
    framesLastWindow = mFramesLastWindow;
    framesSinceRun = mFramesSinceRun;
    windowLengthMs = mLastWindowMs;
    return 0;
}

// ---------------------------------------------------------------------------
// The loop
// ---------------------------------------------------------------------------

int32_t CTaskManager::Start()
{
    if (mbInLoop || mpStartQueue) return 1;
    // A task's Init may add or remove tasks, which changes the table under
    // the walk: the walk goes by name, tasks added meanwhile join its queue,
    // and each record is marked with the walk's number once visited. A
    // record is never remembered by address, since one freed by an Init may
    // hand its address to the next one made.
    std::vector<std::string> queue;
    queue.reserve(mNameTable.size());
    for (const auto& [name, record] : mNameTable) queue.push_back(name);
    const uint32_t generation = ++mStartGeneration;
    mpStartQueue = &queue;
    struct SQueueReset {
        std::vector<std::string>*& queue;
        ~SQueueReset() { queue = nullptr; }
    } queueReset{mpStartQueue};
    for (size_t next = 0; next < queue.size(); ++next) {
        const auto entry = mNameTable.find(queue[next]);
        if (entry == mNameTable.end()) continue;
        STaskRecord* record = entry->second;
        if (record->startGeneration == generation || !record->task) continue;
        record->startGeneration = generation;
        CTask* task = record->task;
        const uint64_t serial = record->serial;
        const int32_t result = task->Init(this);
        if (result != 0) {
            for (STaskRecord* started : mRunList) {
                started->task->Shutdown();
                started->task->mState = CTask::kTaskNotStarted;
            }
            mRunList.clear();
            return result;
        }
        // Init may have removed its own task, and a record made since may
        // have the freed one's address: the serial tells them apart.
        const auto found = mNameTable.find(task->GetName());
        if (found == mNameTable.end() || found->second->serial != serial) continue;
        record->countdown = record->interval;
        record->accumulatedGameMs = 0.0f;
        record->accumulatedRealMs = 0.0f;
        record->runsLastSecond = 0;
        record->runsThisSecond = 0;
        record->averageRuns = 0.0f;
        record->averageSeconds = 0;
        task->mState = CTask::kTaskRunning;
        mRunList.push_back(record);
    }
    mbKeepRunning = 1;
    return 0;
}

int32_t CTaskManager::Run()
{
    if (mbInLoop) return 1;
    mbInLoop = 1;
    mStatTimer.Reset();
    mStatTimer.Start();
    mFramesSinceRun = 0;
    mLastTick = GetTimerTicks();
    try {
        while (mbKeepRunning == 1) RunFrame();
    } catch (...) {
        // An error that leaves a frame (the system refusing a thread a task
        // asked for) ends the loop. The frame never reached its end, so the
        // manager is taken out of it here: whatever takes the tasks down next
        // removes them at once, not at a frame's end that will not come.
        mbInFrame = 0;
        mbRemoveAllPending = 0;
        mbKeepRunning = 0;
        throw;
    }
    return 0;
}

void CTaskManager::Stop()
{
    if (mbInLoop) mbKeepRunning = 0;
}

void CTaskManager::RemoveAllTasks()
{
    if (mbInFrame) {
        // The walk and the removal list still refer to the records: mark
        // every task for removal now and let the frame's end do the rest.
        for (auto& [name, record] : mNameTable) ScheduleRemoval(record);
        mbRemoveAllPending = 1;
        return;
    }
    RemoveAllTasksNow();
}

void CTaskManager::RemoveAllTasksNow()
{
    // Everything is taken out first: a task's Shutdown may remove the tasks
    // it added (finding nothing left to remove) or add new ones (registered,
    // not started), and no record is reached twice.
    std::vector<STaskRecord*> records;
    std::unordered_set<STaskRecord*> seen;
    for (auto& [name, record] : mNameTable) {
        if (seen.insert(record).second) records.push_back(record);
    }
    for (STaskRecord* record : mRemovalList) {
        if (seen.insert(record).second) records.push_back(record);
    }
    mRunList.clear();
    mRemovalList.clear();
    mNameTable.clear();
    mbInLoop = 0;
    for (STaskRecord* record : records) {
        if (record->task && record->task->mState != CTask::kTaskNotStarted) {
            record->task->Shutdown();
            record->task->mState = CTask::kTaskNotStarted;
        }
        delete record;
    }
}

template <class Visit>
void CTaskManager::ForEachNamedRecord(Visit visit)
{
    // The records as they stand, kept by address and serial in a list kept
    // for it rather than by copies of their names (a pause in play would
    // copy every long name). A record is visited while the table still
    // holds it: it is looked for by address, without reading a record that
    // may have been freed, and the serial tells it from a newer record
    // given a freed one's address. Only the frame's end calls this, never
    // from within a visit.
    mVisitRecords.clear();
    for (const auto& [name, record] : mNameTable) mVisitRecords.emplace_back(record, record->serial);
    for (const auto& [record, serial] : mVisitRecords) {
        STaskRecord* current = nullptr;
        for (const auto& entry : mNameTable) {
            if (entry.second == record) {
                current = entry.second;
                break;
            }
        }
        if (!current || current->serial != serial) continue;
        if (!visit(current)) return;
    }
}

void CTaskManager::ShutdownTasks()
{
    if (mbInLoop) Cleanup();
}

void CTaskManager::SetFrameRate(float framesPerSecond)
{
    // A rate that is not positive (typed at the console, say) means none.
    mFixedFrameRate = framesPerSecond > 0.0f ? framesPerSecond : 0.0f;
}

void CTaskManager::SetMaxDeltaFactor(float factor) { mMaxDeltaFactor = factor; }

void CTaskManager::CountRun(STaskRecord* record)
{
    if (mStatTimer.GetElapsedMs() < 1000) ++record->runsThisSecond;
}

void CTaskManager::RunFrame()
{
    mbInFrame = 1;
    // A frame run is a frame of time whether or not a task showed it (a
    // frame spent loading, a stage that draws nothing): the frame clock
    // learns of one that showed nothing at the frame's end.
    const uint64_t framesPassedAtStart = host::CountFramesPassed();
    // Timed only when the counters were on as the frame began: a frame that
    // switches them on (a mission's preparation script) is not one to count.
    CPerformance* performance = mpPerformance && mpPerformance->IsEnabled() ? mpPerformance : nullptr;
    const double frameStartMs = performance ? CPerformance::RealTimeMs() : 0.0;
    const double frameStartCpuMs = performance ? CPerformance::ThreadCpuMs() : 0.0;

    // Real time since the last frame; a stall (loading) longer than the
    // limit does not reach the game as one huge step.
    const uint64_t now = GetTimerTicks();
    uint32_t delta = mLastTick == 0 ? 0 : static_cast<uint32_t>(now - mLastTick);
    if (delta > mMaxRealDelta) delta = 0;

    float gameMs = 0.0f;
    if (mbRunning) {
        float gameTicks = static_cast<float>(delta) * mTimeScale;
        if (mFixedFrameRate != 0.0f) gameTicks = static_cast<float>(MsToTicks(1000.0f / mFixedFrameRate));
        const uint64_t step = WholeTicks(gameTicks);
        mGameTime += step;
        // The limit applies to what tasks receive; the game time itself has
        // moved by the whole step.
        gameMs = std::min(TicksToMsFloat(step), mMaxDeltaFactor * mTimeScale);
    }
    mLastTick = now;
    const uint64_t deltaTicks = delta;
    const float realMs = TicksToMsFloat(deltaTicks);

    for (STaskRecord* record : mRunList) {
        CTask* task = record->task;
        if (!task || task->mState != CTask::kTaskRunning) continue;
        int32_t result = 0;
        if (record->countdown > 0) {
            record->accumulatedGameMs += gameMs;
            record->accumulatedRealMs += realMs;
            --record->countdown;
            continue;
        }
        const double startMs = performance ? CPerformance::RealTimeMs() : 0.0;
        if (record->interval > 0) {
            record->accumulatedGameMs += gameMs;
            record->accumulatedRealMs += realMs;
            CountRun(record);
            result = task->Execute(record->accumulatedRealMs, record->accumulatedGameMs);
            record->accumulatedGameMs = 0.0f;
            record->accumulatedRealMs = 0.0f;
            record->countdown = record->interval;
        } else {
            CountRun(record);
            result = task->Execute(realMs, gameMs);
        }
        if (performance && performance->IsEnabled())
            performance->AddTopLevelTime(record->timing, task->GetName(),
                                         static_cast<float>(CPerformance::RealTimeMs() - startMs));
        if (result != 0) mbKeepRunning = 0;
        // A task added during this frame changed the list: the rest of the
        // list waits for the next frame.
        if (mbListChanged) {
            mbListChanged = 0;
            break;
        }
    }

    // Before the pulse, whose listeners may start the tree's figures again.
    if (performance && performance->IsEnabled())
        performance->AddFrameTime(static_cast<float>(CPerformance::RealTimeMs() - frameStartMs),
                                  static_cast<float>(CPerformance::ThreadCpuMs() - frameStartCpuMs));
    ++mFramesSinceRun;
    ++mFramesThisWindow;
    CFramePulseEventSource::SendEvent(mFramePulse);

    // Removals asked for during the frame (also by the pulse's listeners);
    // when everything goes, the frame's end takes all at once below.
    if (!mbRemoveAllPending) {
        const std::vector<STaskRecord*> removals = std::move(mRemovalList);
        mRemovalList.clear();
        for (STaskRecord* record : removals) RemoveTaskNow(record);
    }

    if (mbPausePending) {
        StopGameClock();
        ForEachNamedRecord([](STaskRecord* record) {
            if (record->task->mState != CTask::kTaskNotStarted) record->task->OnPause(true);
            return true;
        });
        CPauseEvent event;
        event.paused = 1;
        CPauseEventSource::SendEvent(event);
        mbPausePending = 0;
    }
    if (mbResumePending) {
        StartGameClock();
        ForEachNamedRecord([](STaskRecord* record) {
            if (record->task->mState != CTask::kTaskNotStarted) record->task->OnPause(false);
            return true;
        });
        CPauseEvent event;
        event.paused = 0;
        CPauseEventSource::SendEvent(event);
        mbResumePending = 0;
    }

    if (mStatTimer.GetElapsedMs() >= 1001) {
        mStatTimer.Stop();
        mLastWindowMs = static_cast<uint32_t>(mStatTimer.GetElapsedMs());
        for (STaskRecord* record : mRunList) {
            if (!record->task || record->task->mState != CTask::kTaskRunning) continue;
            record->runsLastSecond = record->runsThisSecond;
            record->runsThisSecond = 0;
            record->averageRuns = (record->averageRuns * static_cast<float>(record->averageSeconds) +
                                   static_cast<float>(record->runsLastSecond)) /
                                  static_cast<float>(record->averageSeconds + 1);
            ++record->averageSeconds;
        }
        mStatTimer.Reset();
        mStatTimer.Start();
        mFramesLastWindow = mFramesThisWindow;
        mFramesThisWindow = 0;
    }

    // While the console is open the platform's idle hook would run here; it
    // has nothing to do on this platform.

    mbInFrame = 0;
    if (mbRemoveAllPending) {
        mbRemoveAllPending = 0;
        RemoveAllTasksNow();
        mbKeepRunning = 0;
    }
    host::NotifyFrameRun(framesPassedAtStart);
}

// ---------------------------------------------------------------------------
// Game clock
// ---------------------------------------------------------------------------

int32_t CTaskManager::PauseGameClock()
{
    if (mbRunning) {
        mbPausePending = 1;
        mbResumePending = 0;
        return 0;
    }
    if (mbResumePending) {
        mbResumePending = 0;
        return 0;
    }
    return 1;
}

int32_t CTaskManager::ResumeGameClock()
{
    if (!mbRunning) {
        mbResumePending = 1;
        mbPausePending = 0;
        return 0;
    }
    if (mbPausePending) {
        mbPausePending = 0;
        return 0;
    }
    return 1;
}

int32_t CTaskManager::ToggleGameClock() { return mbRunning ? PauseGameClock() : ResumeGameClock(); }

int32_t CTaskManager::StartGameClock()
{
    mbRunning = 1;
    mLastTick = GetTimerTicks();
    return 0;
}

int32_t CTaskManager::StopGameClock()
{
    if (!mbRunning) return 1;
    mbRunning = 0;
    return 0;
}

void CTaskManager::ToggleGameClockNow()
{
    if (mbRunning) StopGameClock();
    else StartGameClock();
}

int32_t CTaskManager::ResetGameClock()
{
    mbRunning = 0;
    mGameTime = 0;
    mLastTick = GetTimerTicks();
    mTimeScale = 1.0f;
    return 0;
}

int32_t CTaskManager::SetGameTime(float ms)
{
    mGameTime = static_cast<uint64_t>(MsToTicks(ms));
    mLastTick = GetTimerTicks();
    return 0;
}

int32_t CTaskManager::SetGameTimeFromParts(uint8_t hours, uint8_t minutes, uint8_t seconds)
{
    const uint32_t total = uint32_t(hours) * 3600 + uint32_t(minutes) * 60 + seconds;
    return SetGameTime(static_cast<float>(total) * 1000.0f);
}

float CTaskManager::GetGameTime() { return TicksToMsFloat(mGameTime); }

void CTaskManager::GetGameTimeParts(uint8_t& hours, uint8_t& minutes, uint8_t& seconds)
{
    const uint32_t s = static_cast<uint32_t>(GetGameTime() * 0.001f);
    hours = static_cast<uint8_t>(s / 3600);
    minutes = static_cast<uint8_t>((s % 3600) / 60);
    seconds = static_cast<uint8_t>(s % 60);
}

float CTaskManager::GetRealTime() { return mStatTimer.GetElapsedMsFloat(); }

void CTaskManager::SetTimeScale(float scale)
{
    if (!AcceptsTimeScale(scale)) return;
    const float oldScale = mTimeScale;
    ForEachNamedRecord([&](STaskRecord* record) {
        record->task->OnTimeScaleChanged(oldScale, scale);
        return true;
    });
    mTimeScale = scale;
}

// ---------------------------------------------------------------------------
// Console
// ---------------------------------------------------------------------------

bool CTaskManager::HandleConsoleKind(uint8_t kind)
{
    if (kind == 1) {
        mbClockWasStopped = mbRunning ? 0 : 1;
        if (mbInLoop && mbRunning) {
            mbPausePending = 1;
            mbResumePending = 0;
        }
        mbConsoleClosed = 0;
    } else if (kind == 0) {
        if (mbInLoop && !mbClockWasStopped && !mbRunning) {
            mbResumePending = 1;
            mbPausePending = 0;
        }
        mbConsoleClosed = 1;
    }
    return true;
}

bool CTaskManager::HandleConsoleEvent(CConsoleEvent& event, CConsoleEventSink::SourceType*)
{
    return HandleConsoleKind(event.ucKind);
}

bool CTaskManager::HandleEvent(CConsoleEvent& event, CConsoleEventSink::SourceType* source)
{
    return HandleConsoleEvent(event, source);
}
