#pragma once
// What a condition does when it executes: an ordered list of actions, owned
// by the condition (deleted with it) or by the manager's mission-load list.
#include <cstdint>

class CActionContext;

class CMissionAction {
public:
    CMissionAction() = default;
    CMissionAction(const CMissionAction&) = delete;
    CMissionAction& operator=(const CMissionAction&) = delete;
    virtual ~CMissionAction() = default;

    // Called when the owning condition starts, or at once when the action is
    // added to a running condition. 0.
    virtual int32_t Start() { return 0; }
    // Called by the owning condition's execution, in list order.
    virtual int32_t Execute() = 0;
    // Called when the owning condition stops. 0.
    virtual int32_t Stop() { return 0; }
    // Receives a context before an execution. A condition hands its context
    // down the list while this answers non-zero; the base answers 0, so only
    // the first action receives it.
    virtual int32_t SetContext(CActionContext* /*context*/) { return 0; }
};
