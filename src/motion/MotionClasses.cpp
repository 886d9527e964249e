// The motion folder's registration objects (see ClassRegistration.h), in
// the order of the class tables: the chase cameras, the mouse, free-move
// and glue controllers, the flight-model base
// (abstract: the database's class registry knows its name and base, but no
// class record makes one), the pitch-yaw model and its AI variant, the
// flight-model information generator and the player's flight model, then
// the orbit and track cameras, the camera shake, the mine, turret and
// yaw-and-height models, the barrel roll, the boat and the terrain drive,
// the view manager, and last the thrust master.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "motion/AbstractOrbitCtrl.h"
#include "motion/BarrelRollCtrl.h"
#include "motion/BoatCtrl.h"
#include "motion/ChaseCtrl.h"
#include "motion/FlightModel.h"
#include "motion/FlightModelInfo.h"
#include "motion/FlightModelPYCtrl.h"
#include "motion/FreeMoveCtrl.h"
#include "motion/GlueCtrl.h"
#include "motion/MineCtrl.h"
#include "motion/MouseMoveCtrl.h"
#include "motion/MouseRotateCtrl.h"
#include "motion/MovingOrbitCtrl.h"
#include "motion/PlayerFlightModel.h"
#include "motion/ShakeCtrl.h"
#include "motion/TerrainDriveCtrl.h"
#include "motion/ThrustMaster.h"
#include "motion/TrackCtrl.h"
#include "motion/TurretCtrl.h"
#include "motion/ViewManager.h"
#include "motion/YawAndZCtrl.h"

CStaticNameSet CBarrelRollCtrl::msBuiltinNames;
CStaticNameSet CBoatCtrl::msBuiltinNames;
CStaticNameSet CTerrainDriveCtrl::msBuiltinNames;
CStaticNameSet CFlightModelPYCtrl::msBuiltinNames;
CStaticNameSet CPlayerFlightModel::msBuiltinNames;
CStaticNameSet CMineCtrl::msBuiltinNames;
CStaticNameSet CTurretCtrl::msBuiltinNames;
CStaticNameSet CYawAndZCtrl::msBuiltinNames;
CStaticNameSet CThrustMaster::msBuiltinNames;

