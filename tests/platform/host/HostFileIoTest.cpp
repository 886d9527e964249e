#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/cdvd/CdFileSystem.h"
#include "platform/host/HostFileIo.h"
#include "support/LinkedHostRoot.h"
#include "support/RunProgram.h"
#include "support/SignalledChild.h"
#include "support/TempDir.h"

namespace {
struct HostFileIoTest : testing::Test {
    TempDir dir{"zov-hostio"};
    void SetUp() override
    {
        SetHostRoot(dir.Path() / "root");
        dir.WriteFile("root/Dir/File.txt", std::string("0123456789"));
        dir.WriteFile("secret.txt", std::string("outside"));
    }
};
}  // namespace

TEST_F(HostFileIoTest, OpensReadsSeeksAndCloses)
{
    for (const char* name : {"host:Dir/File.txt", "host0:dir\\file.TXT", "HOST:DIR/FILE.TXT", "host:./Dir//File.txt"}) {
        const int fd = sceOpen(name, SCE_RDONLY);
        ASSERT_GE(fd, 0) << name;
        char buffer[8] = {};
        EXPECT_EQ(sceLseek(fd, 0, SCE_SEEK_END), 10);
        EXPECT_EQ(sceLseek(fd, 6, SCE_SEEK_SET), 6);
        EXPECT_EQ(sceRead(fd, buffer, 8), 4);  // the end of the file delivers fewer
        EXPECT_EQ(std::string(buffer, 4), "6789");
        EXPECT_EQ(sceLseek(fd, -3, SCE_SEEK_CUR), 7);
        EXPECT_EQ(sceRead(fd, buffer, 8), 3);
        EXPECT_EQ(sceWrite(fd, "x", 1), kHostErrorInvalid);  // opened read-only
        EXPECT_EQ(sceClose(fd), 0);
        EXPECT_EQ(sceClose(fd), kHostErrorBadHandle);
    }
    EXPECT_EQ(HostOpenHandleCount(), 0u);
}

TEST_F(HostFileIoTest, NamesThatLeaveTheRootFailLikeMissingFiles)
{
    const std::string absolute = "host:" + (dir.Path() / "secret.txt").string();
    for (const std::string& name : {std::string("host:../secret.txt"), std::string("host:Dir/../../secret.txt"),
                                    absolute, std::string("host:\\secret.txt"), std::string("host:c:secret.txt"),
                                    std::string("host:"), std::string("other:Dir/File.txt")}) {
        EXPECT_EQ(sceOpen(name.c_str(), SCE_RDONLY), kHostErrorNotFound) << name;
        EXPECT_EQ(sceOpen(name.c_str(), SCE_RDWR | SCE_CREAT), kHostErrorNotFound) << name;
    }
    std::filesystem::path file;
    EXPECT_FALSE(HostResolvePath("..", file));
    EXPECT_EQ(dir.ReadFile("secret.txt"), "outside");
}

TEST_F(HostFileIoTest, CreatesOnlyWhenAskedAndWritesInPlace)
{
    EXPECT_EQ(sceOpen("host:new.bin", SCE_RDONLY), kHostErrorNotFound);
    EXPECT_EQ(sceOpen("host:new.bin", SCE_RDWR), kHostErrorNotFound);
    EXPECT_FALSE(dir.Exists("root/new.bin"));
    const int fd = sceOpen("host:new.bin", SCE_RDWR | SCE_CREAT);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(sceWrite(fd, "hello", 5), 5);
    EXPECT_EQ(sceLseek(fd, 1, SCE_SEEK_SET), 1);
    EXPECT_EQ(sceWrite(fd, "E", 1), 1);
    sceClose(fd);
    EXPECT_EQ(dir.ReadFile("root/new.bin"), "hEllo");

    // Create without truncation keeps what is there.
    const int again = sceOpen("host:NEW.BIN", SCE_RDWR | SCE_CREAT);
    char buffer[5];
    EXPECT_EQ(sceRead(again, buffer, 5), 5);
    sceClose(again);
    EXPECT_EQ(std::string(buffer, 5), "hEllo");
    const int truncated = sceOpen("host:new.bin", SCE_WRONLY | SCE_TRUNC);
    sceClose(truncated);
    EXPECT_EQ(dir.ReadFile("root/new.bin"), "");
}

TEST_F(HostFileIoTest, InjectedFaultsCountDown)
{
    const int fd = sceOpen("host:Dir/File.txt", SCE_RDONLY);
    char buffer[10];
    HostFailNextReads(1);
    EXPECT_EQ(sceRead(fd, buffer, 10), kHostErrorIo);
    HostShortenNextReads(1);
    EXPECT_EQ(sceRead(fd, buffer, 10), 5);
    HostFailNextSeeks(1);
    EXPECT_EQ(sceLseek(fd, 0, SCE_SEEK_SET), kHostErrorIo);
    EXPECT_EQ(sceLseek(fd, 0, SCE_SEEK_SET), 0);
    EXPECT_EQ(sceRead(fd, buffer, 10), 10);
    sceClose(fd);
}

