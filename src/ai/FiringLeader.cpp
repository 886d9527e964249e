#include "ai/FiringLeader.h"

#include <cmath>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "core/ClassManager.h"
#include "craft/Craft.h"
#include "god/AbsGameObjectDB.h"
#include "script/scene/Scene.h"

namespace {

// The player's craft below 600 units and less than 150 above the terrain
// under it.
bool IsLowFlyingPlayer(CGameObject* target)
{
    CAbsGameObjectDB* database = CAbsGameObjectDB::GetGOD();
    if (!database || target != database->GetPlayer(0)) return false;
    auto* craft = dynamic_cast<CCraft*>(target);
    if (!craft) return false;
    const float height = GetWorldPosition(craft).z;
    if (!(height < 600.0f)) return false;
    float ground = 0.0f;
    CVector3 normal;
    if (!craft->GetTerrainBelow(ground, normal)) return false;
    return height - ground < 150.0f;
}

}  // namespace

CFiringLeader::CFiringLeader()
{
    AddBehavior(&mPoint);
    if (CScene* scene = FindNamedObject<CScene>("Scene")) mbSceneHasTerrain = scene->GetTerrainFlag();
}

CFiringLeader::~CFiringLeader() { ForgetBehavior(&mPoint); }

void CFiringLeader::UpdateFiringRadius(CBrainState* state)
{
    CDestructible* target = GetCurrentTarget(state->mpCraft);
    if (!target) return;
    if (mbSceneHasTerrain && FindRandom() && IsLowFlyingPlayer(target)) return;
    state->mFiringRadius = mRadiusMultiplier * target->GetBoundingRadius();
}

int32_t CFiringLeader::Enter(CBrainState* state)
{
    state->mAttackRun = 1;
    if (GetCurrentTarget(state->mpCraft)) UpdateFiringRadius(state);
    return CBehaviorThinker::Enter(state);
}

int32_t CFiringLeader::Exit(CBrainState* state)
{
    state->mAttackRun = 0;
    return CBehaviorThinker::Exit(state);
}

int32_t CFiringLeader::Think(CBrainState* state)
{
    CCraft* craft = state->mpCraft;
    CDestructible* target = GetCurrentTarget(craft);
    if (!craft || !target) return 0;
    UpdateFiringRadius(state);
    const CVector3 targetPosition = GetWorldPosition(target);
    const float lead = 0.0005f * (targetPosition - GetWorldPosition(craft)).Length() + state->mFrameTime;
    const CVector3& velocity = target->GetVelocity();
    const float speedSquared = velocity.LengthSquared();
    const CVector3 course = speedSquared > 1e-6f ? velocity * (1.0f / std::sqrt(speedSquared)) : velocity;
    state->mAimPoint = targetPosition + velocity * lead + course;
    mPoint.SetPoint(state->mAimPoint);
    CBehaviorThinker::Think(state);
    return 0;
}
