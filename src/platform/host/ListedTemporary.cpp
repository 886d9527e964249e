#include "platform/host/ListedTemporary.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>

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

extern "C" void RemoveTemporariesAndStop(int signalNumber)
{
    const int savedErrno = errno;
    for (SSlot& slot : g_slots)
        if (slot.state.load(std::memory_order_acquire) == kSlotInUse) ::unlinkat(slot.dirFd, slot.name, 0);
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
