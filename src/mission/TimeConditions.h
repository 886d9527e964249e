#pragma once
// The conditions on time and on the mission's own phases:
// - COnMissionTimer: a named mission timer ("StartMissionTimer" ...) has run
//   for its interval, the mean time plus or minus a random variance drawn
//   afresh for each period; polled;
// - COnMissionClock: the game clock has reached a time; polled
//   ("onmissionstart" is one at time 0);
// - COnMissionLoad: never fires; its actions go to the mission manager's
//   mission-load actions as they are attached, when the player count, the
//   enabled flag and the percentage roll allow;
// - COnItemEnd: a catalog item's play has ended; it follows one play at a
//   time (a streamed play is known as -3).
// Game time is read from "GameClock" in milliseconds and used in seconds.
#include <cstdint>
#include <string>

#include "media/catalog/CatalogEvents.h"
#include "mission/MissionCondition.h"
#include "mission/MissionMgrTask.h"

class CCatalogManager;

class COnMissionTimer : public CMissionCondition, public CMissionTimerSink {
public:
    ~COnMissionTimer() override;

    // Fires once the running timer's elapsed time passes the interval.
    int32_t Poll() override;
    // Draws the interval and listens to the timer events; the timer itself
    // waits for its start.
    int32_t Start() override;
    int32_t Stop() override;
    bool IsPolled() const override { return true; }

    // Stored normalised.
    void SetTimerName(const std::string& name);
    void SetTime(float seconds) { mTime = seconds; }
    void SetVariance(float seconds) { mVariance = seconds; }
    // Only when no interval is drawn: time plus or minus a random share of
    // the variance (the mean time without "Random"); re-bases the last time.
    void DrawInterval();

    const std::string& GetTimerName() const { return mTimerName; }
    float GetTime() const { return mTime; }
    float GetVariance() const { return mVariance; }
    float GetInterval() const { return mInterval; }
    float GetElapsed() const { return mElapsed; }
    bool IsTimerRunning() const { return mTimerRunning != 0; }

    bool HandleEvent(CMissionTimerEvent& event, CMissionTimerSource*) override;

private:
    void LeaveManager();

    uint8_t mTimerRunning = 0;
    float mInterval = 0.0f;
    float mElapsed = 0.0f;
    float mLastTime = 0.0f;
    float mTime = 0.0f;
    float mVariance = 0.0f;
    std::string mTimerName;
    // The manager the sink was added to.
    CMissionMgrTask* mpManager = nullptr;
};

class COnMissionClock : public CMissionCondition {
public:
    // Fires on every poll from its time on.
    int32_t Poll() override;
    bool IsPolled() const override { return true; }

    void SetTime(float seconds) { mTime = seconds; }
    float GetTime() const { return mTime; }

private:
    float mTime = 0.0f;
};

class COnMissionLoad : public CMissionCondition {
public:
    int32_t Poll() override { return 0; }
    // 1 for a null action. An action that passes the player test, on an
    // enabled condition, and wins the percentage roll goes to the mission
    // manager's mission-load actions; any other is kept as the base keeps
    // it. 0.
    int32_t AddAction(CMissionAction* action) override;
};

class COnItemEnd : public CMissionCondition, public CCatalogMgrSoundEventSink {
public:
    enum : int32_t { kNoPlay = 0, kStreamPlay = -3 };

    ~COnItemEnd() override;

    int32_t Poll() override { return 0; }
    int32_t Start() override;
    int32_t Stop() override;
    bool IsPolled() const override { return false; }

    // The catalog item's key, normalised by the caller.
    void SetItem(const std::string& key) { mItem = key; }
    const std::string& GetItem() const { return mItem; }
    int32_t GetFollowedPlay() const { return mPlay; }

    bool HandleEvent(CCatalogMgrSoundEvent& event, CCatalogMgrSoundEventSource*) override;

private:
    void LeaveCatalogs();

    std::string mItem;
    int32_t mPlay = kNoPlay;
    CCatalogManager* mpCatalogs = nullptr;
};
