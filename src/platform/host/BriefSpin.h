#pragma once
// Waiting briefly by polling before sleeping. Two threads that hand work to
// each other many times in a row (a remote call and its server) answer each
// other within microseconds, while putting a thread to sleep and waking it
// costs the system tens of microseconds, and on a loaded machine often a
// scheduler tick before the woken thread runs again. A waiter that polls the
// answer's flag for a bounded time first skips both. Polling only ever
// precedes the real wait; it never replaces it.
#include <chrono>
#include <cstdint>
#include <mutex>

namespace host {

// The longest a waiter polls before it sleeps.
constexpr std::chrono::nanoseconds kBriefSpinLimit = std::chrono::microseconds(50);

// One step of a polling loop: tells the processor a spin is under way.
inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

uint64_t SpinClockNanos();

// Polls done() until it answers true (true) or the limit has passed (false).
template <typename Done>
bool SpinBriefly(Done&& done, std::chrono::nanoseconds limit = kBriefSpinLimit)
{
    if (done()) return true;
    const uint64_t end = SpinClockNanos() + uint64_t(limit.count());
    for (uint32_t round = 1;; ++round) {
        // No yield: on a machine whose processors are all busy, a thread
        // that yields goes behind every busy one and waits a whole time
        // slice (milliseconds) for its next turn, while one that sleeps in
        // the real wait is run as soon as it is woken. So an answer that
        // does not come while this thread polls is waited for asleep.
        SpinPause();
        if (done()) return true;
        // The clock is read now and then: its call costs more than a poll.
        if ((round & 63) == 0 && SpinClockNanos() >= end) return false;
    }
}

// Makes a mutex that is held only for short steps try a little before its
// taker sleeps, where the C library offers that; it must not be in use yet.
// Otherwise it stays as it is.
void MakeMutexAdaptive(std::mutex& mutex);

}  // namespace host
