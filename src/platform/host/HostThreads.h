#pragma once
// Host threads kept for the stand-ins' own threads. On a loaded machine a
// new host thread waits for the scheduler's next turn, often milliseconds,
// before it first runs, while a waiting thread that is woken runs within
// microseconds; the I/O processor's boot starts a dozen threads one after
// the other, each waited for. So a thread whose job has ended waits for the
// next job instead of ending, and threads can be started ahead of need, off
// the caller's path. A job always gets a thread of its own at once: a kept
// one when one waits, a new one otherwise.
#include <cstddef>
#include <functional>
#include <memory>

namespace host {

struct SHostJob;

// A job running on a host thread, joined like a std::thread. Dropping the
// handle leaves the job running.
class CHostThread {
public:
    CHostThread() = default;
    explicit CHostThread(std::function<void()> job);

    bool joinable() const { return m_job != nullptr; }
    // Waits for the job to end (its thread goes on to wait for the next).
    void join();

private:
    std::shared_ptr<SHostJob> m_job;
};

// Starts up to `count` more waiting threads in the background; returns at
// once.
void PrestartHostThreads(size_t count);
// Starts threads ahead, as above, until `total` have been asked for in all
// by this call: the first caller with a need starts them, later ones with
// the same need start none.
void EnsureHostThreadsAhead(size_t total);

// Ends the kept threads and joins them, for the end of the process: those
// waiting at once, a busy one as its job ends (a job still running after 5
// s keeps its thread). The need of EnsureHostThreadsAhead is forgotten with
// them; a job started later gets a new thread.
void EndHostThreads();

// Test seam: how many kept threads wait for a job now.
size_t CountWaitingHostThreads();

}  // namespace host
