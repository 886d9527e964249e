#pragma once
// The launch of a tumbling projectile (a bomblet, a proximity mine): it
// leaves with its owner's velocity plus its muzzle velocity turned by its
// own orientation plus a random scatter turned by the owner's, and spins
// about a random axis.
#include "geometry/math/Vector3.h"

class CActor;
class CRandom;
class CSGNode;

// A uniform draw in [0, 1); 0 without a generator.
float UnitDraw(CRandom* random);

// The owner's velocity + own orientation × muzzle + owner's orientation ×
// scatter, the scatter being each variance times a draw, then each sign
// flipped on a draw above one half (six draws in that order). A missing
// node counts as unturned.
CVector3 ScatteredLaunchVelocity(CActor& owner, CSGNode* node, const CVector3& muzzleVelocity,
                                 const CVector3& muzzleVariance, CRandom* random);

// The spin axis turned by a uniformly random rotation (three draws) and a
// rate between π/2 and π radians a second (a fourth draw).
void DrawRandomSpin(CRandom* random, CVector3& axis, float& rate);
