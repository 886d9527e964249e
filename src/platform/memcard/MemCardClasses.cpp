// The card server's registration object (see ClassRegistration.h): MCSERV,
// entered in the I/O processor's module list in place of the resident-only
// default.
#include "core/ProgramClasses.h"
#include "platform/iop/IopModules.h"
#include "platform/memcard/McServ.h"

void EnlistPlatformMemCardClasses()
{
    static const iop::CIopModuleRegistration mcservModule(mc::kMcServFileName, "mcserv", mc::McServStart,
                                                          mc::ResetMcServ);
}
