#pragma once
// Header-only test objects of the mission code (benchmarks and fuzz targets
// use them too):
// - CTestMessageCondition: a message-driven condition that triggers when
//   asked (Fire) or by a timer event of its name once it listens to a
//   manager's timers (from before it starts); its repeats and
//   StopsWhenPaused answer are settable, and it can hand its first action a
//   context of given values.
// - CTestPolledCondition: the same, polled; Poll answers the settable answer
//   and triggers while it is 1.
// - CRecordingAction: appends "<name>:start", ":execute", ":stop" and
//   ":delete" to a shared journal; it can run a hook when it executes.
// - CContextRecorder: keeps the text values of every context it is handed
//   and passes the context on down the action list.
// - CTestMissionPlayerInfo: a registrable CMissionPlayerInfo.
// - CRecordingMissionMgr: stands in for the mission manager where a test
//   looks only at what a condition asks of it (delayed triggers, the
//   actions-idle flag, the conditions an action finds, activates or
//   destroys); register it as "MissionMgrTask".
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Utilities.h"
#include "core/Value.h"
#include "core/ZOVObject.h"
#include "gameflow/MissionPlayerInfo.h"
#include "mission/AbsMissionMgr.h"
#include "mission/ActionContext.h"
#include "mission/MissionAction.h"
#include "mission/MissionCondition.h"
#include "mission/MissionMgrTask.h"

class CTestMessageCondition : public CMissionCondition, public CMissionTimerSink {
public:
    explicit CTestMessageCondition(const std::string& name = "test") { SetName(name); }
    ~CTestMessageCondition() override
    {
        if (mpTimers) mpTimers->RemoveSink(this);
    }
    int32_t Poll() override { return 0; }
    bool StopsWhenPaused() const override { return mStopsWhenPaused; }
    void SetStopsWhenPaused(bool stops) { mStopsWhenPaused = stops; }
    // What the kind does when its event arrives: trigger while started. With
    // context values, a fresh context goes down the action list first (only
    // the first action takes it).
    int32_t Fire()
    {
        if (!IsRunning()) return 0;
        if (!context.empty()) {
            auto* handed = new CActionContext;
            handed->AddRef();
            for (const auto& [name, value] : context) handed->SetValue(name, value);
            for (CMissionAction* action : GetActions())
                if (action->SetContext(handed) == 0) break;
            handed->Release();
        }
        return Trigger();
    }
    // Listens to the timer events from now on, started or not, as kinds that
    // watch the manager's timers do; the destructor stops listening. An
    // event of its own (normalised) name fires it.
    void ListenTo(CMissionTimerSource* timers)
    {
        if (mpTimers) return;
        mpTimers = timers;
        timers->AddSink(this);
    }
    bool HandleEvent(CMissionTimerEvent& event, CMissionTimerSource*) override
    {
        if (event.timerName == NormalizedKey(GetName())) Fire();
        return true;
    }

    std::map<std::string, CValue> context;

private:
    bool mStopsWhenPaused = true;
    CMissionTimerSource* mpTimers = nullptr;
};

class CContextRecorder : public CMissionAction {
public:
    explicit CContextRecorder(std::vector<std::map<std::string, std::string>>& seen) : mSeen(seen) {}
    int32_t Execute() override { return 0; }
    int32_t SetContext(CActionContext* context) override
    {
        std::map<std::string, std::string> values;
        for (const auto& [name, value] : context->GetValues()) values[name] = value.AsString();
        mSeen.push_back(values);
        return 1;
    }

private:
    std::vector<std::map<std::string, std::string>>& mSeen;
};

class CTestPolledCondition : public CTestMessageCondition {
public:
    using CTestMessageCondition::CTestMessageCondition;
    bool IsPolled() const override { return true; }
    int32_t Poll() override
    {
        ++polls;
        if (answer) Trigger();
        return answer;
    }

    int32_t answer = 0;
    int polls = 0;
};

class CRecordingAction : public CMissionAction {
public:
    CRecordingAction(std::vector<std::string>& journal, std::string name)
        : mJournal(journal), mName(std::move(name))
    {
    }
    ~CRecordingAction() override { mJournal.push_back(mName + ":delete"); }
    int32_t Start() override
    {
        mJournal.push_back(mName + ":start");
        return 0;
    }
    int32_t Execute() override
    {
        mJournal.push_back(mName + ":execute");
        if (onExecute) onExecute();
        return 0;
    }
    int32_t Stop() override
    {
        mJournal.push_back(mName + ":stop");
        return 0;
    }

    std::function<void()> onExecute;

private:
    std::vector<std::string>& mJournal;
    std::string mName;
};

class CTestMissionPlayerInfo : public CZOVObject, public CMissionPlayerInfo {
public:
    static constexpr uint32_t kClassID = 99200;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || classID == CZOVObject::kClassID; }
};

class CRecordingMissionMgr : public CZOVObject, public CAbsMissionMgr {
public:
    static constexpr uint32_t kClassID = 99201;
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || classID == CZOVObject::kClassID; }

    int32_t AddCondition(CMissionCondition* condition) override { return condition ? 0 : 1; }
    int32_t ActivateCondition(CMissionCondition* condition, uint8_t) override
    {
        if (!condition) return 1;
        activated.push_back(condition->GetName());
        if (onActivate) onActivate(condition);
        return 0;
    }
    // Finds among the conditions the test lists; DestroyCondition deletes
    // one and records its name.
    CMissionCondition* FindCondition(const std::string& name) override
    {
        for (CMissionCondition* condition : conditions)
            if (condition->GetName() == name) return condition;
        return nullptr;
    }
    int32_t DestroyCondition(CMissionCondition* condition) override
    {
        std::erase(conditions, condition);
        destroyed.push_back(condition->GetName());
        delete condition;
        return 0;
    }
    int32_t ScheduleDelayedTrigger(CMissionCondition* condition, float delay) override
    {
        scheduled.emplace_back(condition, delay);
        return scheduleResult;
    }
    void SetActionsIdle(bool idle) override { mActionsIdle = idle; }
    bool AreActionsIdle() const override { return mActionsIdle; }

    std::vector<CMissionCondition*> conditions;  // owned by the test
    std::vector<std::string> activated;
    std::function<void(CMissionCondition*)> onActivate;
    std::vector<std::string> destroyed;
    std::vector<std::pair<CMissionCondition*, float>> scheduled;
    int32_t scheduleResult = 0;

private:
    bool mActionsIdle = true;
};
