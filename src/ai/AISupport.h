#pragma once
// What the movers and conditions read of the world and the services they
// use, in one place: the craft's current target, world positions brought up
// to date, offsets in a frame's own axes, the target kinds of a
// destructible, and the managers by their registered names. Everything
// answers a neutral value (none, zero) for an object without a node.
#include <cstdint>

#include "ai/Brain.h"
#include "craft/Craft.h"
#include "craft/TargetManager.h"
#include "engine3d/SGGameObject.h"
#include "engine3d/SGNode.h"
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"
#include "god/GameObjectClass.h"

// Every mover and condition asks for the target, world positions and
// offsets several times a frame: these are inline, and a clean node's
// position is read without the refresh call.

// The object of the craft's current target entry; none without a craft, an
// entry, or an object in it.
inline CDestructible* GetCurrentTarget(CCraft* craft)
{
    if (!craft) return nullptr;
    const STargetEntry* entry = craft->GetCurrentEntry();
    return entry ? entry->pObject : nullptr;
}

// The node's world position, refreshed when stale; zero without a node.
// Always inline: a call costs as much as the read.
[[gnu::always_inline]] inline CVector3 GetNodePosition(CSGNode* node)
{
    if (!node) return CVector3();
    if (node->GetDirtyBits() & kNodeDirtyTransform) return CVector3::FromArray(GetNodeWorldPosition(node));
    return CVector3::FromArray(node->GetWorldPosition());
}

// The object's node's world position, as above.
[[gnu::always_inline]] inline CVector3 GetWorldPosition(CSGGameObject* object)
{
    return GetNodePosition(object ? object->GetNode() : nullptr);
}

// The offset from the craft's world position to its current target's;
// false without a craft or a target.
[[gnu::always_inline]] inline bool GetTargetOffset(CCraft* craft, CVector3& offset)
{
    CDestructible* target = GetCurrentTarget(craft);
    if (!craft || !target) return false;
    offset = GetWorldPosition(target) - GetWorldPosition(craft);
    return true;
}

// (R0·d, R1·d, R2·d) for d = point - origin and the rows of the rotation.
inline CVector3 ToFrame(const CMatrix3& axes, const CVector3& origin, const CVector3& point)
{
    const CVector3 d = point - origin;
    return CVector3(CVector3::Dot(axes.GetRow(0), d), CVector3::Dot(axes.GetRow(1), d),
                    CVector3::Dot(axes.GetRow(2), d));
}

// What an object without a node answers for its axes.
inline const CMatrix3 kNoNodeAxes;

// --- The frame's forms: the same answers over the brain's copies of its
// craft and target (SBrainReach), made again when a link edit was counted.

// The craft's current target, as GetCurrentTarget(craft).
inline CDestructible* GetReachTarget(CBrainState* state) { return state->Reach().target; }

// The offset from the craft's node to its target's, from the copies.
[[gnu::always_inline]] inline CVector3 ReachTargetOffset(const SBrainReach& reach)
{
    return GetNodePosition(reach.targetNode) - GetNodePosition(reach.craftNode);
}

// As GetTargetOffset(craft, offset) for the state's craft.
[[gnu::always_inline]] inline bool GetReachTargetOffset(CBrainState* state, CVector3& offset)
{
    const SBrainReach& reach = state->Reach();
    if (!reach.craft || !reach.target) return false;
    offset = ReachTargetOffset(reach);
    return true;
}

// The rows of the node's local rotation; identity without a node.
inline const CMatrix3& GetNodeLocalAxes(CSGNode* node) { return node ? node->GetLocalRotation() : kNoNodeAxes; }

// The rows of the node's world rotation, refreshed; identity without a node.
inline const CMatrix3& GetNodeWorldAxes(CSGNode* node) { return node ? *GetNodeWorldOrientation(node) : kNoNodeAxes; }

// The world point in the node's local axes, from its world position.
inline CVector3 GetNodeLocalOffset(CSGNode* node, const CVector3& point)
{
    return ToFrame(GetNodeLocalAxes(node), GetNodePosition(node), point);
}

