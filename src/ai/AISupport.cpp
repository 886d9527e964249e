#include "ai/AISupport.h"

#include <algorithm>
#include <cmath>

#include "ai/AITask.h"
#include "ai/Brain.h"
#include "ai/BrainState.h"
#include "collision/CollisionTask.h"
#include "core/NamedObjectCache.h"
#include "core/Random.h"
#include "core/Utilities.h"
#include "craft/Craft.h"
#include "craft/CraftManager.h"
#include "craft/TargetManager.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "geometry/math/Matrix3.h"
#include "weapons/Destructible.h"
#include "weapons/ExplosionManager.h"

const CMatrix3& GetWorldAxes(CSGGameObject* object) { return GetNodeWorldAxes(object ? object->GetNode() : nullptr); }

CVector3 FromFrame(const CMatrix3& axes, const CVector3& offset)
{
    return axes.GetRow(0) * offset.x + axes.GetRow(1) * offset.y + axes.GetRow(2) * offset.z;
}

CVector3 GetUnitForward(CSGGameObject* object)
{
    CVector3 forward(0.0f, 1.0f, 0.0f);
    if (object) object->GetForwardVector(forward);
    if (std::fabs(forward.LengthSquared() - 1.0f) > 0.001f) forward.Normalize();
    return forward;
}

bool IsInAvoidanceCone(const CVector3& forward, const CVector3& direction, float distance, float sizeFactor,
                       float boundingRadius)
{
    const float lengths = forward.Length() * direction.Length();
    if (!(lengths > 0.0f)) return false;
    const float k = std::clamp(CVector3::Dot(forward, direction) / lengths, -1.0f, 1.0f);
    const float angle = FastAcos(k);
    const float half = FastAtan2(sizeFactor * boundingRadius, distance);
    return std::fabs(angle) < half;
}

float BombFallTime(float w, float h)
{
    const float discriminant = w * w + 80.0f * h;
    if (!(discriminant >= 0.0f)) return 0.0f;
    return (w + std::sqrt(discriminant)) / 40.0f;
}

float GetHitPoints(CDestructible* object) { return object ? object->GetHitPoints() : 0.0f; }

bool IsGroundCraft(CDestructible* object)
{
    return object && (object->GetTargetFlags() & CDestructible::kTargetGroundCraft) != 0;
}

bool IsLargeCraft(CDestructible* object)
{
    return object && (object->GetTargetFlags() & CDestructible::kTargetNotSmallCraft) != 0;
}

CSGGameObject* AsSceneObject(CGameObject* object)
{
    return object && object->IsKindOf(CSGGameObject::kClassID) ? static_cast<CSGGameObject*>(object) : nullptr;
}

bool ReadFloatProperty(CGameObject* object, const char* name, float& value)
{
    if (!object) return false;
    const CValue& property = object->GetProperty(name);
    if (property.IsEmpty()) return false;
    if (property.GetType() == kValueString && property.AsString().empty()) return false;
    value = property.AsFloat();
    return true;
}

// The caches below are made with the program, not at a first use in play
// (which would have the C library record their destructors then).
namespace {
CNamedObjectCache<CAITask> gFindAITaskCache("AITask");
CNamedObjectCache<CCollisionTask> gFindCollisionTaskCache("CollisionTask");
CNamedObjectCache<CCraftManager> gFindCraftManagerCache("CraftMgr");
CNamedObjectCache<CExplosionManager> gFindExplosionManagerCache("ExplosionMgr");
CNamedObjectCache<CRandom> gFindRandomCache("Random");
CNamedObjectCache<CTargetManager> gFindTargetManagerCache("TargetMgr");
}  // namespace
CAITask* FindAITask() { return gFindAITaskCache.Get(); }

CCollisionTask* FindCollisionTask() { return gFindCollisionTaskCache.Get(); }

CCraftManager* FindCraftManager() { return gFindCraftManagerCache.Get(); }

CExplosionManager* FindExplosionManager() { return gFindExplosionManagerCache.Get(); }

CRandom* FindRandom() { return gFindRandomCache.Get(); }

CTargetManager* FindTargetManager() { return gFindTargetManagerCache.Get(); }

float DrawUniform(CRandom& random) { return random.NextUnit(); }

CAITask* JoinLifecycleRelay(CGOBLifecycleSink* sink)
{
    CAITask* task = FindAITask();
    if (task) task->AddLifecycleSink(sink);
    return task;
}

void LeaveLifecycleRelay(CGOBLifecycleSink* sink, CAITask*& task)
{
    if (task && task == FindAITask()) task->RemoveLifecycleSink(sink);
    task = nullptr;
}
