// tools/setup-deps.sh run the way `make` runs it (under sh), on a machine
// that lacks what it installs: as root, where no sudo comes before the
// installer, and as another user, through sudo; and while another package
// manager holds apt's lock. apt-get, sudo, id and sleep are stand-ins on a
// PATH that holds nothing else the script looks for, so every check finds
// something missing and the installer's calls are recorded.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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
        Tool("sleep", "echo \"sleep $*\" >> \"$RECORD\"\n");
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
    Tool("apt-get", "echo \"apt-get $*\" >> \"$RECORD\"\necho 'E: Some index files failed' >&2\nexit 100\n");
    const SProgramRun run = Run("0");
    EXPECT_EQ(run.exitCode, 100) << run.out << run.err;
    EXPECT_EQ(run.err, "E: Some index files failed\n");
    // The update failed, not on a lock: no wait, and no install is tried.
    EXPECT_EQ(Record(), std::vector<std::string>{"apt-get update -q"});
}

namespace {

// apt-get as it fails while another package manager runs: each of the first
// `held` calls finds the lock taken, then the lock is free.
std::string LockedApt(int held)
{
    return "n=0\n[ -f \"$RECORD.calls\" ] && read n < \"$RECORD.calls\"\n"
           "echo $((n + 1)) > \"$RECORD.calls\"\n"
           "echo \"apt-get $*\" >> \"$RECORD\"\n"
           "if [ \"$n\" -lt " + std::to_string(held) + " ]; then\n"
           "  echo 'E: Could not get lock /var/lib/apt/lists/lock. It is held by process 412 (apt-get)' >&2\n"
           "  echo 'E: Unable to lock directory /var/lib/apt/lists/' >&2\n"
           "  exit 100\n"
           "fi\n";
}

size_t Count(const std::vector<std::string>& lines, const std::string& line)
{
    return size_t(std::count(lines.begin(), lines.end(), line));
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

// The wait is said once, with apt's own line naming the lock and its holder;
// the call is made again every 15 s until the lock is free, and the install
// follows.
TEST_F(SetupDeps, AHeldLockIsWaitedForAndSaidOnce)
{
    Tool("apt-get", LockedApt(3));
    const SProgramRun run = Run("0");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Occurrences(run.err, "It is held by process 412 (apt-get)"), 1u) << run.err;
    EXPECT_EQ(Occurrences(run.err, "waiting up to 600 s for it to finish (apt-get update)"), 1u) << run.err;
    const std::vector<std::string> record = Record();
    ASSERT_EQ(record.size(), 8u) << run.err;
    EXPECT_EQ(Count(record, "apt-get update -q"), 4u);
    EXPECT_EQ(Count(record, "sleep 15"), 3u);
    EXPECT_EQ(record[6], "apt-get update -q");
    EXPECT_TRUE(StartsWith(record[7], "apt-get install -y -q cmake")) << record[7];
}

// A lock held past ten minutes ends the wait with an error that says so and
// the installer's status; nothing is installed.
TEST_F(SetupDeps, ALockHeldPastTheWaitFailsWithAClearError)
{
    Tool("apt-get", LockedApt(1000));
    const SProgramRun run = Run("0");
    EXPECT_EQ(run.exitCode, 100) << run.out << run.err;
    EXPECT_NE(run.err.find("setup-deps: another package manager still holds apt's lock after 600 s"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Occurrences(run.err, "waiting up to 600 s"), 1u) << run.err;
    const std::vector<std::string> record = Record();
    EXPECT_EQ(Count(record, "apt-get update -q"), 41u);
    EXPECT_EQ(Count(record, "sleep 15"), 40u);
    EXPECT_EQ(record.size(), 81u);
}
