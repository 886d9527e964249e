#pragma once
// Waiting briefly by polling before sleeping. Two threads that hand work to
// each other many times in a row (a remote call and its server, a thread
// waiting for the I/O processor's CPU) answer each other within
// microseconds, while putting a thread to sleep and waking it costs the
// system tens of microseconds or a scheduler tick under load. A waiter that
// polls the answer's flag for a bounded time first skips both. Polling only
// ever precedes the real wait; it never replaces it.
#include <atomic>
#include <chrono>
#include <cstdint>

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
        SpinPause();
        if (done()) return true;
        // The clock is read now and then: its call costs more than a poll.
        if ((round & 63) == 0 && SpinClockNanos() >= end) return false;
    }
}

// Whether a waiter should poll first, learnt from its last wait: an answer
// that came within the limit predicts a short next wait; one that did not, a
// long one, which polling would only waste a processor on. What is learnt is
// how long the answer took to come, not how long the waiter slept, so a
// waiter that slept through a quick answer still polls next time.
class CAdaptiveSpin {
public:
    bool Worthwhile() const { return m_worthwhile.load(std::memory_order_relaxed); }
    // The answer to a wait that began at `start` came at `answered` (both
    // SpinClockNanos).
    void Learn(uint64_t start, uint64_t answered)
    {
        const uint64_t waited = answered > start ? answered - start : 0;
        m_worthwhile.store(waited < uint64_t(kBriefSpinLimit.count()), std::memory_order_relaxed);
    }

private:
    std::atomic<bool> m_worthwhile{true};
};

}  // namespace host
