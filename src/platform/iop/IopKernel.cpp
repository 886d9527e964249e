#include "platform/iop/IopKernel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/host/BriefSpin.h"
#include "platform/host/HostThreads.h"
#include "platform/host/Settings.h"

namespace iop {
namespace {

// Thrown through a thread's function to end it (ExitThread, reset).
struct ThreadUnwind {};

enum class TState { Dormant, Ready, Running, Waiting };

enum class WaitKind { None, Sema, EventFlag, Delay, Sleep };

struct Thread {
    int32_t id = 0;
    iop_thread_t param;
    int32_t priority = 0;
    void* arg = nullptr;
    TState state = TState::Dormant;
    std::condition_variable cv;
    // Counts the wake-ups sent to cv, so a waiter polling before it sleeps
    // sees one without the kernel's lock.
    std::atomic<uint32_t> signals{0};
    bool pollsWaits = false;    // PollBeforeSleeping
    // Its last delay on a clock stepped from outside ended within a brief
    // poll: the steps come back to back (a fixed-step run), so the next such
    // delay is polled for before sleeping; steps paced in real time are not.
    bool stepsBackToBack = true;
    // Run in place by a caller's host thread (RunSemaWaiterInPlace): the
    // thread's own host thread waits meanwhile.
    bool borrowed = false;
    // A host thread is in WaitForCpu for the thread.
    bool parked = false;
    // The thread waits on a delay of the real clock and its host thread
    // sleeps until the delay falls due, readying it itself, so the timer
    // thread need not wake for it.
    bool keepsTime = false;
    // The semaphore whose signal gave the thread its last wake-up, until a
    // host thread goes on as the thread (0: none).
    int32_t wokenFromSema = 0;
    bool killed = false;
    bool unwinding = false;     // terminated; its host thread has still to leave
    bool deleted = false;       // deleted while unwinding: freed when it has left
    WaitKind wait = WaitKind::None;
    int32_t waitId = 0;
    uint32_t waitBits = 0;
    uint32_t waitMode = 0;
    uint32_t* waitResult = nullptr;
    int32_t waitStatus = 0;
    uint64_t wakeTime = 0;
    int32_t wakeupCount = 0;
};

struct Sema {
    iop_sema_t param;
    int32_t count = 0;
    std::deque<Thread*> waiters;
};

struct EventFlag {
    iop_event_t param;
    uint32_t pattern = 0;
    std::deque<Thread*> waiters;
};

// Work a stepper outside the processor does at each quiet point
// (RunWhenIopSettles), one piece at a time.
struct SettleJob {
    const std::function<bool()>* piece = nullptr;
    bool busy = false;          // a host thread runs a piece
    bool done = false;          // a piece answered false
    uint64_t pieces = 0;        // pieces run, so the stepper sees progress
    bool stepperWaits = false;  // the stepper waits for a running piece's end
};

thread_local Thread* tl_self = nullptr;
thread_local bool tl_inInterrupt = false;
// The host thread runs an I/O-processor thread in place of its own host
// thread.
thread_local bool tl_borrowing = false;

bool FlagSatisfied(uint32_t pattern, uint32_t bits, uint32_t mode)
{
    return (mode & WEF_OR) ? (pattern & bits) != 0 : (pattern & bits) == bits;
}

void ApplyFlagClear(uint32_t& pattern, uint32_t bits, uint32_t mode)
{
    if (mode & WEF_CLEAR) pattern = 0;
    else if (mode & WEF_CLEARPAT) pattern &= ~bits;
}

class Kernel {
public:
    std::mutex mu;
    std::map<int32_t, std::unique_ptr<Thread>> threads;
    // Threads deleted before their host thread had left their function.
    std::vector<std::unique_ptr<Thread>> departed;
    int32_t unwinding = 0;      // terminated threads still to leave
    std::vector<host::CHostThread> osThreads;
    // Best priority first, FIFO within a priority. A vector, so that
    // threads going to and fro between waiting and ready (every remote
    // call) take nothing from the heap once it has held them all.
    std::vector<Thread*> ready;
    Thread* current = nullptr;
    bool interruptActive = false;
    int32_t interruptWaiters = 0;
    std::condition_variable interruptCv;
    std::condition_variable idleCv;
    // The stepper's job while it steps (nullptr otherwise), and where the
    // stepper waits for its next piece or its end.
    SettleJob* settle = nullptr;
    std::condition_variable settleCv;
    // Set while a thread that blocks dispatches: its host thread, about to
    // park, runs the stepper's next piece itself when the processor has
    // settled, so the stepper is not woken for it.
    bool blockerTakesSettle = false;
    // Counts the notifications of idleCv, so a waiter for the quiet point
    // polling before it sleeps sees one without the kernel's lock.
    std::atomic<uint32_t> idleSignals{0};
    std::map<int32_t, Sema> semas;
    std::map<int32_t, EventFlag> flags;
    int32_t nextId = 1;
    std::multimap<uint64_t, Thread*> timers;
    // Nodes of timers that fell due or were cancelled, kept for the next
    // delay: a thread that waits every millisecond (a yield loop alone at
    // its priority) then takes nothing from the heap.
    std::vector<std::multimap<uint64_t, Thread*>::node_type> spareTimers;

    void AddTimer(uint64_t when, Thread* t)
    {
        if (spareTimers.empty()) {
            timers.emplace(when, t);
            return;
        }
        auto node = std::move(spareTimers.back());
        spareTimers.pop_back();
        node.key() = when;
        node.mapped() = t;
        timers.insert(std::move(node));
    }

    void RemoveTimer(std::multimap<uint64_t, Thread*>::iterator it) { spareTimers.push_back(timers.extract(it)); }

