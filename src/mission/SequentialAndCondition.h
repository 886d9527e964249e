#pragma once
// Waits for its sub-conditions one at a time, in the order they were added:
// only the current one runs; when the last one executes the sequence
// triggers and starts over with the first. A sub-condition that executed
// is stopped (or, used up, deleted) at the sequence's next poll, which it
// asks for. Like the other compounds it listens to every sub-condition from
// its addition on, so one deleted in any order is forgotten; parked ones
// stay listed, never started or heard.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "mission/MissionCondition.h"

class CSequentialAndCondition : public CMCondWSubConds, public CConditionStatusSink {
public:
    CSequentialAndCondition() = default;
    ~CSequentialAndCondition() override;

    // 1 when already listed, else 0.
    int32_t AddSubCondition(CMissionCondition* condition) override;
    int32_t Start() override;
    int32_t Stop() override;
    int32_t Poll() override;
    bool IsPolled() const override { return mPolled != 0; }
    bool HandleEvent(CConditionStatusEvent& event, CConditionStatusSource* source) override;

    const std::vector<CMissionCondition*>& GetSubConditions() const { return mSubs; }
    CMissionCondition* GetCurrent() const { return mpCurrent; }

private:
    bool Rewind();
    bool Advance();
    void ActivateCurrent();
    bool IsParkedSub(const CMissionCondition* sub) const;
    // The pending pointers' work of a poll or stop; `stopAlways` stops the
    // stop-pending one even when it is the current one.
    void HandlePending(bool stopAlways);

    std::vector<CMissionCondition*> mSubs;
    std::vector<CMissionCondition*> mParkedSubs;
    size_t mPosition = 0;
    CMissionCondition* mpCurrent = nullptr;
    // Used up, deleted at the next poll or stop (a list: a second one may
    // come before the poll does).
    std::vector<CMissionCondition*> mDeletePending;
    CMissionCondition* mpStopPending = nullptr;
    uint8_t mPolled = 0;
};
