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
    ZOV_GOB_CLASS(CChaseCtrl, CBindableController, "BindController");
    ZOV_GOB_CLASS(CChaseTerrainCtrl, CChaseCtrl, "BindController");

    // Mouse, free-move and glue controllers: movers that take no craft. Only
    // the two mouse controllers answer script methods by class.
    ZOV_GOB_CLASS(CFreeMoveCtrl, CBindableController);
    ZOV_GOB_CLASS(CGlueCtrl, CBindableController);
    ZOV_GOB_CLASS(CMouseMoveCtrl, CBindableController, "BindController", "DispatchMethods");
    ZOV_GOB_CLASS(CMouseRotateCtrl, CBindableController, "BindController", "DispatchMethods");

    // Flight models.
    static CGameObjectClassLink flightModelLink(CBindableController::GetStaticClassID(), CFlightModel::kClassID,
                                                "CFlightModel");

    ZOV_GOB_CLASS(CFlightModelPYCtrl, CFlightModel, "BindController");

    ZOV_GOB_CLASS(CFlightModelPYAICtrl, CFlightModelPYCtrl, "BindController");

    static CStdObjectFactory<CFlightInfoGenerator, CFlightInfoGenerator::kClassID> flightInfoGenerator(
        "CFlightInfoGenerator", "CResourceGenerator");
    static CFactoryCategoryTag flightInfoGeneratorTag(flightInfoGenerator, "Resource");

    ZOV_GOB_CLASS(CPlayerFlightModel, CFlightModelPYCtrl, "BindController");

    // Orbit cameras.
    ZOV_GOB_CLASS(CAbstractOrbitCtrl, CBindableController);
    ZOV_GOB_CLASS(CMovingOrbitCtrl, CBindableController, "BindController");
    ZOV_GOB_CLASS(CMovingOrbitTerrainCtrl, CMovingOrbitCtrl, "BindController");

    // Track cameras.
    ZOV_GOB_CLASS(CTrackCtrl, CBindableController, "BindController");
    ZOV_GOB_CLASS(CTrackTerrainCtrl, CTrackCtrl, "BindController");

    // The camera shake.
    ZOV_GOB_CLASS(CShakeCtrl, CBindableController, "BindController");

    // Flight models that need no craft: the mine, the turret and the
    // yaw-and-height models with their AI variants.
    ZOV_GOB_CLASS(CMineCtrl, CFlightModel, "BindController");

    ZOV_GOB_CLASS(CTurretCtrl, CFlightModel, "BindController");
    ZOV_GOB_CLASS(CTurretAICtrl, CTurretCtrl, "BindController");

    ZOV_GOB_CLASS(CYawAndZAICtrl, CYawAndZCtrl, "BindController");
    ZOV_GOB_CLASS(CYawAndZCtrl, CFlightModel, "BindController");

    // The barrel roll (made from data, bound to no actor), then the boat
    // and the terrain drive with their AI variants: flight models of crafts.
    ZOV_GOB_CLASS(CBarrelRollCtrl, CController);
    ZOV_GOB_CLASS(CBoatCtrl, CFlightModel, "BindController");
    ZOV_GOB_CLASS(CBoatAICtrl, CBoatCtrl, "BindController");
    ZOV_GOB_CLASS(CTerrainDriveCtrl, CFlightModel, "BindController");
    ZOV_GOB_CLASS(CTerrainDriveAICtrl, CTerrainDriveCtrl, "BindController");

    // The view manager (the application makes its own; scripts may make
    // more by class ID).
    ZOV_GOB_CLASS(CViewManager, CController);

    // The thrust master (bound to no actor; it finds its trails itself).
    ZOV_GOB_CLASS(CThrustMaster, CController);
}