    bool virtualClock = false;
    bool autoAdvance = false;
    uint64_t virtualNow = 0;
    std::chrono::steady_clock::time_point realBase = std::chrono::steady_clock::now();
    host::CHostThread timerThread;
    std::condition_variable timerCv;
    bool timerStop = false;
    // The time the timer thread sleeps until (kNever: until it is told),
    // 0 while it is awake or starting and so looks at the timers anyway.
    static constexpr uint64_t kNever = UINT64_MAX;
    uint64_t timerSleepsUntil = 0;

    bool cpuIntr = false;
    std::set<int32_t> enabledIrqs;

    std::mutex consoleMu;
    std::string console;
    bool echo = false;

    Kernel()
    {
        echo = host::IsSettingOn("ZOV_IOP_ECHO");
        // Held for short steps only, by threads that hand the CPU back and
        // forth.
        host::MakeMutexAdaptive(mu);
        // The boot's threads (its services, the modules' threads, the
        // timer) find host threads waiting instead of starting each anew.
        host::EnsureHostThreadsAhead(kBootHostThreads);
    }

    uint64_t Now() const
    {
        if (virtualClock) return virtualNow;
        return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::steady_clock::now() - realBase)
                            .count());
    }

    void InsertReady(Thread* t, bool front)
    {
        auto it = ready.begin();
        while (it != ready.end() &&
               (front ? (*it)->priority < t->priority : (*it)->priority <= t->priority))
            ++it;
        ready.insert(it, t);
        t->state = TState::Ready;
    }

