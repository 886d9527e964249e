#pragma once
// The craft manager knows the crafts in play: the top-level crafts of the
// game-object database, kept from its lifecycle events, and the nearest
// other craft close to a given one. The game makes one and publishes it as
// "CraftMgr"; the AI walks its set and asks it for crafts to avoid.
#include <cstdint>
#include <set>
#include <vector>

#include "core/ZOVObject.h"
#include "god/GameObjectClass.h"

class CCollisionSector;
class CCollisionTask;
class CCraft;

class CCraftManager : public CZOVObject, public CGOBLifecycleSink {
public:
    static constexpr uint32_t kClassID = 16116;

    CCraftManager() = default;
    ~CCraftManager() override = default;

    uint32_t GetClassID() const override { return kClassID; }
    bool IsKindOf(uint32_t classID) const override { return classID == kClassID || CZOVObject::IsKindOf(classID); }

    // A craft added to the database without a parent enters the set; a
    // destroyed craft leaves it. Other objects and kinds are ignored. True.
    bool HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource* source) override;
    bool HandleGOBLifecycleEvent(CGOBLifecycleEvent& event);

    // The nearest craft of the set, other than the given one, strictly
    // within the radius of it, among the objects sharing its collision
    // sector; of two at the same distance the first in the sector's list.
    // None for a craft without a node, a collision record or a sector.
    // Only the set's crafts of that sector are looked at (an index of the
    // crafts by sector, made again when a craft enters or leaves the set or
    // changes sector), so that the bolts and other objects sharing the
    // sector, and the crafts elsewhere, cost nothing; a tie for the nearest
    // (or a distance that is no number) is settled by FindNearbyCraftInSector.
    CCraft* FindNearbyCraft(CCraft* craft, float radius);
    // The same answer from a walk of every record of the craft's sector.
    CCraft* FindNearbyCraftInSector(CCraft* craft, float radius);

    // "CollisionTask", looked up again while it is missing.
    CCollisionTask* GetCollisionTask();

    // Ordered by address; walkers must not add or destroy crafts meanwhile.
    const std::set<CCraft*>& GetCrafts() const { return mCrafts; }

private:
    struct SSectorCraft {
        CCollisionSector* pSector;
        CCraft* pCraft;
    };
    // The index is stale when the set changed, the task is another, a
    // watched record changed sector, or a craft that had no sector has one.
    bool IsIndexStale(CCollisionTask* task) const;
    void MakeIndex(CCollisionTask* task);

    CCollisionTask* mpCollisionTask = nullptr;
    std::set<CCraft*> mCrafts;
    // The set's crafts ordered by the sector of their record; the crafts
    // that had none when it was made.
    std::vector<SSectorCraft> mBySector;
    std::vector<CCraft*> mUnplaced;
    CCollisionTask* mpIndexTask = nullptr;
    uint32_t mIndexChanges = 0;
    bool mIndexStale = true;
};
