#pragma once
// What a brain's mover pass reads of each of its first movers, kept in the
// brain beside its state: the common movers' settings (their bodies then
// read no mover object, and the movers' own cache lines stay out of the
// frame), or the mover itself. The settings are the movers' own records;
// the brain copies them again whenever a setter has noted an edit.
#include <cstdint>

class CMover;

// What the stick mover's steering reads.
struct SStickSteering {
    float rollRate = 1.0471976f;
    float rollTolerance = 0.08726646f;
    float pitchTolerance = 0.0f;
    float invertedRollPitchLimit = 0.43633232f;
};

// What the boost mover reads.
struct SBoostSettings {
    float offDistanceSquared = 0.0f;
    float onThreshold = 0.0f;
    float multiplier = 2.0f;
};

// One kept mover as the pass reads it; the member the mover's kind names
// is the one in use.
union SKeptMover {
    SKeptMover() : object(nullptr) {}

    CMover* object;  // the wings-level, throttle and any other mover
    SStickSteering stick;
    struct {
        SBoostSettings settings;
        uint8_t boosting;  // stepped here; handed back to the mover when it changes
    } boost;
    uint8_t testFiringWindow;  // the trigger
    struct {
        CMover* object;
        uint8_t weaponGroup;
    } cone;
};
static_assert(sizeof(SKeptMover) == 16);
