// The suite's rule for skips, run on this program's own live-play test,
// which skips on a machine without Xvfb (an empty search path stands for
// one): outside CI the skip passes and is listed; under ZOV_CI=1, where the
// run meets every need, it fails.
#include <gtest/gtest.h>

#include <string>

#include "support/RunProgram.h"
#include "support/TempDir.h"

TEST(SkipPolicy, ASkipTheRunCouldAvoidIsListedOutsideCiAndFailsUnderIt)
{
    TempDir dir("zov-skip-policy");
    const std::string list = (dir / "skipped.txt").string();
    SProgramOptions options;
    options.environment["PATH"] = (dir / "no-programs").string();
    options.environment["ZOV_SKIP_LIST"] = list;
    options.environment["ZOV_CI"] = std::nullopt;
    const std::vector<std::string> args = {"--gtest_filter=LivePlay.KeysInTheWindow*"};
    const SProgramRun skipped = RunProgram(BuiltProgram("test_e2e"), args, options);
    EXPECT_EQ(skipped.exitCode, 0) << skipped.out;
    EXPECT_NE(skipped.out.find("[  SKIPPED ] LivePlay.KeysInTheWindow"), std::string::npos) << skipped.out;
    EXPECT_EQ(dir.ReadFile("skipped.txt"),
              "test_e2e LivePlay.KeysInTheWindowPlayAsThePadDoesAndTheWindowShowsTheFrameAndClosesWithFive: Xvfb is "
              "not installed (make test installs it): no display to open the window on\n");

    options.environment["ZOV_CI"] = "1";
    options.environment["ZOV_SKIP_LIST"] = std::nullopt;
    const SProgramRun failed = RunProgram(BuiltProgram("test_e2e"), args, options);
    EXPECT_EQ(failed.exitCode, 1) << failed.out;
    EXPECT_NE(failed.out.find("[  FAILED  ] LivePlay.KeysInTheWindow"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("ZOV_CI=1"), std::string::npos) << failed.out;
    EXPECT_NE(failed.out.find("Xvfb is not installed"), std::string::npos) << failed.out;
}
