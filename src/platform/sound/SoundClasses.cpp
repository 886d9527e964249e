// The sound folder's registration objects (see ClassRegistration.h): libsd
// and the sound driver, entered in the I/O processor's module list.
#include "core/ProgramClasses.h"
#include "platform/iop/IopModules.h"
#include "platform/sound/SdrDrv.h"

namespace {

// libsd's calls live with the sound processor (SoundProcessor.cpp); loading
// the module only makes it resident.
int32_t LibSdStart(int32_t, char**)
{
    return iop::RESIDENT_END;
}

}  // namespace

void EnlistPlatformSoundClasses()
{
    static const iop::CIopModuleRegistration libsdModule("SYS\\LIBSD.IRX", "libsd", LibSdStart);
    static const iop::CIopModuleRegistration sdrdrvModule(sdrdrv::kModuleFileName, sdrdrv::kModuleName,
                                                          sdrdrv::SdrDrvStart, sdrdrv::ResetSdrDrv);
}
