#pragma once
// The base of every mission condition. A condition watches something; when
// its test succeeds the kind calls Trigger, which applies the execution
// rules (every N-th trigger, a percentage chance, a delay through the
// mission manager) and runs the actions in list order. The condition owns
// its actions and tells its listeners (the manager, a compound parent, a
// chain action) what happens to it through CConditionStatusEvent, kind 7
// from the destructor included.
#include <cstdint>
#include <vector>

#include "core/EventSource.h"
#include "mission/MissionEvents.h"
#include "mission/MissionMgrObject.h"

class CMissionAction;

using CConditionStatusSink = CEventSink<CConditionStatusEvent>;
using CConditionStatusSource = CEventSource<CConditionStatusSink, CConditionStatusEvent>;

class CMissionCondition : public CMissionMgrObject, public CConditionStatusSource {
public:
    enum : int32_t {
        kNullAction = 17300,
        kDuplicateAction = 17301,
    };

    CMissionCondition() = default;
    // Sends kind 7, then deletes the actions.
    ~CMissionCondition() override;

    // Conditions take no children; 1.
    int32_t AddChild(CNamedParentObject* child) override;

    // Polled kinds answer their test here; message-driven kinds answer 0.
    virtual int32_t Poll() = 0;
    // Starts the actions in list order; running 1, fired 0. 0.
    virtual int32_t Start();
    // Running 0; stops the actions in list order. Fired stays. 0.
    virtual int32_t Stop();
    virtual bool IsPolled() const { return false; }
    // True while the condition can execute again (repeats other than 1).
    virtual bool IsPending() const { return mRepeats != 1; }
    virtual uint8_t GetRepeats() const { return mRepeats; }
    // 0 fires without limit, 1 once, N N times.
    virtual void SetRepeats(uint8_t repeats) { mRepeats = repeats; }
    virtual bool StopsWhenPaused() const { return true; }
    // Takes ownership: 0, 17300 for null, 17301 when already listed (the
    // caller keeps it then). An action added to a running condition starts
    // at once.
    virtual int32_t AddAction(CMissionAction* action);
    // 1 and kind 2 (kind 1) when the flag changed, else 0 and nothing sent.
    virtual int32_t Enable();
    virtual int32_t Disable();

    // Called by the kinds when their test succeeds. Does nothing on a
    // retired condition or while its own actions run (they fired it
    // again); otherwise counts the trigger against the interval,
    // rolls the percentage, and then either hands a delayed condition to the
    // manager (answering its result) or runs the actions at once. It does
    // not look at enabled or running: the callers do.
    int32_t Trigger();
    // Runs the actions of a trigger that already passed its interval and
    // percentage: the manager's delayed triggers come back through here.
    // Sends kind 3 before the repeats count down, so a listener sees the
    // count of this execution. 0.
    int32_t ExecuteActions();

    float GetDelay() const { return mDelay; }
    void SetDelay(float seconds) { mDelay = seconds; }
    float GetDueTime() const { return mDueTime; }
    void SetDueTime(float seconds) { mDueTime = seconds; }
    bool IsDone() const { return mDone != 0; }
    void SetDone(bool done) { mDone = done ? 1 : 0; }
    bool IsRunning() const { return mRunning != 0; }
    bool HasFired() const { return mFired != 0; }
    void SetFired(bool fired) { mFired = fired ? 1 : 0; }
    bool IsEnabled() const { return mEnabled != 0; }
    uint8_t GetNumPlayerValidity() const { return mNumPlayerValidity; }
    void SetNumPlayerValidity(uint8_t validity) { mNumPlayerValidity = validity; }
    uint32_t GetExecuteInterval() const { return mExecuteInterval; }
    void SetExecuteInterval(uint32_t interval) { mExecuteInterval = interval; }
    uint8_t GetExecutePercentage() const { return mExecutePercentage; }
    void SetExecutePercentage(uint8_t percentage) { mExecutePercentage = percentage; }
    const std::vector<CMissionAction*>& GetActions() const { return mActions; }

protected:
    // Sends a status event of this condition to its listeners.
    void SendStatus(uint8_t kind);
    void SetRunning(bool running) { mRunning = running ? 1 : 0; }
    // The actions' Start (Stop) in list order.
    void StartActions();
    void StopActions();

private:
    // The roll of the percentage: true when this trigger executes.
    bool RollPercentage() const;

    float mDelay = 0.0f;
    float mDueTime = 0.0f;
    std::vector<CMissionAction*> mActions;
    uint8_t mDone = 0;
    uint8_t mRepeats = 1;
    uint8_t mRunning = 0;
    uint8_t mFired = 0;
    uint8_t mNumPlayerValidity = 0;
    uint32_t mExecuteInterval = 1;
    uint32_t mIntervalCount = 0;
    uint8_t mExecutePercentage = 100;
    uint8_t mEnabled = 1;
    uint8_t mExecuting = 0;
};

// The base of the conditions that own sub-conditions: a child given by the
// mission filters must be a condition.
class CMCondWSubConds : public CMissionCondition {
public:
    // 1 for a child that is not a condition, else AddSubCondition's result.
    int32_t AddChild(CNamedParentObject* child) override;
    int32_t AddChildCondition(CMissionCondition* condition) override { return AddSubCondition(condition); }
    virtual int32_t AddSubCondition(CMissionCondition* condition) = 0;
};
