#include "platform/kernel/EeKernel.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/HostThreads.h"
#include "platform/kernel/HandlerChain.h"

namespace ee {
namespace {

// Thrown through a terminated thread's function to leave it.
struct ThreadUnwind {};

enum class TState { Dormant, Ready, Running, Waiting };

struct Thread {
    int32_t id = 0;
    ee_thread_t param;
    bool main = false;
    int32_t priority = 0;
    void* arg = nullptr;
    TState state = TState::Dormant;
    bool killed = false;       // terminated: leaves its function when lent the CPU
    bool hostRunning = false;  // its host thread is inside its job
    int32_t waitSema = 0;
    int32_t waitStatus = 0;
};

struct Sema {
    ee_sema_t param;
    int32_t count = 0;
    std::deque<Thread*> waiters;
};

thread_local Thread* tl_self = nullptr;  // set on the host threads of threads made here
thread_local bool tl_inHandler = false;

class Kernel {
public:
    std::mutex mu;
    std::condition_variable cv;  // every hand-over; few threads, so one for all
    std::map<int32_t, std::unique_ptr<Thread>> threads;
    std::vector<Thread*> ready;  // best priority first, FIFO within one
    Thread* current = nullptr;
    // A terminated thread leaving its function on the terminator's CPU.
    Thread* lentTo = nullptr;
    Thread* mainThread = nullptr;
    std::thread::id mainHost;
    int32_t nextThreadId = 1;
    std::map<int32_t, Sema> semas;
    int32_t nextSemaId = 1;
    bool interrupts = true;
    CHandlerChain<DmacHandler> handlers[kDmacChannels];
    uint32_t pending[kDmacChannels] = {};
    int32_t nextHandlerId = 1;
    uint32_t flushCount = 0;

    // The calling program thread, binding the main thread on first use; null
    // for a host thread outside the program.
    Thread* Self()
    {
        if (tl_self) return tl_self;
        if (mainThread) return std::this_thread::get_id() == mainHost ? mainThread : nullptr;
        auto t = std::make_unique<Thread>();
        t->id = nextThreadId++;
        t->main = true;
        t->priority = t->param.initialPriority = kMainThreadPriority;
        t->state = TState::Running;
        t->hostRunning = true;
        mainThread = t.get();
        mainHost = std::this_thread::get_id();
        if (!current && !lentTo) current = mainThread;
        else InsertReady(mainThread, false);
        threads.emplace(mainThread->id, std::move(t));
        return mainThread;
    }

    // Every call's entry: a terminated thread leaves here; the CPU takes the
    // completions that wait for it.
    Thread* Enter(std::unique_lock<std::mutex>& lock)
    {
        Thread* self = Self();
        if (self && self == current) {
            if (self->killed && std::uncaught_exceptions() == 0) throw ThreadUnwind{};
            Deliver(lock);
        }
        return self;
    }

    bool Runs(const Thread* self) const { return self && self == current && !tl_inHandler; }

    void Deliver(std::unique_lock<std::mutex>& lock)
    {
        if (tl_inHandler) return;
        for (int32_t channel = 0; channel < kDmacChannels && interrupts; ++channel) {
            while (pending[channel] > 0 && interrupts) {
                --pending[channel];
                const auto chain = handlers[channel].Entries();
                lock.unlock();
                tl_inHandler = true;
                CHandlerChain<DmacHandler>::Run(chain, channel);
                tl_inHandler = false;
                lock.lock();
            }
        }
    }

    void InsertReady(Thread* t, bool front)
    {
        auto it = ready.begin();
        while (it != ready.end() && (front ? (*it)->priority < t->priority : (*it)->priority <= t->priority)) ++it;
        ready.insert(it, t);
        t->state = TState::Ready;
    }

    // Hands a free CPU to the best ready thread.
    void Dispatch()
    {
        if (current || lentTo || ready.empty()) return;
        current = ready.front();
        ready.erase(ready.begin());
        current->state = TState::Running;
        cv.notify_all();
    }