    void RemoveFromWait(Thread* t)
    {
        if (t->wait == WaitKind::Sema) {
            auto s = semas.find(t->waitId);
            if (s != semas.end()) std::erase(s->second.waiters, t);
        } else if (t->wait == WaitKind::EventFlag) {
            auto f = flags.find(t->waitId);
            if (f != flags.end()) std::erase(f->second.waiters, t);
        } else if (t->wait == WaitKind::Delay) {
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second == t) {
                    RemoveTimer(it);
                    break;
                }
        }
        t->wait = WaitKind::None;
    }

    void Wake(Thread* t, int32_t status)
    {
        t->wokenFromSema = t->wait == WaitKind::Sema && status == KE_OK ? t->waitId : 0;
        RemoveFromWait(t);
        t->waitStatus = status;
        InsertReady(t, false);
    }

    void ExpireTimers()
    {
        const uint64_t now = Now();
        while (!timers.empty() && timers.begin()->first <= now) {
            Thread* t = timers.begin()->second;
            RemoveTimer(timers.begin());
            t->wait = WaitKind::None;
            t->waitStatus = KE_OK;
            InsertReady(t, false);
        }
    }

    bool Quiet() const
    {
        if (current || interruptActive || interruptWaiters > 0 || !ready.empty() || unwinding > 0) return false;
        if (timers.empty()) return true;
        if (virtualClock && autoAdvance) return false;
        return timers.begin()->first > Now();
    }

    // Hands a free CPU to a waiting interrupt or the best ready thread.
    void Dispatch()
    {
        if (current || interruptActive) return;
        if (interruptWaiters > 0) {
            interruptCv.notify_all();
            return;
        }
        if (unwinding > 0) {
            // A terminated thread takes the free processor to leave first.
            NotifyKilled();
            return;
        }
        for (;;) {
            ExpireTimers();
            if (!ready.empty()) {
                Thread* t = ready.front();
                ready.erase(ready.begin());
                t->state = TState::Running;
                current = t;
                Signal(t);
                return;
            }
            if (virtualClock && autoAdvance && !timers.empty()) {
                virtualNow = std::max(virtualNow, timers.begin()->first);
                continue;
            }
            break;
        }
        NotifyIdle();
        if (settle && !settle->busy && !blockerTakesSettle) settleCv.notify_all();
        if (!virtualClock && !timers.empty()) EnsureTimerThread();
    }

    // Whether the calling host thread, parked for the thread self, may run
    // the stepper's next piece now: the processor has settled, no piece
    // runs, and the host thread is the thread's own (not one running it in
    // place, nor an interrupt).
    bool MayRunSettlePiece(const Thread* self) const
    {
        return settle && !settle->busy && !settle->done && !tl_borrowing && !tl_inInterrupt && !self->killed &&
               Quiet();
    }

    // Runs the stepper's next piece on the calling host thread, as a caller
    // outside the processor (no thread's context), without the lock.
    void RunSettlePiece(std::unique_lock<std::mutex>& lock)
    {
        SettleJob& job = *settle;
        job.busy = true;
        Thread* const self = tl_self;
        tl_self = nullptr;
        lock.unlock();
        bool more = false;
        try {
            more = (*job.piece)();
        } catch (...) {
            // Thrown on a module thread's host thread, it would unwind that
            // thread's wait, which nothing there expects: the process ends.
            std::terminate();
        }
        lock.lock();
        tl_self = self;
        job.busy = false;
        ++job.pieces;
        if (!more) job.done = true;
        // The stepper is woken for its job's end, or when it waits for this
        // piece's; otherwise it sleeps on while other host threads step.
        if (job.done || job.stepperWaits) settleCv.notify_all();
    }

    void NotifyIdle()
    {
        idleSignals.fetch_add(1, std::memory_order_release);
        idleCv.notify_all();
    }

    // The first delay that no parked host thread keeps itself, kNever for
    // none.
    uint64_t NextUnkeptDeadline() const
    {
        for (const auto& [when, t] : timers)
            if (!t->keepsTime) return when;
        return kNever;
    }

    // Whether the calling host thread, parked for the thread, sleeps until
    // the thread's delay falls due instead of until it is woken.
    bool KeepsOwnTime(const Thread* self) const
    {
        return !virtualClock && self->state == TState::Waiting && self->wait == WaitKind::Delay &&
               self->borrowed == tl_borrowing;
    }

    // After a call that may have readied threads from outside any thread.
    void AfterExternalChange()
    {
        if (!current && !interruptActive) Dispatch();
    }

    // The thread is dormant from here on; its host thread leaves the
    // function when it next may take the processor.
    void Terminate(Thread* t)
    {
        RemoveFromWait(t);
        std::erase(ready, t);
        t->state = TState::Dormant;
        t->killed = true;
        t->unwinding = true;
        ++unwinding;
    }

    void NotifyKilled()
    {
        for (auto& entry : threads)
            if (entry.second->killed) Signal(entry.second.get());
        for (auto& t : departed) Signal(t.get());
    }

    static void Signal(Thread* t)
    {
        t->signals.fetch_add(1, std::memory_order_release);
        t->cv.notify_all();
    }

    // Whether the calling host thread may go on as the thread: the CPU is
    // the thread's, or the thread is killed and takes the free CPU to unwind.
    // While another host thread runs the thread in place, the thread's own
    // host thread does not.
    bool Granted(const Thread* self) const
    {
        if (self->borrowed != tl_borrowing) return false;
        return current == self || (self->killed && !current && !interruptActive);
    }

    // Waits until the CPU is the thread's; a killed thread takes the free CPU
    // to unwind, one at a time.
    // A thread that polls its waits (a remote call's server between calls)
    // watches for its wake-up a little before it sleeps, and so does one
    // delayed on a clock stepped from outside: the next step comes as soon as
    // the stepper has seen the processor settle.
    // A thread delayed on the real clock sleeps until its delay falls due and
    // readies itself then (and whatever else is due), rather than the timer
    // thread waking to do it and then waking it.
    void WaitForCpu(Thread* self, std::unique_lock<std::mutex>& lock)
    {
        const auto granted = [&] { return Granted(self); };
        self->parked = true;
        const bool stepped = virtualClock && !autoAdvance && self->wait == WaitKind::Delay;
        const uint64_t waitStart = stepped ? host::SpinClockNanos() : 0;
        // The processor has settled and a stepper waits for it: this host
        // thread does the stepper's next piece (a step of the clock readies
        // this thread again, mostly) instead of waking the stepper and
        // sleeping until the stepper wakes it.
        while (!granted() && MayRunSettlePiece(self)) RunSettlePiece(lock);
        if ((self->pollsWaits || (stepped && self->stepsBackToBack)) && !granted() && !settle) {
            const uint32_t seen = self->signals.load(std::memory_order_relaxed);
            lock.unlock();
            host::SpinBriefly([&] { return self->signals.load(std::memory_order_acquire) != seen; });
            lock.lock();
        }
        while (!granted()) {
            if (MayRunSettlePiece(self)) {
                RunSettlePiece(lock);
                continue;
            }
            if (!KeepsOwnTime(self)) {
                self->cv.wait(lock);
                continue;
            }
            self->keepsTime = true;
            self->cv.wait_until(lock, realBase + std::chrono::microseconds(self->wakeTime));
            self->keepsTime = false;
            if (!virtualClock && !timers.empty() && timers.begin()->first <= Now()) {
                ExpireTimers();
                AfterExternalChange();
            }
        }
        self->keepsTime = false;
        self->parked = false;
        if (stepped)
            self->stepsBackToBack =
                host::SpinClockNanos() - waitStart <= 2 * uint64_t(host::kBriefSpinLimit.count());
        self->wokenFromSema = 0;
        if (self->killed) {
            current = self;
            self->state = TState::Running;
            if (std::uncaught_exceptions() == 0) throw ThreadUnwind{};
        }
    }

    int32_t Block(Thread* self, std::unique_lock<std::mutex>& lock)
    {
        self->state = TState::Waiting;
        // Its host thread keeps the delay's time from here on (WaitForCpu):
        // the dispatch below need not wake the timer thread for it.
        self->keepsTime = KeepsOwnTime(self);
        current = nullptr;
        blockerTakesSettle = settle && !tl_borrowing && !tl_inInterrupt && !self->killed;
        Dispatch();
        blockerTakesSettle = false;
        WaitForCpu(self, lock);
        return self->waitStatus;
    }

    // At every kernel call of a running thread: give the CPU up when an
    // interrupt waits or a better thread is ready.
    void YieldIfNeeded(Thread* self, std::unique_lock<std::mutex>& lock)
    {
        if (!self || current != self) return;
        if (self->killed) {
            if (std::uncaught_exceptions() == 0) throw ThreadUnwind{};
            return;
        }
        if (!virtualClock) ExpireTimers();
        const bool better = !ready.empty() && ready.front()->priority < self->priority;
        if (interruptWaiters == 0 && !better) return;
        InsertReady(self, true);
        current = nullptr;
        Dispatch();
        WaitForCpu(self, lock);
    }

    // A call that may ready threads: yield when on a thread, else dispatch.
    void AfterChange(std::unique_lock<std::mutex>& lock)
    {
        if (tl_self && current == tl_self) YieldIfNeeded(tl_self, lock);
        else AfterExternalChange();
    }

    // Wakes the timer thread only when it would sleep past a delay that no
    // parked thread keeps; starts it for the first such delay.
    void EnsureTimerThread()
    {
        const uint64_t next = NextUnkeptDeadline();
        if (next == kNever) return;
        if (!timerThread.joinable()) timerThread = host::CHostThread([this] { TimerLoop(); });
        else if (next < timerSleepsUntil) timerCv.notify_all();
    }

    void TimerLoop()
    {
        std::unique_lock<std::mutex> lock(mu);
        while (!timerStop) {
            const uint64_t next = virtualClock ? kNever : NextUnkeptDeadline();
            timerSleepsUntil = next;
            if (next == kNever) timerCv.wait(lock);
            else timerCv.wait_until(lock, realBase + std::chrono::microseconds(next));
            timerSleepsUntil = 0;
            if (timerStop) break;
            if (!virtualClock && !timers.empty() && timers.begin()->first <= Now()) {
                ExpireTimers();
                AfterExternalChange();
            }
        }
    }

    Thread* FindThread(int32_t thid)
    {
        auto it = threads.find(thid);
        return it == threads.end() ? nullptr : it->second.get();
    }

    void Finish(Thread* t)
    {
        RemoveFromWait(t);
        std::erase(ready, t);
        t->state = TState::Dormant;
        if (t->unwinding) --unwinding;
        t->unwinding = false;
        if (current == t) current = nullptr;
        if (t->deleted) std::erase_if(departed, [t](const std::unique_ptr<Thread>& d) { return d.get() == t; });
        NotifyKilled();
        Dispatch();
        NotifyIdle();
    }

    void Run(Thread* t)
    {
        // The host thread goes on to other jobs when this one has ended.
        struct SelfScope {
            explicit SelfScope(Thread* t) { tl_self = t; }
            ~SelfScope() { tl_self = nullptr; }
        } self(t);
        {
            std::unique_lock<std::mutex> lock(mu);
            t->cv.wait(lock, [&] { return Granted(t); });
            if (t->killed) {
                Finish(t);
                return;
            }
        }
        try {
            t->param.thread(t->arg);
        } catch (const ThreadUnwind&) {
        }
        std::unique_lock<std::mutex> lock(mu);
        Finish(t);
    }
};

