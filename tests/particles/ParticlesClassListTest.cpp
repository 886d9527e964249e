// The class list of particles/ (ParticlesClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00003EB8, "CAbsParticles", 0x00003EAD, ""},
    {0x00003EB5, "CFastParticles", 0x00003F16, "GOBClass"},
    {0x00003EB9, "CGeneralParticles", 0x00003EB8, "GOBClass"},
    {0x00003EAE, "CParticleCtrl", 0x0F000002, "GOBClass"},
    {0x00003EAD, "CParticleSystem", 0x00003E88, ""},
    {0x00003EC5, "CAbsStarfield", 0x00003EAD, ""},
    {0x00003EC7, "CFastStarfield", 0x00003EC5, "GOBClass"},
    {0x00003ED8, "CVaporTrail", 0x00003EAD, "GOBClass"},
    {0x00003F16, "CAbsFastParticles", 0x00003EB8, ""},
    {0x00003F17, "CSpriteParticles", 0x00003F16, "GOBClass"},
    {0x00003F24, "CScriptedParticle", 0x00003EAD, "GOBClass"},
};

TEST_F(ClassRegistryTest, ParticlesClassListRegistersEveryRowUnderItsBase)
{
    EnlistParticlesClasses();
    ExpectRows(kRows);
}

}  // namespace
