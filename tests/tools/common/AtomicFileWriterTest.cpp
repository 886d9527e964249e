#include "common/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/ToolArguments.h"
#include "discindex/DiscIndex.h"
#include "support/RunProgram.h"
#include "support/SignalledChild.h"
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

TEST(AtomicFileWriter, ATargetThatIsNotARegularFileIsRefusedAndLeftAsItIs)
{
    TempDir dir{"zov-atomic"};
    dir.WriteFile("real.bin", std::string("real contents"));
    dir.MakeDir("sub");
    std::filesystem::create_symlink(dir / "real.bin", dir / "link.bin");
    std::filesystem::create_symlink(dir / "nowhere.bin", dir / "dangling.bin");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    const std::vector<std::string> before = ListTree(dir.Path());
    for (const char* name : {"link.bin", "dangling.bin", "pipe", "sub"}) {
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(dir / name, std::string("new"), &error)) << name;
        EXPECT_NE(error.find("cannot write " + (dir / name).string() + ": "), std::string::npos) << error;
        EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
        EXPECT_EQ(ListTree(dir.Path()), before) << name;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bin"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.bin"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe"));
    EXPECT_EQ(dir.ReadFile("real.bin"), "real contents");

    // A link that takes the name while the output is made is not replaced
    // either.
    CAtomicFileWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(dir / "late.bin", &error)) << error;
    ASSERT_TRUE(writer.Write(std::string_view("new"), &error)) << error;
    std::filesystem::create_symlink(dir / "real.bin", dir / "late.bin");
    EXPECT_FALSE(writer.Commit(&error));
    EXPECT_NE(error.find("late.bin: a symbolic link, not a regular file"), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "late.bin"));
    EXPECT_EQ(dir.ReadFile("real.bin"), "real contents");
    std::vector<std::string> after = before;
    after.push_back("late.bin");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(ListTree(dir.Path()), after);
}

namespace {

int g_pausePipe = -1;

// Tells the parent which temporary file is complete, then waits for the
// signal that ends the run.
void TellAndWait(const char* temporary)
{
    (void)!::write(g_pausePipe, temporary, std::strlen(temporary));
    ::close(g_pausePipe);
    for (;;) ::pause();
}

}  // namespace

TEST(AtomicFileWriter, ADiscIndexRunStoppedByASignalMidWriteLeavesNoTemporaryFile)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        TempDir dir{"zov-atomic"};
        dir.WriteFile("disc/ZOVRNM/A.BIN", std::string("a"));
        dir.WriteFile("disc/ZOVRNM/ZUDADUVE.CD", std::string("old index"));
        const std::vector<std::string> before = ListTree(dir.Path());
        const SSignalledChild run = RunChildUntilSignalled(
            [&dir](int tellFd) {
                g_pausePipe = tellFd;
                SetAtomicWriterPauseBeforeRenameForTests(TellAndWait);
                WriteDiscIndex(dir / "disc");
                _exit(0);
            },
            signalNumber, [](const std::string& temporary) { EXPECT_TRUE(std::filesystem::exists(temporary)) << temporary; });
        EXPECT_TRUE(IsAtomicWriterTemporaryName(std::filesystem::path(run.told).filename().string())) << run.told;
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signalNumber) << strsignal(signalNumber);
        EXPECT_EQ(ListTree(dir.Path()), before) << strsignal(signalNumber);
        EXPECT_EQ(dir.ReadFile("disc/ZOVRNM/ZUDADUVE.CD"), "old index");
    }
}

// What a run killed outright left of a target's temporaries goes when the
// target is next written; another target's, a live writer's (held) and
// other files stay.
TEST(AtomicFileWriter, OpeningATargetRemovesItsAbandonedTemporariesOnly)
{
    TempDir dir{"zov-atomic"};
    dir.WriteFile(".out.bin.0123456789abcdef.tmp", std::string("a killed run's"));
    dir.WriteFile(".other.bin.0123456789abcdef.tmp", std::string("another target's"));
    dir.WriteFile(".out.bin.x7Gq2Z", std::string("the user's"));
    CAtomicFileWriter live;
    std::string error;
    ASSERT_TRUE(live.Open(dir / "out.bin", &error)) << error;
    const std::vector<std::string> before = ListTree(dir.Path());
    ASSERT_EQ(before.size(), 3u);
    ASSERT_TRUE(WriteFileAtomically(dir / "out.bin", std::string("new"), &error)) << error;
    std::vector<std::string> expected = before;
    expected.push_back("out.bin");
    EXPECT_EQ(ListTree(dir.Path()), expected);
    live.Abandon();
}

TEST(AtomicFileWriter, TellsItsOwnTemporaryNamesFromOtherFiles)
{
    for (const char* name : {".A.BIN.0123456789abcdef.tmp", ".ZUDADUVE.CD.0000000000000000.tmp",
                             ".a.FFFFFFFFFFFFFFFF.tmp"})
        EXPECT_TRUE(IsAtomicWriterTemporaryName(name)) << name;
    for (const char* name : {"A.BIN", ".hidden", ".A.BIN.x7Gq2Z", ".A.BIN.0123456789abcde.tmp",
                             ".A.BIN.0123456789abcdeg.tmp", "A.BIN.0123456789abcdef.tmp",
                             ".A.BIN.0123456789abcdef.tmp.old", "..0123456789abcdef.tmp"})
        EXPECT_FALSE(IsAtomicWriterTemporaryName(name)) << name;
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

TEST(ToolArguments, HexadecimalWholeNumbersAndRealNumbersAreParsedWholeAndWithinTheirRange)
{
    uint64_t u = 77;
    std::string error;
    EXPECT_TRUE(ParseWholeNumber("--interleave", "0x800", 16, 0x4000, u, &error, true));
    EXPECT_EQ(u, 0x800u);
    EXPECT_TRUE(ParseWholeNumber("--interleave", "010", 0, 0x4000, u, &error, true));
    EXPECT_EQ(u, 10u);  // decimal, not octal
    for (const char* bad : {"", "-1", "12x", " 5", "0x", "0x8001", "0xg", "99999999999999999999999"}) {
        EXPECT_FALSE(ParseWholeNumber("--interleave", bad, 16, 0x4000, u, &error, true)) << bad;
        EXPECT_NE(error.find("--interleave takes a whole number (decimal, or hexadecimal after 0x) from 16 to 16384"),
                  std::string::npos)
            << error;
    }
    EXPECT_EQ(u, 10u);

    double d = 77;
    EXPECT_TRUE(ParseRealNumber("--freq", "440.5", 0, 24000, d, &error));
    EXPECT_EQ(d, 440.5);
    EXPECT_TRUE(ParseRealNumber("--freq", "1e3", 0, 24000, d, &error));
    EXPECT_EQ(d, 1000.0);
    for (const char* bad : {"", "abc", "nan", "inf", "0x10", "1e400", "30000", "-1", "4 4", " 4", "4,5"}) {
        EXPECT_FALSE(ParseRealNumber("--freq", bad, 0, 24000, d, &error)) << bad;
        EXPECT_EQ(error, std::string("--freq takes a number from 0 to 24000, not \"") + bad + "\"");
    }
    EXPECT_EQ(d, 1000.0);
    EXPECT_FALSE(ParseRealNumber("--scale", "0", 1e-6, 1e6, d, &error));
    EXPECT_EQ(error, "--scale takes a number from 0.000001 to 1000000, not \"0\"");
}
