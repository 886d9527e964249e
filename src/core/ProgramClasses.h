#pragma once
// The explicit registration list (see ClassRegistration.h): one function per
// source folder that has registration objects, each building its folder's
// objects in order, and the program's list calling them all. Only
// prototypes: every folder's list includes it, and the program's list
// (src/ProgramClasses.cpp, beside main.cpp) defines EnlistProgramClasses.

// Every folder below, in the order the program registers them.
void EnlistProgramClasses();

void EnlistActorCtrlClasses();
void EnlistAIClasses();
void EnlistAIFiltersClasses();
void EnlistCollisionClasses();
void EnlistCoreClasses();
void EnlistCraftClasses();
void EnlistEngine3DClasses();
void EnlistGameflowClasses();
void EnlistGeometryClasses();
void EnlistGLClasses();
void EnlistGodClasses();
void EnlistHudClasses();
void EnlistInputClasses();
void EnlistInputPs2Classes();
void EnlistIopAudioClasses();
void EnlistIopHostLinkClasses();
void EnlistIopUsbClasses();
void EnlistMediaAudioClientClasses();
void EnlistMediaCatalogClasses();
void EnlistMediaSoundClasses();
void EnlistMediaVideoClasses();
void EnlistMissionFiltersClasses();
void EnlistMotionClasses();
void EnlistParticleScriptClasses();
void EnlistParticlesClasses();
void EnlistPlatformSoundClasses();
void EnlistPlatformUsbdClasses();
void EnlistPlatformMemCardClasses();
void EnlistPowersClasses();
void EnlistScriptClasses();
void EnlistScriptSceneClasses();
void EnlistStorageClasses();
void EnlistWeaponsClasses();
