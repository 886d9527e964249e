#pragma once
// The task that drives every craft's special powers: the set of power
// hosts (not owned), each updated once per frame in which game time
// passes. Crafts add their host when they make it and remove it before
// they destroy it.
#include <cstdint>
#include <vector>

#include "core/Task.h"

class CZenthHost;

class CZenthHostMgr : public CTask {
public:
    static constexpr uint32_t kClassID = 16401;

    CZenthHostMgr() = default;
    ~CZenthHostMgr() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CTask::IsKindOf(classID); }

    int32_t Init(CTaskManager*) override { return 0; }
    // Nothing while game time stands still; otherwise every host's Update
    // in seconds, in the set's order. 0.
    int32_t Execute(float realMs, float gameMs) override;
    int32_t Shutdown() override { return 0; }

    // 0; a host already present stays once.
    int32_t AddHost(CZenthHost* host);
    // 0; nothing happens for a host not present.
    int32_t RemoveHost(CZenthHost* host);
    bool HasHost(CZenthHost* host) const;
    size_t GetHostCount() const { return mHosts.size(); }

    // As a mission's load ends: every host's effects and powers make ahead
    // what their first use in play would make, and the glue controller,
    // the hidden-object manager and the particle controller make room for
    // what they will list.
    void PrepareForPlay();
    // Destroys what was made ahead and waits still: a mission's shut-down
    // and the game's, while the classes it was made of stand.
    void ReleaseStocks();

private:
    // A set ordered by address, kept as a sorted array: the frame walks it
    // by index, so that a power taking a craft (and its host) down, or a
    // craft made meanwhile, moves the walk's place instead of breaking it.
    std::vector<CZenthHost*> mHosts;
    size_t mNext = 0;  // the walk's next index while a frame runs
    bool mbInFrame = false;
    uint32_t mChanges = 0;  // counts additions and removals
};
