// How the game moves and turns an actor: every operation works on the
// actor's world node, honours the lock flags where it should, and reports
// what changed through the actor-change source. Without a node an operation
// does nothing (the velocity excepted, which the actor keeps itself).
#include "god/Actor.h"

#include "core/Utilities.h"
#include "engine3d/WorldNode.h"
#include "god/ActorTransform.h"

void CActor::SetVelocity(const CVector3& velocity)
{
    mVelocity = velocity;
    SendActorChange(CActorChangeEvent::kVelocity);
}

void CActor::SetLocalPosition(const CVector3& position)
{
    CWorldNode* node = GetWorldNode();
    if (!node) return;
    CVector3 p = position;
    const float* current = node->GetLocalPosition();
    if (mLockFlags & kLockX) p.x = current[0];
    if (mLockFlags & kLockY) p.y = current[1];
    if (mLockFlags & kLockZ) p.z = current[2];
    node->SetLocalPosition(p);
    SendActorChange(CActorChangeEvent::kPosition);
}

void CActor::SetLocalPositionXYZ(float x, float y, float z) { SetLocalPosition(CVector3(x, y, z)); }

void CActor::SetPositionX(float x)
{
    CWorldNode* node = GetWorldNode();
    if (!node || (mLockFlags & kLockX)) return;
    CVector3 p = CVector3::FromArray(node->GetLocalPosition());
    p.x = x;
    node->SetLocalPosition(p);
    SendActorChange(CActorChangeEvent::kPosition);
}

void CActor::SetPositionY(float y)
{
    CWorldNode* node = GetWorldNode();
    if (!node || (mLockFlags & kLockY)) return;
    CVector3 p = CVector3::FromArray(node->GetLocalPosition());
    p.y = y;
    node->SetLocalPosition(p);
    SendActorChange(CActorChangeEvent::kPosition);
}

void CActor::SetPositionZ(float z)
{
    CWorldNode* node = GetWorldNode();
    if (!node || (mLockFlags & kLockZ)) return;
    CVector3 p = CVector3::FromArray(node->GetLocalPosition());
    p.z = z;
    node->SetLocalPosition(p);
    SendActorChange(CActorChangeEvent::kPosition);
}

void CActor::Translate(const CVector3& offset)
{
    CWorldNode* node = GetWorldNode();
    if (!node) return;
    CVector3 d = offset;
    if (mLockFlags & kLockX) d.x = 0.0f;
    if (mLockFlags & kLockY) d.y = 0.0f;
    if (mLockFlags & kLockZ) d.z = 0.0f;
    node->SetLocalPosition(CVector3::FromArray(node->GetLocalPosition()) + d);
    SendActorChange(CActorChangeEvent::kPosition);
}

void CActor::SetPosition(const CVector3& position)
{
    CWorldNode* node = GetWorldNode();
    if (!node) return;
    node->SetWorldPosition(position);
    SendActorChange(CActorChangeEvent::kPosition);
}

float CActor::GetPositionX() const
{
    const CSGNode* node = GetNode();
    return node ? node->GetLocalPosition()[0] : 0.0f;
}

float CActor::GetPositionY() const
{
    const CSGNode* node = GetNode();
    return node ? node->GetLocalPosition()[1] : 0.0f;
}

float CActor::GetPositionZ() const
{
    const CSGNode* node = GetNode();
    return node ? node->GetLocalPosition()[2] : 0.0f;
}

int32_t CActor::GetPosition(CVector3& position)
{
    CSGNode* node = GetNode();
    if (!node) {
        position = CVector3();
        return 1;
    }
    position = CVector3::FromArray(GetNodeWorldPosition(node));
    return 0;
}

int32_t CActor::GetPositionAndRadius(CVector3& position, float& radius)
{
    radius = GetBoundingRadius();
    return GetPosition(position);
}

