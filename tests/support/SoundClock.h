#pragma once
// Sound time in tests: the I/O processor on the virtual clock without
// auto-advance, stepped 1 ms at a time by the sound processor. A blocking
// program call whose module handler waits on sound time needs the clock to
// move while the test's thread waits: CSoundClockRunner steps on a thread of
// its own for as long as it lives.
#include <atomic>
#include <cstdint>
#include <thread>

// Puts the I/O processor on the stepped clock.
void UseSteppedSoundClock();
// Steps n ms of sound time (and fails the test when the I/O processor never
// settles).
void StepSound(uint32_t ms);

class CSoundClockRunner {
public:
    CSoundClockRunner();
    ~CSoundClockRunner();
    CSoundClockRunner(const CSoundClockRunner&) = delete;
    CSoundClockRunner& operator=(const CSoundClockRunner&) = delete;
    uint32_t Steps() const { return m_steps; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<uint32_t> m_steps{0};
    std::thread m_thread;
};
