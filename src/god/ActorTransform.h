#pragma once
// An actor's up-to-date world position and rotation, read from its node
// (brought up to date first): what the camera controllers and the collision
// strategies read an actor's place with. Part of the game-object layer; the
// operations that move and turn an actor are CActor's own (ActorTransform.cpp).
#include "geometry/math/Matrix3.h"
#include "geometry/math/Vector3.h"

class CActor;

namespace actortransform {

// Zero and the identity without an actor or a node.
CVector3 WorldPosition(CActor* actor);
CMatrix3 WorldRotation(CActor* actor);

}  // namespace actortransform