void CActor::SetRotation(const CMatrix3& rotation)
{
    CWorldNode* node = GetWorldNode();
    if (!node) return;
    node->SetLocalRotation(rotation);
    SendActorChange(CActorChangeEvent::kRotation);
}

void CActor::SetWorldRotation(const CMatrix3& rotation)
{
    CWorldNode* node = GetWorldNode();
    if (!node) return;
    node->SetWorldRotation(rotation);
    SendActorChange(CActorChangeEvent::kRotation);
}

void CActor::Pitch(float angle) { Turn(ETurn::kPitch, angle); }

void CActor::Yaw(float angle) { Turn(ETurn::kYaw, angle); }

void CActor::Roll(float angle) { Turn(ETurn::kRoll, angle); }

// Each turn mixes two rows of the local rotation, all three elements of each,
// from the old rows; the result is not re-orthonormalised.
void CActor::Turn(ETurn turn, float angle)
{
    const uint8_t lock = turn == ETurn::kPitch ? kLockPitch : turn == ETurn::kYaw ? kLockYaw : kLockRoll;
    if (mLockFlags & lock) return;
    CWorldNode* node = GetWorldNode();
    if (!node) return;
    CMatrix3 m;
    CMatrix3::Copy(m, node->GetLocalRotation());
    // A yaw turns the other way round the up axis.
    const float used = turn == ETurn::kYaw ? -angle : angle;
    if (used != 0.0f) {
        const float s = FastSin(used);
        const float c = FastCos(used);
        // (a, b): a <- c*a + s*b; b <- c*b - s*a.
        int a = 1;
        int b = 2;
        if (turn == ETurn::kYaw) {
            a = 0;
            b = 1;
        } else if (turn == ETurn::kRoll) {
            // A roll mixes row 2 with row 0, so row 0 takes the minus sign.
            a = 2;
            b = 0;
        }
        for (int j = 0; j < 3; ++j) {
            const float ra = m.m[a][j];
            const float rb = m.m[b][j];
            m.m[a][j] = c * ra + s * rb;
            m.m[b][j] = c * rb - s * ra;
        }
    }
    node->SetLocalRotation(m);
    SendActorChange(CActorChangeEvent::kRotation);
}

float CActor::GetYaw() const
{
    const CSGNode* node = GetNode();
    if (!node) return 0.0f;
    const CMatrix3& m = node->GetLocalRotation();
    return -FastAtan2(m.m[0][1], m.m[1][1]);
}

float CActor::GetPitch() const
{
    const CSGNode* node = GetNode();
    if (!node) return 0.0f;
    return -FastAsin(node->GetLocalRotation().m[2][1]);
}

float CActor::GetRoll() const
{
    const CSGNode* node = GetNode();
    if (!node) return 0.0f;
    return FastAsin(node->GetLocalRotation().m[2][0]);
}

void CActor::LookAt(const CVector3& point)
{
    if (CWorldNode* node = GetWorldNode()) node->LookAt(point, nullptr);
}

void CActor::LookAtActor(CActor* other)
{
    CWorldNode* node = GetWorldNode();
    if (!node || !other || !other->GetNode()) return;
    const CVector3 target = CVector3::FromArray(GetNodeWorldPosition(other->GetNode()));
    node->LookAt(target, nullptr);
}

CAnimationRes* CActor::GetNodeAnimation() const
{
    CWorldNode* node = GetWorldNode();
    return node ? node->GetAnimation() : nullptr;
}

namespace actortransform {

CVector3 WorldPosition(CActor* actor)
{
    CSGNode* node = actor ? actor->GetNode() : nullptr;
    return node ? CVector3::FromArray(GetNodeWorldPosition(node)) : CVector3();
}

CMatrix3 WorldRotation(CActor* actor)
{
    CSGNode* node = actor ? actor->GetNode() : nullptr;
    return node ? *GetNodeWorldOrientation(node) : CMatrix3();
}

}  // namespace actortransform
