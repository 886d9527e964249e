// The class list of ai/ (AIClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00004E34, "CThinker", 0x0F002712, ""},
    {0x00004E27, "CAgent", 0x00004E34, "GOBClass"},
    {0x00004E2B, "CPurePursuit", 0x00004E38, "GOBClass"},
    {0x00004E31, "CBrain", 0x00004E27, "GOBClass"},
    {0x00004E33, "CFollowRoute", 0x00004E38, "GOBClass"},
    {0x00004E36, "CJinker", 0x00004E38, "GOBClass"},
    {0x00004E38, "CBehaviorThinker", 0x00004E34, "GOBClass"},
    {0x00004E39, "CFiringLeader", 0x00004E38, "GOBClass"},
    {0x00004E3B, "CFleeThinker", 0x00004E38, "GOBClass"},
    {0x00004E3C, "CDarter", 0x00004E38, "GOBClass"},
    {0x00004E3F, "CPushThinker", 0x00004E34, "GOBClass"},
    {0x00004E40, "CPopThinker", 0x00004E34, "GOBClass"},
    {0x00004E41, "CAttackOtherThinker", 0x00004E3F, "GOBClass"},
    {0x00004E43, "CSubBrain", 0x00004E31, "GOBClass"},
    {0x00004E44, "CExtendInPlaneTargetRelative", 0x00004E38, "GOBClass"},
    {0x00004E45, "CTargetSelectionThinker", 0x00004E34, "GOBClass"},
    {0x00004E4A, "CBombingRun", 0x00004E38, "GOBClass"},
    {0x00004E4C, "CLandZThinker", 0x00004E38, "GOBClass"},
    {0x00004E4E, "CDoNothingThinker", 0x00004E34, "GOBClass"},
    {0x00004E4F, "CFiringThinker", 0x00004E38, "GOBClass"},
    {0x00004E50, "CStationaryTurretThinker", 0x00004E34, "GOBClass"},
    {0x00004E51, "CFollowWPPlanes", 0x00004E38, "GOBClass"},
    {0x00003F37, "CAvoidBox", 0x00003EB6, "GOBClass"},
    {0x00004A47, "CWaypoint", 0x00003E9B, "GOBClass"},
    {0x00004C91, "CWaypointPlane", 0x00003ED3, "GOBClass"},
};

TEST_F(ClassRegistryTest, AIClassListRegistersEveryRowUnderItsBase)
{
    EnlistAIClasses();
    ExpectRows(kRows);
}

}  // namespace
