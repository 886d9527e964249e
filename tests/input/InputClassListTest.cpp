// The class list of input/ (InputClasses.cpp) as the registry holds it: each
// row's class ID, name, base and categories, written out here so that a row
// dropped or changed in the list fails this suite.
#include <gtest/gtest.h>

#include "core/ProgramClasses.h"
#include "support/ClassRegistryRows.h"

namespace {

const SRegistryRow kRows[] = {
    {0x0F007530, "CInputController", 0x0F000002, ""},
};

TEST_F(ClassRegistryTest, InputClassListRegistersEveryRowUnderItsBase)
{
    EnlistInputClasses();
    ExpectRows(kRows);
}

}  // namespace
