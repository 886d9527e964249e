#include "weapons/LaunchScatter.h"

#include "core/Random.h"
#include "engine3d/SGNode.h"
#include "geometry/RandomRotation.h"
#include "geometry/VectorAxis.h"
#include "god/Actor.h"

namespace {
constexpr float kSpinHalfPi = 1.57079633f;
}  // namespace

float UnitDraw(CRandom* random) { return random ? random->NextUnit() : 0.0f; }

CVector3 ScatteredLaunchVelocity(CActor& owner, CSGNode* node, const CVector3& muzzleVelocity,
                                 const CVector3& muzzleVariance, CRandom* random)
{
    CVector3 scatter;
    for (int axis = 0; axis < 3; ++axis) VectorAxis(scatter, axis) = VectorAxis(muzzleVariance, axis) * UnitDraw(random);
    for (int axis = 0; axis < 3; ++axis)
        if (UnitDraw(random) > 0.5f) VectorAxis(scatter, axis) = -VectorAxis(scatter, axis);
    CSGNode* ownerNode = owner.GetNode();
    const CMatrix3 own = node ? *GetNodeWorldOrientation(node) : CMatrix3();
    const CMatrix3 owners = ownerNode ? *GetNodeWorldOrientation(ownerNode) : CMatrix3();
    return owner.GetVelocity() + own.Transform(muzzleVelocity) + owners.Transform(scatter);
}

void DrawRandomSpin(CRandom* random, CVector3& axis, float& rate)
{
    const float u1 = UnitDraw(random), u2 = UnitDraw(random), u3 = UnitDraw(random);
    axis = UniformRandomRotation(u1, u2, u3).Transform(axis);
    rate = kSpinHalfPi + UnitDraw(random) * kSpinHalfPi;
}
