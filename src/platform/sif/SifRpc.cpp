#include "platform/sif/SifRpc.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/host/BriefSpin.h"
#include "platform/iop/IopKernel.h"
#include "platform/sif/SifCmd.h"

namespace {

// How long a completion pauses between publishing the call's end and waking
// its waiters (0: not at all).
std::atomic<uint32_t> gCompletionDelayMicros{0};

// How long a caller waits for a server's thread to let go of a call's
// record it is done with.
constexpr std::chrono::milliseconds kRecordReleaseWait{20};

void PauseInCompletion()
{
    if (const uint32_t micros = gCompletionDelayMicros.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

}  // namespace

struct SifRpcCall {
    uint32_t fno = 0;
    std::vector<uint8_t> send;
    void* recv = nullptr;
    int32_t rsize = 0;
    SifRpcEndFunc end = nullptr;
    void* endParam = nullptr;
    iop::SifRpcServerData* sd = nullptr;
    std::mutex m;
    std::condition_variable cv;
    // The call's end, in one flag: written under m, so a waiter that looks
    // under m and one that polls without it see the same end, and the reply
    // copied under m before it.
    std::atomic<bool> done{false};
    // A program thread waits for the call, which has reached its server
    // (under m; counted in g_waitedCalls until the end).
    bool waited = false;

    void Complete();
};

namespace {

// Calls that a program thread waits for, that have reached their server
// and not ended. Each leaves the count in the same step that ends it, on
// the server's side, so the count is back down before the server's thread
// rests again, however late the waiting thread wakes.
std::atomic<int32_t> g_waitedCalls{0};

std::atomic<SifRpcSettle> g_settle{nullptr};

void Settle()
{
    if (const SifRpcSettle settle = g_settle.load(std::memory_order_acquire)) settle();
}

}  // namespace

void SifRpcCall::Complete()
{
    {
        std::lock_guard<std::mutex> lock(m);
        done.store(true, std::memory_order_release);
        if (waited) g_waitedCalls.fetch_sub(1, std::memory_order_acq_rel);
        waited = false;
    }
    PauseInCompletion();
    cv.notify_all();
}

namespace {

struct SifState {
    std::mutex mu;
    std::condition_variable serversChanged;   // a registration, or a reboot
    std::map<uint32_t, iop::SifRpcServerData*> servers;
    // Short lists in vectors, which keep their room between calls.
    std::map<const iop::SifRpcDataQueue*, std::vector<std::shared_ptr<SifRpcCall>>> pending;
    std::vector<std::shared_ptr<SifRpcCall>> inService;
    uint32_t epoch = 1;

    // Held for short steps only, by callers and servers in turn.
    SifState() { host::MakeMutexAdaptive(mu); }
};

SifState& S()
{
    static SifState* state = new SifState;
    return *state;
}

// A program thread waits for the call, which has reached its server (the
// server's thread holds it, or its semaphore was signalled for it): counted
// until the call ends, unless it has ended already. Counted neither before
// the call reaches the server nor after its end, while the I/O processor
// may rest without the call being what holds the program up.
void CountWaited(SifRpcCall& call)
{
    std::lock_guard<std::mutex> lock(call.m);
    if (call.done.load(std::memory_order_relaxed) || call.waited) return;
    call.waited = true;
    g_waitedCalls.fetch_add(1, std::memory_order_acq_rel);
}

// Waits for the call's end. A free server answers within microseconds, so
// the end is polled for a little before the caller sleeps.
void WaitFinished(SifRpcCall& call)
{
    if (host::SpinBriefly([&] { return call.done.load(std::memory_order_acquire); })) return;
    std::unique_lock<std::mutex> lock(call.m);
    call.cv.wait(lock, [&] { return call.done.load(std::memory_order_relaxed); });
}

}  // namespace

// ------------------------------------------------------------ module side
namespace iop {

void sceSifInitRpc(int32_t) {}

SifRpcDataQueue* sceSifSetRpcQueue(SifRpcDataQueue* queue, int32_t threadId)
{
    if (!queue) return nullptr;
    iop_sema_t param;
    param.initial = 0;
    param.max = 0x7FFFFFFF;
    queue->threadId = threadId;
    queue->sema = CreateSema(&param);
    return queue;
}

SifRpcServerData* sceSifRegisterRpc(SifRpcServerData* sd, uint32_t sid, SifRpcFunc func, void* buffer,
                                    int32_t bufferSize, int32_t replyCapacity, SifRpcDataQueue* queue)
{
    if (!sd || !func || !queue || bufferSize < 0 || (bufferSize > 0 && !buffer)) return nullptr;
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.servers.count(sid)) return nullptr;
    sd->sid = sid;
    sd->func = func;
    sd->buffer = buffer;
    sd->bufferSize = bufferSize;
    sd->replyCapacity = replyCapacity > 0 ? replyCapacity : bufferSize;
    sd->queue = queue;
    s.servers[sid] = sd;
    s.serversChanged.notify_all();
    return sd;
}

SifRpcServerData* sceSifRemoveRpc(SifRpcServerData* sd, SifRpcDataQueue*)
{
    if (!sd) return nullptr;
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.servers.find(sd->sid);
    if (it == s.servers.end() || it->second != sd) return nullptr;
    s.servers.erase(it);
    return sd;
}

namespace {

// What a server's thread does when its queue's semaphore was signalled:
// serves the first pending call, if any.
void ServeNextCall(SifRpcDataQueue* queue)
{
    std::shared_ptr<SifRpcCall> call;
    {
        SifState& s = S();
        std::lock_guard<std::mutex> lock(s.mu);
        auto& list = s.pending[queue];
        if (list.empty()) return;
        call = std::move(list.front());
        list.erase(list.begin());
        s.inService.push_back(call);
    }
    SifRpcServerData* sd = call->sd;
    const int32_t n = std::min<int32_t>(int32_t(call->send.size()), sd->bufferSize);
    if (n > 0) std::memcpy(sd->buffer, call->send.data(), size_t(n));
    void* reply = sd->func(int32_t(call->fno), sd->buffer, n);
    const int32_t m = std::min(call->rsize, sd->replyCapacity);
    {
        // A reboot may have ended the call meanwhile: its caller has gone
        // on, and its receive buffer is no longer ours to write.
        std::lock_guard<std::mutex> lock(call->m);
        if (call->done.load(std::memory_order_relaxed)) return;
        if (reply && call->recv && m > 0) std::memcpy(call->recv, reply, size_t(m));
    }
    // Out of service before it is done, so a caller that goes straight
    // on to its next call does not wait for the state's lock. A reboot
    // from here on leaves the call to this thread, which completes it.
    {
        SifState& s = S();
        std::lock_guard<std::mutex> lock(s.mu);
        std::erase(s.inService, call);
    }
    // The end function is queued first, so a caller that sees the call
    // done also finds its end function on the interrupt thread's queue.
    if (call->end) PostEeInterrupt([end = call->end, endParam = call->endParam] { end(endParam); });
    call->Complete();
}

}  // namespace

void sceSifRpcLoop(SifRpcDataQueue* queue)
{
    if (!queue) return;
    // Calls come in bursts, each made as soon as the last has ended.
    PollBeforeSleeping();
    for (;;) {
        if (WaitSema(queue->sema) < 0) return;
        ServeNextCall(queue);
    }
}

}  // namespace iop

// -------------------------------------------------------- main-program side

int32_t sceSifInitRpc(uint32_t) { return 0; }

int32_t sceSifBindRpc(SifRpcClientData* cd, uint32_t sid, uint32_t)
{
    if (!cd) return -1;
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.servers.find(sid);
    cd->sid = sid;
    cd->server = it == s.servers.end() ? nullptr : it->second;
    cd->bootEpoch = s.epoch;
    return 0;
}

int32_t sceSifCallRpc(SifRpcClientData* cd, uint32_t fno, uint32_t mode, const void* send, int32_t ssize,
                      void* recv, int32_t rsize, SifRpcEndFunc end, void* endParam)
{
    if (!cd || !cd->server || ssize < 0 || rsize < 0 || (ssize > 0 && !send)) return -1;
    if (cd->call && !cd->call->done.load(std::memory_order_acquire)) return -1;
    Settle();
    // A client calls again and again: its last call's record, once nobody
    // else holds it, is taken again with its send buffer, so a steady stream
    // of calls takes nothing from the heap. The server's thread lets go of a
    // record just after its caller wakes, so a caller that calls at once may
    // find the last one still held: then the one before serves.
    std::shared_ptr<SifRpcCall> call;
    for (std::shared_ptr<SifRpcCall>* kept : {&cd->call, &cd->spare}) {
        if (*kept && kept->use_count() == 1) {
            // Ordered after the last holder let go, whatever it wrote before.
            std::atomic_thread_fence(std::memory_order_acquire);
            call = std::move(*kept);
            call->done.store(false, std::memory_order_relaxed);
            call->sd = nullptr;
            break;
        }
    }
    // Both still held: the last call is done, and its server's thread is
    // about to let go of it. The caller waits for that, briefly (a record
    // held longer, by a call a reboot ended while its server still runs, is
    // left to its holder), rather than make a record in a steady stream.
    if (!call && cd->call && cd->call->done.load(std::memory_order_acquire)) {
        const auto until = std::chrono::steady_clock::now() + kRecordReleaseWait;
        while (cd->call.use_count() > 1 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        if (cd->call.use_count() == 1) {
            std::atomic_thread_fence(std::memory_order_acquire);
            call = std::move(cd->call);
            call->done.store(false, std::memory_order_relaxed);
            call->sd = nullptr;
        }
    }
    if (!call) call = std::make_shared<SifRpcCall>();
    call->fno = fno;
    call->send.assign(static_cast<const uint8_t*>(send), static_cast<const uint8_t*>(send) + ssize);
    call->recv = recv;
    call->rsize = recv ? rsize : 0;
    call->end = end;
    call->endParam = endParam;
    iop::SifRpcDataQueue* queue = nullptr;
    int32_t sema = -1;
    int32_t serverThread = 0;
    {
        SifState& s = S();
        std::lock_guard<std::mutex> lock(s.mu);
        auto it = s.servers.find(cd->sid);
        if (cd->bootEpoch != s.epoch || it == s.servers.end() || it->second != cd->server) return -1;
        call->sd = it->second;
        queue = call->sd->queue;
        s.pending[queue].push_back(call);
        sema = queue->sema;
        serverThread = queue->threadId;
    }
    if (cd->call) cd->spare = std::move(cd->call);
    cd->call = call;
    if (mode & SIF_RPC_M_NOWAIT) {
        iop::SignalSema(sema);
        return 0;
    }
    // A caller that waits anyway serves the call itself as the server's
    // thread when that thread waits for calls and the I/O processor is free
    // for it: the same thread serves it at the same moment, without two
    // host threads waking each other.
    // Served in place, the call is counted once the server's thread holds
    // the processor (the I/O processor does not rest in between).
    SifRpcCall& waited = *call;
    if (!iop::RunSemaWaiterInPlace(sema, serverThread, [queue, &waited] {
            CountWaited(waited);
            iop::ServeNextCall(queue);
        }))
        iop::SignalSema(sema);
    CountWaited(*call);
    WaitFinished(*call);
    Settle();
    return 0;
}

int32_t sceSifCheckStatRpc(SifRpcClientData* cd)
{
    if (!cd || !cd->call) return 0;
    return cd->call->done.load(std::memory_order_acquire) ? 0 : 1;
}

void WaitSifRpcCall(SifRpcClientData* cd)
{
    if (!cd || !cd->call) return;
    const std::shared_ptr<SifRpcCall> call = cd->call;
    // Made without waiting, the call has reached its server already.
    CountWaited(*call);
    // A call made without waiting has woken the server's thread; while that
    // thread's host thread has still to wake, this caller serves the call as
    // the thread, sparing the two host threads waking each other.
    if (!call->done.load(std::memory_order_acquire)) {
        iop::SifRpcDataQueue* queue = nullptr;
        int32_t sema = -1;
        int32_t serverThread = 0;
        {
            SifState& s = S();
            std::lock_guard<std::mutex> lock(s.mu);
            auto it = s.pending.find(call->sd ? call->sd->queue : nullptr);
            if (it != s.pending.end() && std::find(it->second.begin(), it->second.end(), call) != it->second.end()) {
                queue = call->sd->queue;
                sema = queue->sema;
                serverThread = queue->threadId;
            }
        }
        if (queue) iop::RunWokenSemaWaiterInPlace(sema, serverThread, [queue] { iop::ServeNextCall(queue); });
    }
    WaitFinished(*call);
    Settle();
}

bool IsProgramWaitingForRpc() { return g_waitedCalls.load(std::memory_order_acquire) > 0; }

void SetSifRpcSettle(SifRpcSettle settle) { g_settle.store(settle, std::memory_order_release); }

bool WaitSifRpcServer(uint32_t sid, uint32_t timeoutMicros)
{
    SifState& s = S();
    std::unique_lock<std::mutex> lock(s.mu);
    const uint32_t epoch = s.epoch;
    s.serversChanged.wait_for(lock, std::chrono::microseconds(timeoutMicros),
                              [&] { return s.servers.count(sid) != 0 || s.epoch != epoch; });
    return s.servers.count(sid) != 0;
}

bool IsSifRpcServerRegistered(uint32_t sid)
{
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.servers.count(sid) != 0;
}

uint32_t GetSifBootEpoch()
{
    SifState& s = S();
    std::lock_guard<std::mutex> lock(s.mu);
    return s.epoch;
}

void SetSifRpcCompletionDelay(uint32_t micros)
{
    gCompletionDelayMicros.store(micros, std::memory_order_relaxed);
}

void ResetSifRpc()
{
    std::vector<std::shared_ptr<SifRpcCall>> orphans;
    {
        SifState& s = S();
        std::lock_guard<std::mutex> lock(s.mu);
        for (auto& [queue, list] : s.pending)
            for (auto& call : list) orphans.push_back(call);
        for (auto& call : s.inService) orphans.push_back(call);
        s.inService.clear();
        s.pending.clear();
        s.servers.clear();
        ++s.epoch;
        s.serversChanged.notify_all();
    }
    for (auto& call : orphans) call->Complete();
}