Kernel& K()
{
    static Kernel* kernel = new Kernel;  // lives to process exit; reset joins
    return *kernel;
}

int32_t SignalLocked(Kernel& k, int32_t semid)
{
    auto it = k.semas.find(semid);
    if (it == k.semas.end()) return KE_UNKNOWN_SEMID;
    Sema& s = it->second;
    if (!s.waiters.empty()) {
        k.Wake(s.waiters.front(), KE_OK);
        return KE_OK;
    }
    if (s.count >= s.param.max) return KE_SEMA_OVF;
    ++s.count;
    return KE_OK;
}

int32_t SetFlagLocked(Kernel& k, int32_t evfid, uint32_t bits)
{
    auto it = k.flags.find(evfid);
    if (it == k.flags.end()) return KE_UNKNOWN_EVFID;
    EventFlag& f = it->second;
    f.pattern |= bits;
    std::vector<Thread*> waiters(f.waiters.begin(), f.waiters.end());
    for (Thread* w : waiters) {
        if (!FlagSatisfied(f.pattern, w->waitBits, w->waitMode)) continue;
        if (w->waitResult) *w->waitResult = f.pattern;
        ApplyFlagClear(f.pattern, w->waitBits, w->waitMode);
        k.Wake(w, KE_OK);
    }
    return KE_OK;
}

}  // namespace

// ---------------------------------------------------------------- threads

int32_t CreateThread(const iop_thread_t* param)
{
    if (!param || !param->thread) return KE_ILLEGAL_ENTRY;
    if (param->priority < kHighestPriority || param->priority > kLowestPriority) return KE_ILLEGAL_PRIORITY;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    auto t = std::make_unique<Thread>();
    t->id = k.nextId++;
    t->param = *param;
    t->priority = param->priority;
    const int32_t id = t->id;
    k.threads.emplace(id, std::move(t));
    k.YieldIfNeeded(tl_self, lock);
    return id;
}

int32_t DeleteThread(int32_t thid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* t = k.FindThread(thid);
    if (!t) return KE_UNKNOWN_THID;
    if (t->state != TState::Dormant) return KE_NOT_DORMANT;
    auto it = k.threads.find(thid);
    if (t->unwinding) {
        t->deleted = true;
        k.departed.push_back(std::move(it->second));
    }
    k.threads.erase(it);
    return KE_OK;
}

int32_t TerminateThread(int32_t thid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* t = k.FindThread(thid);
    if (!t) return KE_UNKNOWN_THID;
    if (t == tl_self) return KE_ILLEGAL_CONTEXT;
    if (t->state == TState::Dormant) return KE_DORMANT;
    k.Terminate(t);
    k.NotifyKilled();
    k.AfterChange(lock);
    return KE_OK;
}

int32_t StartThread(int32_t thid, void* arg)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* t = k.FindThread(thid);
    if (!t) return KE_UNKNOWN_THID;
    if (t->state != TState::Dormant || t->unwinding) return KE_NOT_DORMANT;
    t->arg = arg;
    t->priority = t->param.priority;
    t->killed = false;
    t->wakeupCount = 0;
    k.InsertReady(t, false);
    k.osThreads.emplace_back([t] { K().Run(t); });
    k.AfterChange(lock);
    return KE_OK;
}

void ExitThread()
{
    throw ThreadUnwind{};
}

int32_t GetThreadId()
{
    return tl_self ? tl_self->id : KE_ILLEGAL_CONTEXT;
}

int32_t GetThreadPriority(int32_t thid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* t = thid == 0 ? tl_self : k.FindThread(thid);
    return t ? t->priority : KE_UNKNOWN_THID;
}

