#pragma once
// Stands for another registered condition, found by name when the proxy
// starts, or, when none has that name yet, as soon as one is registered
// (the manager's own status source tells). It fires when its target
// executes, with its own interval, percentage, delay and actions. The
// manager does not stop it on pause.
#include <cstdint>
#include <string>

#include "mission/AbsMissionMgr.h"
#include "mission/MissionCondition.h"

class CConditionProxy : public CMissionCondition, public CConditionStatusSink {
public:
    CConditionProxy() = default;
    // Leaves the target's source and the manager's.
    ~CConditionProxy() override;

    int32_t Poll() override { return 0; }
    int32_t Start() override;
    int32_t Stop() override;
    bool IsPolled() const override { return false; }
    bool StopsWhenPaused() const override { return false; }
    bool HandleEvent(CConditionStatusEvent& event, CConditionStatusSource* source) override;

    // A bound proxy is stopped and started again around the change, so it
    // rebinds at once.
    void SetEventName(const std::string& name);
    const std::string& GetEventName() const { return mEventName; }
    CMissionCondition* GetTarget() const { return mpTarget; }

private:
    void Bind(CMissionCondition* target);
    void LeaveManager();

    std::string mEventName;
    CMissionCondition* mpTarget = nullptr;
    // The manager's status source while the proxy waits for its target,
    // with the manager it belongs to.
    CConditionStatusSource* mpManagerSource = nullptr;
    CAbsMissionMgr* mpManager = nullptr;
    // Set while the proxy forwards its target's execution or its news that
    // it can no longer be satisfied: proxies that stand for each other, or
    // for a compound they belong to, would otherwise pass them round without
    // end.
    uint8_t mForwarding = 0;
};
