// The program's class list: the composition root that calls every folder's
// registration function, in the order the program registers them.
#include "core/ProgramClasses.h"

void EnlistProgramClasses()
{
    // Bases before the classes under them where the order shows (the
    // game-object class registry accepts either order, but its lists keep
    // the order of registration).
    EnlistCoreClasses();
    // The start-up slots and the halt screen, before the platform start-up.
    EnlistGLClasses();
    EnlistMediaAudioClientClasses();
    EnlistEngine3DClasses();
    EnlistGodClasses();
    EnlistInputClasses();
    EnlistInputPs2Classes();
    EnlistIopAudioClasses();
    EnlistIopHostLinkClasses();
    EnlistIopUsbClasses();
    EnlistMediaSoundClasses();
    EnlistMediaVideoClasses();
    EnlistMediaCatalogClasses();
    EnlistPlatformSoundClasses();
    EnlistPlatformUsbdClasses();
    EnlistPlatformMemCardClasses();
    EnlistStorageClasses();
    EnlistGeometryClasses();
    EnlistCollisionClasses();
    EnlistMotionClasses();
    EnlistScriptClasses();
    EnlistScriptSceneClasses();
    EnlistPowersClasses();
    EnlistWeaponsClasses();
    EnlistCraftClasses();
    EnlistAIClasses();
    EnlistAIFiltersClasses();
    EnlistParticleScriptClasses();
    EnlistParticlesClasses();
    EnlistActorCtrlClasses();
    EnlistHudClasses();
    EnlistGameflowClasses();
    EnlistMissionFiltersClasses();
}
