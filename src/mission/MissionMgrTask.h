#pragma once
// The task that runs a mission's conditions. It owns every registered
// condition (found by its trimmed, lower-cased name), keeps which are
// top-level, which are polled each frame and which wait for a delayed
// execution, starts and stops the top-level ones on pause and suspension,
// retires those that used up their repeats and raises the mission-timer
// events. No condition is ever deleted while actions run: such a
// destruction waits in the destroy queue for the next frame, and every
// table and queue forgets a condition when it is destroyed. A mission taken
// down while actions run (a line of them that unloads it) leaves every
// table at once, but its conditions and mission-load actions are deleted
// only at the next frame, and the walks that were running over it stop.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "actorctrl/LevelOfDifficultyInfo.h"
#include "core/EventSource.h"
#include "core/NamedObjectCache.h"
#include "core/Task.h"
#include "mission/AbsMissionMgr.h"
#include "mission/MissionCondition.h"
#include "mission/MissionEvents.h"
#include "script/SaveGameVars.h"

class CMissionAction;
class CGameClock;
class CMissionPlayerInfo;

using CMissionTimerSink = CEventSink<CMissionTimerEvent>;
using CMissionTimerSource = CEventSource<CMissionTimerSink, CMissionTimerEvent>;

class CMissionMgrTask : public CTask,
                        public CAbsMissionMgr,
                        public CConditionStatusSink,
                        public CConditionStatusSource,
                        public CMissionTimerSource,
                        public CLevelOfDifficultyInfo,
                        public CSaveGameVars {
public:
    static constexpr uint32_t kClassID = 19000;

    // Registers itself as "MissionMgrTask" unless the name is taken.
    CMissionMgrTask();
    // Deletes every condition and mission-load action and withdraws the
    // name when it still names this manager.
    ~CMissionMgrTask() override;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }

    // --- The task ---
    int32_t Init(CTaskManager* taskManager) override;
    // Once per frame with game time passing and the task not suspended:
    // the stop queue, due delayed executions, the destroy queue, the polled
    // pass, the unpoll queue, a clear and a restart requested by an action.
    // 0.
    int32_t Execute(float realMs, float gameMs) override;
    int32_t Shutdown() override;
    void OnSuspend(bool suspended) override;
    void OnPause(bool paused) override;

    // --- Conditions ---
    // 1 for null; an empty name becomes "event", a taken one gets the first
    // free number appended. A condition the player count rules out is
    // parked (owned, never started or heard). 0.
    int32_t AddCondition(CMissionCondition* condition) override;
    // Makes it top-level (registering it first when `add` is set) and starts
    // it when the game runs (or when it does not stop on pause).
    int32_t ActivateCondition(CMissionCondition* condition, uint8_t add) override;
    CMissionCondition* FindCondition(const std::string& name) override;
    int32_t DestroyCondition(CMissionCondition* condition) override;
    int32_t ScheduleDelayedTrigger(CMissionCondition* condition, float delay) override;
    void SetActionsIdle(bool idle) override { mActionsIdle = idle ? 1 : 0; }
    bool AreActionsIdle() const override { return mActionsIdle != 0; }
    // Marks a top-level condition done and queues its destruction.
    void RetireCondition(CMissionCondition* condition);
    // 1 for null, else 0 (listed once).
    int32_t AddPolledCondition(CMissionCondition* condition);
    // True when the condition's player validity rules it out in this game
    // (no "MissionPlayerInfo" counts as one player).
    bool IsExcludedByPlayerCount(const CMissionCondition* condition) const;
    bool HandleEvent(CConditionStatusEvent& event, CConditionStatusSource* source) override;
    // Stops the running conditions, empties the queues and deletes the
    // conditions waiting for destruction (while actions run, at the next
    // frame).
    void ClearConditions();
    // Deletes every condition (none executes on the way) and mission-load
    // action; with ClearConditions before it every table and queue is empty.
    // While actions run, the deletion waits for the next frame (see above).
    void ClearMissionData();
    uint32_t GetMissionUnloads() const override { return mUnloads; }
    // Conditions of a mission taken down under its actions, not yet deleted.
    size_t GetUnloadedCount() const { return mUnloaded.size(); }
    // The dump at level 4: the given name, else every registered name
    // (all) or every top-level one, sorted.
    void PrintConditions(bool verbose, const std::string& name, bool all);

    // --- Mission timers: one event through the timer source ---
    void StartMissionTimer(const std::string& name) { SendTimerEvent(name, CMissionTimerEvent::kStart); }
    void StopMissionTimer(const std::string& name) { SendTimerEvent(name, CMissionTimerEvent::kStop); }
    void ResetMissionTimer(const std::string& name) { SendTimerEvent(name, CMissionTimerEvent::kReset); }

    // Makes the object flash: two timers ("<object>flashontimer" and
    // "<object>flashofftimer") of the interval and count repeats hand over
    // to each other, one showing the object and one hiding it; the one that
    // changes the object's current state starts (set up while the game is
    // paused, once play begins). Nothing for an unknown object.
    void SetUpFlash(const std::string& objectName, uint8_t count, float interval);

    // --- Mission-load actions (owned) ---
    void AddMissionLoadAction(CMissionAction* action);
    // Runs them in order, as actions (the manager's actions are not idle).
    void RunMissionLoadActions();
    void DeleteMissionLoadActions();
    // Called once the mission has loaded: the database makes now the
    // storage that the conditions following named objects take as they
    // start listening in play.
    void ReserveForPlay();

    // --- A restart asked for while actions run waits for the frame's end ---
    void RequestRestart() { mRestartRequested = 1; }
    bool IsRestartRequested() const { return mRestartRequested != 0; }
    // The same for clearing the mission data: "clearmissionmgrdata" runs at
    // the end of the pass, before a requested restart.
    void RequestClear() { mClearRequested = 1; }
    bool IsClearRequested() const { return mClearRequested != 0; }
    // The same for "LoadMission" and "RunMission" (run when `run` is set):
    // the mission is loaded after a requested clear and restart, and of two
    // requests in one pass the later one is kept.
    void RequestMissionLoad(const std::string& mission, bool run);
    bool IsMissionLoadRequested() const { return mLoadRequested != 0; }

    // --- Game-flow services ---
    // Sends the front end back to the mission screen after a mission.
    void SetReturnToMissionScreen(uint8_t flag) { mReturnToMissionScreen = flag; }
    uint8_t GetReturnToMissionScreen() const { return mReturnToMissionScreen; }
    // Appends the script to the class's "|"-separated list; 1 for a class
    // without a factory, else 0.
    int32_t AddReplacementConScript(const std::string& className, const std::string& scriptName);
    // The class's list, empty for an unknown class or none recorded.
    std::string GetPlayerConScripts(const std::string& className) const;
    // The player-one replacement reads as empty while replacement is
    // suspended (from construction until the memory-card start page).
    std::string GetPlayer1Replacement() const { return mReplacementSuspended ? std::string() : mPlayer1Replacement; }
    const std::string& GetPlayer2Replacement() const { return mPlayer2Replacement; }
    // Up to 63 characters are kept.
    void SetPlayer1Replacement(const std::string& name) { mPlayer1Replacement = name.substr(0, 63); }
    void SetPlayer2Replacement(const std::string& name) { mPlayer2Replacement = name.substr(0, 63); }
    bool IsReplacementSuspended() const { return mReplacementSuspended != 0; }
    void SetReplacementSuspended(bool suspended) { mReplacementSuspended = suspended ? 1 : 0; }
    // Read and cleared by the success menu.
    bool GetUnlockMessage() const { return mUnlockMessage != 0; }
    void SetUnlockMessage(bool show) { mUnlockMessage = show ? 1 : 0; }
    // The mission being played, set when it loads.
    const std::string& GetCurrentMissionName() const { return mCurrentMissionName; }
    void SetCurrentMissionName(const std::string& name) { mCurrentMissionName = name; }
    // Where the front end goes after the mission (written, not read yet).
    uint8_t GetReturnToUI() const { return mReturnToUI; }
    void SetReturnToUI(uint8_t mark) { mReturnToUI = mark; }
    // The status and goal tables: printed at level 4 and emptied only.
    void PrintStatusData() const;
    void PrintGoalData() const;
    void ClearStatusData() { mStatusData.clear(); }
    void ClearGoalData() { mGoalData.clear(); }

    // --- Mission progress: fixed answers (no records are kept) ---
    int32_t SetMissionComplete(const std::string& /*mission*/) { return 0; }
    std::string GetMissionStatus(const std::string& /*mission*/) const { return "incomplete"; }
    int32_t SetMissionStatus(const std::string& /*mission*/, const std::string& /*status*/) { return 0; }
    int32_t SetGoalsCompleted(const std::string& /*mission*/, uint8_t /*count*/) { return 0; }
    std::string GetGoalStatus(const std::string& /*mission*/, uint8_t /*goal*/) const { return std::string(); }
    std::string GetHighestSelectableMission() const { return std::string(); }
    int32_t AddBonusRequiresAll(const std::string& /*bonus*/, uint8_t /*goals*/) { return 0; }
    int32_t AddBonusRequirement(const std::string& /*bonus*/, const std::string& /*mission*/, uint8_t /*goals*/)
    {
        return 0;
    }
    void AddBaselineMission(const std::string& /*mission*/) {}
    void AddBaselineCutscene(const std::string& /*cutscene*/) {}
    bool IsBonusMissionUnlocked(const std::string& /*bonus*/) const { return false; }
    bool TestMissionName(const std::string& /*mission*/) const { return false; }
    void MakeBonusMissionToggleable(const std::string& /*bonus*/, const std::string& /*second*/) {}
    void ToggleBonusMission(const std::string& /*bonus*/) {}
    bool IsBonusMissionToggledOn(const std::string& /*bonus*/) const { return false; }
    bool IsBonusMissionToggleable(const std::string& /*bonus*/) const { return false; }
    void ClearBonusMissions() {}
    std::string GetBonusRequiredMission(const std::string& /*bonus*/, uint8_t /*number*/) const { return "None"; }
    std::string GetBonusRequiredMedal(const std::string& /*bonus*/, uint8_t /*number*/) const { return "None"; }
    std::string GetBonusRequiredIsComplete(const std::string& /*bonus*/, uint8_t /*number*/) const
    {
        return "Incomplete";
    }
    void AddExtraBonusStep(const std::string& /*name*/, const std::string& /*description*/,
                           const std::string& /*step*/)
    {
    }
    uint32_t GetNumExtraBonuses() const { return 0; }
    std::string GetExtraBonusName(uint32_t /*number*/) const { return std::string(); }
    std::string GetExtraBonusDescription(uint32_t /*number*/) const { return std::string(); }
    std::string GetExtraBonusByNumber(uint32_t /*number*/) const { return std::string(); }
    void ClearExtraBonusMissions() {}

    // Inspection.
    size_t GetConditionCount() const { return mConditions.size(); }
    size_t GetTopLevelCount() const { return mTopLevel.size(); }
    const std::vector<CMissionCondition*>& GetPolled() const { return mPolled; }
    const std::vector<CMissionCondition*>& GetParked() const { return mParked; }
    const std::vector<CMissionCondition*>& GetDelayQueue() const { return mDelayQueue; }
    // True when every queue (stop, destroy, delay, stop-and-unpoll, unpoll)
    // is empty.
    bool AreQueuesEmpty() const;
    bool IsPaused() const { return mPaused != 0; }

