#include "collision/RedirectCollisionStrategy.h"

#include "collision/LaserDeflection.h"
#include "core/NamedObjectCache.h"
#include "core/Value.h"
#include "craft/Craft.h"
#include "god/ActorTransform.h"
#include "weapons/Laser.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/Tracker.h"
#include "weapons/Weapon.h"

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

// A tracker missile in place of the laser, flying the laser's course
// reflected off the holder and homing on the target; the laser is spent.
// False, nothing changed, when no missile can be made or given a course.
bool SpawnTracker(CActor* holder, CLaser& laser, CActor* target, bool changeOwner, CDeflectionSource* source)
{
    static CNamedObjectCache<CProjectileCtrl> projectiles("ProjectileCtrl");
    CProjectileCtrl* controller = projectiles.Get();
    if (!controller) return false;
    const CVector3 from = actortransform::WorldPosition(&laser);
    deflection::SCourse course;
    CMatrix3 facing;
    if (!deflection::Reflect(laser.GetVelocity(), from, actortransform::WorldPosition(holder), course) ||
        !deflection::FacingRotation(course.direction, facing))
        return false;
    CProjectile* made = AcquireProjectile(CTrackerMissile::kClassID, std::string());
    auto* missile = made && made->IsKindOf(CTrackerMissile::kClassID) ? static_cast<CTrackerMissile*>(made) : nullptr;
    if (!missile) {
        if (made) ReleaseProjectile(made);
        return false;
    }
    missile->CopyProperties(laser, 1);
    if (laser.ShouldAddToDatabase()) missile->SetProperty("shouldaddtogod", CValue(true));
    const float laserSpeed = laser.GetVelocity().Length();
    missile->SetProperty("maxvelocity", CValue(2000.0f));
    missile->SetProperty("acceleration", CValue(2000.0f));
    missile->SetProperty("muzzlevelocity", CValue(laserSpeed));
    missile->SetProperty("turnrate", CValue(1500.0f));
    missile->SetProperty("trackstags", CValue(false));
    missile->SetProperty("leaddistance", CValue(0.0f));
    missile->SetProperty("dumbfiretime", CValue(0.5f));
    missile->SetProperty("dumbfireaftermissnum", CValue(static_cast<uint8_t>(1)));
    missile->SetProperty("frontconeangle", CValue(90.0f));
    if (source) source->CopyPropertiesTo(missile);
    const CValue& muzzle = missile->GetProperty("muzzlevelocity");
    const float speed = muzzle.IsEmpty() ? laserSpeed : muzzle.AsFloat();
    const CValue& maxDamage = laser.GetProperty("maxdamage");
    if (!maxDamage.IsEmpty()) missile->SetProperty("damage", maxDamage);
    missile->SetOwner(laser.GetOwnerActor());
    missile->SetWeapon(laser.GetWeapon());
    if (changeOwner) {
        missile->SetOwner(holder);
        missile->OnOwnerChanged();
    }
    missile->SetTarget(target);
    // Started, so its first update keeps the reflected course.
    missile->SetLocalPosition(from);
    missile->SetWorldRotation(facing);
    missile->SetStarted(true);
    missile->SetVelocity(course.direction * speed);
    controller->AddProjectile(missile);
    laser.SetLifespan(0.0f);
    return true;
}

}  // namespace

int32_t CRedirectCollisionStrategy::HandleCollision(CActor* holder, const CCollisionEvent& event, bool& goOn,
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
    CActor* target = ChooseTarget(holder, *laser, mbRedirectAtFriendly);
    if (mbTrack && target && SpawnTracker(holder, *laser, target, mbChangeOwner, mpSource)) {
        if (mpSource) mpSource->PlayShieldHitSound(friendly, damage);
        goOn = mbContinue;
        notify = mbNotify;
        return 0;
    }
    const bool turned = target ? deflection::AimLaser(*laser, actortransform::WorldPosition(laser),
                                                      actortransform::WorldPosition(target), target->GetVelocity())
                               : deflection::TurnLaserBack(*laser);
    if (turned) deflection::KeepFlying(*laser);
    if (mbChangeOwner) deflection::HandOver(*laser, holder);
    if (mpSource) mpSource->PlayShieldHitSound(friendly, damage);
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
