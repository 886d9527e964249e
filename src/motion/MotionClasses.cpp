// The motion folder's registration objects (see ClassRegistration.h): the
// game-object classes of the camera controllers, each beside its class.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "motion/AbstractOrbitCtrl.h"
#include "motion/ChaseCtrl.h"
#include "motion/MovingOrbitCtrl.h"
#include "motion/TrackCtrl.h"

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
}
