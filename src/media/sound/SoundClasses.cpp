// The sound folder's registration objects (see ClassRegistration.h).
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "media/sound/Adapted3DSoundManager.h"
#include "media/sound/NullSoundManagers.h"
#include "media/sound/PS2SoundManager.h"
#include "media/sound/PS2StreamManager.h"
#include "media/sound/Sound.h"

void EnlistMediaSoundClasses()
{
    static CStdObjectFactory<CSoundGenerator, CSoundGenerator::kClassID> soundGenerator("CSoundGenerator",
                                                                                       "CResourceGenerator");
    static CFactoryCategoryTag soundGeneratorCategory(soundGenerator, "Resource");
    static CStdObjectFactory<CNull2DSoundManager, CNull2DSoundManager::kClassID> null2DSoundManager(
        "CNull2DSoundManager", "CZOVObject");
    static CStdObjectFactory<CNullStreamManager, CNullStreamManager::kClassID> nullStreamManager(
        "CNullStreamManager", "CZOVObject");
    static CStdObjectFactory<CPS2SoundManager, CPS2SoundManager::kClassID> ps2SoundManager("CPS2SoundManager",
                                                                                          "CTask");
    static CStdObjectFactory<CPS2StreamManager, CPS2StreamManager::kClassID> ps2StreamManager("CPS2StreamManager",
                                                                                             "CZOVObject");
    static CStdObjectFactory<CAdapted3DSoundManager, CAdapted3DSoundManager::kClassID> adapted3DSoundManager(
        "CAdapted3DSoundManager", "CTask");
}
