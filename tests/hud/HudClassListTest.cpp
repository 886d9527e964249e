// The class list of hud/ (HudClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00003EA6, "CPage", 0x00003A9D, "GOBClass"},
    {0x00003EC3, "CHUDPage", 0x00003EA6, "GOBClass"},
    {0x00003F0C, "CCreditsPage", 0x00003EA6, "GOBClass"},
    {0x00003EA4, "CPageManager", 0x0F000002, "GOBClass"},
    {0x00003EA1, "CScreenWidget", 0x00003A9D, ""},
    {0x00003EA7, "CTargetTracker", 0x00003EA1, "GOBClass"},
    {0x00003EA2, "CTextList", 0x00003EA1, "GOBClass"},
    {0x00003EC4, "CTextField", 0x00003EA1, "GOBClass"},
    {0x00003EBC, "CModelViewer", 0x00003EA1, "GOBClass"},
    {0x00003EBD, "CStateIcon", 0x00003EA1, "GOBClass"},
    {0x00003F09, "CTargetViewer", 0x00003EA1, "GOBClass"},
    {0x00003EE6, "CDynamicReticle", 0x00003EA1, "GOBClass"},
    {0x00003EBE, "CAbsGauge", 0x00003EA1, ""},
    {0x00003EBF, "CLinearGauge", 0x00003EBE, "GOBClass"},
    {0x00003EC0, "CRadialGauge", 0x00003EBE, "GOBClass"},
    {0x00003EC1, "CDigitalGauge", 0x00003EBE, "GOBClass"},
    {0x00003ED7, "CWingmanCommands", 0x00003EA1, "GOBClass"},
    {0x00003EEE, "CBombingPip", 0x00003EA1, "GOBClass"},
    {0x00003EF5, "CFadeDigitalGauge", 0x00003EBE, "GOBClass"},
    {0x00003F01, "CCraftTracker", 0x00003EA7, "GOBClass"},
    {0x00003F02, "CNumericField", 0x00003EC4, "GOBClass"},
    {0x00003F03, "CTimerField", 0x00003EC4, "GOBClass"},
    {0x00003F07, "CTargetTextField", 0x00003EC4, "GOBClass"},
    {0x00003F3F, "CWeaponSelectWidget", 0x00003EA1, "GOBClass"},
    {0x00003F1C, "CQuadWidget", 0x00003EA1, "GOBClass"},
    {0x00003F1D, "CLightningWidget", 0x00003F1C, "GOBClass"},
};

TEST_F(ClassRegistryTest, HudClassListRegistersEveryRowUnderItsBase)
{
    EnlistHudClasses();
    ExpectRows(kRows);
}

}  // namespace
