// The input folder's registration objects (see ClassRegistration.h).
#include "core/ProgramClasses.h"
#include "god/AbsGameObjectDB.h"
#include "input/InputController.h"

void EnlistInputClasses()
{
    // Abstract: entered in the database's class registry under the controller.
    static CGameObjectClassLink inputControllerLink(CController::kClassID, CInputController::kClassID,
                                                    "CInputController");
}
