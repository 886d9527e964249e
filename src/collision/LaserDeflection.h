#pragma once
// What the deflecting collision strategies share: the laser that struck the
// holder, the new courses (a reflection off the direction to the
// holder, an aim at a moving target), turning a laser to face its course and
// handing it to a new owner. Every course is checked before it is set: no
// deflection writes a number that is not finite into a laser.
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"

class CActor;
class CGameObject;
class CLaser;
struct CCollisionEvent;

namespace deflection {

// The seconds of lead per unit of distance to the target.
constexpr float kLeadPerDistance = 0.0005f;

// The other object of the event, when it is a laser the holder does not
// own, else none. The pass reports a hit to both objects with the striking
// record's event: the holder's record may have struck the laser, or the
// laser's the holder (a bolt flying into a craft that stands or moves
// slower). The holder's own lasers pass: the shots it fires leave through
// its hull, and a laser it has deflected and taken over may strike it
// again as it leaves.
CLaser* StruckLaser(const CCollisionEvent& event, const CActor* holder);
// Both friendly, or both hostile.
bool SameSide(CGameObject* a, CGameObject* b);

// A new course: a unit direction and the speed along it.
struct SCourse {
    CVector3 direction;
    float speed = 0.0f;
};

// The velocity reflected about the direction from `from` to `toward`,
// keeping its speed; a laser with no such direction (at the holder's very
// centre) goes back along its path. False, `out` untouched, for a velocity
// without length or that is no number.
bool Reflect(const CVector3& velocity, const CVector3& from, const CVector3& toward, SCourse& out);
// Straight back along the velocity; false as for Reflect.
bool Back(const CVector3& velocity, SCourse& out);
// The course of the velocity's speed from `from` at the target's position
// led by its velocity for 0.0005 s per unit of distance, nudged by the
// velocity's own direction. False, `out` untouched, when the velocity has
// no length or the aim has no direction.
bool Aim(const CVector3& velocity, const CVector3& from, const CVector3& targetPosition,
         const CVector3& targetVelocity, SCourse& out);
// The rotation whose forward row is the unit direction, its side level
// (the nudge of x keeps a vertical direction defined). False for a
// direction that gives no side.
bool FacingRotation(const CVector3& direction, CMatrix3& out);

// The laser flies the course, turned to face it.
void SetCourse(CLaser& laser, const SCourse& course);
// Reflect, Aim or Back with the laser's own velocity, then SetCourse, in
// one step; false, the laser untouched, where those give no course.
bool ReflectLaser(CLaser& laser, const CVector3& from, const CVector3& toward);
bool AimLaser(CLaser& laser, const CVector3& from, const CVector3& targetPosition, const CVector3& targetVelocity);
bool TurnLaserBack(CLaser& laser);
// The holder becomes the laser's owner, and the laser refreshes what it
// keeps of its owner.
void HandOver(CLaser& laser, CActor* holder);
// A turned laser flies on. The pass asks the struck laser before the
// holder, and the laser expires on any contact but its owner's; it gets
// back the life it kept when it struck, so the deflection is not retired
// with it. A laser that was spent already kept no life and stays spent.
void KeepFlying(CLaser& laser);

}  // namespace deflection
