// The class list of craft/ (CraftClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00003E93, "CCraft", 0x00003EE8, "GOBClass"},
    {0x00003F18, "CTurret", 0x00003E88, "GOBClass"},
    {0x00003F35, "CTractorBeam", 0x00003E88, "GOBClass"},
    {0x00004C90, "CWing", 0x00003E88, "GOBClass"},
};

TEST_F(ClassRegistryTest, CraftClassListRegistersEveryRowUnderItsBase)
{
    EnlistCraftClasses();
    ExpectRows(kRows);
}

}  // namespace
