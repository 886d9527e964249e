#pragma once
// The craft manager knows the crafts in play: the top-level crafts of the
// game-object database, kept from its lifecycle events, and the nearest
// other craft close to a given one. The game makes one and publishes it as
// "CraftMgr"; the AI walks its set and asks it for crafts to avoid.
#include <cstdint>
#include <set>

#include "core/ZOVObject.h"
#include "god/GameObjectClass.h"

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
    CCraft* FindNearbyCraft(CCraft* craft, float radius);

    // "CollisionTask", looked up again while it is missing.
    CCollisionTask* GetCollisionTask();

    // Ordered by address; walkers must not add or destroy crafts meanwhile.
    const std::set<CCraft*>& GetCrafts() const { return mCrafts; }

private:
    CCollisionTask* mpCollisionTask = nullptr;
    std::set<CCraft*> mCrafts;
};