// The node's forward axis (world local +Y), refreshed; +Y without a node,
// as CSGGameObject::GetForwardVector.
inline CVector3 GetNodeForward(CSGNode* node)
{
    return node ? GetNodeWorldOrientation(node)->GetRow(1) : CVector3(0.0f, 1.0f, 0.0f);
}

// The rows (right, forward, up) of the node's local rotation; identity
// without a node.
inline const CMatrix3& GetLocalAxes(CSGGameObject* object)
{
    return GetNodeLocalAxes(object ? object->GetNode() : nullptr);
}

// The rows of the node's world rotation, refreshed; identity without a node.
const CMatrix3& GetWorldAxes(CSGGameObject* object);

// The world point in the object's local axes, from its world position.
inline CVector3 GetLocalOffset(CSGGameObject* object, const CVector3& point)
{
    return GetNodeLocalOffset(object ? object->GetNode() : nullptr, point);
}

// Squared distance between the two world positions.
inline float SquaredDistance(CSGGameObject* a, CSGGameObject* b)
{
    return (GetWorldPosition(a) - GetWorldPosition(b)).LengthSquared();
}

// offset.x × right + offset.y × forward + offset.z × up, with the rows.
CVector3 FromFrame(const CMatrix3& axes, const CVector3& offset);

// Hull plus shield.
float GetHitPoints(CDestructible* object);
// The forward axis (world local +Y), normalised when its length is off 1
// by more than 0.001.
CVector3 GetUnitForward(CSGGameObject* object);

// True when an object of the bounding radius, `distance` away along the
// unit direction, lies strictly inside the cone around the unit forward
// axis whose half-angle is FastAtan2 (sizeFactor × radius, distance).
bool IsInAvoidanceCone(const CVector3& forward, const CVector3& direction, float distance, float sizeFactor,
                       float boundingRadius);

// Seconds a bomb released with vertical speed w, h above its target, takes
// to fall to the target's height at 40 units per second squared; 0 when it
// is below the target already (w² + 80h below 0).
float BombFallTime(float w, float h);

// "groundcraft" set.
bool IsGroundCraft(CDestructible* object);
// "smallcraft" clear.
bool IsLargeCraft(CDestructible* object);

class CGameObject;

// The joystick event of the state's brain.
inline CAIJoystickEvent& GetJoystick(CBrainState* state) { return state->mpBrain->GetJoystickEvent(); }
// The object as a scene object, or none.
CSGGameObject* AsSceneObject(CGameObject* object);
// A float property of the object that is present and not empty.
bool ReadFloatProperty(CGameObject* object, const char* name, float& value);

// Constants the movers and conditions share.
namespace aimath {
inline constexpr float kPi = 3.1415927f;
inline constexpr float kHalfPi = 1.5707964f;
inline constexpr float kRadiansPerDegree = 0.017453292f;
// Weapon groups fire every weapon at once.
inline constexpr uint8_t kFireAllWeapons = 2;
}  // namespace aimath

class CAITask;
class CCollisionTask;
class CCraftManager;
class CExplosionManager;
class CRandom;
class CTargetManager;

// The services by their registered names ("AITask", "CollisionTask",
// "CraftMgr", "ExplosionMgr", "Random", "TargetMgr"), looked up again while missing and
// after a registration changes; none while not registered.
CAITask* FindAITask();
CCollisionTask* FindCollisionTask();
CCraftManager* FindCraftManager();
CExplosionManager* FindExplosionManager();
CRandom* FindRandom();
CTargetManager* FindTargetManager();
// A uniform draw of "Random" in 0.0 to 1.0 (the next number times 2^-32).
float DrawUniform(CRandom& random);

// The AI task's lifecycle relay: Join answers the task joined (none when no
// "AITask" is registered); Leave leaves it while that task is still the
// registered one (one that went away took its sinks along) and forgets it.
CAITask* JoinLifecycleRelay(CGOBLifecycleSink* sink);
void LeaveLifecycleRelay(CGOBLifecycleSink* sink, CAITask*& task);
