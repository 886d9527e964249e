// psstool run as a user runs it: help, wrong arguments, a movie made and
// listed, a damaged movie, and a write cut short.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ToolArguments.h"
#include "support/RunProgram.h"
#include "support/TempDir.h"

namespace {

// One CTest test each, as the other tools' command-line suites: each starts
// the program many times.
struct ToolCommandLine : testing::Test {
    TempDir dir{"zov-psstool-command"};

    SProgramRun Run(const std::vector<std::string>& args, uint64_t fileSizeLimit = 0)
    {
        SProgramOptions options;
        options.workingDirectory = dir.Path();
        options.fileSizeLimit = fileSizeLimit;
        return RunProgram(BuiltProgram("psstool"), args, options);
    }
};

}  // namespace

TEST_F(ToolCommandLine, PsstoolRefusesWrongArgumentsByNameAndWritesNothing)
{
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* errHas;
    } cases[] = {
        {{"make", "a.pss", "--fast"}, kToolUsage, "psstool: unknown option --fast for make"},
        {{"video", "a.m2v", "--tone", "440"}, kToolUsage, "psstool: unknown option --tone for video"},
        {{"make", "a.pss", "--width", "700"}, kToolUsage, "psstool: --width takes a whole number from 32 to 640, not \"700\""},
        {{"make", "a.pss", "--width", "40"}, kToolUsage, "psstool: the width must be a multiple of 16 from 32 to 640"},
        {{"make", "a.pss", "--no-audio", "--tone", "440"}, kToolUsage, "psstool: --no-audio takes neither --seconds nor --tone"},
        {{"make"}, kToolUsage, "psstool: make takes one output file"},
        {{"list", "missing.pss"}, kToolNoInput, "psstool: cannot open missing.pss"},
        {{"frob"}, kToolUsage, "psstool: unknown command frob"},
    };
    for (const auto& c : cases) {
        const SProgramRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.errHas), std::string::npos) << run.err;
        EXPECT_EQ(ListTree(dir.Path()), std::vector<std::string>{});
    }
    const SProgramRun help = Run({"list", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind("usage: psstool", 0), 0u) << help.out;

    // What is not a file is refused at once: a named pipe with no writer is
    // not waited on.
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe.pss").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.Path() / "dir.pss");
    const std::pair<const char*, const char*> inputs[] = {{"pipe.pss", "psstool: pipe.pss is not a regular file"},
                                                         {"dir.pss", "psstool: dir.pss is a directory, not a file"}};
    for (const auto& [name, errHas] : inputs) {
        const SProgramRun run = Run({"list", name});
        EXPECT_FALSE(run.timedOut) << name;
        EXPECT_EQ(run.exitCode, kToolNoInput) << run.err;
        EXPECT_NE(run.err.find(errHas), std::string::npos) << run.err;
    }
}

TEST_F(ToolCommandLine, PsstoolMakesAMovieThatListsWholeAndFailsOnACutOne)
{
    SProgramRun run = Run({"make", "movie.pss", "--width", "64", "--height", "32", "--frames", "4", "--seconds", "0.1"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    run = Run({"list", "movie.pss"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("video  0  offset "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("pcm    0  offset "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("video 0: "), std::string::npos) << run.out;
    // 0.1 s of sound: 38 units of 512 bytes and the 40-byte header, each
    // packet behind its 4-byte sub-header.
    EXPECT_NE(run.out.find(" packets, "), std::string::npos);
    const std::string bytes = dir.ReadFile("movie.pss");
    const std::string pcmLine = run.out.substr(run.out.find("pcm 0: "));
    const size_t packets = std::stoul(pcmLine.substr(7));
    EXPECT_EQ(pcmLine.substr(pcmLine.find(", ") + 2), std::to_string(40 + 38 * 512 + 4 * packets) + " bytes\n");

    dir.WriteFile("cut.pss", bytes.substr(0, bytes.size() - 100));
    run = Run({"list", "cut.pss"});
    EXPECT_EQ(run.exitCode, 65);
    EXPECT_NE(run.err.find("cut.pss: the last "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" bytes are no whole packet"), std::string::npos) << run.err;

    // A file that is no stream at all says so, and lists nothing.
    const struct {
        const char* name;
        std::string bytes;
        const char* size;
    } notStreams[] = {
        {"notes.txt", "A text, not a movie.\nIts second line.\n", "38"},
        {"empty.pss", "", "0"},
        {"video.m2v", std::string("\0\0\1\xB3", 4) + std::string(60, 'v'), "64"},
    };
    for (const auto& c : notStreams) {
        dir.WriteFile(c.name, c.bytes);
        run = Run({"list", c.name});
        EXPECT_EQ(run.exitCode, 65) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err, std::string("psstool: ") + c.name + ": not a program stream: no pack header (00 00 01 BA) in its " +
                               c.size + " bytes\n");
        std::filesystem::remove(dir / c.name);
    }

    // A write cut short by the file-size limit leaves the old movie whole.
    run = Run({"make", "movie.pss", "--frames", "2"}, 4096);
    EXPECT_EQ(run.exitCode, 73);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
    EXPECT_EQ(dir.ReadFile("movie.pss"), bytes);
    EXPECT_EQ(ListTree(dir.Path()), (std::vector<std::string>{"cut.pss", "movie.pss"}));
}
