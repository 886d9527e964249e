#include "platform/host/ListedTemporary.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

// The signals that end a run from outside: an interrupt, a kill, a closed
// terminal or a dropped connection (SIGHUP), a quit from the keyboard.
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A writer claims a free slot (one writer per slot, whatever the threads),
// fills in the directory and the name, and only then marks it in use; the
// mark goes before the slot is freed.
constexpr size_t kSlots = 32;
constexpr size_t kNameBytes = 4096;
enum : int { kSlotFree, kSlotClaimed, kSlotInUse };

struct SSlot {
    std::atomic<int> state{kSlotFree};
    int dirFd = AT_FDCWD;
    char name[kNameBytes];
};

SSlot g_slots[kSlots];
std::atomic<bool> g_handlersInstalled{false};

void RemoveListed()
{
    for (SSlot& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == kSlotInUse) ::unlinkat(slot.dirFd, slot.name, 0);
}

extern "C" void RemoveTemporariesAndStop(int signalNumber)
{
    const int savedErrno = errno;
    RemoveListed();
    errno = savedErrno;
    // The default action, so the run ends as the signal says it should.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void InstallHandlers()
{
    if (g_handlersInstalled.exchange(true)) return;
    for (const int signalNumber : kCleanupSignals) {
        struct sigaction previous {};
        if (::sigaction(signalNumber, nullptr, &previous) != 0) continue;
        if (previous.sa_handler != SIG_DFL || (previous.sa_flags & SA_SIGINFO)) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndStop;
        sigemptyset(&action.sa_mask);
        for (const int held : kCleanupSignals) sigaddset(&action.sa_mask, held);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace

void RemoveListedTemporaries() { RemoveListed(); }

sigset_t CListedTemporary::HoldSignals()
{
    InstallHandlers();
    sigset_t held, previous;
    sigemptyset(&held);
    for (const int signalNumber : kCleanupSignals) sigaddset(&held, signalNumber);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    return previous;
}

void CListedTemporary::RestoreSignals(const sigset_t& previous, int savedErrno)
{
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = savedErrno;
}

int CListedTemporary::List(int dirFd, const char* name)
{
    const size_t length = std::strlen(name);
    if (length >= kNameBytes) return -1;
    for (size_t i = 0; i < kSlots; ++i) {
        SSlot& slot = g_slots[i];
        int expected = kSlotFree;
        if (!slot.state.compare_exchange_strong(expected, kSlotClaimed, std::memory_order_acquire)) continue;
        slot.dirFd = dirFd;
        std::memcpy(slot.name, name, length + 1);
        slot.state.store(kSlotInUse, std::memory_order_release);
        return int(i);
    }
    return -1;
}

void CListedTemporary::Unlist()
{
    if (m_slot >= 0) g_slots[size_t(m_slot)].state.store(kSlotFree, std::memory_order_release);
    m_slot = -1;
}

bool CListedTemporary::Hold(int fd)
{
    // A start-up removing abandoned temporaries holds one only while it
    // removes it: the wait is short.
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return true;  // no locks here: written unheld
    // Removed between its making and now: not this run's any more.
    struct stat info {};
    return ::fstat(fd, &info) != 0 || info.st_nlink > 0;
}

int CListedTemporary::MakeBeside(int dirFd, std::string_view target, char* name, size_t capacity)
{
    thread_local std::mt19937_64 random{std::random_device{}() ^ uint64_t(::getpid())};
    int fd = -1;
    for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
        // Made in the caller's buffer: an output written in play (the screen
        // shot) takes nothing from the heap.
        const int length = std::snprintf(name, capacity, ".%.*s.%016llx.tmp", int(target.size()), target.data(),
                                         static_cast<unsigned long long>(random()));
        if (length < 0 || size_t(length) >= capacity) {
            errno = ENAMETOOLONG;
            return -1;
        }
        fd = Make(dirFd, name, [&] {
            return ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        });
        if (fd < 0 && errno != EEXIST) break;
    }
    return fd;
}

bool IsOutputTemporaryName(std::string_view name, std::string_view target)
{
    constexpr size_t kDigits = 16;
    constexpr std::string_view kEnd = ".tmp";
    if (name.size() < 2 + 1 + kDigits + kEnd.size() || name[0] != '.' || !name.ends_with(kEnd)) return false;
    const size_t digits = name.size() - kEnd.size() - kDigits;
    if (name[digits - 1] != '.') return false;
    for (size_t i = digits; i < digits + kDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    return target.empty() || name.substr(1, digits - 2) == target;
}

void RemoveAbandonedTemporaries(int dirFd, const std::function<bool(std::string_view)>& isOurs)
{
    const int listFd = dirFd < 0 ? -1 : ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* list = ::fdopendir(listFd);
    if (!list) {
        ::close(listFd);
        return;
    }
    while (const dirent* entry = ::readdir(list)) {
        if (!isOurs(entry->d_name)) continue;
        const int fd = ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(list);
}
