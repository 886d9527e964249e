#include "support/IopJob.h"

#include <gtest/gtest.h>

#include "platform/iop/IopKernel.h"

void IopJob::Entry(void* arg)
{
    IopJob* job = static_cast<IopJob*>(arg);
    struct Finish {
        IopJob* job;
        ~Finish()
        {
            std::shared_ptr<IopJob> keep = std::move(job->m_self);
            std::lock_guard<std::mutex> lock(job->m_mu);
            job->m_done = true;
            job->m_cv.notify_all();
        }
    } finish{job};
    job->m_fn();
}

void IopJob::Wait()
{
    std::unique_lock<std::mutex> lock(m_mu);
    m_cv.wait(lock, [&] { return m_done; });
}

bool IopJob::Done()
{
    std::lock_guard<std::mutex> lock(m_mu);
    return m_done;
}

std::shared_ptr<IopJob> StartOnIop(std::function<void()> fn, int32_t priority)
{
    auto job = std::make_shared<IopJob>();
    job->m_fn = std::move(fn);
    job->m_self = job;
    iop::iop_thread_t param;
    param.priority = priority;
    param.thread = &IopJob::Entry;
    const int32_t thread = iop::CreateThread(&param);
    EXPECT_GT(thread, 0);
    if (thread <= 0 || iop::StartThread(thread, job.get()) != iop::KE_OK) {
        ADD_FAILURE() << "cannot start an I/O-processor thread";
        job->m_self.reset();
        job->m_done = true;
    }
    return job;
}

void RunOnIop(std::function<void()> fn, int32_t priority)
{
    StartOnIop(std::move(fn), priority)->Wait();
}
