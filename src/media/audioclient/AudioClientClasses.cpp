// The sound client's part of the program's start-up (see
// ClassRegistration.h): it fills the platform start-up's last slot.
#include "core/PlatformStartup.h"
#include "core/ProgramClasses.h"
#include "media/audioclient/ZOVAudio.h"
#include "platform/boot/PlatformCallLog.h"

namespace {

// The disc drive shared with the audio module's streams, then the module
// bound and the sound processor set up; the client's answer is the
// start-up's.
int32_t StartSoundClient()
{
    RecordPlatformCall("ZOVAL_init");
    SetDiscDriveCalls(ZOVAL_request_cd, ZOVAL_return_cd);
    return ZOVAL_init();
}

}  // namespace

void EnlistMediaAudioClientClasses() { SetSoundClientStartup(StartSoundClient); }
