// An output's temporary is held from its making until it is closed, so a
// run starting meanwhile tells it from one a run killed outright left.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host/ListedTemporary.h"
#include "support/TempDir.h"

namespace listedtemporarytest {

// Another run's clean-up finds the temporary held and leaves it; once the
// writer has closed it, it is an abandoned one and goes.
TEST(ListedTemporary, ATemporaryIsHeldFromItsMakingUntilItIsClosed)
{
    TempDir dir{"zov-listed"};
    const int dirFd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    CListedTemporary listed;
    char made[64];
    const int fd = listed.MakeBeside(dirFd, "screen.tga", made, sizeof made);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    const std::string name = made;
    EXPECT_TRUE(IsOutputTemporaryName(name, "screen.tga")) << name;
    EXPECT_FALSE(IsOutputTemporaryName(name, "screen.tg")) << name;
    const auto ours = [](std::string_view file) { return IsOutputTemporaryName(file); };
    RemoveAbandonedTemporaries(dirFd, ours);
    EXPECT_TRUE(dir.Exists(name));
    ::close(fd);
    RemoveAbandonedTemporaries(dirFd, ours);
    EXPECT_FALSE(dir.Exists(name));
    listed.Unlist();
    // A name that does not fit the caller's room makes no file.
    char small[16];
    errno = 0;
    EXPECT_EQ(listed.MakeBeside(dirFd, "screen.tga", small, sizeof small), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
    ::close(dirFd);
}

// A file a clean-up removed between its making and its holding is not the
// writer's any more: the making answers EEXIST, as for a name taken, and
// the next name is tried.
TEST(ListedTemporary, AFileRemovedBeforeItWasHeldSendsTheWriterToTheNextName)
{
    TempDir dir{"zov-listed"};
    const int dirFd = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd, 0);
    CListedTemporary listed;
    const int fd = listed.Make(dirFd, "w.Gone01", [dirFd] {
        const int made = ::openat(dirFd, "w.Gone01", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ::unlinkat(dirFd, "w.Gone01", 0);  // another run's start-up, just then
        return made;
    });
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(errno, EEXIST);
    const int next = listed.Make(dirFd, "w.Next01", [dirFd] {
        return ::openat(dirFd, "w.Next01", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    });
    ASSERT_GE(next, 0);
    // Held: another description of the file cannot take the lock.
    const int other = ::openat(dirFd, "w.Next01", O_RDONLY | O_CLOEXEC);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    ::close(next);
    listed.Unlist();
    ::close(dirFd);
}

}  // namespace listedtemporarytest
