#include "collision/LaserDeflection.h"

#include <cmath>

#include "collision/CollisionEvent.h"
#include "god/Actor.h"
#include "weapons/Laser.h"

namespace deflection {

namespace {

constexpr CVector3 kUp{0.0f, 0.0f, 1.0f};

// The vector arithmetic of the deflections, kept here to be inlined: a
// shield under fire turns a hundred lasers a frame.
inline CVector3 CrossOf(const CVector3& a, const CVector3& b)
{
    return CVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The length and unit vector of v; false, v untouched, for none.
inline bool ToUnit(CVector3& v, float& length)
{
    length = std::sqrt(v.LengthSquared());
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    v = v * (1.0f / length);
    return true;
}

inline bool ToUnit(CVector3& v)
{
    float length = 0.0f;
    return ToUnit(v, length);
}

}  // namespace

CLaser* StruckLaser(const CCollisionEvent& event, const CActor* holder)
{
    CActor* collider = event.GetCollider();
    CActor* struck = collider == holder ? event.GetCollidee() : collider;
    if (!struck || !struck->IsKindOf(CLaser::kClassID)) return nullptr;
    auto* laser = static_cast<CLaser*>(struck);
    return laser->GetOwner() == holder ? nullptr : laser;
}

bool SameSide(CGameObject* a, CGameObject* b)
{
    if (!a || !b) return false;
    const uint8_t first = a->GetAffiliation();
    const uint8_t second = b->GetAffiliation();
    return first == second && (first == kAffiliationFriendly || first == kAffiliationHostile);
}

namespace {

inline bool ReflectCourse(const CVector3& velocity, const CVector3& from, const CVector3& toward, SCourse& out)
{
    float speed = 0.0f;
    CVector3 u = velocity;
    if (!ToUnit(u, speed)) return false;
    CVector3 n = toward - from;
    if (!ToUnit(n)) n = u;
    out.direction = u - n * (2.0f * CVector3::Dot(u, n));
    out.speed = speed;
    return true;
}

inline bool BackCourse(const CVector3& velocity, SCourse& out)
{
    float speed = 0.0f;
    CVector3 u = velocity;
    if (!ToUnit(u, speed)) return false;
    out.direction = -u;
    out.speed = speed;
    return true;
}

inline bool AimCourse(const CVector3& velocity, const CVector3& from, const CVector3& targetPosition,
                      const CVector3& targetVelocity, SCourse& out)
{
    float speed = 0.0f;
    CVector3 u = velocity;
    if (!ToUnit(u, speed)) return false;
    const float lead = kLeadPerDistance * std::sqrt((targetPosition - from).LengthSquared());
    CVector3 aim = targetPosition + targetVelocity * lead;
    if (velocity.LengthSquared() > 1e-6f) aim = aim + u;
    CVector3 direction = aim - from;
    if (!ToUnit(direction)) return false;
    out.direction = direction;
    out.speed = speed;
    return true;
}

inline bool Facing(const CVector3& direction, CMatrix3& out)
{
    CVector3 side = CrossOf(CVector3(direction.x + 0.001f, direction.y, direction.z), kUp);
    if (!ToUnit(side)) return false;
    out.SetRow(0, side);
    out.SetRow(1, direction);
    out.SetRow(2, CrossOf(side, direction));
    return true;
}

inline void Steer(CLaser& laser, const SCourse& course)
{
    laser.SetVelocity(course.direction * course.speed);
    CMatrix3 facing;
    if (Facing(course.direction, facing)) laser.SetWorldRotation(facing);
}

}  // namespace

bool Reflect(const CVector3& velocity, const CVector3& from, const CVector3& toward, SCourse& out)
{
    return ReflectCourse(velocity, from, toward, out);
}

bool Back(const CVector3& velocity, SCourse& out) { return BackCourse(velocity, out); }

bool Aim(const CVector3& velocity, const CVector3& from, const CVector3& targetPosition,
         const CVector3& targetVelocity, SCourse& out)
{
    return AimCourse(velocity, from, targetPosition, targetVelocity, out);
}

bool FacingRotation(const CVector3& direction, CMatrix3& out) { return Facing(direction, out); }

void SetCourse(CLaser& laser, const SCourse& course) { Steer(laser, course); }

// The course is worked out and flown in one body: handed between separate
// calls it went through memory, and the laser waited on it.
bool ReflectLaser(CLaser& laser, const CVector3& from, const CVector3& toward)
{
    SCourse course;
    if (!ReflectCourse(laser.GetVelocity(), from, toward, course)) return false;
    Steer(laser, course);
    return true;
}

bool AimLaser(CLaser& laser, const CVector3& from, const CVector3& targetPosition, const CVector3& targetVelocity)
{
    SCourse course;
    if (!AimCourse(laser.GetVelocity(), from, targetPosition, targetVelocity, course)) return false;
    Steer(laser, course);
    return true;
}

bool TurnLaserBack(CLaser& laser)
{
    SCourse course;
    if (!BackCourse(laser.GetVelocity(), course)) return false;
    Steer(laser, course);
    return true;
}

void HandOver(CLaser& laser, CActor* holder)
{
    laser.SetOwner(holder);
    laser.OnOwnerChanged();
}

void KeepFlying(CLaser& laser)
{
    if (laser.GetLifespan() <= 0.0f) laser.SetLifespan(0.001f * laser.GetBolt().timeLeftAtImpactMs);
}

}  // namespace deflection
