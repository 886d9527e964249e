// The input folder's registration objects (see ClassRegistration.h).
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "input/ControllerMap.h"
#include "input/InputController.h"

void EnlistInputClasses()
{
    // Abstract: entered in the database's class registry under the controller.
    static CGameObjectClassLink inputControllerLink(CController::kClassID, CInputController::kClassID,
                                                    "CInputController");

    static CStdObjectFactory<CControllerMapGenerator, CControllerMapGenerator::kClassID> controllerMapGenerator(
        "CControllerMapGenerator", "CResourceGenerator");
    static CFactoryCategoryTag controllerMapGeneratorCategory(controllerMapGenerator, "Resource");
}
