// The core folder's registration objects (see ClassRegistration.h).
#include "core/Factory.h"
#include "core/Performance.h"
#include "core/ProgramClasses.h"

void EnlistCoreClasses()
{
    static CStdObjectFactory<CPerformance, CPerformance::kClassID> performance("CPerformance", "CZOVObject");
}
