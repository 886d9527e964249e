// The class list of actorctrl/ (ActorCtrlClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00003EB2, "CShadowCtrl", 0x0F000002, "GOBClass"},
    {0x00003ECF, "CExplosionCtrl", 0x0F000002, "GOBClass"},
    {0x00003ED0, "CSimpleMoveCtrl", 0x0F000002, "GOBClass"},
    {0x00003ED2, "CForceFeedbackCtrl", 0x0F000002, "GOBClass"},
    {0x00003EDC, "CActiveObjectCtrl", 0x0F000002, "GOBClass"},
    {0x00003EDF, "CLeadinCtrl", 0x00003E8E, "GOBClass"},
    {0x00003EDD, "COutOfWorldCtrl", 0x0F000002, "GOBClass"},
    {0x00003EE3, "CShieldRechargeCtrl", 0x0F000002, "GOBClass"},
    {0x00003EE7, "CShieldCtrl", 0x0F000002, "GOBClass"},
    {0x00003EC9, "CHalo", 0x00003E88, "GOBClass"},
    {0x00003ECA, "CHaloCtrl", 0x0F000002, "GOBClass"},
    {0x00003F1B, "CLightningCtrl", 0x0F000002, "GOBClass"},
    {0x00003F39, "CLittleLerperCtrl", 0x0F000002, "GOBClass"},
    {0x00003F30, "CGlobalGlueCtrl", 0x0F000002, "GOBClass"},
    {0x00003F3B, "CSurfaceCtrl", 0x0F000002, "GOBClass"},
    {0x00003ECE, "CDirector", 0x0F000002, "GOBClass"},
    {0x00003F46, "CHiddenObjectManager", 0x0F002712, "GOBClass"},
};

TEST_F(ClassRegistryTest, ActorCtrlClassListRegistersEveryRowUnderItsBase)
{
    EnlistActorCtrlClasses();
    ExpectRows(kRows);
}

}  // namespace
