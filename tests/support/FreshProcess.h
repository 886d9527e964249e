#pragma once
// For a check that needs a process nothing else ran in (start-up
// registration before it happened) or that changes the process for good (a
// class manager released): runs it in a process of its own, the test binary
// started again for this one test as a death test is (the suites use the
// thread-safe style), and passes when the check passes there. Failures
// inside are printed by that process.
#include <gtest/gtest.h>

#include <cstdlib>

template <class Check>
void ExpectPassesInFreshProcess(Check check)
{
    EXPECT_EXIT(
        {
            check();
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}
