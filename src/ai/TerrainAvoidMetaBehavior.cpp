#include "ai/TerrainAvoidMetaBehavior.h"

#include "ai/AISupport.h"
#include "ai/AITask.h"
#include "craft/Craft.h"

CTerrainAvoidMetaBehavior::CTerrainAvoidMetaBehavior()
{
    mFrameSlot = msConstructions;
    msConstructions = static_cast<uint8_t>((msConstructions + 1) % kSlots);
}

bool CTerrainAvoidMetaBehavior::IsDetourDone(CCraft* craft, const CVector3& position)
{
    const CCraft::SDetour& detour = craft->GetDetour();
    const float radius = craft->GetBoundingRadius();
    if ((position - detour.point).LengthSquared() <= radius * radius) return true;
    return CVector3::Dot(detour.point - detour.start, detour.point - position) < 0.0f;
}

bool CTerrainAvoidMetaBehavior::AdjustGoal(CVector3& goal, CActor* actor)
{
    if (++mFrameCounter >= kSlots) mFrameCounter = 0;
    auto* craft = dynamic_cast<CCraft*>(actor);
    if (!craft) return false;
    CCraft::SDetour& detour = craft->GetDetour();
    const CVector3 position = GetWorldPosition(craft);
    if (detour.active) {
        if (!IsDetourDone(craft, position)) {
            goal = detour.point;
            return true;
        }
        detour.active = false;
    }
    if (mFrameCounter != mFrameSlot) return false;
    CAITask* task = FindAITask();
    if (!task) return false;
    mHits.clear();
    mDetours.clear();
    if (!task->FindAvoidBoxDetour(craft, goal, mHits, mDetours)) return false;
    size_t nearest = 0;
    for (size_t i = 1; i < mHits.size(); ++i) {
        if ((mHits[i] - position).LengthSquared() < (mHits[nearest] - position).LengthSquared()) nearest = i;
    }
    goal = mDetours[nearest];
    detour.active = true;
    detour.point = goal;
    detour.start = position;
    return true;
}
