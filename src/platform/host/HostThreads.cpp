#include "platform/host/HostThreads.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace host {

struct SHostJob {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;  // under mu
};

namespace {

// A kept thread: its slot holds the next job while it waits.
struct SWorker {
    std::condition_variable cv;
    std::function<void()> job;  // under the pool's lock
    std::shared_ptr<SHostJob> state;
};

struct SPool {
    std::mutex mu;
    std::vector<SWorker*> waiting;
    size_t ensuredAhead = 0;   // threads asked for by EnsureHostThreadsAhead
    std::vector<SWorker*> parents;   // slots of the threads a fork left behind
};

SPool* NewPool();

SPool& Pool()
{
    static SPool* pool = NewPool();  // lives to process exit with its threads
    return *pool;
}

// A forked child has only the thread that forked: the kept threads, and
// those asked for ahead, stayed with the parent. The child forgets them, or
// a job handed to one would never run. Their slots are set aside as they
// are, not freed (a condition variable that had waiters in the parent
// cannot be destroyed).
void LockPoolForFork() { Pool().mu.lock(); }
void UnlockPoolAfterFork() { Pool().mu.unlock(); }
void ForgetParentThreads()
{
    SPool& pool = Pool();
    pool.parents.insert(pool.parents.end(), pool.waiting.begin(), pool.waiting.end());
    pool.waiting.clear();
    pool.ensuredAhead = 0;
    pool.mu.unlock();
}

SPool* NewPool()
{
    SPool* pool = new SPool;
    pthread_atfork(LockPoolForFork, UnlockPoolAfterFork, ForgetParentThreads);
    return pool;
}

void WorkerLoop(SWorker* worker)
{
    SPool& pool = Pool();
    if (!worker->job) {
        std::lock_guard<std::mutex> lock(pool.mu);
        pool.waiting.push_back(worker);
    }
    for (;;) {
        std::function<void()> job;
        std::shared_ptr<SHostJob> state;
        {
            std::unique_lock<std::mutex> lock(pool.mu);
            worker->cv.wait(lock, [&] { return worker->job != nullptr; });
            job = std::move(worker->job);
            worker->job = nullptr;
            state = std::move(worker->state);
        }
        job();
        // What the job captured goes first, and the thread waits for the
        // next job before anyone learns this one has ended, so a job started
        // after a join finds it.
        job = nullptr;
        {
            std::lock_guard<std::mutex> lock(pool.mu);
            pool.waiting.push_back(worker);
        }
        {
            std::lock_guard<std::mutex> lock(state->mu);
            state->done = true;
        }
        state->cv.notify_all();
    }
}

// A new thread, with its first job or none.
void StartWorker(std::function<void()> job, std::shared_ptr<SHostJob> state)
{
    SWorker* worker = new SWorker;  // lives as long as its thread, to process exit
    worker->job = std::move(job);
    worker->state = std::move(state);
    std::thread([worker] { WorkerLoop(worker); }).detach();
}

}  // namespace

CHostThread::CHostThread(std::function<void()> job) : m_job(std::make_shared<SHostJob>())
{
    SPool& pool = Pool();
    {
        std::lock_guard<std::mutex> lock(pool.mu);
        if (!pool.waiting.empty()) {
            SWorker* worker = pool.waiting.back();
            pool.waiting.pop_back();
            worker->job = std::move(job);
            worker->state = m_job;
            worker->cv.notify_one();
            return;
        }
    }
    StartWorker(std::move(job), m_job);
}

void CHostThread::join()
{
    if (!m_job) return;
    std::unique_lock<std::mutex> lock(m_job->mu);
    m_job->cv.wait(lock, [&] { return m_job->done; });
    lock.unlock();
    m_job.reset();
}

void PrestartHostThreads(size_t count)
{
    if (count == 0) return;
    // One new thread starts the others, so the caller pays for one start;
    // then it waits for jobs too.
    std::thread([count] {
        for (size_t i = 1; i < count; ++i) StartWorker(nullptr, nullptr);
        WorkerLoop(new SWorker);
    }).detach();
}

void EnsureHostThreadsAhead(size_t total)
{
    SPool& pool = Pool();
    size_t more = 0;
    {
        std::lock_guard<std::mutex> lock(pool.mu);
        if (pool.ensuredAhead >= total) return;
        more = total - pool.ensuredAhead;
        pool.ensuredAhead = total;
    }
    PrestartHostThreads(more);
}

size_t CountWaitingHostThreads()
{
    SPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mu);
    return pool.waiting.size();
}

}  // namespace host
