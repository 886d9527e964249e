// The video folder's registration objects (see ClassRegistration.h).
#include "core/Factory.h"
#include "core/ProgramClasses.h"
#include "media/video/NullVideoManager.h"
#include "media/video/PS2VideoManager.h"

void EnlistMediaVideoClasses()
{
    static CStdObjectFactory<CPS2VideoManager, CPS2VideoManager::kClassID> ps2VideoManager("CPS2VideoManager",
                                                                                          "CTask");
    static CStdObjectFactory<CNullVideoManager, CNullVideoManager::kClassID> nullVideoManager("CNullVideoManager",
                                                                                             "CZOVObject");
}
