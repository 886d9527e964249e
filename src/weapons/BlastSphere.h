#pragma once
// The reach of a blast sphere (a mine's trigger sphere, a bomblet's
// shockwave) over an object: a quick sphere test with the object's bound
// first; then a craft is inside when the centre's offset lies in its box
// grown by the radius (axis by axis, unrotated), any other object when it
// lies within the radius. Each object is reached once: the objects reached
// are kept by Net ID, since a later object can reuse an address.
#include <cstdint>
#include <vector>

#include "geometry/math/Vector3.h"

class CActor;

// On a hit: the point on the sphere facing the object, the object's Net ID
// added to the list, true.
bool BlastSphereReaches(const CVector3& centre, float radius, CActor* object, std::vector<uint32_t>& reachedNetIDs,
                        CVector3& contact);
