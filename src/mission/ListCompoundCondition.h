#pragma once
// What the AND and the OR share: an ordered list of sub-conditions, the ones
// among them that need polling, and a queue of those that can no longer fire,
// deleted at the compound's next poll or stop. The compound listens to every
// sub-condition from the moment it is added until it leaves the lists, running
// or not, so that a sub-condition deleted in any order (by the manager, by an
// action, by the mission's clearing) is forgotten and never touched again; a
// stopped compound hears only that. Sub-conditions the manager parked for
// the player count stay listed but are never started or heard.
#include <cstdint>
#include <vector>

#include "mission/MissionCondition.h"

class CListCompoundCondition : public CMCondWSubConds, public CConditionStatusSink {
public:
    CListCompoundCondition() = default;
    // Stops listening to every sub-condition still held; deletes none of
    // them (the manager owns them).
    ~CListCompoundCondition() override;

    // 1 when already listed, else 0.
    int32_t AddSubCondition(CMissionCondition* condition) override;
    int32_t Start() override;
    int32_t Stop() override;
    // Deletes the queued sub-conditions, polls the polled ones and sends
    // kind 5 when none is left. 0.
    int32_t Poll() override;
    bool IsPolled() const override { return mPolled != 0; }
    bool HandleEvent(CConditionStatusEvent& event, CConditionStatusSource* source) override;

    const std::vector<CMissionCondition*>& GetSubConditions() const { return mSubs; }
    const std::vector<CMissionCondition*>& GetPolledSubConditions() const { return mPolledSubs; }
    const std::vector<CMissionCondition*>& GetDeleteQueue() const { return mDeleteQueue; }

protected:
    // The kind's reaction to an event of a listed, heard sub-condition while
    // the compound runs (kinds 3 to 6).
    virtual void HandleSubEvent(uint8_t kind, CMissionCondition* sub) = 0;

    bool IsListed(const CMissionCondition* sub) const;
    // Takes it off the sub-condition and polled lists, queues it for
    // deletion and asks for the poll that deletes it.
    void QueueForDeletion(CMissionCondition* sub);
    // Appends it to the polled sub-conditions and asks to be polled when the
    // compound was not.
    void NeedsPolling(CMissionCondition* sub);
    void RemovePolled(CMissionCondition* sub);
    void RemoveListed(CMissionCondition* sub);

private:
    void DeleteQueued();
    // Takes a deleted sub-condition out of every list, the working list
    // included.
    void Forget(CMissionCondition* sub);

    std::vector<CMissionCondition*> mSubs;
    std::vector<CMissionCondition*> mPolledSubs;
    std::vector<CMissionCondition*> mDeleteQueue;
    std::vector<CMissionCondition*> mParkedSubs;
    // What a start or poll walks: a copy, since starting or polling a
    // sub-condition may change the lists; a deleted entry becomes null.
    std::vector<CMissionCondition*> mWorking;
    uint8_t mPolled = 0;
};
