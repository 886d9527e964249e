// The actor-controller folder's registration objects (see
// ClassRegistration.h), in the order of the class tables: the controllers
// (the halo among them),
// the data-graph generator, then the director and the hidden-object manager.
#include "actorctrl/ActiveObjectCtrl.h"
#include "actorctrl/DataGraph2D.h"
#include "actorctrl/Director.h"
#include "actorctrl/ExplosionCtrl.h"
#include "actorctrl/ForceFeedbackCtrl.h"
#include "actorctrl/GlobalGlueCtrl.h"
#include "actorctrl/Halo.h"
#include "actorctrl/HaloCtrl.h"
#include "actorctrl/HiddenObjectManager.h"
#include "actorctrl/LeadinCtrl.h"
#include "actorctrl/LightningCtrl.h"
#include "actorctrl/LittleLerperCtrl.h"
#include "actorctrl/OutOfWorldCtrl.h"
#include "actorctrl/ShadowCtrl.h"
#include "actorctrl/ShieldCtrl.h"
#include "actorctrl/ShieldRechargeCtrl.h"
#include "actorctrl/SimpleMoveCtrl.h"
#include "actorctrl/SurfaceCtrl.h"
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"

CStaticNameSet CShieldRechargeCtrl::msBuiltinNames;
CStaticNameSet CShieldCtrl::msBuiltinNames;
CStaticNameSet CExplosionCtrl::msBuiltinNames;
CStaticNameSet CShadowCtrl::msBuiltinNames;
CStaticNameSet CHalo::msBuiltinNames;

