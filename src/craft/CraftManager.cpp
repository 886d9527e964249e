#include "craft/CraftManager.h"

#include "collision/CollisionRecord.h"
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
        if (!craft->GetParent()) mCrafts.insert(craft);
    } else if (event.ucKind == CGOBLifecycleEvent::kDestroyed) {
        mCrafts.erase(craft);
    }
    return true;
}

CCollisionTask* CCraftManager::GetCollisionTask()
{
    if (!mpCollisionTask) mpCollisionTask = FindNamedObject<CCollisionTask>("CollisionTask");
    return mpCollisionTask;
}

CCraft* CCraftManager::FindNearbyCraft(CCraft* craft, float radius)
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
