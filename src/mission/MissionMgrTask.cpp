#include "mission/MissionMgrTask.h"

#include <algorithm>

#include "core/ClassManager.h"
#include "core/GameClock.h"
#include "core/Log.h"
#include "core/PropertySet.h"
#include "core/Utilities.h"
#include "core/ValueList.h"
#include "gameflow/MissionPlayerInfo.h"
#include "god/AbsGameObjectDB.h"
#include "input/InputRouter.h"
#include "mission/ActionContext.h"
#include "mission/MissionAction.h"
#include "mission/NameBinding.h"
#include "mission/TimeConditions.h"
#include "script/ScriptEngine.h"

namespace {

template <class T>
bool Contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template <class T>
void AppendOnce(std::vector<T*>& list, T* item)
{
    if (!Contains(list, item)) list.push_back(item);
}

// By the condition's own name first; the walk finds one renamed since.
template <class Table>
void EraseByValue(Table& table, const CMissionCondition* condition)
{
    auto named = table.find(CNormalizedName(condition->GetName()).View());
    if (named != table.end() && named->second == condition) {
        table.erase(named);
        return;
    }
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->second == condition) {
            table.erase(it);
            return;
        }
    }
}

// Takes the first entry off a queue: walks that pop one at a time stay
// sound when a step deletes a later entry (its destroyed event erases it).
CMissionCondition* PopFront(std::vector<CMissionCondition*>& queue)
{
    CMissionCondition* condition = queue.front();
    queue.erase(queue.begin());
    return condition;
}

// Room the manager's queues start with: a busy frame's worth of
// conditions changing state, so that play does not grow them.
constexpr size_t kQueueRoom = 16;
// The texts read from properties in play (item lists, model names).
constexpr size_t kPropertyTextRoom = 64;

}  // namespace

CMissionMgrTask::CMissionMgrTask()
{
    for (auto* queue : {&mDestroyQueue, &mStopQueue, &mDelayQueue, &mStopAndUnpollQueue, &mUnpollQueue})
        queue->reserve(kQueueRoom);
    // The firings' contexts of this thread, made before play needs them.
    PrepareActionContexts();
    CClassManager* manager = GetClassManager();
    if (manager && !manager->FindObject("MissionMgrTask")) manager->RegisterObject("MissionMgrTask", this);
}

CMissionMgrTask::~CMissionMgrTask()
{
    ClearMissionData();
    ClearConditions();
    DeleteUnloaded();
    CClassManager* manager = GetClassManager();
    if (manager) manager->UnregisterFactory(kClassID);
    if (manager && manager->FindObject("MissionMgrTask") == this) manager->UnregisterObject("MissionMgrTask");
}

int32_t CMissionMgrTask::Init(CTaskManager* taskManager)
{
    mpTaskManager = taskManager;
    CGameClock* clock = FindNamedObject<CGameClock>("GameClock");
    mPaused = (clock && clock->IsGameClockRunning()) ? 0 : 1;
    return 0;
}

int32_t CMissionMgrTask::Shutdown()
{
    ClearConditions();
    // The manager names itself and has no factory; dropping one under its
    // class ID does nothing unless some other code registered one.
    if (CClassManager* classes = GetClassManager()) classes->UnregisterFactory(kClassID);
    return 0;
}

float CMissionMgrTask::GameSeconds() const
{
    CGameClock* clock = mGameClock.Get();
    return clock ? clock->GetGameTime() * 0.001f : 0.0f;
}

bool CMissionMgrTask::IsExcludedByPlayerCount(const CMissionCondition* condition) const
{
    const CMissionPlayerInfo* info = mPlayerInfo.Get();
    const uint8_t players = info ? info->GetNumPlayers() : 1;
    switch (condition->GetNumPlayerValidity()) {
    case 0: return false;
    case 1: return players >= 2;
    default: return players < 2;
    }
}