void EnlistActorCtrlClasses()
{
    static CStdGameObjectClass<CShadowCtrl, CShadowCtrl::kClassID, CController> shadowCtrlClass("CShadowCtrl",
                                                                                              "CController");
    static CGameObjectClassLink shadowCtrlLink(CController::kClassID, CShadowCtrl::kClassID);
    static CFactoryCategoryTag shadowCtrlTag(shadowCtrlClass, "GOBClass");
    static CStdGameObjectClass<CExplosionCtrl, CExplosionCtrl::kClassID, CController> explosionCtrlClass(
        "CExplosionCtrl", "CController");
    static CGameObjectClassLink explosionCtrlLink(CController::kClassID, CExplosionCtrl::kClassID);
    static CFactoryCategoryTag explosionCtrlTag(explosionCtrlClass, "GOBClass");
    static CStdGameObjectClass<CSimpleMoveCtrl, CSimpleMoveCtrl::kClassID, CController> simpleMoveClass(
        "CSimpleMoveCtrl", "CController");
    static CGameObjectClassLink simpleMoveLink(CController::kClassID, CSimpleMoveCtrl::kClassID);
    static CFactoryCategoryTag simpleMoveTag(simpleMoveClass, "GOBClass");
    static CStdGameObjectClass<CForceFeedbackCtrl, CForceFeedbackCtrl::kClassID, CController> forceFeedbackClass(
        "CForceFeedbackCtrl", "CController");
    static CGameObjectClassLink forceFeedbackLink(CController::kClassID, CForceFeedbackCtrl::kClassID);
    static CFactoryCategoryTag forceFeedbackTag(forceFeedbackClass, "GOBClass");
    static CStdGameObjectClass<CActiveObjectCtrl, CActiveObjectCtrl::kClassID, CController> activeObjectCtrlClass(
        "CActiveObjectCtrl", "CController");
    static CGameObjectClassLink activeObjectCtrlLink(CController::kClassID, CActiveObjectCtrl::kClassID);
    static CFactoryCategoryTag activeObjectCtrlTag(activeObjectCtrlClass, "GOBClass");
    static CStdGameObjectClass<CLeadinCtrl, CLeadinCtrl::kClassID, CBindableController> leadinCtrlClass(
        "CLeadinCtrl", "CBindableController");
    static CGameObjectClassLink leadinCtrlLink(CBindableController::kClassID, CLeadinCtrl::kClassID);
    static CFactoryCategoryTag leadinCtrlTag(leadinCtrlClass, "GOBClass");
    static CStdGameObjectClass<COutOfWorldCtrl, COutOfWorldCtrl::kClassID, CController> outOfWorldClass(
        "COutOfWorldCtrl", "CController");
    static CGameObjectClassLink outOfWorldLink(CController::kClassID, COutOfWorldCtrl::kClassID);
    static CFactoryCategoryTag outOfWorldTag(outOfWorldClass, "GOBClass");
    static CStdGameObjectClass<CShieldRechargeCtrl, CShieldRechargeCtrl::kClassID, CController> shieldRechargeClass(
        "CShieldRechargeCtrl", "CController");
    static CGameObjectClassLink shieldRechargeLink(CController::kClassID, CShieldRechargeCtrl::kClassID);
    static CFactoryCategoryTag shieldRechargeTag(shieldRechargeClass, "GOBClass");
    static CStdGameObjectClass<CShieldCtrl, CShieldCtrl::kClassID, CController> shieldClass("CShieldCtrl",
                                                                                          "CController");
    static CGameObjectClassLink shieldLink(CController::kClassID, CShieldCtrl::kClassID);
    static CFactoryCategoryTag shieldTag(shieldClass, "GOBClass");
    static CStdGameObjectClass<CHalo, CHalo::kClassID, CActor> haloClass("CHalo", "CActor");
    static CGameObjectClassLink haloLink(CActor::kClassID, CHalo::kClassID);
    static CFactoryCategoryTag haloTag(haloClass, "GOBClass");
    static CStdGameObjectClass<CHaloCtrl, CHaloCtrl::kClassID, CController> haloCtrlClass("CHaloCtrl", "CController");
    static CGameObjectClassLink haloCtrlLink(CController::kClassID, CHaloCtrl::kClassID);
    static CFactoryCategoryTag haloCtrlTag(haloCtrlClass, "GOBClass");
    static CStdGameObjectClass<CLightningCtrl, CLightningCtrl::kClassID, CController> lightningCtrlClass(
        "CLightningCtrl", "CController");
    static CGameObjectClassLink lightningCtrlLink(CController::kClassID, CLightningCtrl::kClassID);
    static CFactoryCategoryTag lightningCtrlTag(lightningCtrlClass, "GOBClass");
    static CStdGameObjectClass<CLittleLerperCtrl, CLittleLerperCtrl::kClassID, CController> littleLerperCtrlClass(
        "CLittleLerperCtrl", "CController");
    static CGameObjectClassLink littleLerperCtrlLink(CController::kClassID, CLittleLerperCtrl::kClassID);
    static CFactoryCategoryTag littleLerperCtrlTag(littleLerperCtrlClass, "GOBClass");
    static CStdGameObjectClass<CGlobalGlueCtrl, CGlobalGlueCtrl::kClassID, CController> globalGlueCtrlClass(
        "CGlobalGlueCtrl", "CController");
    static CGameObjectClassLink globalGlueCtrlLink(CController::kClassID, CGlobalGlueCtrl::kClassID);
    static CFactoryCategoryTag globalGlueCtrlTag(globalGlueCtrlClass, "GOBClass");
    static CStdGameObjectClass<CSurfaceCtrl, CSurfaceCtrl::kClassID, CController> surfaceCtrlClass("CSurfaceCtrl",
                                                                                                  "CController");
    static CGameObjectClassLink surfaceCtrlLink(CController::kClassID, CSurfaceCtrl::kClassID);
    static CFactoryCategoryTag surfaceCtrlTag(surfaceCtrlClass, "GOBClass");

    static CStdObjectFactory<CDataGraph2DGenerator, CDataGraph2DGenerator::kClassID> dataGraphGenerator(
        "CDataGraph2DGenerator", "CResourceGenerator");
    static CFactoryCategoryTag dataGraphGeneratorTag(dataGraphGenerator, "Resource");
    static CStdGameObjectClass<CDirector, CDirector::kClassID, CController> directorClass("CDirector", "CController");
    static CGameObjectClassLink directorLink(CController::kClassID, CDirector::kClassID);
    static CFactoryCategoryTag directorTag(directorClass, "GOBClass");
    static CStdGameObjectClass<CHiddenObjectManager, CHiddenObjectManager::kClassID, CGameObject> hiddenObjectClass(
        "CHiddenObjectManager", "CGameObject");
    static CGameObjectClassLink hiddenObjectLink(CGameObject::kClassID, CHiddenObjectManager::kClassID);
    static CFactoryCategoryTag hiddenObjectTag(hiddenObjectClass, "GOBClass");
}
