// The weapons folder's registration objects (see ClassRegistration.h): the
// emitter of the craft unit, then the projectile base (a name in the
// database's class registry, with its set of property names; no class
// record makes one), the destructible and the projectile controller.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "weapons/ActiveObject.h"
#include "weapons/Destructible.h"
#include "weapons/Emitter.h"
#include "weapons/Letterbox.h"
#include "weapons/LittleLerper.h"
#include "weapons/Projectile.h"
#include "weapons/ProjectileCtrl.h"

CStaticNameSet CProjectile::msBuiltinNames;
CStaticNameSet CDestructible::msBuiltinNames;
CStaticNameSet CLetterbox::msBuiltinNames;
CStaticNameSet CLittleLerper::msBuiltinNames;

void EnlistWeaponsClasses()
{
    static CStdGameObjectClass<CEmitter, CEmitter::kClassID, CSGGameObject> emitterClass("CEmitter", "CSGGameObject");
    static CGameObjectClassLink emitterLink(CSGGameObject::kClassID, CEmitter::kClassID);
    static CFactoryCategoryTag emitterTag(emitterClass, "GOBClass");

    static CGameObjectClassLink projectileLink(CActor::kClassID, CProjectile::kClassID, "CProjectile");

    static CStdGameObjectClass<CDestructible, CDestructible::kClassID, CActor> destructibleClass("CDestructible",
                                                                                               "CActor");
    static CGameObjectClassLink destructibleLink(CActor::kClassID, CDestructible::kClassID, "CDestructible");
    static CFactoryCategoryTag destructibleTag(destructibleClass, "GOBClass");

    static CStdGameObjectClass<CProjectileCtrl, CProjectileCtrl::kClassID, CController> projectileCtrlClass(
        "CProjectileCtrl", "CController");
    static CGameObjectClassLink projectileCtrlLink(CController::kClassID, CProjectileCtrl::kClassID);
    static CFactoryCategoryTag projectileCtrlTag(projectileCtrlClass, "GOBClass");

    static CGameObjectClassLink activeObjectLink(CSGGameObject::kClassID, CActiveObject::kClassID, "CActiveObject");
    static CStdGameObjectClass<CLetterbox, CLetterbox::kClassID, CActiveObject> letterboxClass("CLetterbox",
                                                                                             "CActiveObject");
    static CGameObjectClassLink letterboxLink(CActiveObject::kClassID, CLetterbox::kClassID);
    static CFactoryCategoryTag letterboxTag(letterboxClass, "GOBClass");

    static CStdGameObjectClass<CLittleLerper, CLittleLerper::kClassID, CGameObject> littleLerperClass("CLittleLerper",
                                                                                                  "CGameObject");
    static CGameObjectClassLink littleLerperLink(CGameObject::kClassID, CLittleLerper::kClassID);
    static CFactoryCategoryTag littleLerperTag(littleLerperClass, "GOBClass");
}
