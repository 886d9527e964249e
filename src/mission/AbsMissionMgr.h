#pragma once
// What conditions, actions and the mission filters need of the mission
// manager, which registers itself as "MissionMgrTask". They look it up at
// each use (FindMissionMgr, which repeats the name lookup only when the named
// instances changed): the manager, like every named service, goes with its
// application.
#include <cstdint>
#include <string>

class CMissionCondition;

class CAbsMissionMgr {
public:
    virtual ~CAbsMissionMgr() = default;

    // Registers a condition: 1 for null, else 0.
    virtual int32_t AddCondition(CMissionCondition* condition) = 0;
    // Makes a condition top-level (registering it first when `add` is set).
    virtual int32_t ActivateCondition(CMissionCondition* condition, uint8_t add) = 0;

    // The registered condition of that name (trimmed, case ignored), or null.
    virtual CMissionCondition* FindCondition(const std::string& name) = 0;
    // Takes a registered condition out of every table and deletes it (at
    // once, or once no actions run). 0.
    virtual int32_t DestroyCondition(CMissionCondition* condition) = 0;

    // Queues a trigger that passed its interval and percentage to run the
    // condition's actions `delay` seconds of game time later.
    virtual int32_t ScheduleDelayedTrigger(CMissionCondition* condition, float delay) = 0;
    // Clear while a condition's actions run; set otherwise.
    virtual void SetActionsIdle(bool idle) = 0;
    virtual bool AreActionsIdle() const = 0;
    // Counts the times the mission's conditions were taken down (a mission
    // unloaded or replaced). An action or a walk over conditions that sees
    // the count change under it stops: what is left of it belongs to a
    // mission that is gone.
    virtual uint32_t GetMissionUnloads() const { return 0; }
};

// The manager registered as "MissionMgrTask", or null.
CAbsMissionMgr* FindMissionMgr();