int32_t ReferThreadStatus(int32_t thid, iop_thread_info_t* info)
{
    if (QueryIntrContext()) return KE_ILLEGAL_CONTEXT;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* t = thid == 0 ? tl_self : k.FindThread(thid);
    if (!t) return KE_UNKNOWN_THID;
    if (info) {
        int32_t status = THS_DORMANT;
        switch (t->state) {
        case TState::Running: status = THS_RUN; break;
        case TState::Ready: status = THS_READY; break;
        case TState::Waiting: status = THS_WAIT; break;
        case TState::Dormant: status = THS_DORMANT; break;
        }
        int32_t waitType = 0;
        if (t->state == TState::Waiting) {
            switch (t->wait) {
            case WaitKind::Sleep: waitType = TSW_SLEEP; break;
            case WaitKind::Delay: waitType = TSW_DELAY; break;
            case WaitKind::Sema: waitType = TSW_SEMA; break;
            case WaitKind::EventFlag: waitType = TSW_EVENTFLAG; break;
            case WaitKind::None: break;
            }
        }
        *info = {t->param.attr, t->param.option, status, t->param.stacksize, t->param.priority, t->priority,
                 waitType, waitType == TSW_SEMA || waitType == TSW_EVENTFLAG ? t->waitId : 0, t->wakeupCount};
    }
    return KE_OK;
}

int32_t ChangeThreadPriority(int32_t thid, int32_t priority)
{
    if (priority < kHighestPriority || priority > kLowestPriority) return KE_ILLEGAL_PRIORITY;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* t = thid == 0 ? tl_self : k.FindThread(thid);
    if (!t) return KE_UNKNOWN_THID;
    t->priority = priority;
    if (t->state == TState::Ready) {
        std::erase(k.ready, t);
        k.InsertReady(t, false);
    }
    k.AfterChange(lock);
    return KE_OK;
}

void PollBeforeSleeping()
{
    if (!tl_self) return;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    tl_self->pollsWaits = true;
}

namespace {
bool RunBorrowed(Kernel& k, std::unique_lock<std::mutex>& lock, Thread* t, int32_t semid,
                 const std::function<void()>& afterWait);
}  // namespace

bool RunSemaWaiterInPlace(int32_t semid, int32_t thid, const std::function<void()>& afterWait)
{
    if (tl_self || tl_inInterrupt || tl_borrowing) return false;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    // Only when a signal would hand the waiter the free CPU at once: no
    // thread runs, no interrupt waits, none unwinds, and the waiter is better
    // than every ready thread, those a delay that falls due now readies
    // included (the dispatch after a signal readies them first too).
    if (k.current || k.interruptActive || k.interruptWaiters > 0 || k.unwinding > 0) return false;
    auto it = k.semas.find(semid);
    if (it == k.semas.end() || it->second.waiters.empty()) return false;
    Thread* t = it->second.waiters.front();
    if (t->id != thid || t->killed || t->unwinding) return false;
    k.ExpireTimers();
    if (!k.ready.empty() && k.ready.front()->priority <= t->priority) return false;
    // The signal: the waiter leaves its wait and takes the CPU.
    k.RemoveFromWait(t);
    t->waitStatus = KE_OK;
    t->state = TState::Running;
    t->borrowed = true;
    k.current = t;
    return RunBorrowed(k, lock, t, semid, afterWait);
}

bool RunWokenSemaWaiterInPlace(int32_t semid, int32_t thid, const std::function<void()>& afterWait)
{
    if (tl_self || tl_inInterrupt || tl_borrowing) return false;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* t = k.FindThread(thid);
    // Only while the CPU is the thread's for that signal and its own host
    // thread has still to wake and go on.
    if (!t || k.current != t || !t->parked || t->borrowed || t->killed || t->unwinding ||
        t->wokenFromSema != semid)
        return false;
    t->wokenFromSema = 0;
    t->borrowed = true;
    return RunBorrowed(k, lock, t, semid, afterWait);
}

namespace {

// Runs afterWait as the thread t, whose CPU the calling host thread has
// just taken in place of the thread's own host thread; the thread then
// waits on the semaphore again (or goes on at once on its own host thread
// when the semaphore was signalled meanwhile).
bool RunBorrowed(Kernel& k, std::unique_lock<std::mutex>& lock, Thread* t, int32_t semid,
                 const std::function<void()>& afterWait)
{
    lock.unlock();
    tl_self = t;
    tl_borrowing = true;
    bool exited = false;
    try {
        afterWait();
    } catch (const ThreadUnwind&) {
        exited = true;   // ended (ExitThread) or killed meanwhile
    } catch (...) {
        // As on the thread's own host thread: nothing catches it there.
        std::terminate();
    }
    tl_self = nullptr;
    tl_borrowing = false;
    lock.lock();
    t->borrowed = false;
    if (exited || t->killed) {
        // The thread's own host thread leaves its function, as a thread
        // terminated from outside does.
        if (!t->killed) k.Terminate(t);
        if (k.current == t) k.current = nullptr;
        k.NotifyKilled();
        k.Dispatch();
        return true;
    }
    // The thread waits on the semaphore again, as its loop does; its own host
    // thread, still in the first wait, goes on when that wait ends.
    auto again = k.semas.find(semid);
    if (again == k.semas.end()) {
        t->waitStatus = KE_UNKNOWN_SEMID;
        Kernel::Signal(t);
        return true;
    }
    Sema& s = again->second;
    if (s.count > 0) {
        --s.count;
        t->waitStatus = KE_OK;
        Kernel::Signal(t);
        return true;
    }
    s.waiters.push_back(t);
    t->wait = WaitKind::Sema;
    t->waitId = semid;
    t->state = TState::Waiting;
    k.current = nullptr;
    k.Dispatch();
    return true;
}

}  // namespace

