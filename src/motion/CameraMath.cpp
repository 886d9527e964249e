#include "motion/CameraMath.h"

#include "collision/CollisionTask.h"
#include "core/ClassManager.h"
#include "script/scene/Scene.h"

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