private:
    // The tables by normalised name answer a name normalised in place
    // (CNormalizedName) without a string made of it. The hash is a string's;
    // like std::hash of a string it is not marked noexcept, so the table keeps
    // each entry's hash and lays its entries out as a plain string table does.
    struct SKeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    using ConditionTable = std::unordered_map<std::string, CMissionCondition*, SKeyHash, std::equal_to<>>;

    void SendTimerEvent(const std::string& name, uint8_t action);
    // Runs a command through "ScriptEngine" (no actions run then), with no
    // argument or the one given; the failure of one with an argument is
    // logged.
    void RunDeferredCommand(const char* name, const std::string* argument = nullptr);
    // Actions or the polled pass are under way: what they reach must not be
    // deleted.
    bool IsBusy() const { return !mActionsIdle || mPolling; }
    // ClearMissionData while busy: everything leaves the tables and waits
    // in the unloaded lists.
    void UnloadUnderActions();
    // Deletes the conditions and actions in the unloaded lists.
    void DeleteUnloaded();
    bool IsUnloaded(const CMissionCondition* condition) const;
    // Stops (starts) the top-level conditions that are enabled and stop on
    // pause.
    void StopTopLevel();
    void StartTopLevel();
    // Takes the condition out of every table, list and queue.
    void Forget(CMissionCondition* condition);
    // The delayed executions due by now.
    void RunDueTriggers();
    float GameSeconds() const;

    // The player info is asked for every condition registered, the clock for
    // every delayed execution.
    mutable CNamedObjectCache<CMissionPlayerInfo> mPlayerInfo{"MissionPlayerInfo"};
    mutable CNamedObjectCache<CGameClock> mGameClock{"GameClock"};

    ConditionTable mConditions;
    // Counts the conditions that left the table.
    uint64_t mRemovals = 0;
    // The last number appended to a taken name, with the removal count then:
    // the numbers up to it stay taken while that count holds.
    struct SNumbered {
        std::string base;
        uint32_t number = 0;
        uint64_t removals = UINT64_MAX;
    } mNumbered;
    std::vector<CMissionCondition*> mPolled;
    ConditionTable mTopLevel;
    std::vector<CMissionCondition*> mDestroyQueue;
    std::vector<CMissionCondition*> mStopQueue;
    std::vector<CMissionCondition*> mParked;
    std::vector<CMissionCondition*> mDelayQueue;
    std::vector<CMissionCondition*> mStopAndUnpollQueue;
    std::vector<CMissionCondition*> mUnpollQueue;
    std::vector<CMissionAction*> mMissionLoadActions;
    // What a mission taken down under its actions left, deleted at the next
    // frame, and how many times a mission was taken down.
    std::vector<CMissionCondition*> mUnloaded;
    std::vector<CMissionAction*> mUnloadedLoadActions;
    uint32_t mUnloads = 0;
    std::string mLoadRequest;
    // 8 bytes of mission name, then a difficulty level or a goal count.
    struct SMissionRecord {
        char name[8];
        uint8_t value;
    };
    std::vector<SMissionRecord> mStatusData;
    std::vector<SMissionRecord> mGoalData;
    std::unordered_map<uint32_t, std::string> mReplacementScripts;
    std::string mPlayer1Replacement;
    std::string mPlayer2Replacement;
    std::string mCurrentMissionName;
    uint8_t mReturnToMissionScreen = 0;
    uint8_t mReplacementSuspended = 1;
    uint8_t mUnlockMessage = 0;
    uint8_t mReturnToUI = 0;
    CTaskManager* mpTaskManager = nullptr;
    uint8_t mPaused = 0;
    uint8_t mActionsIdle = 1;
    uint8_t mRestartRequested = 0;
    uint8_t mClearRequested = 0;
    uint8_t mLoadRequested = 0;
    uint8_t mLoadRequestRuns = 0;
    uint8_t mPolling = 0;
};

// True when the registered mission manager parks the condition for the
// player count (false without one).
bool IsParkedByMissionMgr(const CMissionCondition* condition);