TEST_F(HostFileIoTest, DiscPathsOpenReadOnly)
{
    TempDir disc{"zov-hostio-disc"};
    disc.WriteFile("ZOVRNM/SYS/MOD.IRX", std::string("module"));
    SetDiscRoot(disc.Path());
    const int fd = sceOpen("cdrom0:\\ZOVRNM\\SYS\\MOD.IRX;1", SCE_RDONLY);
    ASSERT_GE(fd, 0);
    char buffer[6];
    EXPECT_EQ(sceRead(fd, buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "module");
    sceClose(fd);
    EXPECT_EQ(sceOpen("cdrom0:\\ZOVRNM\\SYS\\MOD.IRX;1", SCE_RDWR), kHostErrorInvalid);
}

TEST_F(HostFileIoTest, LinksAreFollowedOnlyWhileTheyStayInsideTheRoot)
{
    const std::filesystem::path outside = dir.MakeDir("outside");
    LinkedHostRoot::Build(dir.Path() / "root", outside);
    const struct {
        const char* what;
        int flags;
        bool append;
    } opens[] = {{"read", SCE_RDONLY, false},
                 {"write", SCE_RDWR, false},
                 {"append", SCE_WRONLY, true},
                 {"create", SCE_RDWR | SCE_CREAT | SCE_TRUNC, false}};
    for (const auto& c : LinkedHostRoot::Cases()) {
        for (const auto& open : opens) {
            LinkedHostRoot::ResetInside(dir.Path() / "root");
            const std::string name = std::string("host:") + c.name;
            const int fd = sceOpen(name.c_str(), open.flags);
            if (!c.inside) {
                EXPECT_EQ(fd, kHostErrorNotFound) << c.name << " " << open.what;
                continue;
            }
            ASSERT_GE(fd, 0) << c.name << " " << open.what;
            if (open.flags == SCE_RDONLY) {
                char buffer[16] = {};
                EXPECT_EQ(std::string(buffer, size_t(std::max(0, sceRead(fd, buffer, 16)))), c.content) << c.name;
            } else {
                if (open.append) sceLseek(fd, 0, SCE_SEEK_END);
                EXPECT_EQ(sceWrite(fd, "X", 1), 1) << c.name << " " << open.what;
            }
            sceClose(fd);
            if (open.append) {
                EXPECT_EQ(dir.ReadFile("root/inside.txt"), "insideX") << c.name;
            }
        }
    }
    EXPECT_TRUE(LinkedHostRoot::OutsideUntouched(outside));
    std::filesystem::path file;
    EXPECT_FALSE(HostResolvePath("link_dir/secret.txt", file));
    ASSERT_TRUE(HostResolvePath("sub_link/UP_LINK", file));
    EXPECT_EQ(file, dir.Path() / "root" / "inside.txt");
}

// A file made piece by piece holds every byte the pieces gave, in order,
// over pieces of the full size and a short last one.
TEST_F(HostFileIoTest, AWholeFileWrittenInPiecesHoldsEveryPiece)
{
    const size_t size = 2 * kHostWholeFilePiece + 1000;
    const auto fill = [](void*, size_t offset, uint8_t* out, size_t count) {
        for (size_t i = 0; i < count; ++i) out[i] = uint8_t((offset + i) * 7 + (offset + i) / 251);
    };
    std::string error;
    ASSERT_TRUE(HostWriteWholeFile("Dir/pieces.bin", size, fill, nullptr, error)) << error;
    const std::string written = dir.ReadFile("root/Dir/pieces.bin");
    ASSERT_EQ(written.size(), size);
    for (size_t i = 0; i < size; ++i) ASSERT_EQ(uint8_t(written[i]), uint8_t(i * 7 + i / 251)) << "byte " << i;
}

// The whole-file writer replaces only a regular file (or makes one) beneath
// the root, through a temporary file no one can plant, and says where and
// why when it cannot.
TEST_F(HostFileIoTest, WholeFileWritesReplaceOnlyRegularFilesBeneathTheRoot)
{
    std::string error;
    ASSERT_TRUE(HostWriteWholeFile("Dir/File.txt", "new", 3, error)) << error;
    ASSERT_TRUE(HostWriteWholeFile("made.txt", "made", 4, error)) << error;
    EXPECT_EQ(dir.ReadFile("root/Dir/File.txt"), "new");
    EXPECT_EQ(dir.ReadFile("root/made.txt"), "made");
    EXPECT_EQ(ListTree(dir.Path() / "root"), (std::vector<std::string>{"Dir", "Dir/File.txt", "made.txt"}));

    const std::filesystem::path root = dir.Path() / "root";
    std::filesystem::create_symlink(dir.Path() / "secret.txt", root / "out.txt");
    dir.MakeDir("root/adir");
    const struct {
        const char* name;
        std::filesystem::path named;  // the path the message names
        const char* why;
    } cases[] = {
        {"out.txt", root / "out.txt", "leads out of it"},
        {"../secret.txt", root / "../secret.txt", "not beneath the host root"},
        {"nodir/x.txt", root / "nodir/x.txt", "a missing directory"},
        {"adir", root / "adir", "not a regular file"},
    };
    for (const auto& c : cases) {
        error.clear();
        EXPECT_FALSE(HostWriteWholeFile(c.name, "x", 1, error)) << c.name;
        EXPECT_EQ(error.rfind(c.named.string() + ": ", 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.name << ": " << error;
    }
    EXPECT_EQ(dir.ReadFile("secret.txt"), "outside");
    EXPECT_TRUE(std::filesystem::is_directory(root / "adir"));

    // A root that is a file, or lies under one, or under a link that leads
    // nowhere, is refused and left as it is.
    dir.WriteFile("afile", std::string("f"));
    std::filesystem::create_symlink(dir.Path() / "nowhere", dir.Path() / "dangling");
    for (const auto& [badRoot, why] : {std::pair{dir.Path() / "afile", "not a directory"},
                                       std::pair{dir.Path() / "afile/root", "Not a directory"},
                                       std::pair{dir.Path() / "dangling", "cannot be made"}}) {
        SetHostRoot(badRoot);
        EXPECT_FALSE(HostWriteWholeFile("x.txt", "x", 1, error));
        EXPECT_EQ(error.rfind(badRoot.string() + ": the host root (ZOV_HOST_ROOT)", 0), 0u) << error;
        EXPECT_NE(error.find(why), std::string::npos) << error;
    }
    EXPECT_EQ(dir.ReadFile("afile"), "f");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "nowhere"));
}

// A root that is missing is made, with the directories above it, when a
// file is first written there.
TEST_F(HostFileIoTest, AMissingRootIsMadeAtTheFirstWrite)
{
    const std::filesystem::path root = dir.Path() / "out/host";
    SetHostRoot(root);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
    std::string error;
    ASSERT_TRUE(HostWriteWholeFile("screen.tga", "tga", 3, error)) << error;
    EXPECT_EQ(dir.ReadFile("out/host/screen.tga"), "tga");
}

namespace {

// A fill that tells the parent through the descriptor in its context, once
// the first piece is written, and then waits for the signal that ends the
// run.
void TellAndWaitAfterTheFirstPiece(void* context, size_t offset, uint8_t* out, size_t count)
{
    std::fill(out, out + count, uint8_t(7));
    if (offset == 0) return;
    const int tellFd = *static_cast<int*>(context);
    (void)!::write(tellFd, "1", 1);
    ::close(tellFd);
    for (;;) ::pause();
}

}  // namespace

// A run stopped by a signal while a whole file (a screen shot) is written
// leaves neither the file nor its temporary.
TEST_F(HostFileIoTest, AWholeFileWriteStoppedByASignalLeavesNoTemporaryFile)
{
    const std::filesystem::path root = dir.Path() / "root";
    const std::vector<std::string> before = ListTree(root);
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        const SSignalledChild run = RunChildUntilSignalled(
            [](int tellFd) {
                std::string error;
                HostWriteWholeFile("screen.tga", 3 * kHostWholeFilePiece, TellAndWaitAfterTheFirstPiece, &tellFd,
                                   error);
                _exit(0);
            },
            signalNumber,
            [&](const std::string&) {
                EXPECT_EQ(ListTree(root).size(), before.size() + 1) << "the temporary while the run writes";
            });
        EXPECT_EQ(run.told, "1");
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signalNumber) << strsignal(signalNumber);
        EXPECT_EQ(ListTree(root), before) << strsignal(signalNumber);
    }
}

