#include "collision/RicochetCollisionStrategy.h"

#include "collision/LaserDeflection.h"
#include "core/Value.h"
#include "motion/CameraMath.h"
#include "weapons/Laser.h"

int32_t CRicochetCollisionStrategy::HandleCollision(CActor* holder, const CCollisionEvent& event, bool& goOn,
                                                    bool& notify)
{
    CLaser* laser = deflection::StruckLaser(event);
    if (!laser || !holder) {
        goOn = true;
        notify = true;
        return 0;
    }
    if (mbChangeOwner) deflection::HandOver(*laser, holder);
    if (deflection::ReflectLaser(*laser, cameramath::WorldPosition(laser), cameramath::WorldPosition(holder)))
        deflection::KeepFlying(*laser);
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