bool IsParkedByMissionMgr(const CMissionCondition* condition)
{
    static CNamedObjectCache<CMissionMgrTask> manager("MissionMgrTask");
    CMissionMgrTask* registered = manager.Get();
    return registered && registered->IsExcludedByPlayerCount(condition);
}

CMissionCondition* CMissionMgrTask::FindCondition(const std::string& name)
{
    auto it = mConditions.find(CNormalizedName(name).View());
    return it == mConditions.end() ? nullptr : it->second;
}

int32_t CMissionMgrTask::AddCondition(CMissionCondition* condition)
{
    if (!condition) return 1;
    if (condition->GetName().empty()) condition->SetName("event");
    std::string base;
    uint32_t number = 0;
    if (FindCondition(condition->GetName())) {
        base = condition->GetName();
        // Unnamed siblings share a name: the numbers the last of them passed
        // over are still taken unless a condition left the table since.
        if (mNumbered.removals == mRemovals && mNumbered.base == base) number = mNumbered.number + 1;
        for (;; ++number) {
            const std::string candidate = base + std::to_string(number);
            if (!FindCondition(candidate)) {
                condition->SetName(candidate);
                break;
            }
        }
    }
    if (IsExcludedByPlayerCount(condition)) {
        AppendOnce(mParked, condition);
        return 0;
    }
    mConditions[NormalizedKey(condition->GetName())] = condition;
    if (!base.empty()) mNumbered = {std::move(base), number, mRemovals};
    condition->AddSink(this);
    CConditionStatusEvent event;
    event.kind = CConditionStatusEvent::kRegistered;
    event.condition = condition;
    CConditionStatusSource::SendEvent(event);
    return 0;
}

int32_t CMissionMgrTask::ActivateCondition(CMissionCondition* condition, uint8_t add)
{
    // One of a mission taken down never joins the next one.
    if (IsUnloaded(condition)) return 1;
    if (add) {
        if (const int32_t result = AddCondition(condition)) return result;
    } else if (!condition) {
        return 1;
    }
    if (IsExcludedByPlayerCount(condition)) {
        // A registered condition stays owned by the condition table: parking
        // it as well would delete it twice.
        if (!add && FindCondition(condition->GetName()) != condition) AppendOnce(mParked, condition);
        return 0;
    }
    const bool running = !mPaused && GetState() == kTaskRunning;
    if ((running || !condition->StopsWhenPaused()) && condition->IsEnabled()) {
        const uint32_t unloads = mUnloads;
        if (const int32_t result = condition->Start()) return result;
        // Its start ran actions that took its mission down.
        if (mUnloads != unloads) return 0;
    }
    mTopLevel[NormalizedKey(condition->GetName())] = condition;
    if (condition->IsPolled()) return AddPolledCondition(condition);
    return 0;
}

int32_t CMissionMgrTask::AddPolledCondition(CMissionCondition* condition)
{
    if (!condition) return 1;
    AppendOnce(mPolled, condition);
    return 0;
}

void CMissionMgrTask::RetireCondition(CMissionCondition* condition)
{
    auto it = mTopLevel.find(CNormalizedName(condition->GetName()).View());
    if (it == mTopLevel.end() || it->second != condition) return;
    condition->SetDone(true);
    AppendOnce(mDestroyQueue, condition);
}

int32_t CMissionMgrTask::ScheduleDelayedTrigger(CMissionCondition* condition, float delay)
{
    AppendOnce(mStopAndUnpollQueue, condition);
    if (Contains(mDelayQueue, condition)) return 0;
    const float due = GameSeconds() + delay;
    condition->SetDueTime(due);
    auto at = std::find_if(mDelayQueue.begin(), mDelayQueue.end(),
                           [due](const CMissionCondition* queued) { return !(queued->GetDueTime() < due); });
    mDelayQueue.insert(at, condition);
    return 0;
}

