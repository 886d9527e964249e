// The class list of weapons/ (WeaponsClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00003EA9, "CEmitter", 0x00003A9D, "GOBClass"},
    {0x00003E92, "CProjectile", 0x00003E88, ""},
    {0x00003F41, "CAntiBombletTurret", 0x00003E88, "GOBClass"},
    {0x00003F47, "CBeamLaser", 0x00003E92, "GOBClass"},
    {0x00003EBA, "CBomblet", 0x00003EF2, "GOBClass"},
    {0x00003EBB, "CBombletShockwave", 0x00003E9B, "GOBClass"},
    {0x00003EF3, "CBombletPowerwave", 0x00003EF2, "GOBClass"},
    {0x00003EF2, "CBombletSuperClass", 0x00003E92, "GOBClass"},
    {0x00003F42, "CChaffMissile", 0x00003E92, "GOBClass"},
    {0x00003E94, "CLaser", 0x00003E92, "GOBClass"},
    {0x00003F43, "CClusterMissile", 0x00003E94, "GOBClass"},
    {0x00003F49, "CFlakLaser", 0x00003E94, "GOBClass"},
    {0x00003F48, "CProceduralLaser", 0x00003E92, "GOBClass"},
    {0x00003F45, "CDroneFighter", 0x00003E92, "GOBClass"},
    {0x00003EE8, "CDestructible", 0x00003E88, "GOBClass"},
    {0x00003F36, "CComponent", 0x00003EE8, "GOBClass"},
    {0x00003E95, "CProjectileCtrl", 0x0F000002, "GOBClass"},
    {0x00003F44, "CProximityMine", 0x00003E92, "GOBClass"},
    {0x00003ED4, "CTracker", 0x00003E92, "GOBClass"},
    {0x00003ED5, "CTrackerMissile", 0x00003ED4, "GOBClass"},
    {0x00003EDB, "CActiveObject", 0x00003A9D, ""},
    {0x00003EDA, "CLetterbox", 0x00003EDB, "GOBClass"},
    {0x00003F1A, "CLightning", 0x00003E9C, "GOBClass"},
    {0x00003EE4, "CBanner", 0x00003E88, "GOBClass"},
    {0x00003EF8, "CAbsShield", 0x00003E9B, ""},
    {0x00003ED6, "CShield", 0x00003EF8, "GOBClass"},
    {0x00003ED9, "CStarSphere", 0x00003E88, "GOBClass"},
    {0x00003F05, "CTrackerFlak", 0x00003ED5, "GOBClass"},
    {0x00003F38, "CLittleLerper", 0x0F002712, "GOBClass"},
    {0x00003F3A, "CSurface", 0x00003E9C, ""},
    {0x00003F3C, "CPlanerSurface", 0x00003F3A, "GOBClass"},
    {0x00003ECB, "CExplosion", 0x00003E88, "GOBClass"},
};

TEST_F(ClassRegistryTest, WeaponsClassListRegistersEveryRowUnderItsBase)
{
    EnlistWeaponsClasses();
    ExpectRows(kRows);
}

}  // namespace
