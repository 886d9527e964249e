#include "platform/host/HostThreads.h"

#include <pthread.h>

#include <chrono>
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
    std::thread thread;         // set under the pool's lock as it starts
    bool ended = false;         // under the pool's lock: it has left its loop
};

struct SPool {
    std::mutex mu;
    std::condition_variable changed;  // a thread started up or ended
    std::vector<SWorker*> waiting;
    std::vector<SWorker*> all;        // every thread of this process's pool
    size_t starting = 0;              // started and not yet in their loop
    bool ending = false;              // EndHostThreads is ending them
    size_t ensuredAhead = 0;   // threads asked for by EnsureHostThreadsAhead
    std::vector<SWorker*> parents;   // slots of the threads a fork left behind
};

SPool* NewPool();

SPool& Pool()
{
    static SPool* pool = NewPool();  // lives to process exit
    return *pool;
}

// A forked child has only the thread that forked: the kept threads, and
// those asked for ahead, stayed with the parent. The child forgets them, or
// a job handed to one would never run. Their slots are set aside as they
// are, not freed (a condition variable that had waiters in the parent
// cannot be destroyed, nor a thread object of a thread the child lacks).
// The fork waits until no thread of the pool is half started: one caught
// in the middle of its start may hold a lock of the thread library's (or
// of a sanitizer's) that the child would then wait for without end.
void LockPoolForFork()
{
    SPool& pool = Pool();
    std::unique_lock<std::mutex> lock(pool.mu);
    pool.changed.wait(lock, [&] { return pool.starting == 0; });
    lock.release();
}
void UnlockPoolAfterFork() { Pool().mu.unlock(); }
void ForgetParentThreads()
{
    SPool& pool = Pool();
    pool.parents.insert(pool.parents.end(), pool.all.begin(), pool.all.end());
    pool.all.clear();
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
    {
        std::lock_guard<std::mutex> lock(pool.mu);
        --pool.starting;
        pool.changed.notify_all();
        if (!worker->job) pool.waiting.push_back(worker);
    }
    for (;;) {
        std::function<void()> job;
        std::shared_ptr<SHostJob> state;
        {
            std::unique_lock<std::mutex> lock(pool.mu);
            worker->cv.wait(lock, [&] { return worker->job != nullptr || pool.ending; });
            if (!worker->job) {
                worker->ended = true;
                pool.changed.notify_all();
                return;
            }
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
            if (!pool.ending) pool.waiting.push_back(worker);
        }
        {
            std::lock_guard<std::mutex> lock(state->mu);
            state->done = true;
        }
        state->cv.notify_all();
    }
}

// A new thread under the pool's lock, so that no fork comes between its
// start and its record; `body` runs on it and ends in WorkerLoop.
template <class Body>
void StartThreadLocked(SPool& pool, SWorker* worker, Body body)
{
    ++pool.starting;
    pool.all.push_back(worker);
    worker->thread = std::thread(std::move(body));
}

// A new thread, with its first job or none; none while the pool is ending.
void StartWorker(std::function<void()> job, std::shared_ptr<SHostJob> state)
{
    SPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mu);
    if (!job && pool.ending) return;
    SWorker* worker = new SWorker;  // freed once its thread is joined
    worker->job = std::move(job);
    worker->state = std::move(state);
    StartThreadLocked(pool, worker, [worker] { WorkerLoop(worker); });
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
    SPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mu);
    if (pool.ending) return;
    SWorker* worker = new SWorker;
    StartThreadLocked(pool, worker, [count, worker] {
        for (size_t i = 1; i < count; ++i) StartWorker(nullptr, nullptr);
        WorkerLoop(worker);
    });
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

void EndHostThreads()
{
    SPool& pool = Pool();
    std::unique_lock<std::mutex> lock(pool.mu);
    pool.ending = true;
    for (SWorker* worker : pool.waiting) worker->cv.notify_one();
    pool.waiting.clear();
    // A job that does not end in time keeps its thread, left running.
    const auto allEnded = [&] {
        if (pool.starting != 0) return false;
        for (const SWorker* worker : pool.all)
            if (!worker->ended) return false;
        return true;
    };
    pool.changed.wait_for(lock, std::chrono::seconds(5), allEnded);
    std::vector<SWorker*> ended, running;
    for (SWorker* worker : pool.all) (worker->ended ? ended : running).push_back(worker);
    pool.all = running;
    pool.ensuredAhead = 0;
    pool.ending = false;
    lock.unlock();
    for (SWorker* worker : ended) {
        worker->thread.join();
        delete worker;
    }
}

size_t CountWaitingHostThreads()
{
    SPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mu);
    return pool.waiting.size();
}

}  // namespace host