void CMissionMgrTask::Forget(CMissionCondition* condition)
{
    EraseByValue(mConditions, condition);
    ++mRemovals;
    EraseByValue(mTopLevel, condition);
    // The polled pass walks the list by index: leave a hole it skips.
    if (mPolling)
        std::replace(mPolled.begin(), mPolled.end(), condition, static_cast<CMissionCondition*>(nullptr));
    else
        std::erase(mPolled, condition);
    for (auto* queue : {&mDestroyQueue, &mStopQueue, &mParked, &mDelayQueue, &mStopAndUnpollQueue, &mUnpollQueue,
                        &mUnloaded})
        std::erase(*queue, condition);
}

int32_t CMissionMgrTask::DestroyCondition(CMissionCondition* condition)
{
    // One of a mission taken down goes with the others.
    if (!condition || IsUnloaded(condition)) return 0;
    // Never under the feet of running actions or of the polled pass.
    if (!mActionsIdle || (mPolling && condition->IsPolled())) {
        condition->SetDone(true);
        AppendOnce(mDestroyQueue, condition);
        return 0;
    }
    Forget(condition);
    condition->RemoveSink(this);
    condition->Stop();
    delete condition;
    return 0;
}

bool CMissionMgrTask::HandleEvent(CConditionStatusEvent& event, CConditionStatusSource*)
{
    CMissionCondition* condition = event.condition;
    // A condition of a mission taken down is heard only when it goes.
    if (event.kind != CConditionStatusEvent::kDestroyed && IsUnloaded(condition)) return true;
    switch (event.kind) {
    case CConditionStatusEvent::kRegistered:
        CConditionStatusSource::SendEvent(event);
        break;
    case CConditionStatusEvent::kDisabled:
        if (FindCondition(condition->GetName()) == condition) AppendOnce(mStopQueue, condition);
        break;
    case CConditionStatusEvent::kEnabled:
        std::erase(mStopQueue, condition);
        condition->Start();
        break;
    case CConditionStatusEvent::kTriggered:
    case CConditionStatusEvent::kUnsatisfiable:
        if (!condition->IsPending()) RetireCondition(condition);
        break;
    case CConditionStatusEvent::kNeedsPolling: {
        auto it = mTopLevel.find(CNormalizedName(condition->GetName()).View());
        if (it != mTopLevel.end() && it->second == condition) AddPolledCondition(condition);
        break;
    }
    case CConditionStatusEvent::kPollingDone:
        AppendOnce(mUnpollQueue, condition);
        break;
    case CConditionStatusEvent::kDestroyed:
        Forget(condition);
        break;
    default:
        break;
    }
    return true;
}

void CMissionMgrTask::RunDueTriggers()
{
    const float now = GameSeconds();
    while (!mStopAndUnpollQueue.empty()) {
        CMissionCondition* condition = PopFront(mStopAndUnpollQueue);
        condition->Stop();
        std::erase(mPolled, condition);
    }
    while (!mDelayQueue.empty() && !(mDelayQueue.front()->GetDueTime() > now)) {
        CMissionCondition* condition = PopFront(mDelayQueue);
        // The interval and the percentage were applied when it triggered;
        // like an undelayed trigger it is used up when this execution runs
        // on its last repeat.
        condition->RemoveSink(this);
        bool usedUp = false;
        if (condition->IsEnabled() && !condition->IsDone()) {
            usedUp = !condition->IsPending();
            const uint32_t unloads = mUnloads;
            condition->ExecuteActions();
            // Its mission was taken down: the condition waits among the
            // unloaded ones, and the queue is the next mission's.
            if (mUnloads != unloads) return;
        }
        if (usedUp) {
            DestroyCondition(condition);
            continue;
        }
        const uint32_t unloads = mUnloads;
        condition->Start();
        if (mUnloads != unloads) return;
        if (condition->IsPolled()) AppendOnce(mPolled, condition);
        condition->AddSink(this);
    }
}

