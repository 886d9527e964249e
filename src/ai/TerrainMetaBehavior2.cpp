#include "ai/TerrainMetaBehavior2.h"

#include <algorithm>

#include "ai/AISupport.h"
#include "ai/AvoidZMetabehavior.h"
#include "core/ClassManager.h"
#include "craft/Craft.h"
#include "geometry/math/Matrix3.h"
#include "script/scene/Scene.h"

CTerrainMetaBehavior2::CTerrainMetaBehavior2()
{
    if (CScene* scene = FindNamedObject<CScene>("Scene")) msSceneHasTerrain = scene->GetTerrainFlag() ? 1 : 0;
}

bool CTerrainMetaBehavior2::AdjustGoal(CVector3& goal, CActor* actor)
{
    if (!msSceneHasTerrain) return false;
    auto* craft = dynamic_cast<CCraft*>(actor);
    if (!craft) return false;
    float height = 0.0f;
    CVector3 normal;
    if (craft->GetTerrainBelow(height, normal) == 0) return false;
    const CVector3 position = GetWorldPosition(craft);
    // A craft diving fast reaches the floor before a pull can level it: it
    // climbs as soon as its descent would take it there within the look.
    const float sink = std::min(craft->GetVelocity().z, 0.0f) * kDescentLookSeconds;
    if (position.z + sink - height >= mfMinAltitude) return false;
    const CMatrix3& axes = GetWorldAxes(craft);
    goal = position + axes.GetRow(1) + CAvoidZMetabehavior::ClimbOffset(axes.GetRow(2));
    return true;
}
