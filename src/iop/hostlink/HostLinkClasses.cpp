// The host-link folder's registration objects (see ClassRegistration.h):
// the I/O-processor module, entered in the I/O processor's module list.
#include "core/ProgramClasses.h"
#include "iop/hostlink/LnkHost.h"
#include "platform/iop/IopModules.h"

void EnlistIopHostLinkClasses()
{
    static const iop::CIopModuleRegistration lnkhostModule(lnkhost::kModuleFileName, "lnkhost", lnkhost::LnkHostStart,
                                                            lnkhost::ResetLnkHost);
}