int32_t CMissionMgrTask::Execute(float, float gameMs)
{
    // Nothing of a mission taken down under its actions is on the way back
    // from them any more.
    if (mActionsIdle && !mPolling) DeleteUnloaded();
    if (!(gameMs > 0.0f) || GetState() == kTaskSuspended) return 0;
    const uint32_t unloads = mUnloads;
    while (!mStopQueue.empty()) PopFront(mStopQueue)->Stop();
    if (!mDelayQueue.empty()) RunDueTriggers();
    while (!mDestroyQueue.empty()) DestroyCondition(PopFront(mDestroyQueue));
    mPolling = 1;
    // A frame whose mission a condition's actions took down polls no
    // further: what the list holds now is the next mission's, polled from
    // the next frame on.
    for (size_t i = 0; i < mPolled.size() && mUnloads == unloads; ++i) {
        CMissionCondition* condition = mPolled[i];
        if (condition && condition->IsEnabled()) condition->Poll();
    }
    mPolling = 0;
    std::erase(mPolled, nullptr);
    while (!mUnpollQueue.empty()) std::erase(mPolled, PopFront(mUnpollQueue));
    if (mClearRequested) {
        mClearRequested = 0;
        RunDeferredCommand("clearmissionmgrdata");
    }
    if (mRestartRequested) {
        mRestartRequested = 0;
        RunDeferredCommand("restartmission");
    }
    if (mLoadRequested) {
        mLoadRequested = 0;
        const std::string mission = std::move(mLoadRequest);
        mLoadRequest.clear();
        RunDeferredCommand(mLoadRequestRuns ? "runmission" : "loadmission", &mission);
    }
    return 0;
}

void CMissionMgrTask::RunDeferredCommand(const char* name, const std::string* argument)
{
    CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine");
    if (!engine) return;
    CValueList arguments;
    if (argument) arguments.Add(CValue(*argument));
    std::string errorText;
    int32_t errorArgument = 0;
    const int32_t result = engine->ExecuteCommandLine(name, arguments, errorText, errorArgument, nullptr);
    // The action that asked has long had its 0: the failure is told here.
    if (argument && result != 0)
        Log(kLogWarning, "\"%s %s\" from a mission action failed (Err = %d)%s%s", name, argument->c_str(),
            static_cast<int>(result), errorText.empty() ? "" : ": ", errorText.c_str());
}

void CMissionMgrTask::RequestMissionLoad(const std::string& mission, bool run)
{
    mLoadRequested = 1;
    mLoadRequest = mission;
    mLoadRequestRuns = run ? 1 : 0;
}

void CMissionMgrTask::StopTopLevel()
{
    for (auto& entry : mTopLevel)
        if (entry.second->IsEnabled() && entry.second->StopsWhenPaused()) entry.second->Stop();
}

void CMissionMgrTask::StartTopLevel()
{
    // A start whose actions took the mission down emptied the table.
    const uint32_t unloads = mUnloads;
    for (auto& entry : mTopLevel) {
        if (entry.second->IsEnabled() && entry.second->StopsWhenPaused()) entry.second->Start();
        if (mUnloads != unloads) return;
    }
}

void CMissionMgrTask::OnPause(bool paused)
{
    if (paused) {
        mPaused = 1;
        if (GetState() != kTaskSuspended) StopTopLevel();
    } else {
        mPaused = 0;
        if (GetState() == kTaskRunning) StartTopLevel();
    }
}

void CMissionMgrTask::OnSuspend(bool suspended)
{
    if (mPaused) return;
    if (suspended)
        StopTopLevel();
    else
        StartTopLevel();
}