    bool Granted(const Thread* self) const { return current == self || (self->killed && lentTo == self); }

    void WaitForCpu(Thread* self, std::unique_lock<std::mutex>& lock)
    {
        cv.wait(lock, [&] { return Granted(self); });
        if (self->killed && std::uncaught_exceptions() == 0) throw ThreadUnwind{};
    }

    int32_t Block(Thread* self, std::unique_lock<std::mutex>& lock)
    {
        self->state = TState::Waiting;
        current = nullptr;
        Dispatch();
        WaitForCpu(self, lock);
        return self->waitStatus;
    }

    // After a call that may have readied a thread: the caller gives way to a
    // better one; a call from outside the program hands a free CPU on.
    void AfterReady(Thread* self, std::unique_lock<std::mutex>& lock)
    {
        if (Runs(self)) {
            if (ready.empty() || ready.front()->priority >= self->priority) return;
            InsertReady(self, true);
            current = nullptr;
            Dispatch();
            WaitForCpu(self, lock);
        } else {
            Dispatch();
        }
    }

    // Removes a thread from whatever it waits in and leaves it dormant.
    void Unqueue(Thread* t)
    {
        std::erase(ready, t);
        if (t->waitSema) {
            auto s = semas.find(t->waitSema);
            if (s != semas.end()) std::erase(s->second.waiters, t);
            t->waitSema = 0;
        }
        t->state = TState::Dormant;
    }

    // Lends the CPU to a terminated thread until its host thread has left
    // the thread's function.
    void Unwind(Thread* t, std::unique_lock<std::mutex>& lock)
    {
        t->killed = true;
        lentTo = t;
        cv.notify_all();
        cv.wait(lock, [&] { return !t->hostRunning; });
    }

    void Finish(Thread* t)
    {
        t->hostRunning = false;
        if (current == t) current = nullptr;
        if (lentTo == t) lentTo = nullptr;
        Unqueue(t);
        Dispatch();
        cv.notify_all();
    }

    void Run(Thread* t)
    {
        {
            std::unique_lock<std::mutex> lock(mu);
            cv.wait(lock, [&] { return Granted(t); });
            if (t->killed) {
                Finish(t);
                return;
            }
        }
        tl_self = t;
        try {
            t->param.func(t->arg);
        } catch (const ThreadUnwind&) {
        }
        tl_self = nullptr;
        std::unique_lock<std::mutex> lock(mu);
        Finish(t);
    }

    Thread* Find(int32_t thid)
    {
        auto it = threads.find(thid);
        return it == threads.end() ? nullptr : it->second.get();
    }

    Sema* FindSema(int32_t semid)
    {
        auto it = semas.find(semid);
        return it == semas.end() ? nullptr : &it->second;
    }

    int32_t Signal(Thread* self, int32_t semid, bool mayYield, std::unique_lock<std::mutex>& lock)
    {
        Sema* s = FindSema(semid);
        if (!s) return -1;
        if (s->waiters.empty()) {
            if (s->count >= s->param.maxCount) return -1;
            ++s->count;
            return semid;
        }
        Thread* w = s->waiters.front();
        s->waiters.pop_front();
        w->waitSema = 0;
        w->waitStatus = semid;
        InsertReady(w, false);
        if (mayYield) AfterReady(self, lock);
        else Dispatch();
        return semid;
    }
};

Kernel& K()
{
    static Kernel* kernel = new Kernel;  // lives to process exit: parked threads wait on it
    return *kernel;
}

}  // namespace

// ---------------------------------------------------------------- threads

int32_t CreateThread(const ee_thread_t* param)
{
    if (!param || !param->func || param->initialPriority < 0 || param->initialPriority > kLowestThreadPriority)
        return -1;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.Enter(lock);
    auto t = std::make_unique<Thread>();
    t->id = k.nextThreadId++;
    t->param = *param;
    t->priority = param->initialPriority;
    const int32_t id = t->id;
    k.threads.emplace(id, std::move(t));
    return id;
}

int32_t StartThread(int32_t thid, void* arg)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = k.Enter(lock);
    Thread* t = k.Find(thid);
    if (!t || t->main || t->state != TState::Dormant || t->hostRunning) return -1;
    t->arg = arg;
    t->priority = t->param.initialPriority;
    t->killed = false;
    t->hostRunning = true;
    k.InsertReady(t, false);
    // The handle is dropped: the job ends by itself when the thread does.
    host::CHostThread([t] { K().Run(t); });
    k.AfterReady(self, lock);
    return thid;
}