int32_t RotateThreadReadyQueue(int32_t priority)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = tl_self;
    if (!self || k.current != self) return KE_ILLEGAL_CONTEXT;
    if (priority == 0) priority = self->priority;
    if (priority != self->priority) {
        // Rotate another level: its first ready thread goes to its end.
        for (auto it = k.ready.begin(); it != k.ready.end(); ++it)
            if ((*it)->priority == priority) {
                Thread* t = *it;
                k.ready.erase(it);
                k.InsertReady(t, false);
                break;
            }
        k.YieldIfNeeded(self, lock);
        return KE_OK;
    }
    const bool peer = std::any_of(k.ready.begin(), k.ready.end(),
                                  [&](const Thread* t) { return t->priority == priority; });
    if (!peer) {
        // Alone at its priority: a loop that only yields waits, like a
        // delay, for the clock's next whole millisecond, so it makes one
        // pass per millisecond and leaves the processor settled meanwhile.
        self->wait = WaitKind::Delay;
        self->wakeTime = (k.Now() / 1000 + 1) * 1000;
        k.AddTimer(self->wakeTime, self);
        k.Block(self, lock);
        return KE_OK;
    }
    k.InsertReady(self, false);
    k.current = nullptr;
    k.Dispatch();
    k.WaitForCpu(self, lock);
    return KE_OK;
}

int32_t DelayThread(uint32_t usec)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = tl_self;
    if (!self || k.current != self) return KE_ILLEGAL_CONTEXT;
    self->wait = WaitKind::Delay;
    self->wakeTime = k.Now() + usec;
    k.AddTimer(self->wakeTime, self);
    return k.Block(self, lock);
}

int32_t SleepThread()
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* self = tl_self;
    if (!self || k.current != self) return KE_ILLEGAL_CONTEXT;
    if (self->wakeupCount > 0) {
        --self->wakeupCount;
        k.YieldIfNeeded(self, lock);
        return KE_OK;
    }
    self->wait = WaitKind::Sleep;
    return k.Block(self, lock);
}

namespace {
int32_t WakeupLocked(Kernel& k, int32_t thid)
{
    Thread* t = k.FindThread(thid);
    if (!t) return KE_UNKNOWN_THID;
    if (t->state == TState::Dormant) return KE_DORMANT;
    if (t->state == TState::Waiting && t->wait == WaitKind::Sleep) k.Wake(t, KE_OK);
    else ++t->wakeupCount;
    return KE_OK;
}
}  // namespace

int32_t WakeupThread(int32_t thid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    const int32_t result = WakeupLocked(k, thid);
    k.AfterChange(lock);
    return result;
}

int32_t iWakeupThread(int32_t thid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    const int32_t result = WakeupLocked(k, thid);
    if (!tl_self) k.AfterExternalChange();
    return result;
}

int32_t ReleaseWaitThread(int32_t thid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    Thread* t = k.FindThread(thid);
    if (!t) return KE_UNKNOWN_THID;
    if (t->state != TState::Waiting) return KE_ERROR;
    k.Wake(t, KE_RELEASE_WAIT);
    k.AfterChange(lock);
    return KE_OK;
}

// ------------------------------------------------------------- semaphores

int32_t CreateSema(const iop_sema_t* param)
{
    if (!param || param->initial < 0 || param->max < 1 || param->initial > param->max) return KE_ERROR;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    const int32_t id = k.nextId++;
    Sema& s = k.semas[id];
    s.param = *param;
    s.count = param->initial;
    k.YieldIfNeeded(tl_self, lock);
    return id;
}

int32_t DeleteSema(int32_t semid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    auto it = k.semas.find(semid);
    if (it == k.semas.end()) return KE_UNKNOWN_SEMID;
    std::vector<Thread*> waiters(it->second.waiters.begin(), it->second.waiters.end());
    for (Thread* w : waiters) k.Wake(w, KE_WAIT_DELETE);
    k.semas.erase(semid);
    k.AfterChange(lock);
    return KE_OK;
}

int32_t SignalSema(int32_t semid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    const int32_t result = SignalLocked(k, semid);
    k.AfterChange(lock);
    return result;
}

int32_t iSignalSema(int32_t semid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    const int32_t result = SignalLocked(k, semid);
    if (!tl_self) k.AfterExternalChange();
    return result;
}

int32_t WaitSema(int32_t semid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    auto it = k.semas.find(semid);
    if (it == k.semas.end()) return KE_UNKNOWN_SEMID;
    Sema& s = it->second;
    if (s.count > 0) {
        --s.count;
        k.YieldIfNeeded(tl_self, lock);
        return KE_OK;
    }
    Thread* self = tl_self;
    if (!self || k.current != self) return KE_ILLEGAL_CONTEXT;
    s.waiters.push_back(self);
    self->wait = WaitKind::Sema;
    self->waitId = semid;
    return k.Block(self, lock);
}

int32_t PollSema(int32_t semid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    auto it = k.semas.find(semid);
    if (it == k.semas.end()) return KE_UNKNOWN_SEMID;
    if (it->second.count == 0) {
        k.YieldIfNeeded(tl_self, lock);
        return KE_SEMA_ZERO;
    }
    --it->second.count;
    k.YieldIfNeeded(tl_self, lock);
    return KE_OK;
}

int32_t ReferSemaStatus(int32_t semid, iop_sema_info_t* info)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    auto it = k.semas.find(semid);
    if (it == k.semas.end()) return KE_UNKNOWN_SEMID;
    if (info) {
        const Sema& s = it->second;
        *info = {s.param.attr, s.param.option, s.param.initial, s.param.max, s.count,
                 int32_t(s.waiters.size())};
    }
    return KE_OK;
}

// ------------------------------------------------------------ event flags

int32_t CreateEventFlag(const iop_event_t* param)
{
    if (!param) return KE_ERROR;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    const int32_t id = k.nextId++;
    EventFlag& f = k.flags[id];
    f.param = *param;
    f.pattern = param->bits;
    k.YieldIfNeeded(tl_self, lock);
    return id;
}

