#pragma once
// Turns on the brain's reserve target: it saves the brain's state, swaps
// the craft's target with the brain's secondary target (or, without the
// secondary target, makes the craft itself the reserve) and jumps to the
// thinker that attacks. When a pop brings it back, its next think does
// nothing so that the agent's transitions move on.
//
// It is a sink of targeting events for scripts that wire one, but it
// subscribes to no source itself.
#include <cstdint>
#include <string>

#include "ai/PushThinker.h"
#include "craft/TargetingEvents.h"

class CAttackOtherThinker : public CPushThinker, public CEventSink<CTargetingEvent> {
public:
    static constexpr uint32_t kClassID = 20033;

    static uint32_t GetStaticClassID() { return kClassID; }
    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CPushThinker::IsKindOf(classID); }

    // "SetOther", then the game object's methods (and the reverse).
    int32_t RegisterDispatchMethods() override;
    int32_t UnregisterDispatchMethods() override;
    // Does nothing; the dispatch goes on.
    bool HandleEvent(CTargetingEvent&, CEventSink<CTargetingEvent>::SourceType*) override { return true; }

    // Pushed already: clears the mark, 0. Otherwise push, swap, jump, mark;
    // 0.
    int32_t Think(CBrainState* state) override;

    // "SetOther": one argument stores its text and logs it; any other count
    // logs what the method takes and changes nothing. 0.
    int32_t SetOther(const CValueList& args);

    const std::string& GetOtherTargetName() const { return mOtherTargetName; }
    bool IsPushed() const { return mbPushed; }
    bool GetUseSecondaryTarget() const { return mbUseSecondaryTarget; }
    void SetUseSecondaryTarget(bool use) { mbUseSecondaryTarget = use; }

private:
    std::string mOtherTargetName;
    bool mbPushed = false;
    bool mbUseSecondaryTarget = true;
};
