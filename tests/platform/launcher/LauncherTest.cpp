#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "platform/host/HostThreads.h"
#include "platform/iop/IopKernel.h"
#include "platform/launcher/Launcher.h"
#include "platform/sif/SifCmd.h"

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

// The I/O processor's threads are ended and joined before the process ends,
// so none runs on into objects that the exit destroys, and so are the main
// side's interrupt thread and the host threads they all ran on: only the
// main thread is left; the status passes through unchanged.
TEST(LauncherDeathTest, EndingTheProcessEndsTheIopThreadsFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Destroyed by the exit, like every other static object.
            static struct Witness {
                ~Witness()
                {
                    size_t threads = 0;
                    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
                        ++threads;
                    std::fprintf(stderr, "I/O-processor threads at exit: %d, threads alive: %zu\n",
                                 int(iop::CountIopThreads()), threads);
                }
            } witness;
            host::PrestartHostThreads(3);
            PostEeInterrupt([] {});
            iop::iop_sema_t sema;
            const int32_t id = iop::CreateSema(&sema);
            iop::iop_thread_t param;
            param.priority = 40;
            param.thread = [](void* arg) { iop::WaitSema(int32_t(reinterpret_cast<intptr_t>(arg))); };
            iop::StartThread(iop::CreateThread(&param), reinterpret_cast<void*>(intptr_t(id)));
            iop::WaitIopIdle();
            ExitProgram(4);
        },
        testing::ExitedWithCode(4), "I/O-processor threads at exit: 0, threads alive: 1\n");
}

// Once the program has named itself, both ways out end the output with its
// closing line, the note after the status when one is set; the output is
// joined to the error stream here for the death test to read.
TEST(LauncherDeathTest, BothWaysOutEndTheOutputWithTheClosingLine)
{
    EXPECT_EXIT((dup2(2, 1), SetClosingLineProgram("flightgame"), ExitProgram(2)), testing::ExitedWithCode(2),
                "^flightgame: ended with 2\n$");
    EXPECT_EXIT((dup2(2, 1), SetClosingLineProgram("flightgame"), SetClosingNote("the mission's last end: success"),
                 ExitProgram(5)),
                testing::ExitedWithCode(5), "^flightgame: ended with 5; the mission's last end: success\n$");
    char slot[] = "3";
    char* argv[10] = {};
    argv[9] = slot;
    EXPECT_EXIT((dup2(2, 1), SetClosingLineProgram("flightgame"), LoadExecPS2("cdrom0:\\SCE_DD\\SCE_DD.ELF;1", 10, argv)),
                testing::ExitedWithCode(3), "exit code 3\nflightgame: ended with 3\n$");
    // Any other end through exit closes the output with a line that tells
    // no outcome.
    EXPECT_EXIT((dup2(2, 1), SetClosingLineProgram("flightgame"), SetClosingNote("the mission's last end: success"),
                 std::printf("flightgame: ended with 70; the mission's last end: success\n"), std::exit(70)),
                testing::ExitedWithCode(70),
                "success\nflightgame: ended before the game's own end; no outcome is told\n$");
    // A program that names nothing writes no closing line.
    EXPECT_EXIT((dup2(2, 1), std::printf("last\n"), ExitProgram(4)), testing::ExitedWithCode(4), "^last\n$");
}
