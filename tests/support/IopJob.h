#pragma once
// Module code needs an I/O-processor thread: these run a job on one. RunOnIop
// waits for the job; StartOnIop returns at once, so that the caller can step
// sound time while the job waits on it, and Wait()s later.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class IopJob {
public:
    // Blocks until the job has finished.
    void Wait();
    bool Done();

private:
    friend std::shared_ptr<IopJob> StartOnIop(std::function<void()> fn, int32_t priority);
    std::function<void()> m_fn;
    std::mutex m_mu;
    std::condition_variable m_cv;
    bool m_done = false;
    std::shared_ptr<IopJob> m_self;  // kept alive while the thread runs
    static void Entry(void* arg);
};

std::shared_ptr<IopJob> StartOnIop(std::function<void()> fn, int32_t priority = 50);
void RunOnIop(std::function<void()> fn, int32_t priority = 50);