int32_t DeleteEventFlag(int32_t evfid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    auto it = k.flags.find(evfid);
    if (it == k.flags.end()) return KE_UNKNOWN_EVFID;
    std::vector<Thread*> waiters(it->second.waiters.begin(), it->second.waiters.end());
    for (Thread* w : waiters) k.Wake(w, KE_WAIT_DELETE);
    k.flags.erase(evfid);
    k.AfterChange(lock);
    return KE_OK;
}

int32_t SetEventFlag(int32_t evfid, uint32_t bits)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    const int32_t result = SetFlagLocked(k, evfid, bits);
    k.AfterChange(lock);
    return result;
}

int32_t iSetEventFlag(int32_t evfid, uint32_t bits)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    const int32_t result = SetFlagLocked(k, evfid, bits);
    if (!tl_self) k.AfterExternalChange();
    return result;
}

int32_t ClearEventFlag(int32_t evfid, uint32_t bits)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    auto it = k.flags.find(evfid);
    if (it == k.flags.end()) return KE_UNKNOWN_EVFID;
    it->second.pattern &= bits;
    k.YieldIfNeeded(tl_self, lock);
    return KE_OK;
}

int32_t iClearEventFlag(int32_t evfid, uint32_t bits)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    auto it = k.flags.find(evfid);
    if (it == k.flags.end()) return KE_UNKNOWN_EVFID;
    it->second.pattern &= bits;
    return KE_OK;
}

int32_t WaitEventFlag(int32_t evfid, uint32_t bits, uint32_t mode, uint32_t* result)
{
    if (bits == 0) return KE_EVF_ILPAT;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    auto it = k.flags.find(evfid);
    if (it == k.flags.end()) return KE_UNKNOWN_EVFID;
    EventFlag& f = it->second;
    if (FlagSatisfied(f.pattern, bits, mode)) {
        if (result) *result = f.pattern;
        ApplyFlagClear(f.pattern, bits, mode);
        k.YieldIfNeeded(tl_self, lock);
        return KE_OK;
    }
    Thread* self = tl_self;
    if (!self || k.current != self) return KE_ILLEGAL_CONTEXT;
    f.waiters.push_back(self);
    self->wait = WaitKind::EventFlag;
    self->waitId = evfid;
    self->waitBits = bits;
    self->waitMode = mode;
    self->waitResult = result;
    return k.Block(self, lock);
}

int32_t PollEventFlag(int32_t evfid, uint32_t bits, uint32_t mode, uint32_t* result)
{
    if (bits == 0) return KE_EVF_ILPAT;
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    auto it = k.flags.find(evfid);
    if (it == k.flags.end()) return KE_UNKNOWN_EVFID;
    EventFlag& f = it->second;
    if (!FlagSatisfied(f.pattern, bits, mode)) return KE_EVF_COND;
    if (result) *result = f.pattern;
    ApplyFlagClear(f.pattern, bits, mode);
    return KE_OK;
}

uint32_t ReferEventFlagPattern(int32_t evfid)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    auto it = k.flags.find(evfid);
    return it == k.flags.end() ? 0 : it->second.pattern;
}

// ------------------------------------------------------------- interrupts

int32_t CpuEnableIntr()
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.cpuIntr = true;
    return KE_OK;
}

int32_t CpuDisableIntr()
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.cpuIntr = false;
    return KE_OK;
}

int32_t CpuSuspendIntr(int32_t* state)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    if (state) *state = k.cpuIntr ? 1 : 0;
    k.cpuIntr = false;
    return KE_OK;
}

int32_t CpuResumeIntr(int32_t state)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.cpuIntr = state != 0;
    return KE_OK;
}

int32_t EnableIntr(int32_t irq)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.enabledIrqs.insert(irq);
    return KE_OK;
}

int32_t DisableIntr(int32_t irq, int32_t* result)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    const bool was = k.enabledIrqs.erase(irq) != 0;
    if (result) *result = was ? irq : 0;
    return was ? KE_OK : KE_ERROR;
}

bool IsIntrEnabled(int32_t irq)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    return k.enabledIrqs.count(irq) != 0;
}

bool QueryIntrContext() { return tl_inInterrupt; }

void FlushDcache() {}

namespace {

// Runs fn as an interrupt handler on the CPU the caller has found free
// (lock held), then hands the CPU on.
void RunAsInterrupt(Kernel& k, std::unique_lock<std::mutex>& lock, const std::function<void()>& fn)
{
    k.interruptActive = true;
    lock.unlock();
    tl_inInterrupt = true;
    try {
        fn();
    } catch (...) {
        tl_inInterrupt = false;
        lock.lock();
        k.interruptActive = false;
        k.Dispatch();
        throw;
    }
    tl_inInterrupt = false;
    lock.lock();
    k.interruptActive = false;
    k.Dispatch();
}

}  // namespace

void RunIopInterrupt(const std::function<void()>& fn)
{
    if (tl_self || tl_inInterrupt) {
        fn();
        return;
    }
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    ++k.interruptWaiters;
    k.interruptCv.wait(lock, [&] { return !k.current && !k.interruptActive; });
    --k.interruptWaiters;
    RunAsInterrupt(k, lock, fn);
}

bool TryRunIopInterrupt(const std::function<void()>& fn)
{
    if (tl_self || tl_inInterrupt) {
        fn();
        return true;
    }
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    if (k.current || k.interruptActive || k.interruptWaiters > 0) return false;
    RunAsInterrupt(k, lock, fn);
    return true;
}

