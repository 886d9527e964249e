// The class list of motion/ (MotionClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00005208, "CChaseCtrl", 0x00003E8E, "GOBClass,BindController"},
    {0x0000522A, "CChaseTerrainCtrl", 0x00005208, "GOBClass,BindController"},
    {0x00005219, "CFreeMoveCtrl", 0x00003E8E, "GOBClass"},
    {0x0000521C, "CGlueCtrl", 0x00003E8E, "GOBClass"},
    {0x0000521A, "CMouseMoveCtrl", 0x00003E8E, "GOBClass,BindController,DispatchMethods"},
    {0x00005218, "CMouseRotateCtrl", 0x00003E8E, "GOBClass,BindController,DispatchMethods"},
    {0x0000521E, "CFlightModel", 0x00003E8E, ""},
    {0x00005211, "CFlightModelPYCtrl", 0x0000521E, "GOBClass,BindController"},
    {0x00005212, "CFlightModelPYAICtrl", 0x00005211, "GOBClass,BindController"},
    {0x00005231, "CPlayerFlightModel", 0x00005211, "GOBClass,BindController"},
    {0x00005217, "CAbstractOrbitCtrl", 0x00003E8E, "GOBClass"},
    {0x00005222, "CMovingOrbitCtrl", 0x00003E8E, "GOBClass,BindController"},
    {0x00005228, "CMovingOrbitTerrainCtrl", 0x00005222, "GOBClass,BindController"},
    {0x0000520D, "CTrackCtrl", 0x00003E8E, "GOBClass,BindController"},
    {0x00005229, "CTrackTerrainCtrl", 0x0000520D, "GOBClass,BindController"},
    {0x0000521F, "CShakeCtrl", 0x00003E8E, "GOBClass,BindController"},
    {0x00005230, "CMineCtrl", 0x0000521E, "GOBClass,BindController"},
    {0x00005224, "CTurretCtrl", 0x0000521E, "GOBClass,BindController"},
    {0x00005225, "CTurretAICtrl", 0x00005224, "GOBClass,BindController"},
    {0x00005227, "CYawAndZAICtrl", 0x00005226, "GOBClass,BindController"},
    {0x00005226, "CYawAndZCtrl", 0x0000521E, "GOBClass,BindController"},
    {0x0000522D, "CBarrelRollCtrl", 0x0F000002, "GOBClass"},
    {0x0000522B, "CBoatCtrl", 0x0000521E, "GOBClass,BindController"},
    {0x0000522C, "CBoatAICtrl", 0x0000522B, "GOBClass,BindController"},
    {0x00005220, "CTerrainDriveCtrl", 0x0000521E, "GOBClass,BindController"},
    {0x00005221, "CTerrainDriveAICtrl", 0x00005220, "GOBClass,BindController"},
    {0x00003EA0, "CViewManager", 0x0F000002, "GOBClass"},
    {0x0000522F, "CThrustMaster", 0x0F000002, "GOBClass"},
};

TEST_F(ClassRegistryTest, MotionClassListRegistersEveryRowUnderItsBase)
{
    EnlistMotionClasses();
    ExpectRows(kRows);
}

}  // namespace