int32_t TerminateThread(int32_t thid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = k.Enter(lock);
    Thread* t = k.Find(thid);
    // Only a running thread may end another: the one it ends is then parked.
    if (!t || t == self || t->main || !k.Runs(self) || t->state == TState::Dormant) return -1;
    k.Unqueue(t);
    k.Unwind(t, lock);
    return thid;
}

int32_t DeleteThread(int32_t thid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.Enter(lock);
    Thread* t = k.Find(thid);
    if (!t || t->main || t->state != TState::Dormant || t->hostRunning) return -1;
    k.threads.erase(thid);
    return thid;
}

int32_t GetThreadId()
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = k.Enter(lock);
    return self ? self->id : -1;
}

int32_t ReferThreadStatus(int32_t thid, ee_thread_status_t* status)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = k.Enter(lock);
    Thread* t = thid == 0 ? self : k.Find(thid);
    if (!t) return -1;
    int32_t bits = THS_DORMANT;
    switch (t->state) {
    case TState::Running: bits = THS_RUN; break;
    case TState::Ready: bits = THS_READY; break;
    case TState::Waiting: bits = THS_WAIT; break;
    case TState::Dormant: break;
    }
    if (status) {
        *status = ee_thread_status_t{};
        status->status = bits;
        status->func = t->param.func;
        status->stack = t->param.stack;
        status->stackSize = t->param.stackSize;
        status->gpReg = t->param.gpReg;
        status->initialPriority = t->param.initialPriority;
        status->currentPriority = t->priority;
        status->attr = t->param.attr;
        status->option = t->param.option;
        status->waitType = t->waitSema ? TSW_SEMA : TSW_NONE;
        status->waitId = t->waitSema;
    }
    return bits;
}

int32_t RotateThreadReadyQueue(int32_t priority)
{
    if (priority < 0 || priority > kLowestThreadPriority) return -1;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = k.Enter(lock);
    const auto first = std::find_if(k.ready.begin(), k.ready.end(),
                                    [&](const Thread* t) { return t->priority == priority; });
    if (first == k.ready.end()) return priority;
    if (k.Runs(self) && self->priority == priority) {
        k.InsertReady(self, false);
        k.current = nullptr;
        k.Dispatch();
        k.WaitForCpu(self, lock);
        return priority;
    }
    Thread* t = *first;
    k.ready.erase(first);
    k.InsertReady(t, false);
    return priority;
}

// ---------------------------------------------------------------- semaphores

int32_t CreateSema(const ee_sema_t* param)
{
    if (!param || param->maxCount < 1 || param->initCount < 0 || param->initCount > param->maxCount) return -1;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.Enter(lock);
    const int32_t id = k.nextSemaId++;
    Sema& s = k.semas[id];
    s.param = *param;
    s.count = param->initCount;
    return id;
}

int32_t DeleteSema(int32_t semid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = k.Enter(lock);
    Sema* s = k.FindSema(semid);
    if (!s) return -1;
    const std::deque<Thread*> waiters = std::move(s->waiters);
    k.semas.erase(semid);
    for (Thread* w : waiters) {
        w->waitSema = 0;
        w->waitStatus = -1;
        k.InsertReady(w, false);
    }
    k.AfterReady(self, lock);
    return semid;
}

int32_t SignalSema(int32_t semid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = k.Enter(lock);
    return k.Signal(self, semid, true, lock);
}

