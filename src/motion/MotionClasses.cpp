// The motion folder's registration objects (see ClassRegistration.h): the
// flight-model base, the pitch-yaw model and its AI variant, the
// flight-model information generator and the player's flight model, in that
// order. The base is abstract: the database's class registry knows its name
// and base, but no class record makes one.
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "god/GameObjectClass.h"
#include "motion/FlightModel.h"
#include "motion/FlightModelInfo.h"
#include "motion/FlightModelPYCtrl.h"
#include "motion/PlayerFlightModel.h"

CStaticNameSet CFlightModelPYCtrl::msBuiltinNames;
CStaticNameSet CPlayerFlightModel::msBuiltinNames;

void EnlistMotionClasses()
{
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
}