void EnlistMotionClasses()
{
    // Chase cameras.
    static CStdGameObjectClass<CChaseCtrl, CChaseCtrl::kClassID, CBindableController> chaseClass("CChaseCtrl",
                                                                                                "CBindableController");
    static CGameObjectClassLink chaseLink(CBindableController::kClassID, CChaseCtrl::kClassID);
    static CFactoryCategoryTag chaseTag(chaseClass, "GOBClass");
    static CFactoryCategoryTag chaseBindTag(chaseClass, "BindController");
    static CStdGameObjectClass<CChaseTerrainCtrl, CChaseTerrainCtrl::kClassID, CChaseCtrl> chaseTerrainClass(
        "CChaseTerrainCtrl", "CChaseCtrl");
    static CGameObjectClassLink chaseTerrainLink(CChaseCtrl::kClassID, CChaseTerrainCtrl::kClassID);
    static CFactoryCategoryTag chaseTerrainTag(chaseTerrainClass, "GOBClass");
    static CFactoryCategoryTag chaseTerrainBindTag(chaseTerrainClass, "BindController");

    // Mouse, free-move and glue controllers: movers that take no craft. Only
    // the two mouse controllers answer script methods by class.
    static CStdGameObjectClass<CFreeMoveCtrl, CFreeMoveCtrl::kClassID, CBindableController> freeMoveClass(
        "CFreeMoveCtrl", "CBindableController");
    static CGameObjectClassLink freeMoveLink(CBindableController::kClassID, CFreeMoveCtrl::kClassID);
    static CFactoryCategoryTag freeMoveTag(freeMoveClass, "GOBClass");
    static CStdGameObjectClass<CGlueCtrl, CGlueCtrl::kClassID, CBindableController> glueClass("CGlueCtrl",
                                                                                              "CBindableController");
    static CGameObjectClassLink glueLink(CBindableController::kClassID, CGlueCtrl::kClassID);
    static CFactoryCategoryTag glueTag(glueClass, "GOBClass");
    static CStdGameObjectClass<CMouseMoveCtrl, CMouseMoveCtrl::kClassID, CBindableController> mouseMoveClass(
        "CMouseMoveCtrl", "CBindableController");
    static CGameObjectClassLink mouseMoveLink(CBindableController::kClassID, CMouseMoveCtrl::kClassID);
    static CFactoryCategoryTag mouseMoveTag(mouseMoveClass, "GOBClass");
    static CFactoryCategoryTag mouseMoveBindTag(mouseMoveClass, "BindController");
    static CFactoryCategoryTag mouseMoveMethodsTag(mouseMoveClass, "DispatchMethods");
    static CStdGameObjectClass<CMouseRotateCtrl, CMouseRotateCtrl::kClassID, CBindableController> mouseRotateClass(
        "CMouseRotateCtrl", "CBindableController");
    static CGameObjectClassLink mouseRotateLink(CBindableController::kClassID, CMouseRotateCtrl::kClassID);
    static CFactoryCategoryTag mouseRotateTag(mouseRotateClass, "GOBClass");
    static CFactoryCategoryTag mouseRotateBindTag(mouseRotateClass, "BindController");
    static CFactoryCategoryTag mouseRotateMethodsTag(mouseRotateClass, "DispatchMethods");

    // Flight models.
    static CGameObjectClassLink flightModelLink(CBindableController::GetStaticClassID(), CFlightModel::kClassID,
                                                "CFlightModel");

    static CStdGameObjectClass<CFlightModelPYCtrl, CFlightModelPYCtrl::kClassID, CFlightModel> pyCtrlClass(
        "CFlightModelPYCtrl", "CFlightModel");
    static CGameObjectClassLink pyCtrlLink(CFlightModel::kClassID, CFlightModelPYCtrl::kClassID);
    static CFactoryCategoryTag pyCtrlObjectTag(pyCtrlClass, "GOBClass");
    static CFactoryCategoryTag pyCtrlControllerTag(pyCtrlClass, "BindController");

    static CStdGameObjectClass<CFlightModelPYAICtrl, CFlightModelPYAICtrl::kClassID, CFlightModelPYCtrl> pyAICtrlClass(
        "CFlightModelPYAICtrl", "CFlightModelPYCtrl");
    static CGameObjectClassLink pyAICtrlLink(CFlightModelPYCtrl::kClassID, CFlightModelPYAICtrl::kClassID);
    static CFactoryCategoryTag pyAICtrlObjectTag(pyAICtrlClass, "GOBClass");
    static CFactoryCategoryTag pyAICtrlControllerTag(pyAICtrlClass, "BindController");

    static CStdObjectFactory<CFlightInfoGenerator, CFlightInfoGenerator::kClassID> flightInfoGenerator(
        "CFlightInfoGenerator", "CResourceGenerator");
    static CFactoryCategoryTag flightInfoGeneratorTag(flightInfoGenerator, "Resource");

    static CStdGameObjectClass<CPlayerFlightModel, CPlayerFlightModel::kClassID, CFlightModelPYCtrl> playerClass(
        "CPlayerFlightModel", "CFlightModelPYCtrl");
    static CGameObjectClassLink playerLink(CFlightModelPYCtrl::kClassID, CPlayerFlightModel::kClassID);
    static CFactoryCategoryTag playerObjectTag(playerClass, "GOBClass");
    static CFactoryCategoryTag playerControllerTag(playerClass, "BindController");

    // Orbit cameras.
    static CStdGameObjectClass<CAbstractOrbitCtrl, CAbstractOrbitCtrl::kClassID, CBindableController> orbitClass(
        "CAbstractOrbitCtrl", "CBindableController");
    static CGameObjectClassLink orbitLink(CBindableController::kClassID, CAbstractOrbitCtrl::kClassID);
    static CFactoryCategoryTag orbitTag(orbitClass, "GOBClass");
    static CStdGameObjectClass<CMovingOrbitCtrl, CMovingOrbitCtrl::kClassID, CBindableController> movingOrbitClass(
        "CMovingOrbitCtrl", "CBindableController");
    static CGameObjectClassLink movingOrbitLink(CBindableController::kClassID, CMovingOrbitCtrl::kClassID);
    static CFactoryCategoryTag movingOrbitTag(movingOrbitClass, "GOBClass");
    static CFactoryCategoryTag movingOrbitBindTag(movingOrbitClass, "BindController");
    static CStdGameObjectClass<CMovingOrbitTerrainCtrl, CMovingOrbitTerrainCtrl::kClassID, CMovingOrbitCtrl>
        movingOrbitTerrainClass("CMovingOrbitTerrainCtrl", "CMovingOrbitCtrl");
    static CGameObjectClassLink movingOrbitTerrainLink(CMovingOrbitCtrl::kClassID, CMovingOrbitTerrainCtrl::kClassID);
    static CFactoryCategoryTag movingOrbitTerrainTag(movingOrbitTerrainClass, "GOBClass");
    static CFactoryCategoryTag movingOrbitTerrainBindTag(movingOrbitTerrainClass, "BindController");

    // Track cameras.
    static CStdGameObjectClass<CTrackCtrl, CTrackCtrl::kClassID, CBindableController> trackClass(
        "CTrackCtrl", "CBindableController");
    static CGameObjectClassLink trackLink(CBindableController::kClassID, CTrackCtrl::kClassID);
    static CFactoryCategoryTag trackTag(trackClass, "GOBClass");
    static CFactoryCategoryTag trackBindTag(trackClass, "BindController");
    static CStdGameObjectClass<CTrackTerrainCtrl, CTrackTerrainCtrl::kClassID, CTrackCtrl> trackTerrainClass(
        "CTrackTerrainCtrl", "CTrackCtrl");
    static CGameObjectClassLink trackTerrainLink(CTrackCtrl::kClassID, CTrackTerrainCtrl::kClassID);
    static CFactoryCategoryTag trackTerrainTag(trackTerrainClass, "GOBClass");
    static CFactoryCategoryTag trackTerrainBindTag(trackTerrainClass, "BindController");

    // The camera shake.
    static CStdGameObjectClass<CShakeCtrl, CShakeCtrl::kClassID, CBindableController> shakeClass(
        "CShakeCtrl", "CBindableController");
    static CGameObjectClassLink shakeLink(CBindableController::kClassID, CShakeCtrl::kClassID);
    static CFactoryCategoryTag shakeTag(shakeClass, "GOBClass");
    static CFactoryCategoryTag shakeBindTag(shakeClass, "BindController");

    // Flight models that need no craft: the mine, the turret and the
    // yaw-and-height models with their AI variants.
    static CStdGameObjectClass<CMineCtrl, CMineCtrl::kClassID, CFlightModel> mineClass("CMineCtrl", "CFlightModel");
    static CGameObjectClassLink mineLink(CFlightModel::kClassID, CMineCtrl::kClassID);
    static CFactoryCategoryTag mineObjectTag(mineClass, "GOBClass");
    static CFactoryCategoryTag mineControllerTag(mineClass, "BindController");

    static CStdGameObjectClass<CTurretCtrl, CTurretCtrl::kClassID, CFlightModel> turretClass("CTurretCtrl",
                                                                                            "CFlightModel");
    static CGameObjectClassLink turretLink(CFlightModel::kClassID, CTurretCtrl::kClassID);
    static CFactoryCategoryTag turretObjectTag(turretClass, "GOBClass");
    static CFactoryCategoryTag turretControllerTag(turretClass, "BindController");
    static CStdGameObjectClass<CTurretAICtrl, CTurretAICtrl::kClassID, CTurretCtrl> turretAIClass("CTurretAICtrl",
                                                                                                 "CTurretCtrl");
    static CGameObjectClassLink turretAILink(CTurretCtrl::kClassID, CTurretAICtrl::kClassID);
    static CFactoryCategoryTag turretAIObjectTag(turretAIClass, "GOBClass");
    static CFactoryCategoryTag turretAIControllerTag(turretAIClass, "BindController");

    static CStdGameObjectClass<CYawAndZAICtrl, CYawAndZAICtrl::kClassID, CYawAndZCtrl> yawAndZAIClass(
        "CYawAndZAICtrl", "CYawAndZCtrl");
    static CGameObjectClassLink yawAndZAILink(CYawAndZCtrl::kClassID, CYawAndZAICtrl::kClassID);
    static CFactoryCategoryTag yawAndZAIObjectTag(yawAndZAIClass, "GOBClass");
    static CFactoryCategoryTag yawAndZAIControllerTag(yawAndZAIClass, "BindController");
    static CStdGameObjectClass<CYawAndZCtrl, CYawAndZCtrl::kClassID, CFlightModel> yawAndZClass("CYawAndZCtrl",
                                                                                               "CFlightModel");
    static CGameObjectClassLink yawAndZLink(CFlightModel::kClassID, CYawAndZCtrl::kClassID);
    static CFactoryCategoryTag yawAndZObjectTag(yawAndZClass, "GOBClass");
    static CFactoryCategoryTag yawAndZControllerTag(yawAndZClass, "BindController");

    // The barrel roll (made from data, bound to no actor), then the boat
    // and the terrain drive with their AI variants: flight models of crafts.
    static CStdGameObjectClass<CBarrelRollCtrl, CBarrelRollCtrl::kClassID, CController> barrelRollClass(
        "CBarrelRollCtrl", "CController");
    static CGameObjectClassLink barrelRollLink(CController::kClassID, CBarrelRollCtrl::kClassID);
    static CFactoryCategoryTag barrelRollTag(barrelRollClass, "GOBClass");
    static CStdGameObjectClass<CBoatCtrl, CBoatCtrl::kClassID, CFlightModel> boatClass("CBoatCtrl", "CFlightModel");
    static CGameObjectClassLink boatLink(CFlightModel::kClassID, CBoatCtrl::kClassID);
    static CFactoryCategoryTag boatObjectTag(boatClass, "GOBClass");
    static CFactoryCategoryTag boatControllerTag(boatClass, "BindController");
    static CStdGameObjectClass<CBoatAICtrl, CBoatAICtrl::kClassID, CBoatCtrl> boatAIClass("CBoatAICtrl", "CBoatCtrl");
    static CGameObjectClassLink boatAILink(CBoatCtrl::kClassID, CBoatAICtrl::kClassID);
    static CFactoryCategoryTag boatAIObjectTag(boatAIClass, "GOBClass");
    static CFactoryCategoryTag boatAIControllerTag(boatAIClass, "BindController");
    static CStdGameObjectClass<CTerrainDriveCtrl, CTerrainDriveCtrl::kClassID, CFlightModel> terrainDriveClass(
        "CTerrainDriveCtrl", "CFlightModel");
    static CGameObjectClassLink terrainDriveLink(CFlightModel::kClassID, CTerrainDriveCtrl::kClassID);
    static CFactoryCategoryTag terrainDriveObjectTag(terrainDriveClass, "GOBClass");
    static CFactoryCategoryTag terrainDriveControllerTag(terrainDriveClass, "BindController");
    static CStdGameObjectClass<CTerrainDriveAICtrl, CTerrainDriveAICtrl::kClassID, CTerrainDriveCtrl>
        terrainDriveAIClass("CTerrainDriveAICtrl", "CTerrainDriveCtrl");
    static CGameObjectClassLink terrainDriveAILink(CTerrainDriveCtrl::kClassID, CTerrainDriveAICtrl::kClassID);
    static CFactoryCategoryTag terrainDriveAIObjectTag(terrainDriveAIClass, "GOBClass");
    static CFactoryCategoryTag terrainDriveAIControllerTag(terrainDriveAIClass, "BindController");

    // The view manager (the application makes its own; scripts may make
    // more by class ID).
    static CStdGameObjectClass<CViewManager, CViewManager::kClassID, CController> viewManagerClass("CViewManager",
                                                                                                  "CController");
    static CGameObjectClassLink viewManagerLink(CController::kClassID, CViewManager::kClassID);
    static CFactoryCategoryTag viewManagerTag(viewManagerClass, "GOBClass");

    // The thrust master (bound to no actor; it finds its trails itself).
    static CStdGameObjectClass<CThrustMaster, CThrustMaster::kClassID, CController> thrustMasterClass(
        "CThrustMaster", "CController");
    static CGameObjectClassLink thrustMasterLink(CController::kClassID, CThrustMaster::kClassID);
    static CFactoryCategoryTag thrustMasterTag(thrustMasterClass, "GOBClass");
}
