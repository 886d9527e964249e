// The class list of collision/ (CollisionClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00003EB6, "CProceduralBox", 0x00003E9C, "GOBClass"},
    {0x00003ED3, "CProceduralPlane", 0x00003E9C, "GOBClass"},
    {0x00003E9B, "CProceduralSphere", 0x00003E9C, "GOBClass"},
    {0x00003EB7, "CConstraintBox", 0x00003EB6, "GOBClass"},
    {0x00003EDE, "CConstraintSphere", 0x00003E9B, "GOBClass"},
};

TEST_F(ClassRegistryTest, CollisionClassListRegistersEveryRowUnderItsBase)
{
    EnlistCollisionClasses();
    ExpectRows(kRows);
}

}  // namespace
