#include "ai/CollideeAvoidBehavior.h"

#include <cmath>

#include "ai/AISupport.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"

namespace {

// The slot the next instance takes.
uint8_t gNextSlot = 0;

}  // namespace

CCollideeAvoidBehavior::CCollideeAvoidBehavior() : mFrameSlot(gNextSlot)
{
    gNextSlot = static_cast<uint8_t>((gNextSlot + 1) % 3);
}

bool CCollideeAvoidBehavior::GetSteeringPoint(CVector3& point, CActor* actor, CGameObject*)
{
    mFrameCounter = static_cast<uint8_t>(mFrameCounter + 1);
    if (mFrameCounter == 3) mFrameCounter = 0;
    if (mFrameCounter != mFrameSlot) return false;
    CCraftManager* manager = FindCraftManager();
    if (!manager || !actor || !actor->IsKindOf(CCraft::kClassID)) return false;
    auto* craft = static_cast<CCraft*>(actor);
    CCraft* other = manager->FindNearbyCraft(craft, mSearchRadius);
    if (!other) return false;
    const CVector3 position = GetWorldPosition(craft);
    const CVector3 d = GetWorldPosition(other) - position;
    const float distanceSquared = d.LengthSquared();
    if (!(distanceSquared < 4.0f * craft->GetVelocity().LengthSquared())) return false;
    const float distance = std::sqrt(distanceSquared);
    if (distance <= 1e-6f) return false;
    const CVector3 u = d * (1.0f / distance);
    const CVector3 f = GetUnitForward(craft);
    if (!IsInAvoidanceCone(f, u, distance, 2.0f, other->GetBoundingRadius())) return false;
    const CMatrix3& axes = GetWorldAxes(craft);
    if (mVerticalMode) {
        const float s = f.y * u.z - f.z * u.y;
        point = position + f + axes.GetRow(2) * (s < 0.0f ? 2.0f : -0.2f);
    } else {
        const float s = f.x * u.y - f.y * u.x;
        point = position + f + axes.GetRow(0) * (s > 0.0f ? 2.0f : -2.0f);
    }
    return true;
}
