#pragma once
// Stands for the absence of its sub-condition: it counts as satisfied (fired)
// until the sub-condition executes, when it becomes unsatisfiable (kind 6,
// repeats 1, so the manager retires a top-level NOT without executing it);
// it triggers when the sub-condition can no longer happen (kind 6) or is
// deleted, and then stays registered (repeats 0). It listens to its
// sub-condition from the moment it is given, running or not, so a deleted
// one is forgotten in any order.
#include <cstdint>

#include "mission/MissionCondition.h"

class CNotCondition : public CMCondWSubConds, public CConditionStatusSink {
public:
    CNotCondition();
    ~CNotCondition() override;

    // Replaces any earlier sub-condition (the last one given wins). 0.
    int32_t AddSubCondition(CMissionCondition* condition) override;
    int32_t Start() override;
    int32_t Stop() override;
    // 0 when the sub-condition is polled, enabled and its poll answers 1
    // (it happened: fired goes to 0), else 1.
    int32_t Poll() override;
    // The sub-condition's answer, false without one.
    bool IsPolled() const override;
    bool HandleEvent(CConditionStatusEvent& event, CConditionStatusSource* source) override;

    CMissionCondition* GetSubCondition() const { return mpSub; }

private:
    void Release();

    CMissionCondition* mpSub = nullptr;
    uint8_t mParked = 0;
};
