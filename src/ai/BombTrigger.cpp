#include "ai/BombTrigger.h"

#include <cmath>

#include "ai/AISupport.h"
#include "ai/BrainState.h"
#include "craft/Craft.h"

int32_t CBombTrigger::Apply(CBrainState* state)
{
    state->mFireRequest = 0;
    CCraft* craft = state->mpCraft;
    CDestructible* target = GetCurrentTarget(craft);
    if (!state->mAttackRun || !craft || !target) return 0;
    CSGGameObject* emitter = AsSceneObject(state->GetWeaponEmitter());
    if (!emitter) return 0;
    const CVector3 release = GetWorldPosition(emitter);
    const float h = release.z - GetWorldPosition(target).z;
    if (!(h > 0.0f)) return 0;

    CVector3 forward;
    craft->GetForwardVector(forward);
    const CVector3 toAim(state->mAimPoint.x - release.x, state->mAimPoint.y - release.y, 0.0f);
    const float along = CVector3::Dot(toAim, forward);
    const float radius = state->mFiringRadius;
    if (!(toAim.LengthSquared() - along * along < radius * radius)) return 0;

    const CVector3& velocity = craft->GetVelocity();
    const float w = velocity.z;
    const float fall = BombFallTime(w, h);
    const float speed = velocity.Length();
    if (speed == 0.0f) return 0;
    const float reach = toAim.Length() / speed;
    const float tolerance = radius / speed;
    if (fall < reach - tolerance) return 0;  // too early
    if (fall <= reach + tolerance) state->mFireRequest = 1;
    return 0;
}