void CMissionMgrTask::ClearConditions()
{
    for (auto& entry : mTopLevel) entry.second->Stop();
    while (!mStopAndUnpollQueue.empty()) PopFront(mStopAndUnpollQueue)->Stop();
    mDelayQueue.clear();
    mStopQueue.clear();
    const bool busy = IsBusy();
    while (!mDestroyQueue.empty()) {
        CMissionCondition* condition = PopFront(mDestroyQueue);
        Forget(condition);
        condition->Stop();
        if (busy) {
            // It may be the condition whose actions cleared: it goes once
            // they have ended.
            mUnloaded.push_back(condition);
            continue;
        }
        condition->RemoveSink(this);
        delete condition;
    }
}

void CMissionMgrTask::ClearMissionData()
{
    ++mUnloads;
    // Nothing runs while the mission goes: a condition still running would
    // otherwise execute (or queue a delayed execution) when a sub-condition
    // it watches is deleted before it.
    for (auto& entry : mConditions) entry.second->SetDone(true);
    for (CMissionCondition* condition : mParked) condition->SetDone(true);
    if (IsBusy()) {
        UnloadUnderActions();
        return;
    }
    // One at a time: a deletion may reach the lists through the condition's
    // events.
    while (!mParked.empty()) {
        CMissionCondition* condition = PopFront(mParked);
        condition->RemoveSink(this);
        delete condition;
    }
    mPolled.clear();
    mTopLevel.clear();
    mDestroyQueue.clear();
    mStopQueue.clear();
    mDelayQueue.clear();
    mStopAndUnpollQueue.clear();
    mUnpollQueue.clear();
    while (!mConditions.empty()) {
        CMissionCondition* condition = mConditions.begin()->second;
        mConditions.erase(mConditions.begin());
        ++mRemovals;
        condition->RemoveSink(this);
        condition->SetRepeats(1);
        delete condition;
    }
    DeleteMissionLoadActions();
    DeleteUnloaded();
}

void CMissionMgrTask::UnloadUnderActions()
{
    // The actions that took the mission down, the condition that runs them
    // and the walks that reached it are still on their way back: every
    // condition and mission-load action leaves the tables now, so that the
    // next mission starts from empty ones, and is deleted once they are
    // back. Each keeps the manager as its listener until then, so that one
    // deleted by another on the way (a sub-condition its compound lets go)
    // leaves the list as it does the tables.
    for (CMissionCondition* condition : mParked) mUnloaded.push_back(condition);
    mParked.clear();
    mPolled.clear();
    mTopLevel.clear();
    mDestroyQueue.clear();
    mStopQueue.clear();
    mDelayQueue.clear();
    mStopAndUnpollQueue.clear();
    mUnpollQueue.clear();
    for (auto& entry : mConditions) {
        entry.second->SetRepeats(1);
        mUnloaded.push_back(entry.second);
    }
    mRemovals += mConditions.size();
    mConditions.clear();
    mUnloadedLoadActions.insert(mUnloadedLoadActions.end(), mMissionLoadActions.begin(), mMissionLoadActions.end());
    mMissionLoadActions.clear();
}

void CMissionMgrTask::DeleteUnloaded()
{
    // One at a time: a deletion may reach the list through the events.
    while (!mUnloaded.empty()) {
        CMissionCondition* condition = PopFront(mUnloaded);
        condition->RemoveSink(this);
        delete condition;
    }
    std::vector<CMissionAction*> actions;
    actions.swap(mUnloadedLoadActions);
    for (CMissionAction* action : actions) delete action;
}

bool CMissionMgrTask::AreQueuesEmpty() const
{
    return mDestroyQueue.empty() && mStopQueue.empty() && mDelayQueue.empty() && mStopAndUnpollQueue.empty() &&
           mUnpollQueue.empty();
}

void CMissionMgrTask::SendTimerEvent(const std::string& name, uint8_t action)
{
    CMissionTimerEvent event;
    event.timerName = name;
    event.action = action;
    CMissionTimerSource::SendEvent(event);
}

