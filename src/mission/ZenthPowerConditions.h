#pragma once
// The conditions on a pilot's special powers: each listens to the power
// events its source crafts relay and fires on an event of its power, its
// event kind and its activation level (1 any), handing its actions the
// acting craft as "sourcecraft". The lightning kind also fires at once on
// a failure report of its reason (3 no target, 4 friendly, 5 invalid).
// Bindings are made at start and dropped at stop and when a craft goes.
#include <cstdint>
#include <string>

#include "craft/Craft.h"
#include "mission/NameBinding.h"
#include "powers/ZenthPowerEvents.h"

class COnZenthPower : public CNameBoundCondition, public CZenthPowerSink {
public:
    enum : uint8_t { kAnyLevel = 1 };

    ~COnZenthPower() override;

    int32_t Poll() override { return 0; }
    bool IsPolled() const override { return false; }
    int32_t Start() override;
    int32_t Stop() override;

    using CNameBoundCondition::HandleEvent;
    bool HandleEvent(CZenthPowerEvent& event, CZenthPowerSource*) override
    {
        HandleZenthPowerEvent(event);
        return true;
    }

    // Appends the name unless listed; 0.
    int32_t AddSourceCraft(const std::string& name);
    int32_t SetEventKind(uint8_t kind)
    {
        mEventKind = kind;
        return 0;
    }
    int32_t SetActivationLevel(uint8_t level)
    {
        mActivationLevel = level;
        return 0;
    }

    uint8_t GetEventKind() const { return mEventKind; }
    uint8_t GetActivationLevel() const { return mActivationLevel; }
    bool IsSpent() const { return mLatch.IsSet(); }
    const CNameBoundList<CNameBound<CCraft>>& GetSourceCrafts() const { return mSources; }

protected:
    // The power filter of the kind, ending in HandlePowerEvent.
    virtual void HandleZenthPowerEvent(CZenthPowerEvent& event) = 0;
    // Source, event kind, level and latch, then the context and the trigger.
    void HandlePowerEvent(CZenthPowerEvent& event);

    void HandleGOBLifecycleEvent(CGOBLifecycleEvent& event) override;
    void HandlePlayerChangeEvent(CPlayerChangeEvent&) override {}

private:
    void Watch(CNameBound<CCraft>& entry);
    void UnwatchAll();

    CNameBoundList<CNameBound<CCraft>> mSources;
    uint8_t mEventKind = CZenthPowerEvent::kReport;
    uint8_t mActivationLevel = kAnyLevel;
    CSpentLatch mLatch;
};

class COnZenthLightning : public COnZenthPower {
public:
    int32_t SetFailureReason(uint8_t reason)
    {
        mFailureReason = reason;
        return 0;
    }
    uint8_t GetFailureReason() const { return mFailureReason; }

protected:
    void HandleZenthPowerEvent(CZenthPowerEvent& event) override;

private:
    uint8_t mFailureReason = 0;
};

// The powers without a failure test: the event's power kind must be Kind.
template <uint8_t Kind>
class COnZenthPowerOfKind : public COnZenthPower {
protected:
    void HandleZenthPowerEvent(CZenthPowerEvent& event) override
    {
        if (event.ucPowerKind == Kind) HandlePowerEvent(event);
    }
};

class COnZenthShield : public COnZenthPowerOfKind<CZenthPowerEvent::kShield> {};
class COnZenthReflex : public COnZenthPowerOfKind<CZenthPowerEvent::kReflex> {};
class COnZenthShockwave : public COnZenthPowerOfKind<CZenthPowerEvent::kShockwave> {};