bool RunWhenIopSettles(const std::function<bool()>& piece, uint32_t settleTimeoutMs)
{
    if (tl_self) {
        Kprintf("RunWhenIopSettles called from an I/O-processor thread\n");
        std::abort();
    }
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    // One stepper at a time.
    k.settleCv.wait(lock, [&] { return !k.settle; });
    SettleJob job;
    job.piece = &piece;
    k.settle = &job;
    bool settled = true;
    const auto timeout = std::chrono::milliseconds(settleTimeoutMs);
    auto deadline = std::chrono::steady_clock::now() + timeout;
    uint64_t seen = job.pieces;
    // The first piece runs at once (a step is taken whether or not the
    // processor has settled from what came before).
    k.RunSettlePiece(lock);
    while (!job.done) {
        if (job.pieces != seen) {
            seen = job.pieces;
            deadline = std::chrono::steady_clock::now() + timeout;
        }
        if (job.busy) {
            job.stepperWaits = true;
            k.settleCv.wait(lock);
            job.stepperWaits = false;
            continue;
        }
        {
            const bool quiet = k.Quiet();
            if (quiet || std::chrono::steady_clock::now() >= deadline) {
                // A processor that does not settle in time does not hold the
                // steps up: the piece goes on regardless.
                settled = settled && quiet;
                k.RunSettlePiece(lock);
                continue;
            }
        }
        k.settleCv.wait_until(lock, deadline);
    }
    k.settle = nullptr;
    k.settleCv.notify_all();
    return settled;
}

// ---------------------------------------------------------------- console

int32_t Kvprintf(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return n;
    std::string text(size_t(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(size_t(n));
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.consoleMu);
    constexpr size_t kKeep = 4u << 20;
    if (k.console.size() + text.size() > kKeep) k.console.erase(0, k.console.size() + text.size() - kKeep);
    k.console += text;
    if (k.echo) {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
    return n;
}

int32_t Kprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t n = Kvprintf(format, args);
    va_end(args);
    return n;
}

std::string TakeIopConsole()
{
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.consoleMu);
    std::string text;
    text.swap(k.console);
    return text;
}

void SetIopEcho(bool echo)
{
    Kernel& k = K();
    std::lock_guard<std::mutex> lock(k.consoleMu);
    k.echo = echo;
}

// ------------------------------------------------------------------ clock

void UseRealIopClock()
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    // Pending delays keep their place relative to the new time base.
    const uint64_t now = k.Now();
    k.virtualClock = false;
    k.realBase = std::chrono::steady_clock::now() - std::chrono::microseconds(now);
    // The delayed threads' host threads, asleep until woken, now keep their
    // delays' time themselves.
    for (const auto& [when, t] : k.timers) {
        t->keepsTime = k.KeepsOwnTime(t);
        Kernel::Signal(t);
    }
    if (!k.timers.empty()) k.EnsureTimerThread();
}

void UseVirtualIopClock(bool autoAdvance)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.virtualNow = k.Now();
    k.virtualClock = true;
    k.autoAdvance = autoAdvance;
    k.AfterExternalChange();
}

void AdvanceIopClock(uint64_t usec)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    if (!k.virtualClock) return;
    k.virtualNow += usec;
    k.ExpireTimers();
    k.AfterExternalChange();
}

uint64_t GetIopTimeMicros()
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    return k.Now();
}

// ------------------------------------------------------------- test seams

int32_t CountIopThreads()
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    return int32_t(k.threads.size());
}

bool IsIopIdle()
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    return k.Quiet();
}

bool IsIopIdleWhile(bool (*holds)())
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    return k.Quiet() && holds();
}

bool WaitIopIdle(uint32_t timeoutMs)
{
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!k.Quiet()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // A stepped clock's step mostly readies one short pass (a loop's
        // yield): its end is polled for a little before sleeping.
        const uint32_t seen = k.idleSignals.load(std::memory_order_relaxed);
        lock.unlock();
        const bool changed =
            host::SpinBriefly([&] { return k.idleSignals.load(std::memory_order_acquire) != seen; });
        lock.lock();
        if (changed) continue;
        // Wakes now and then: real-clock delays may fall due meanwhile.
        k.idleCv.wait_for(lock, std::chrono::milliseconds(2));
        if (!k.current && !k.interruptActive) k.Dispatch();
    }
    return true;
}

void EndIopThreads()
{
    if (tl_self) {
        Kprintf("EndIopThreads called from an I/O-processor thread\n");
        std::abort();
    }
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    for (auto& entry : k.threads) entry.second->killed = true;
    k.ready.clear();
    k.NotifyKilled();
    k.timerStop = true;
    k.timerCv.notify_all();
    std::vector<host::CHostThread> os = std::move(k.osThreads);
    k.osThreads.clear();
    host::CHostThread timer = std::move(k.timerThread);
    k.timerThread = host::CHostThread();
    lock.unlock();
    for (host::CHostThread& t : os)
        if (t.joinable()) t.join();
    if (timer.joinable()) timer.join();
    lock.lock();
    k.threads.clear();
    k.departed.clear();
    k.unwinding = 0;
    k.ready.clear();
    k.current = nullptr;
    k.timers.clear();
    k.spareTimers.clear();
    k.timerStop = false;
    k.NotifyIdle();
}

void ResetIopKernel()
{
    if (tl_self) {
        Kprintf("ResetIopKernel called from an I/O-processor thread\n");
        std::abort();
    }
    EndIopThreads();
    Kernel& k = K();
    std::unique_lock<std::mutex> lock(k.mu);
    k.semas.clear();
    k.flags.clear();
    k.cpuIntr = false;
    k.enabledIrqs.clear();
    k.interruptCv.notify_all();
    k.NotifyIdle();
    lock.unlock();
    std::lock_guard<std::mutex> consoleLock(k.consoleMu);
    k.console.clear();
}

}  // namespace iop
