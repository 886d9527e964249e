#pragma once
// Recording sinks of the weapons manager's two events: automatic and
// boresight targeting, and the charged secondary shot. Each keeps the
// events it heard, in order, and lets the send go on.
#include <cstdint>
#include <vector>

#include "weapons/WeaponsManager.h"

struct CRecordingAutoTargetSink : CAutoTargetSink {
    bool HandleEvent(CAutoTargetEvent& event, CAutoTargetSource*) override
    {
        events.push_back(event);
        return true;
    }
    // The kinds heard for the targeter, in order.
    std::vector<uint8_t> KindsFor(const CTargeter* targeter) const
    {
        std::vector<uint8_t> kinds;
        for (const CAutoTargetEvent& event : events)
            if (event.pTargeter == targeter) kinds.push_back(event.ucKind);
        return kinds;
    }
    std::vector<CAutoTargetEvent> events;
};

struct CRecordingPowerupSink : CWeaponPowerupSink {
    bool HandleEvent(CWeaponPowerupEvent& event, CWeaponPowerupSource*) override
    {
        events.push_back(event);
        return true;
    }
    std::vector<uint8_t> KindsFor(const CCraft* craft) const
    {
        std::vector<uint8_t> kinds;
        for (const CWeaponPowerupEvent& event : events)
            if (event.pCraft == craft) kinds.push_back(event.ucKind);
        return kinds;
    }
    std::vector<CWeaponPowerupEvent> events;
};
