// The class list of geometry/ (GeometryClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x00003E9E, "CAnimationCtrl", 0x0F000002, "GOBClass"},
};

TEST_F(ClassRegistryTest, GeometryClassListRegistersEveryRowUnderItsBase)
{
    EnlistGeometryClasses();
    ExpectRows(kRows);
}

}  // namespace