void CMissionMgrTask::SetUpFlash(const std::string& objectName, uint8_t count, float interval)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    CGameObject* object = database ? database->FindObjectByName(objectName) : nullptr;
    if (!object) return;
    const std::string onName = NormalizedKey(objectName + "flashontimer");
    const std::string offName = NormalizedKey(objectName + "flashofftimer");
    COnMissionTimer* timers[2] = {new COnMissionTimer, new COnMissionTimer};
    timers[0]->SetTimerName(onName);
    timers[1]->SetTimerName(offName);
    for (COnMissionTimer* timer : timers) {
        timer->SetTime(interval);
        timer->SetRepeats(count);
        ActivateCondition(timer, 1);
    }
    // Each timer shows (hides) the object, stops itself and hands over to
    // the other.
    const auto script = [&](const char* hide, const std::string& own, const std::string& other) {
        auto* action = new CScriptAction;
        const std::string lines[] = {
            "hide " + objectName + ", " + hide,
            "StopMissionTimer " + own + ", false",
            "ResetMissionTimer " + other + ", false",
            "StartMissionTimer " + other + ", false",
        };
        for (std::string line : lines) {
            TrimLeft(line);
            TrimRight(line);
            if (!line.empty() && line[0] != '/') action->AddCommandLine(line);
        }
        return action;
    };
    timers[0]->AddAction(script("false", onName, offName));
    timers[1]->AddAction(script("true", offName, onName));
    COnMissionTimer* first = object->IsHidden() ? timers[0] : timers[1];
    StartMissionTimer(first->GetTimerName());
    // Set up while the game is paused (a mission's load script), the timers
    // have not started and heard nothing: the first keeps its start, and
    // counts from when play begins and it starts.
    if (!first->IsRunning()) {
        CMissionTimerEvent start;
        start.timerName = first->GetTimerName();
        start.action = CMissionTimerEvent::kStart;
        first->HandleEvent(start, this);
    }
}

void CMissionMgrTask::AddMissionLoadAction(CMissionAction* action)
{
    if (action) AppendOnce(mMissionLoadActions, action);
}

void CMissionMgrTask::RunMissionLoadActions()
{
    // They run as a condition's actions do: a line that loads another
    // mission waits for the end of the manager's pass, and a mission taken
    // down by other means ends the run and keeps its actions until then.
    const uint8_t wasIdle = mActionsIdle;
    mActionsIdle = 0;
    const uint32_t unloads = mUnloads;
    for (size_t i = 0; i < mMissionLoadActions.size() && mUnloads == unloads; ++i) mMissionLoadActions[i]->Execute();
    mActionsIdle = wasIdle;
}

void CMissionMgrTask::ReserveForPlay()
{
    // The mission's actions run lines in play: the engine's storage for
    // them is made now, and the room of the slots properties are read into.
    // Their values get room for the bound keys' arguments, which the
    // procedures the keys run copy.
    if (CScriptEngine* engine = FindNamedObject<CScriptEngine>("ScriptEngine"))
        engine->PrepareForPlay(CInputRouter::GetLongestBoundArgument());
    PreparePropertyValueRing(kPropertyTextRoom);
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database) return;
    uint32_t listeners = 0;
    for (const auto& entry : mConditions)
        if (dynamic_cast<CNameBoundCondition*>(entry.second)) ++listeners;
    database->ReserveLifecycleSinks(listeners);
}

void CMissionMgrTask::DeleteMissionLoadActions()
{
    if (IsBusy()) {
        mUnloadedLoadActions.insert(mUnloadedLoadActions.end(), mMissionLoadActions.begin(),
                                    mMissionLoadActions.end());
        mMissionLoadActions.clear();
        return;
    }
    std::vector<CMissionAction*> actions;
    actions.swap(mMissionLoadActions);
    for (CMissionAction* action : actions) delete action;
}

bool CMissionMgrTask::IsUnloaded(const CMissionCondition* condition) const
{
    return !mUnloaded.empty() && Contains(mUnloaded, condition);
}

