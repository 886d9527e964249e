// The class list of engine3d/ (Engine3DClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00003A9D, "CSGGameObject", 0x0F002712, "GOBClass"},
    {0x00003A9E, "CScenegraph", 0x00003A9D, "GOBClass"},
    {0x00003AA0, "CEffectCtrl", 0x0F000002, "GOBClass"},
};

TEST_F(ClassRegistryTest, Engine3DClassListRegistersEveryRowUnderItsBase)
{
    EnlistEngine3DClasses();
    ExpectRows(kRows);
}

}  // namespace
