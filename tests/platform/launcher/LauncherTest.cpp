#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/launcher/Launcher.h"

TEST(Launcher, ReadsTheExitCodeFromTheTenthArgument)
{
    const struct {
        int32_t argc;
        const char* slot;
        int32_t status;
    } cases[] = {{10, "3", 3}, {10, "42", 42}, {10, "", 0}, {10, "3x", 0}, {9, "3", 0}, {10, nullptr, 0}};
    for (const auto& c : cases) {
        char* argv[10] = {};
        argv[9] = const_cast<char*>(c.slot);
        EXPECT_EQ(LauncherExitStatus(c.argc, argv), c.status) << c.argc << " " << (c.slot ? c.slot : "(null)");
    }
    EXPECT_EQ(LauncherExitStatus(10, nullptr), 0);
}

TEST(LauncherDeathTest, ExecutingTheLauncherEndsTheProcessWithItsExitCode)
{
    char slot[] = "5";
    char* argv[10] = {};
    argv[9] = slot;
    EXPECT_EXIT(LoadExecPS2("cdrom0:\\SCE_DD\\SCE_DD.ELF;1", 10, argv), testing::ExitedWithCode(5),
                "SCE_DD.ELF;1 started with 10 arguments, exit code 5");
}

TEST(LauncherDeathTest, ExitEndsTheProcessWithItsStatus)
{
    EXPECT_EXIT((setenv("ZOV_TRACE_PLATFORM", "1", 1), ExitProgram(2)), testing::ExitedWithCode(2),
                "platform: Exit 2");
}
