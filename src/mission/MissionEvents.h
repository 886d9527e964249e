#pragma once
// The two events of the mission code: a condition's status, which every
// condition sends to its listeners (the mission manager, a compound parent,
// a chain action), and a mission timer's start, stop or reset, which the
// manager sends to every timer listener.
#include <cstdint>
#include <string>

class CMissionCondition;

struct CConditionStatusEvent {
    enum : uint8_t {
        kRegistered = 0,       // the manager added the condition
        kDisabled = 1,         // Disable
        kEnabled = 2,          // Enable
        kTriggered = 3,        // the actions ran
        kNeedsPolling = 4,     // a sub-condition needs polling
        kPollingDone = 5,      // polling no longer needed
        kUnsatisfiable = 6,    // what it watched is gone
        kDestroyed = 7,        // the destructor
    };

    uint8_t kind = kRegistered;
    CMissionCondition* condition = nullptr;
};

struct CMissionTimerEvent {
    enum : uint8_t { kStart = 0, kStop = 1, kReset = 2 };

    // Lower-cased by the callers; every timer listener receives every event
    // and picks those of its own timer.
    std::string timerName;
    uint8_t action = kStart;
};
