// The class list of particles/script/ (ParticleScriptClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00003F27, "CParticleModelPS2", 0x00003F26, "GOBClass"},
    {0x00003F28, "CParticleModelSTD", 0x00003F26, "GOBClass"},
};

TEST_F(ClassRegistryTest, ParticleScriptClassListRegistersEveryRowUnderItsBase)
{
    EnlistParticleScriptClasses();
    ExpectRows(kRows);
}

}  // namespace
