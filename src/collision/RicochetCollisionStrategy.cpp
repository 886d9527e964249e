#include "collision/RicochetCollisionStrategy.h"

#include "collision/LaserDeflection.h"
#include "core/Value.h"
#include "god/ActorTransform.h"
#include "weapons/Laser.h"

int32_t CRicochetCollisionStrategy::HandleCollision(CActor* holder, const CCollisionEvent& event, bool& goOn,
                                                    bool& notify)
{
    CLaser* laser = deflection::StruckLaser(event, holder);
    if (!laser || !holder) {
        goOn = true;
        notify = true;
        return 0;
    }
    // The side and damage of the shot as it struck, before the hand-over
    // makes the laser the holder's own. A laser is of its owner's side (it
    // carries no affiliation of its own).
    CGameObject* shooter = laser->GetOwner() ? static_cast<CGameObject*>(laser->GetOwner()) : laser;
    const uint8_t friendly = deflection::SameSide(holder, shooter) ? 1 : 0;
    const float damage = mpSource ? laser->GetDamageAgainst(holder) : 0.0f;
    if (mbChangeOwner) deflection::HandOver(*laser, holder);
    if (deflection::ReflectLaser(*laser, actortransform::WorldPosition(laser), actortransform::WorldPosition(holder)))
        deflection::KeepFlying(*laser);
    if (mpSource) mpSource->PlayShieldHitSound(friendly, damage);
    goOn = mbContinue;
    notify = mbNotify;
    return 0;
}

int32_t CRicochetCollisionStrategy::ReadProperties(const std::string& name, const CValue& value)
{
    if (name == "stratcontinue") mbContinue = value.AsBool();
    else if (name == "stratnotify") mbNotify = value.AsBool();
    else if (name == "stratchangeowner") mbChangeOwner = value.AsBool();
    return 0;
}
