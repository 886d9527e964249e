#pragma once
// Brings dormant conditions to life: the conditions nested under a chain
// node are registered with the manager but not activated; the chain's first
// execution activates each of them (top-level, started when the game runs)
// and forgets them, so a chain works once. It listens to every chained
// condition from the moment it is added, so one that is destroyed first,
// running chain or not, is forgotten and never activated.
#include <cstdint>
#include <vector>

#include "mission/MissionAction.h"
#include "mission/MissionCondition.h"

class CChainEventAction : public CMissionAction, public CMissionMgrObject, public CConditionStatusSink {
public:
    CChainEventAction() = default;
    // Stops listening to the conditions still chained.
    ~CChainEventAction() override;

    // 1 when the child is not a condition (or is already chained), else 0.
    int32_t AddChild(CNamedParentObject* child) override;
    int32_t Start() override;
    // Activates the chained conditions in order through the manager and
    // forgets them; 1 without a manager (nothing changes), else 0.
    int32_t Execute() override;
    // Stops every chained condition.
    int32_t Stop() override;
    bool HandleEvent(CConditionStatusEvent& event, CConditionStatusSource* source) override;

    const std::vector<CMissionCondition*>& GetChainedConditions() const { return mChained; }
    bool IsRunning() const { return mRunning != 0; }

private:
    std::vector<CMissionCondition*> mChained;
    uint8_t mRunning = 0;
};
