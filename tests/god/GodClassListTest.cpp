// The class list of god/ (GodClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00003E8E, "CBindableController", 0x0F007530, ""},
    {0x0F000002, "CController", 0x0F002712, ""},
    {0x00003E9C, "CAbsMeshObject", 0x00003E88, ""},
    {0x00003E88, "CActor", 0x00003A9D, "GOBClass"},
    {0x00003E8A, "CCamera", 0x00003E88, "GOBClass"},
    {0x00003E98, "CLight", 0x00003E88, "GOBClass"},
    {0x0F002713, "CSimpleGameObject", 0x0F002712, "GOBClass"},
};

TEST_F(ClassRegistryTest, GodClassListRegistersEveryRowUnderItsBase)
{
    EnlistGodClasses();
    ExpectRows(kRows);
}

}  // namespace
