#include "motion/CameraMath.h"

#include <cmath>

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "core/Utilities.h"
#include "engine3d/SGNode.h"
#include "god/Actor.h"
#include "script/scene/Scene.h"

namespace cameramath {

CVector3 RotateVector(const CVector3& v, const CVector3& k, float angle)
{
    const float c = FastCos(angle);
    const float s = FastSin(angle);
    const CVector3 cross = CVector3::Cross(k, v);
    const float dot = CVector3::Dot(k, v);
    return v * c + cross * s + k * (dot * (1.0f - c));
}

CMatrix3 RotateMatrix(const CMatrix3& m, const CVector3& k, float angle)
{
    CMatrix3 out;
    for (int row = 0; row < 3; ++row) out.SetRow(row, RotateVector(m.GetRow(row), k, angle));
    return out;
}

bool TryNormalize(CVector3& v)
{
    const float length = v.Length();
    if (!(length > 0.0f) || !std::isfinite(length)) return false;
    v = v * (1.0f / length);
    return true;
}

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

CVector3 Direction(float heading, float elevation)
{
    const float ce = FastCos(elevation);
    return CVector3(FastSin(heading) * ce, FastCos(heading) * ce, FastSin(elevation));
}

}  // namespace cameramath

void CTerrainClearance::Adjust(CVector3& position)
{
    if (!mpScene) mpScene = FindNamedObject<CScene>("Scene");
    if (!mpCollision) mpCollision = FindNamedObject<CCollisionTask>("CollisionTask");
    if (!mpScene || !mpCollision || !mpScene->GetTerrainFlag()) return;
    CVector3 ground = position;
    CVector3 normal;
    if (mpCollision->GetTerrainHeight(ground, normal, &mHint) == 0) return;
    if (position.z < ground.z + kClearance) position.z = ground.z + kClearance;
}
