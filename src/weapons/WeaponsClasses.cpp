// The weapons folder's registration objects (see ClassRegistration.h): the
// emitter and the weapons manager (a task, no game object) of the craft
// unit, then the projectile base (a name in the database's class registry,
// with its set of property names; no class record makes one), the
// anti-bomblet turret (filed under the actor: its simple-AI base has no
// class ID of its own), the beam
// laser, the bomblets (their shockwave sphere, the powerwave and their
// super class), the chaff missile, the laser, the cluster missile, the flak
// laser, the procedural laser and the drone fighter, the destructible, the
// projectile controller, the proximity mine and the trackers, the active
// object (a name only) and the letterbox, the lightning bolt, the banner,
// the shields (their abstract base a name only), the star sphere, the
// tracker flak, the little lerper, the surfaces (their abstract base a name
// only) and the explosion (its objects are those of script classes bound to
// it; the class record is what the metabase binds them to).
#include "collision/CollisionSector.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "motion/BannerManager.h"
#include "weapons/ActiveObject.h"
#include "weapons/AntiBombletTurret.h"
#include "weapons/Banner.h"
#include "weapons/Bomblet.h"
#include "weapons/BombletPowerwave.h"
#include "weapons/ChaffMissile.h"
#include "weapons/ClusterMissile.h"
#include "weapons/Component.h"
#include "weapons/BeamLaser.h"
#include "weapons/Destructible.h"
#include "weapons/DroneFighter.h"
#include "weapons/Emitter.h"
#include "weapons/Explosion.h"
#include "weapons/Laser.h"
#include "weapons/Letterbox.h"
#include "weapons/Lightning.h"
#include "weapons/LittleLerper.h"
#include "weapons/ProceduralLaser.h"
#include "weapons/PlanerSurface.h"
#include "weapons/Projectile.h"
#include "weapons/ProjectileCtrl.h"
#include "weapons/ProximityMine.h"
#include "weapons/Shield.h"
#include "weapons/StarSphere.h"
#include "weapons/Tracker.h"
#include "weapons/WeaponsManager.h"

CStaticNameSet CProjectile::msBuiltinNames;
CStaticNameSet CDestructible::msBuiltinNames;
CStaticNameSet CLetterbox::msBuiltinNames;
CStaticNameSet CLightning::msBuiltinNames;
CStaticNameSet CShield::msBuiltinNames;
CStaticNameSet CStarSphere::msBuiltinNames;
CStaticNameSet CLittleLerper::msBuiltinNames;
CStaticNameSet CPlanerSurface::msBuiltinNames;
CStaticNameSet CExplosion::msBuiltinNames;
CStaticNameSet CLaser::msBuiltinNames;
CStaticNameSet CFlakLaser::msBuiltinNames;
CStaticNameSet CBeamLaser::msBuiltinNames;
CStaticNameSet CProceduralLaser::msBuiltinNames;
CStaticNameSet CDroneFighter::msBuiltinNames;
CStaticNameSet CProximityMine::msBuiltinNames;
CStaticNameSet CTracker::msBuiltinNames;
CStaticNameSet CTrackerMissile::msBuiltinNames;
CStaticNameSet CTrackerFlak::msBuiltinNames;
CStaticNameSet CBombletSuperClass::msBuiltinNames;
CStaticNameSet CBomblet::msBuiltinNames;
CStaticNameSet CBombletPowerwave::msBuiltinNames;
CStaticNameSet CChaffMissile::msBuiltinNames;
CStaticNameSet CClusterMissile::msBuiltinNames;
CStaticNameSet CAntiBombletTurret::msBuiltinNames;

void EnlistWeaponsClasses()
{
    ZOV_GOB_CLASS(CEmitter, CSGGameObject);
    static CStdObjectFactory<CWeaponsManager, CWeaponsManager::kClassID> weaponsManagerFactory("CWeaponsManager",
                                                                                             "CTask");

    static CGameObjectClassLink projectileLink(CActor::kClassID, CProjectile::kClassID, "CProjectile");

    static CStdGameObjectClass<CAntiBombletTurret, CAntiBombletTurret::kClassID, CSimpleAI> antiBombletClass(
        "CAntiBombletTurret", "CSimpleAI");
    static CGameObjectClassLink antiBombletLink(CActor::kClassID, CAntiBombletTurret::kClassID);
    static CFactoryCategoryTag antiBombletTag(antiBombletClass, "GOBClass");
    ZOV_GOB_NAMED_CLASS(CBeamLaser, CProjectile);
    ZOV_GOB_CLASS(CBomblet, CBombletSuperClass);
    ZOV_GOB_CLASS(CBombletShockwave, CProceduralSphere);
    ZOV_GOB_CLASS(CBombletPowerwave, CBombletSuperClass);
    ZOV_GOB_CLASS(CBombletSuperClass, CProjectile);
    ZOV_GOB_CLASS(CChaffMissile, CProjectile);

    ZOV_GOB_NAMED_CLASS(CLaser, CProjectile);
    ZOV_GOB_CLASS(CClusterMissile, CLaser);
    ZOV_GOB_NAMED_CLASS(CFlakLaser, CLaser);
    ZOV_GOB_NAMED_CLASS(CProceduralLaser, CProjectile);
    ZOV_GOB_CLASS(CDroneFighter, CProjectile);
    // The bolts' own tests (CProjectile's, the flak's wide and direct
    // passes, the procedural laser's) each begin by asking that the swept
    // spheres overlap, and their mesh tests (CProjectile's, the procedural
    // laser's) clip the path from the stored position to the present one,
    // lengthened by the bounding radius: the collision pass finds their
    // candidates by sweeping their reach.
    for (const uint32_t bolt : {CLaser::kClassID, CFlakLaser::kClassID, CProceduralLaser::kClassID})
        AddSphereBoundProjectileClass(bolt);

    ZOV_GOB_NAMED_CLASS(CDestructible, CActor);
    // "CComponent", base "CDestructible"; no name set of its own: a part of a
    // larger object that is destroyed on its own.
    ZOV_GOB_CLASS(CComponent, CDestructible);

    ZOV_GOB_CLASS(CProjectileCtrl, CController);

    ZOV_GOB_CLASS(CProximityMine, CProjectile);
    ZOV_GOB_CLASS(CTracker, CProjectile);
    ZOV_GOB_CLASS(CTrackerMissile, CTracker);

    static CGameObjectClassLink activeObjectLink(CSGGameObject::kClassID, CActiveObject::kClassID, "CActiveObject");
    ZOV_GOB_CLASS(CLetterbox, CActiveObject);

    ZOV_GOB_CLASS(CLightning, CAbsMeshObject);

    static_assert(CBanner::kClassID == CBannerManager::kBannerClassID, "the banner manager removes banners");
    ZOV_GOB_CLASS(CBanner, CActor);

    static CGameObjectClassLink absShieldLink(CProceduralSphere::kClassID, CAbsShield::kClassID, "CAbsShield");
    ZOV_GOB_CLASS(CShield, CAbsShield);

    ZOV_GOB_CLASS(CStarSphere, CActor);

    ZOV_GOB_CLASS(CTrackerFlak, CTrackerMissile);

    ZOV_GOB_CLASS(CLittleLerper, CGameObject);

    static CGameObjectClassLink surfaceLink(CAbsMeshObject::kClassID, CSurface::kClassID, "CSurface");
    ZOV_GOB_CLASS(CPlanerSurface, CSurface);

    ZOV_GOB_NAMED_CLASS(CExplosion, CActor);
}
