#include "common/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ToolArguments.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

// Runs WriteFileAtomically in a child process under a file-size limit (with
// SIGXFSZ ignored, so the write fails instead of killing the child); the
// child's exit code is 0 when the writer answered success.
int WriteUnderLimit(const std::filesystem::path& target, const std::string& bytes, rlim_t limit)
{
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit fileSize{limit, limit};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        std::string error;
        _exit(WriteFileAtomically(target, bytes, &error) ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(AtomicFileWriter, AWriteCutByTheFileSizeLimitLeavesTheTargetAndNoTemporaryFile)
{
    TempDir dir{"zov-atomic"};
    dir.WriteFile("out.bin", std::string("old contents"));
    EXPECT_EQ(WriteUnderLimit(dir / "out.bin", std::string(5000, 'x'), 1000), 1);
    EXPECT_EQ(dir.ReadFile("out.bin"), "old contents");
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"out.bin"});

    EXPECT_EQ(WriteUnderLimit(dir / "out.bin", std::string(500, 'y'), 1000), 0);
    EXPECT_EQ(dir.ReadFile("out.bin"), std::string(500, 'y'));
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"out.bin"});
}

TEST(AtomicFileWriter, RefusesADirectoryOrAMissingDirectoryAsTarget)
{
    TempDir dir{"zov-atomic"};
    dir.MakeDir("sub");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir / "sub", std::string("x"), &error));
    EXPECT_NE(error.find("sub"), std::string::npos) << error;
    EXPECT_FALSE(WriteFileAtomically(dir / "missing/out.bin", std::string("x"), &error));
    EXPECT_NE(error.find("out.bin"), std::string::npos) << error;
    EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{"sub"});
}

TEST(ToolArguments, NumbersAreParsedWholeAndWithinTheirRange)
{
    struct Case {
        const char* text;
        bool ok;
        uint64_t value;
    };
    const Case cases[] = {{"0", true, 0},          {"261", false, 0}, {"5", true, 5},   {"abc", false, 0},
                          {"", false, 0},          {"5x", false, 0},  {"-1", false, 0}, {" 5", false, 0},
                          {"+5", false, 0},        {"0x5", false, 0},
                          {"99999999999999999999999", false, 0}};
    for (const Case& c : cases) {
        uint64_t value = 77;
        std::string error;
        EXPECT_EQ(ParseWholeNumber("--version", c.text, 0, 5, value, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        } else {
            EXPECT_EQ(value, 77u) << c.text;
            EXPECT_NE(error.find("--version takes a whole number from 0 to 5"), std::string::npos) << error;
        }
    }
}