// What a run killed outright (SIGKILL) left of the whole-file writer's
// temporaries is removed when the root is next taken: files of its naming
// alone, and of those none that a writer holds open (a run writing into
// the same root meanwhile).
TEST_F(HostFileIoTest, StaleTemporariesAreRemovedWhenTheRootIsTaken)
{
    const std::filesystem::path root = dir.Path() / "root";
    const std::string stale = ".screen.tga.0123456789abcdef.tmp";
    const std::string writing = ".screen.tga.fedcba9876543210.tmp";
    dir.WriteFile("root/" + stale, std::string("stale"));
    dir.WriteFile("root/" + writing, std::string("being written"));
    const std::vector<std::string> kept = {".screen.tga.tmp", ".screen.tga.0123456789abcdeg.tmp",
                                           "screen.tga.0123456789abcdef.tmp", ".0123456789abcdef.tmp",
                                           ".screen.tga.0123456789abcdef.tmp.old"};
    for (const std::string& name : kept) dir.WriteFile("root/" + name, std::string("other"));
    dir.MakeDir("root/.dir.0123456789abcdef.tmp");
    std::filesystem::create_symlink(dir.Path() / "secret.txt", root / ".link.0123456789abcdef.tmp");
    const int held = ::open((root / writing).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::vector<std::string> expected = ListTree(root);
    std::erase(expected, stale);

    SetHostRoot(root);
    EXPECT_EQ(ListTree(root), expected);
    ::close(held);
    EXPECT_EQ(dir.ReadFile("secret.txt"), "outside");
}
