// libsd as a module: the library's calls live with the sound processor
// (SoundProcessor.cpp); loading the module only makes it resident.
#include "platform/sound/LibSd.h"

#include "platform/iop/IopModules.h"

namespace iop {
namespace {

int32_t LibSdStart(int32_t, char**)
{
    return RESIDENT_END;
}

const CIopModuleRegistration gLibSdRegistration("SYS\\LIBSD.IRX", "libsd", LibSdStart);

}  // namespace
}  // namespace iop