int32_t iSignalSema(int32_t semid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = k.Enter(lock);
    return k.Signal(self, semid, false, lock);
}

int32_t WaitSema(int32_t semid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = k.Enter(lock);
    Sema* s = k.FindSema(semid);
    if (!s) return -1;
    if (s->count > 0) {
        --s->count;
        return semid;
    }
    if (!k.Runs(self)) return -1;
    s->waiters.push_back(self);
    self->waitSema = semid;
    return k.Block(self, lock);
}

int32_t PollSema(int32_t semid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.Enter(lock);
    Sema* s = k.FindSema(semid);
    if (!s || s->count == 0) return -1;
    --s->count;
    return semid;
}

int32_t ReferSemaStatus(int32_t semid, ee_sema_t* status)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.Enter(lock);
    Sema* s = k.FindSema(semid);
    if (!s) return -1;
    if (status) {
        *status = s->param;
        status->count = s->count;
        status->waitThreads = int32_t(s->waiters.size());
    }
    return semid;
}

// ---------------------------------------------------------------- interrupts, cache, DMA

int32_t DI()
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.Enter(lock);
    const bool was = k.interrupts;
    k.interrupts = false;
    return was ? 1 : 0;
}

int32_t EI()
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = k.Enter(lock);
    const bool was = k.interrupts;
    k.interrupts = true;
    if (self && self == k.current) k.Deliver(lock);
    return was ? 0 : 1;
}

void FlushCache(int32_t)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.Enter(lock);
    ++k.flushCount;
}

int32_t AddDmacHandler(int32_t channel, DmacHandler handler, int32_t next)
{
    if (channel < 0 || channel >= kDmacChannels || !handler) return -1;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.Enter(lock);
    const int32_t id = k.nextHandlerId++;
    k.handlers[channel].Add(id, handler, next);
    return id;
}

int32_t RemoveDmacHandler(int32_t channel, int32_t handlerId)
{
    if (channel < 0 || channel >= kDmacChannels) return -1;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.Enter(lock);
    if (!k.handlers[channel].Remove(handlerId)) return -1;
    if (k.handlers[channel].Empty()) k.pending[channel] = 0;
    return 0;
}

void RaiseDmacCompletion(int32_t channel)
{
    if (channel < 0 || channel >= kDmacChannels) return;
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.mu);
    if (!k.handlers[channel].Empty()) ++k.pending[channel];
}

// ---------------------------------------------------------------- test seams

uint32_t GetFlushCacheCount()
{
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.mu);
    return k.flushCount;
}

uint32_t GetDmacHandlerCount(int32_t channel)
{
    if (channel < 0 || channel >= kDmacChannels) return 0;
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.mu);
    return uint32_t(k.handlers[channel].Size());
}

bool AreInterruptsEnabled()
{
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.mu);
    return k.interrupts;
}

void ResetEeKernel()
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    // A thread made here that holds the CPU leaves at its next kernel call.
    for (auto& entry : k.threads)
        if (!entry.second->main) entry.second->killed = true;
    k.cv.wait(lock, [&] { return !k.current || k.current->main; });
    // Out of every queue first, so that none is handed the CPU meanwhile;
    // then each leaves its function in turn.
    for (auto& entry : k.threads)
        if (!entry.second->main) k.Unqueue(entry.second.get());
    for (auto& entry : k.threads) {
        Thread* t = entry.second.get();
        if (!t->main && t->hostRunning) k.Unwind(t, lock);
    }
    k.threads.clear();
    k.ready.clear();
    k.current = nullptr;
    k.mainThread = nullptr;
    k.mainHost = std::thread::id();
    k.nextThreadId = 1;
    k.semas.clear();
    k.nextSemaId = 1;
    k.interrupts = true;
    for (int32_t channel = 0; channel < kDmacChannels; ++channel) {
        k.handlers[channel].Clear();
        k.pending[channel] = 0;
    }
    k.nextHandlerId = 1;
    k.flushCount = 0;
}

}  // namespace ee
