// tools/setup-deps.sh run the way `make` runs it (under sh), on a machine
// that lacks what it installs: as root, where no sudo comes before the
// installer, and as another user, through sudo. apt-get, sudo and id are
// stand-ins on a PATH that holds nothing else the script looks for, so every
// check finds something missing and the installer's calls are recorded.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunProgram.h"
#include "support/SourceTree.h"
#include "support/TempDir.h"

namespace {

const std::filesystem::path kScript = SourceDir() / "tools/setup-deps.sh";

class SetupDeps : public testing::Test {
protected:
    TempDir dir{"zov-setup-deps"};

    void SetUp() override
    {
        // Each stand-in appends one line to the record: its name, the
        // installer's DEBIAN_FRONTEND, its arguments.
        Tool("apt-get", "echo \"apt-get DEBIAN_FRONTEND=$DEBIAN_FRONTEND $*\" >> \"$RECORD\"\n");
        Tool("sudo", "echo \"sudo $*\" >> \"$RECORD\"\nexec \"$@\"\n");
        Tool("id", "[ \"$1\" = -u ] && echo \"$FAKE_UID\"\n");
        for (const char* env : {"/usr/bin/env", "/bin/env"}) {
            if (!std::filesystem::exists(env)) continue;
            std::filesystem::create_symlink(env, dir / "bin/env");
            break;
        }
    }

    void Tool(const std::string& name, const std::string& body)
    {
        const auto path = dir.WriteFile("bin/" + name, "#!/bin/sh\n" + body);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    SProgramRun Run(const std::string& uid)
    {
        SProgramOptions options;
        options.workingDirectory = dir.Path();
        options.environment["PATH"] = (dir / "bin").string();
        options.environment["RECORD"] = (dir / "record").string();
        options.environment["FAKE_UID"] = uid;
        options.environment["DEBIAN_FRONTEND"] = std::nullopt;
        return RunProgram("/bin/sh", {kScript.string()}, options);
    }

    std::vector<std::string> Record() const
    {
        std::vector<std::string> lines;
        std::istringstream in(dir.ReadFile("record"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

TEST_F(SetupDeps, AsRootRunsTheInstallerWithItsEnvironmentAndNoSudo)
{
    const SProgramRun run = Run("0");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> record = Record();
    ASSERT_EQ(record.size(), 2u) << run.out << run.err;
    EXPECT_EQ(record[0], "apt-get DEBIAN_FRONTEND=noninteractive update -q");
    EXPECT_TRUE(StartsWith(record[1], "apt-get DEBIAN_FRONTEND=noninteractive install -y -q cmake g++ ccache lld clang"))
        << record[1];
}

TEST_F(SetupDeps, AsAnotherUserRunsTheInstallerThroughSudo)
{
    const SProgramRun run = Run("1000");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> record = Record();
    ASSERT_EQ(record.size(), 4u) << run.out << run.err;
    EXPECT_EQ(record[0], "sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q");
    EXPECT_EQ(record[1], "apt-get DEBIAN_FRONTEND=noninteractive update -q");
    EXPECT_TRUE(StartsWith(record[2], "sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q cmake g++"))
        << record[2];
    EXPECT_TRUE(StartsWith(record[3], "apt-get DEBIAN_FRONTEND=noninteractive install -y -q cmake g++")) << record[3];
}

TEST_F(SetupDeps, AFailedInstallerFailsTheScript)
{
    Tool("apt-get", "echo \"apt-get $*\" >> \"$RECORD\"\nexit 100\n");
    const SProgramRun run = Run("0");
    EXPECT_EQ(run.exitCode, 100) << run.out << run.err;
    // The update failed: no install is tried.
    EXPECT_EQ(Record(), std::vector<std::string>{"apt-get update -q"});
}
