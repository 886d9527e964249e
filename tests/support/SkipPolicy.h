#pragma once
// Which skips a run allows. A test that cannot run here (no Xvfb, no
// ffmpeg, the sample disc not made) skips, and CTest counts the skip as a
// pass. Where every such need is met by the run itself, as in CI (.ci/run
// sets ZOV_CI=1 and `make test` installs and makes all of it), a skip would
// hide a test that never ran: there ZOV_SKIP_OR_FAIL_IN_CI() fails the test
// instead, with the same message.
//   if (ffmpeg.empty()) ZOV_SKIP_OR_FAIL_IN_CI() << "ffmpeg is not installed";
// GTEST_SKIP stays for skips by design, which CI allows: a test that needs
// what no run can give (large pages the system does not offer), or one
// that a tree leaves out (the pilots' fights under the sanitizers).
//
// Every skip, of either kind, is listed when ZOV_SKIP_LIST names a file: a
// line "PROGRAM SUITE.TEST: why" appended for each (make test prints them
// after CTest's summary).
#include <gtest/gtest.h>

namespace skippolicy {

// The setting CI sets; "1" is on, as the program's own on/off settings.
inline constexpr const char* kCiSetting = "ZOV_CI";
bool CiRunsEveryTest();
// A skip's result, and the words before its message.
::testing::TestPartResult::Type SkipResult();
const char* SkipPrefix();
// Appends each skipped test to the file ZOV_SKIP_LIST names (TestMain).
void ListSkipsOnRequest(const char* program);

}  // namespace skippolicy

// Skips the test, or fails it when CI runs it; a message streams after it.
// As GTEST_SKIP, only in a function that returns nothing.
#define ZOV_SKIP_OR_FAIL_IN_CI()                                                                               \
    return ::testing::internal::AssertHelper(::skippolicy::SkipResult(), __FILE__, __LINE__,                   \
                                             ::skippolicy::SkipPrefix()) = ::testing::Message()
