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
    static CStdGameObjectClass<CEmitter, CEmitter::kClassID, CSGGameObject> emitterClass("CEmitter", "CSGGameObject");
    static CGameObjectClassLink emitterLink(CSGGameObject::kClassID, CEmitter::kClassID);
    static CFactoryCategoryTag emitterTag(emitterClass, "GOBClass");
    static CStdObjectFactory<CWeaponsManager, CWeaponsManager::kClassID> weaponsManagerFactory("CWeaponsManager",
                                                                                             "CTask");

    static CGameObjectClassLink projectileLink(CActor::kClassID, CProjectile::kClassID, "CProjectile");

    static CStdGameObjectClass<CAntiBombletTurret, CAntiBombletTurret::kClassID, CSimpleAI> antiBombletClass(
        "CAntiBombletTurret", "CSimpleAI");
    static CGameObjectClassLink antiBombletLink(CActor::kClassID, CAntiBombletTurret::kClassID);
    static CFactoryCategoryTag antiBombletTag(antiBombletClass, "GOBClass");
    static CStdGameObjectClass<CBeamLaser, CBeamLaser::kClassID, CProjectile> beamLaserClass("CBeamLaser",
                                                                                          "CProjectile");
    static CGameObjectClassLink beamLaserLink(CProjectile::kClassID, CBeamLaser::kClassID, "CBeamLaser");
    static CFactoryCategoryTag beamLaserTag(beamLaserClass, "GOBClass");
    static CStdGameObjectClass<CBomblet, CBomblet::kClassID, CBombletSuperClass> bombletClass("CBomblet",
                                                                                           "CBombletSuperClass");
    static CGameObjectClassLink bombletLink(CBombletSuperClass::kClassID, CBomblet::kClassID);
    static CFactoryCategoryTag bombletTag(bombletClass, "GOBClass");
    static CStdGameObjectClass<CBombletShockwave, CBombletShockwave::kClassID, CProceduralSphere> shockwaveClass(
        "CBombletShockwave", "CProceduralSphere");
    static CGameObjectClassLink shockwaveLink(CProceduralSphere::kClassID, CBombletShockwave::kClassID);
    static CFactoryCategoryTag shockwaveTag(shockwaveClass, "GOBClass");
    static CStdGameObjectClass<CBombletPowerwave, CBombletPowerwave::kClassID, CBombletSuperClass> powerwaveClass(
        "CBombletPowerwave", "CBombletSuperClass");
    static CGameObjectClassLink powerwaveLink(CBombletSuperClass::kClassID, CBombletPowerwave::kClassID);
    static CFactoryCategoryTag powerwaveTag(powerwaveClass, "GOBClass");
    static CStdGameObjectClass<CBombletSuperClass, CBombletSuperClass::kClassID, CProjectile> bombletSuperClass(
        "CBombletSuperClass", "CProjectile");
    static CGameObjectClassLink bombletSuperLink(CProjectile::kClassID, CBombletSuperClass::kClassID);
    static CFactoryCategoryTag bombletSuperTag(bombletSuperClass, "GOBClass");
    static CStdGameObjectClass<CChaffMissile, CChaffMissile::kClassID, CProjectile> chaffClass("CChaffMissile",
                                                                                            "CProjectile");
    static CGameObjectClassLink chaffLink(CProjectile::kClassID, CChaffMissile::kClassID);
    static CFactoryCategoryTag chaffTag(chaffClass, "GOBClass");

    static CStdGameObjectClass<CLaser, CLaser::kClassID, CProjectile> laserClass("CLaser", "CProjectile");
    static CGameObjectClassLink laserLink(CProjectile::kClassID, CLaser::kClassID, "CLaser");
    static CFactoryCategoryTag laserTag(laserClass, "GOBClass");
    static CStdGameObjectClass<CClusterMissile, CClusterMissile::kClassID, CLaser> clusterClass("CClusterMissile",
                                                                                              "CLaser");
    static CGameObjectClassLink clusterLink(CLaser::kClassID, CClusterMissile::kClassID);
    static CFactoryCategoryTag clusterTag(clusterClass, "GOBClass");
    static CStdGameObjectClass<CFlakLaser, CFlakLaser::kClassID, CLaser> flakLaserClass("CFlakLaser", "CLaser");
    static CGameObjectClassLink flakLaserLink(CLaser::kClassID, CFlakLaser::kClassID, "CFlakLaser");
    static CFactoryCategoryTag flakLaserTag(flakLaserClass, "GOBClass");
    static CStdGameObjectClass<CProceduralLaser, CProceduralLaser::kClassID, CProjectile> proceduralLaserClass(
        "CProceduralLaser", "CProjectile");
    static CGameObjectClassLink proceduralLaserLink(CProjectile::kClassID, CProceduralLaser::kClassID,
                                                    "CProceduralLaser");
    static CFactoryCategoryTag proceduralLaserTag(proceduralLaserClass, "GOBClass");
    static CStdGameObjectClass<CDroneFighter, CDroneFighter::kClassID, CProjectile> droneClass("CDroneFighter",
                                                                                             "CProjectile");
    static CGameObjectClassLink droneLink(CProjectile::kClassID, CDroneFighter::kClassID);
    static CFactoryCategoryTag droneTag(droneClass, "GOBClass");

    static CStdGameObjectClass<CDestructible, CDestructible::kClassID, CActor> destructibleClass("CDestructible",
                                                                                               "CActor");
    static CGameObjectClassLink destructibleLink(CActor::kClassID, CDestructible::kClassID, "CDestructible");
    static CFactoryCategoryTag destructibleTag(destructibleClass, "GOBClass");
    // "CComponent", base "CDestructible"; no name set of its own: a part of a
    // larger object that is destroyed on its own.
    static CStdGameObjectClass<CComponent, CComponent::kClassID, CDestructible> componentClass("CComponent",
                                                                                             "CDestructible");
    static CGameObjectClassLink componentLink(CDestructible::kClassID, CComponent::kClassID);
    static CFactoryCategoryTag componentTag(componentClass, "GOBClass");

    static CStdGameObjectClass<CProjectileCtrl, CProjectileCtrl::kClassID, CController> projectileCtrlClass(
        "CProjectileCtrl", "CController");
    static CGameObjectClassLink projectileCtrlLink(CController::kClassID, CProjectileCtrl::kClassID);
    static CFactoryCategoryTag projectileCtrlTag(projectileCtrlClass, "GOBClass");

    static CStdGameObjectClass<CProximityMine, CProximityMine::kClassID, CProjectile> mineClass("CProximityMine",
                                                                                             "CProjectile");
    static CGameObjectClassLink mineLink(CProjectile::kClassID, CProximityMine::kClassID);
    static CFactoryCategoryTag mineTag(mineClass, "GOBClass");
    static CStdGameObjectClass<CTracker, CTracker::kClassID, CProjectile> trackerClass("CTracker", "CProjectile");
    static CGameObjectClassLink trackerLink(CProjectile::kClassID, CTracker::kClassID);
    static CFactoryCategoryTag trackerTag(trackerClass, "GOBClass");
    static CStdGameObjectClass<CTrackerMissile, CTrackerMissile::kClassID, CTracker> trackerMissileClass(
        "CTrackerMissile", "CTracker");
    static CGameObjectClassLink trackerMissileLink(CTracker::kClassID, CTrackerMissile::kClassID);
    static CFactoryCategoryTag trackerMissileTag(trackerMissileClass, "GOBClass");

    static CGameObjectClassLink activeObjectLink(CSGGameObject::kClassID, CActiveObject::kClassID, "CActiveObject");
    static CStdGameObjectClass<CLetterbox, CLetterbox::kClassID, CActiveObject> letterboxClass("CLetterbox",
                                                                                             "CActiveObject");
    static CGameObjectClassLink letterboxLink(CActiveObject::kClassID, CLetterbox::kClassID);
    static CFactoryCategoryTag letterboxTag(letterboxClass, "GOBClass");

    static CStdGameObjectClass<CLightning, CLightning::kClassID, CAbsMeshObject> lightningClass("CLightning",
                                                                                             "CAbsMeshObject");
    static CGameObjectClassLink lightningLink(CAbsMeshObject::kClassID, CLightning::kClassID);
    static CFactoryCategoryTag lightningTag(lightningClass, "GOBClass");

    static_assert(CBanner::kClassID == CBannerManager::kBannerClassID, "the banner manager removes banners");
    static CStdGameObjectClass<CBanner, CBanner::kClassID, CActor> bannerClass("CBanner", "CActor");
    static CGameObjectClassLink bannerLink(CActor::kClassID, CBanner::kClassID);
    static CFactoryCategoryTag bannerTag(bannerClass, "GOBClass");

    static CGameObjectClassLink absShieldLink(CProceduralSphere::kClassID, CAbsShield::kClassID, "CAbsShield");
    static CStdGameObjectClass<CShield, CShield::kClassID, CAbsShield> shieldClass("CShield", "CAbsShield");
    static CGameObjectClassLink shieldLink(CAbsShield::kClassID, CShield::kClassID);
    static CFactoryCategoryTag shieldTag(shieldClass, "GOBClass");

    static CStdGameObjectClass<CStarSphere, CStarSphere::kClassID, CActor> starSphereClass("CStarSphere", "CActor");
    static CGameObjectClassLink starSphereLink(CActor::kClassID, CStarSphere::kClassID);
    static CFactoryCategoryTag starSphereTag(starSphereClass, "GOBClass");

    static CStdGameObjectClass<CTrackerFlak, CTrackerFlak::kClassID, CTrackerMissile> trackerFlakClass(
        "CTrackerFlak", "CTrackerMissile");
    static CGameObjectClassLink trackerFlakLink(CTrackerMissile::kClassID, CTrackerFlak::kClassID);
    static CFactoryCategoryTag trackerFlakTag(trackerFlakClass, "GOBClass");

    static CStdGameObjectClass<CLittleLerper, CLittleLerper::kClassID, CGameObject> littleLerperClass("CLittleLerper",
                                                                                                  "CGameObject");
    static CGameObjectClassLink littleLerperLink(CGameObject::kClassID, CLittleLerper::kClassID);
    static CFactoryCategoryTag littleLerperTag(littleLerperClass, "GOBClass");

    static CGameObjectClassLink surfaceLink(CAbsMeshObject::kClassID, CSurface::kClassID, "CSurface");
    static CStdGameObjectClass<CPlanerSurface, CPlanerSurface::kClassID, CSurface> planerSurfaceClass(
        "CPlanerSurface", "CSurface");
    static CGameObjectClassLink planerSurfaceLink(CSurface::kClassID, CPlanerSurface::kClassID);
    static CFactoryCategoryTag planerSurfaceTag(planerSurfaceClass, "GOBClass");

    static CStdGameObjectClass<CExplosion, CExplosion::kClassID, CActor> explosionClass("CExplosion", "CActor");
    static CGameObjectClassLink explosionLink(CActor::kClassID, CExplosion::kClassID, "CExplosion");
    static CFactoryCategoryTag explosionTag(explosionClass, "GOBClass");
}
