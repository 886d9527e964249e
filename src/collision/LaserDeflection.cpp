#include "collision/LaserDeflection.h"

#include <cmath>

#include "collision/CollisionEvent.h"
#include "god/Actor.h"
#include "motion/CameraMath.h"
#include "weapons/Laser.h"

namespace deflection {

namespace {

constexpr CVector3 kUp{0.0f, 0.0f, 1.0f};

// The speed and unit direction of a velocity; false for none.
bool SpeedAndDirection(const CVector3& velocity, float& speed, CVector3& direction)
{
    speed = velocity.Length();
    if (!(speed > 0.0f) || !std::isfinite(speed)) return false;
    direction = velocity * (1.0f / speed);
    return true;
}

}  // namespace

CLaser* StruckLaser(const CCollisionEvent& event) { return dynamic_cast<CLaser*>(event.GetCollidee()); }

bool SameSide(CGameObject* a, CGameObject* b)
{
    if (!a || !b) return false;
    const uint8_t first = a->GetAffiliation();
    const uint8_t second = b->GetAffiliation();
    return first == second && (first == kAffiliationFriendly || first == kAffiliationHostile);
}

bool Reflect(const CVector3& velocity, const CVector3& from, const CVector3& toward, CVector3& out)
{
    float speed = 0.0f;
    CVector3 u;
    if (!SpeedAndDirection(velocity, speed, u)) return false;
    CVector3 n = toward - from;
    if (!cameramath::TryNormalize(n)) n = u;
    out = (u - n * (2.0f * CVector3::Dot(u, n))) * speed;
    return true;
}

bool Aim(const CVector3& velocity, const CVector3& from, const CVector3& targetPosition,
         const CVector3& targetVelocity, CVector3& out)
{
    float speed = 0.0f;
    CVector3 u;
    if (!SpeedAndDirection(velocity, speed, u)) return false;
    const float lead = kLeadPerDistance * (targetPosition - from).Length();
    CVector3 aim = targetPosition + targetVelocity * lead;
    if (velocity.LengthSquared() > 1e-6f) aim = aim + u;
    CVector3 direction = aim - from;
    if (!cameramath::TryNormalize(direction)) return false;
    out = direction * speed;
    return std::isfinite(out.LengthSquared());
}

bool FacingRotation(const CVector3& direction, CMatrix3& out)
{
    CVector3 side = CVector3::Cross(CVector3(direction.x + 0.001f, direction.y, direction.z), kUp);
    if (!cameramath::TryNormalize(side)) return false;
    out.SetRow(0, side);
    out.SetRow(1, direction);
    out.SetRow(2, CVector3::Cross(side, direction));
    return true;
}

void SetCourse(CLaser& laser, const CVector3& velocity)
{
    laser.SetVelocity(velocity);
    CVector3 direction = velocity;
    CMatrix3 facing;
    if (cameramath::TryNormalize(direction) && FacingRotation(direction, facing)) laser.SetWorldRotation(facing);
}

void HandOver(CLaser& laser, CActor* holder)
{
    laser.SetOwner(holder);
    laser.OnOwnerChanged();
}

}  // namespace deflection
