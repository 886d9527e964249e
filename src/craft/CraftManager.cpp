#include "craft/CraftManager.h"

#include <algorithm>

#include "collision/CollisionRecord.h"
#include "collision/CollisionSector.h"
#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "craft/Craft.h"
#include "engine3d/SGNode.h"

bool CCraftManager::HandleEvent(CGOBLifecycleEvent& event, CGOBLifecycleSource*)
{
    return HandleGOBLifecycleEvent(event);
}

bool CCraftManager::HandleGOBLifecycleEvent(CGOBLifecycleEvent& event)
{
    auto* craft = dynamic_cast<CCraft*>(event.pObject);
    if (!craft) return true;
    if (event.ucKind == CGOBLifecycleEvent::kAdded) {
        if (!craft->GetParent() && mCrafts.insert(craft).second) mIndexStale = true;
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        if (mCrafts.erase(craft) != 0) mIndexStale = true;
    }
    return true;
}

CCollisionTask* CCraftManager::GetCollisionTask()
{
    if (!mpCollisionTask) mpCollisionTask = FindNamedObject<CCollisionTask>("CollisionTask");
    return mpCollisionTask;
}

bool CCraftManager::IsIndexStale(CCollisionTask* task) const
{
    if (mIndexStale || task != mpIndexTask || CCollisionRecord::GetWatchedSectorChanges() != mIndexChanges) return true;
    // A record made since for a craft that had none is not watched yet.
    for (CCraft* craft : mUnplaced)
        if (task->GetRecord(craft)) return true;
    return false;
}

void CCraftManager::MakeIndex(CCollisionTask* task)
{
    mBySector.clear();
    mUnplaced.clear();
    for (CCraft* craft : mCrafts) {
        CCollisionRecord* record = task->GetRecord(craft);
        if (!record) {
            mUnplaced.push_back(craft);
            continue;
        }
        // A record without a sector yet is watched too: its placing counts.
        record->SetWatched(true);
        if (CCollisionSector* sector = record->GetSector()) mBySector.push_back({sector, craft});
    }
    std::sort(mBySector.begin(), mBySector.end(), [](const SSectorCraft& a, const SSectorCraft& b) {
        return std::less<CCollisionSector*>()(a.pSector, b.pSector);
    });
    mpIndexTask = task;
    mIndexChanges = CCollisionRecord::GetWatchedSectorChanges();
    mIndexStale = false;
}

CCraft* CCraftManager::FindNearbyCraft(CCraft* craft, float radius)
{
    CSGNode* node = craft ? craft->GetNode() : nullptr;
    CCollisionTask* task = GetCollisionTask();
    if (!node || !task) return nullptr;
    CCollisionRecord* record = task->GetRecord(craft);
    CCollisionSector* sector = record ? record->GetSector() : nullptr;
    if (!sector) return nullptr;
    // The root keeps the records beyond the world box apart from its own
    // list, under the same sector; it holds few records while it is a leaf.
    if (!sector->GetParent()) return FindNearbyCraftInSector(craft, radius);
    if (IsIndexStale(task)) MakeIndex(task);
    const CVector3 p = CVector3::FromArray(GetNodeWorldPosition(node));
    const float radiusSq = radius * radius;

    const auto [first, last] = std::equal_range(
        mBySector.begin(), mBySector.end(), SSectorCraft{sector, nullptr},
        [](const SSectorCraft& a, const SSectorCraft& b) { return std::less<CCollisionSector*>()(a.pSector, b.pSector); });
    CCraft* nearest = nullptr;
    float nearestSq = 0.0f;
    bool tied = false;
    for (auto it = first; it != last; ++it) {
        CCraft* candidate = it->pCraft;
        if (candidate == craft) continue;
        CSGNode* otherNode = candidate->GetNode();
        if (!otherNode) continue;
        const float distanceSq = (CVector3::FromArray(GetNodeWorldPosition(otherNode)) - p).LengthSquared();
        // The sector's order decides between equals, and where a distance is
        // no number, what the walk in that order would keep.
        if (distanceSq != distanceSq) return FindNearbyCraftInSector(craft, radius);
        if (distanceSq >= radiusSq) continue;
        if (nearest && distanceSq >= nearestSq) {
            if (distanceSq == nearestSq) tied = true;
            continue;
        }
        nearest = candidate;
        nearestSq = distanceSq;
        tied = false;
    }
    return tied ? FindNearbyCraftInSector(craft, radius) : nearest;
}

CCraft* CCraftManager::FindNearbyCraftInSector(CCraft* craft, float radius)
{
    CSGNode* node = craft ? craft->GetNode() : nullptr;
    CCollisionTask* task = GetCollisionTask();
    if (!node || !task) return nullptr;
    const CVector3 p = CVector3::FromArray(GetNodeWorldPosition(node));
    const float radiusSq = radius * radius;

    const std::vector<CCollisionRecord*>* records = task->FindObjectCollisionInfo(craft);
    if (!records) return nullptr;
    CCraft* nearest = nullptr;
    float nearestSq = 0.0f;
    for (const CCollisionRecord* record : *records) {
        CActor* object = record->GetObject();
        if (!object || object == craft) continue;
        CSGNode* otherNode = object->GetNode();
        if (!otherNode) continue;
        const float distanceSq = (CVector3::FromArray(GetNodeWorldPosition(otherNode)) - p).LengthSquared();
        if (distanceSq >= radiusSq || (nearest && distanceSq >= nearestSq)) continue;
        // Only the set's crafts count: a projectile or a turret nearby never does.
        auto* candidate = dynamic_cast<CCraft*>(object);
        if (!candidate || !mCrafts.contains(candidate)) continue;
        nearest = candidate;
        nearestSq = distanceSq;
    }
    return nearest;
}
