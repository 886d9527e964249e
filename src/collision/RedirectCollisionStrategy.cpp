#include "collision/RedirectCollisionStrategy.h"

#include "collision/LaserDeflection.h"
#include "core/Value.h"
#include "craft/Craft.h"
#include "motion/CameraMath.h"
#include "weapons/Laser.h"

namespace {

// The holder's current target, unless it is of the holder's side and that
// is not allowed; then the laser's owner on the same terms; else none.
CActor* ChooseTarget(CActor* holder, CLaser& laser, bool atFriendly)
{
    // Crafts, the usual holders, are told apart without a cross-cast.
    CTargeter* targeter = holder->IsKindOf(CCraft::kClassID) ? static_cast<CCraft*>(holder)
                                                              : dynamic_cast<CTargeter*>(holder);
    CGameObject* chosen = targeter ? targeter->GetTarget() : nullptr;
    CActor* target = chosen && chosen->IsKindOf(CActor::kClassID) ? static_cast<CActor*>(chosen) : nullptr;
    if (target && (atFriendly || !deflection::SameSide(holder, target))) return target;
    CActor* owner = laser.GetOwner();
    if (owner && (atFriendly || !deflection::SameSide(holder, owner))) return owner;
    return nullptr;
}

}  // namespace

int32_t CRedirectCollisionStrategy::HandleCollision(CActor* holder, const CCollisionEvent& event, bool& goOn,
                                                    bool& notify)
{
    CLaser* laser = deflection::StruckLaser(event);
    if (!laser || !holder) {
        goOn = true;
        notify = true;
        return 0;
    }
    CActor* target = ChooseTarget(holder, *laser, mbRedirectAtFriendly);
    const bool turned = target ? deflection::AimLaser(*laser, cameramath::WorldPosition(laser),
                                                      cameramath::WorldPosition(target), target->GetVelocity())
                               : deflection::TurnLaserBack(*laser);
    if (turned) deflection::KeepFlying(*laser);
    if (mbChangeOwner) deflection::HandOver(*laser, holder);
    goOn = mbContinue;
    notify = mbNotify;
    return 0;
}

int32_t CRedirectCollisionStrategy::ReadProperties(const std::string& name, const CValue& value)
{
    if (name == "track") mbTrack = value.AsBool();
    else if (name == "stratcontinue") mbContinue = value.AsBool();
    else if (name == "stratnotify") mbNotify = value.AsBool();
    else if (name == "stratchangeowner") mbChangeOwner = value.AsBool();
    else if (name == "redirectatfriendly") mbRedirectAtFriendly = value.AsBool();
    return 0;
}