void CMissionMgrTask::PrintConditions(bool verbose, const std::string& name, bool all)
{
    Log(4, "MISSION MANAGER CONDITIONS:");
    Log(4, "-------------------------- ");
    std::vector<std::string> names;
    if (!name.empty()) {
        names.push_back(name);
    } else {
        for (const auto& entry : all ? mConditions : mTopLevel) names.push_back(entry.second->GetName());
        std::sort(names.begin(), names.end());
    }
    for (const std::string& shown : names) {
        if (!verbose) {
            Log(4, "%s", shown.c_str());
            continue;
        }
        CMissionCondition* condition = FindCondition(shown);
        if (!condition) {
            Log(4, "%s IS NOT LOOKUPABLE!!!!!!!!!!!", shown.c_str());
            continue;
        }
        const char* status = condition->HasFired() ? "true" : "false";
        const uint8_t validity = condition->GetNumPlayerValidity();
        const char* players = validity == 0 ? "All" : validity == 1 ? "Single" : "Multi";
        const bool polled = condition->IsPolled();
        if (polled)
            Log(4, "%s is a POLLED event with current status %s, ", shown.c_str(), status);
        else
            Log(4, "%s is a message-driven event with current status %s. ", shown.c_str(), status);
        Log(4, "    delay-time %f, repeat-count %d, enabled %s, single/multi/all: %s.",
            static_cast<double>(condition->GetDelay()), static_cast<int>(condition->GetRepeats()),
            condition->IsEnabled() ? "true" : "false", players);
        if (polled) {
            if (Contains(mPolled, condition))
                Log(4, "%s is in the list of polled conditions. ", shown.c_str());
            else
                Log(4, "%s IS NOT IN THE LIST OF POLLED CONDITIONS. ", shown.c_str());
        }
    }
    Log(4, "-------------------------- ");
}

int32_t CMissionMgrTask::AddReplacementConScript(const std::string& className, const std::string& scriptName)
{
    CClassManager* classes = GetClassManager();
    CFactory* factory = classes ? classes->FindFactoryByName(className) : nullptr;
    if (!factory) return 1;
    std::string& scripts = mReplacementScripts[factory->GetClassID()];
    if (!scripts.empty()) scripts += '|';
    scripts += scriptName;
    return 0;
}

std::string CMissionMgrTask::GetPlayerConScripts(const std::string& className) const
{
    CClassManager* classes = GetClassManager();
    CFactory* factory = classes ? classes->FindFactoryByName(className) : nullptr;
    if (!factory) return std::string();
    auto it = mReplacementScripts.find(factory->GetClassID());
    return it == mReplacementScripts.end() ? std::string() : it->second;
}

namespace {

void PrintMissionTable(const char* title, const std::vector<std::string>& rows)
{
    const std::string rule(50, '-');
    Log(4, "%s", rule.c_str());
    Log(4, "                    %s", title);
    Log(4, "%s", rule.c_str());
    for (const std::string& row : rows) Log(4, "%s", row.c_str());
    Log(4, "%s", rule.c_str());
}

std::string RecordName(const char (&name)[8])
{
    size_t length = 0;
    while (length < sizeof name && name[length]) ++length;
    return std::string(name, length);
}

}  // namespace

void CMissionMgrTask::PrintStatusData() const
{
    std::vector<std::string> rows;
    for (const SMissionRecord& record : mStatusData)
        rows.push_back("Data for mission " + RecordName(record.name) + " is " +
                       GetDifficultyName(record.value) + ".");
    PrintMissionTable("STATUS DATA", rows);
}

void CMissionMgrTask::PrintGoalData() const
{
    std::vector<std::string> rows;
    for (const SMissionRecord& record : mGoalData)
        rows.push_back("Data for mission " + RecordName(record.name) + " is " + std::to_string(record.value) +
                       " bonus goals complete.");
    PrintMissionTable("GOAL DATA", rows);
}
