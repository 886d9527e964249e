// The streaming-audio folder's registration objects (see
// ClassRegistration.h): the I/O-processor module, entered in the I/O
// processor's module list.
#include "core/ProgramClasses.h"
#include "iop/audio/Entry.h"
#include "platform/iop/IopModules.h"

void EnlistIopAudioClasses()
{
    static const iop::CIopModuleRegistration zovaudioModule(zovaudio::kModuleFileName, zovaudio::kModuleName,
                                                             zovaudio::start, zovaudio::ResetZovAudio);
}
