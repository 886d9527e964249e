#include "platform/sif/SifCmd.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/host/HostThreads.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"

namespace {

constexpr size_t kEeQueueLimit = 64;

// A command from the I/O processor on its way to the main program: the
// packet and the data copied with it, held until the main side's thread
// delivers it. Kept, with the data's room, from one command to the next.
struct EeDelivery {
    int32_t cid = 0;
    uint32_t psize = 0;
    uint8_t bytes[kSifMaxPacket] = {};
    std::vector<uint8_t> extra;
    void* dest = nullptr;
};
// As many as may wait (the queue's limit) plus the one being delivered.
constexpr uint32_t kEeDeliverySlots = kEeQueueLimit + 1;

struct CmdState {
    CmdState()
    {
        freeDeliveries.reserve(kEeDeliverySlots);
        FreeAllDeliveries();
    }
    void FreeAllDeliveries()
    {
        freeDeliveries.clear();
        for (uint32_t i = kEeDeliverySlots; i > 0; --i) freeDeliveries.push_back(i - 1);
    }

    // Main side.
    std::recursive_mutex eeInterrupts;
    std::mutex mu;  // guards everything below
    SifCmdHandlerData* eeTable = nullptr;
    int32_t eeTableCount = 0;
    std::map<int32_t, SifCmdHandlerData> eeSystem;
    std::deque<std::function<void()>> eeQueue;
    bool eeBusy = false;
    bool eeStop = false;
    host::CHostThread eeThread;
    std::condition_variable eeCv;
    std::condition_variable eeIdleCv;
    uint32_t nextId = 1;
    bool sendFailure = false;
    uint32_t sentToEe = 0;
    // I/O-processor side.
    std::map<int32_t, SifCmdHandlerData> iopHandlers;
    // The commands on their way to the main side, and the slots free.
    std::array<EeDelivery, kEeDeliverySlots> deliveries;
    std::vector<uint32_t> freeDeliveries;

    std::array<std::atomic<uint32_t>, kSifSregCount> eeSreg{};
    std::array<std::atomic<uint32_t>, kSifSregCount> iopSreg{};
};

CmdState& C()
{
    static CmdState* state = new CmdState;
    return *state;
}

// Set on the interrupt thread.
thread_local bool tl_eeInterruptThread = false;

void EeLoop()
{
    tl_eeInterruptThread = true;
    CmdState& c = C();
    std::unique_lock<std::mutex> lock(c.mu);
    for (;;) {
        c.eeCv.wait(lock, [&] { return c.eeStop || !c.eeQueue.empty(); });
        if (c.eeQueue.empty()) break;
        std::function<void()> fn = std::move(c.eeQueue.front());
        c.eeQueue.pop_front();
        c.eeBusy = true;
        lock.unlock();
        {
            std::lock_guard<std::recursive_mutex> interrupts(c.eeInterrupts);
            fn();
        }
        lock.lock();
        c.eeBusy = false;
        if (c.eeQueue.empty()) c.eeIdleCv.notify_all();
    }
    c.eeIdleCv.notify_all();
}

// Queues under c.mu; false when the queue is full.
bool QueueEeLocked(CmdState& c, std::function<void()> fn, bool bounded)
{
    if (bounded && c.eeQueue.size() >= kEeQueueLimit) return false;
    c.eeQueue.push_back(std::move(fn));
    if (!c.eeThread.joinable()) {
        c.eeStop = false;
        c.eeThread = host::CHostThread(EeLoop);
    }
    c.eeCv.notify_one();
    return true;
}

bool ValidSreg(int32_t reg) { return reg >= 0 && reg < kSifSregCount; }

void StampHeader(void* packet, int32_t psize, int32_t cid, int32_t size)
{
    SifCmdHeader header;
    std::memcpy(&header, packet, sizeof header);
    header.psize_dsize = (uint32_t(psize) & 0xFF) | (uint32_t(size) << 8);
    header.dest = 0;
    header.cid = cid;
    std::memcpy(packet, &header, sizeof header);
}

}  // namespace

// ------------------------------------------------------- main-program side

SifCmdHandlerData* sceSifSetCmdBuffer(SifCmdHandlerData* table, int32_t count)
{
    CmdState& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    SifCmdHandlerData* previous = c.eeTable;
    c.eeTable = table;
    c.eeTableCount = table ? count : 0;
    return previous;
}

void sceSifAddCmdHandler(int32_t cid, SifCmdHandler handler, void* data)
{
    CmdState& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    if (cid < 0) {
        c.eeSystem[cid] = {handler, data};
    } else if (cid < c.eeTableCount) {
        c.eeTable[cid] = {handler, data};
    }
}

void sceSifRemoveCmdHandler(int32_t cid)
{
    CmdState& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    if (cid < 0) c.eeSystem.erase(cid);
    else if (cid < c.eeTableCount) c.eeTable[cid] = {};
}

uint32_t sceSifSendCmd(int32_t cid, void* packet, int32_t psize, const void* src, uint32_t dest, int32_t size)
{
    if (!packet || psize < int32_t(sizeof(SifCmdHeader)) || psize > kSifMaxPacket || size < 0) return 0;
    if (size > 0 && (!src || !iop::IopMemoryPointer(dest, uint32_t(size)))) return 0;
    StampHeader(packet, psize, cid, size);
    std::vector<uint8_t> bytes(static_cast<uint8_t*>(packet), static_cast<uint8_t*>(packet) + psize);
    std::vector<uint8_t> extra;
    if (size > 0) extra.assign(static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + size);
    CmdState& c = C();
    if (cid == SIF_CMD_SET_SREG) {
        SifCmdSRegData sreg{};
        std::memcpy(&sreg, bytes.data(), std::min<size_t>(bytes.size(), sizeof sreg));
        if (psize >= int32_t(sizeof sreg) && ValidSreg(sreg.reg)) c.iopSreg[size_t(sreg.reg)].store(sreg.value);
    }
    SifCmdHandlerData handler;
    {
        std::lock_guard<std::mutex> lock(c.mu);
        auto it = c.iopHandlers.find(cid);
        if (it != c.iopHandlers.end()) handler = it->second;
    }
    if (size > 0 || handler.handler) {
        iop::RunIopInterrupt([&] {
            if (size > 0) iop::IopMemoryWrite(dest, extra.data(), uint32_t(size));
            if (handler.handler) handler.handler(bytes.data(), handler.data);
        });
    }
    std::lock_guard<std::mutex> lock(c.mu);
    return c.nextId++;
}

uint32_t sceSifGetSreg(int32_t reg) { return ValidSreg(reg) ? C().eeSreg[size_t(reg)].load() : 0; }

void sceSifSetSreg(int32_t reg, uint32_t value)
{
    if (ValidSreg(reg)) C().eeSreg[size_t(reg)].store(value);
}

void SifLockEeInterrupts() { C().eeInterrupts.lock(); }
void SifUnlockEeInterrupts() { C().eeInterrupts.unlock(); }

void PostEeInterrupt(std::function<void()> fn)
{
    CmdState& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    QueueEeLocked(c, std::move(fn), false);
}

void WaitEeInterruptsIdle()
{
    CmdState& c = C();
    std::unique_lock<std::mutex> lock(c.mu);
    c.eeIdleCv.wait(lock, [&] { return c.eeQueue.empty() && !c.eeBusy; });
}

bool WaitEeInterruptsIdleFor(uint32_t timeoutMs)
{
    if (tl_eeInterruptThread) return true;
    CmdState& c = C();
    std::unique_lock<std::mutex> lock(c.mu);
    return c.eeIdleCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return c.eeQueue.empty() && !c.eeBusy; });
}

uint32_t sceSifSetDma(const SifDmaTransfer* transfers, int32_t count)
{
    if (!transfers || count <= 0) return 0;
    for (int32_t i = 0; i < count; ++i) {
        const SifDmaTransfer& t = transfers[i];
        if (t.size < 0 || (t.size > 0 && !t.src) || !iop::IopMemoryPointer(t.dest, uint32_t(t.size))) return 0;
    }
    iop::RunIopInterrupt([&] {
        for (int32_t i = 0; i < count; ++i)
            iop::IopMemoryWrite(transfers[i].dest, transfers[i].src, uint32_t(transfers[i].size));
    });
    CmdState& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    return c.nextId++;
}

int32_t sceSifDmaStat(uint32_t) { return -1; }

// ------------------------------------------------------------ module side
namespace iop {

void sceSifInitCmd() {}

namespace {

// The main side's delivery of a command from the I/O processor.
void Deliver(int32_t cid, uint8_t* bytes, size_t psize, const std::vector<uint8_t>& extra, void* dest)
{
    CmdState& c = C();
    if (!extra.empty()) std::memcpy(dest, extra.data(), extra.size());
    if (cid == SIF_CMD_SET_SREG) {
        SifCmdSRegData sreg{};
        std::memcpy(&sreg, bytes, std::min(psize, sizeof sreg));
        if (psize >= sizeof sreg && ValidSreg(sreg.reg)) c.eeSreg[size_t(sreg.reg)].store(sreg.value);
    }
    SifCmdHandlerData handler;
    {
        std::lock_guard<std::mutex> lock(c.mu);
        if (cid < 0) {
            auto it = c.eeSystem.find(cid);
            if (it != c.eeSystem.end()) handler = it->second;
        } else if (cid < c.eeTableCount) {
            handler = c.eeTable[cid];
        }
    }
    if (handler.handler) handler.handler(bytes, handler.data);
}

}  // namespace

uint32_t sceSifSendCmd(int32_t cid, void* packet, int32_t psize, uint32_t src, void* dest, int32_t size)
{
    if (!packet || psize < int32_t(sizeof(SifCmdHeader)) || psize > kSifMaxPacket || size < 0) return 0;
    const uint8_t* data = nullptr;
    if (size > 0) {
        data = IopMemoryPointer(src, uint32_t(size));
        if (!data || !dest) return 0;
    }
    CmdState& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    if (c.sendFailure) return 0;
    StampHeader(packet, psize, cid, size);
    if (c.eeQueue.size() >= kEeQueueLimit || c.freeDeliveries.empty()) return 0;
    // The command waits in a kept slot, and the queue holds only its number
    // (small enough for the function to keep in place): the sound threads
    // send commands all through play.
    const uint32_t slot = c.freeDeliveries.back();
    c.freeDeliveries.pop_back();
    EeDelivery& delivery = c.deliveries[slot];
    delivery.cid = cid;
    delivery.psize = uint32_t(psize);
    std::memcpy(delivery.bytes, packet, size_t(psize));
    delivery.extra.assign(data, data + (size > 0 ? size : 0));
    delivery.dest = dest;
    QueueEeLocked(c, [slot] {
        CmdState& c = C();
        EeDelivery& delivery = c.deliveries[slot];
        Deliver(delivery.cid, delivery.bytes, delivery.psize, delivery.extra, delivery.dest);
        std::lock_guard<std::mutex> lock(c.mu);
        c.freeDeliveries.push_back(slot);
    }, true);
    ++c.sentToEe;
    return c.nextId++;
}

uint32_t isceSifSendCmd(int32_t cid, void* packet, int32_t psize, uint32_t src, void* dest, int32_t size)
{
    return sceSifSendCmd(cid, packet, psize, src, dest, size);
}

void sceSifAddCmdHandler(int32_t cid, SifCmdHandler handler, void* data)
{
    CmdState& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    c.iopHandlers[cid] = {handler, data};
}

uint32_t sceSifGetSreg(int32_t reg) { return ValidSreg(reg) ? C().iopSreg[size_t(reg)].load() : 0; }

void sceSifSetSreg(int32_t reg, uint32_t value)
{
    if (ValidSreg(reg)) C().iopSreg[size_t(reg)].store(value);
}

}  // namespace iop

void SetSifSendCmdFailure(bool fail)
{
    CmdState& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    c.sendFailure = fail;
}

uint32_t GetSifCommandsSentToEe()
{
    CmdState& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    return c.sentToEe;
}

void EndSifCmdThread()
{
    CmdState& c = C();
    host::CHostThread thread;
    {
        std::lock_guard<std::mutex> lock(c.mu);
        c.eeStop = true;
        c.eeCv.notify_all();
        thread = std::move(c.eeThread);
    }
    if (thread.joinable()) thread.join();
}

void ResetSifCmd()
{
    EndSifCmdThread();
    CmdState& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    c.eeQueue.clear();
    c.FreeAllDeliveries();
    c.eeStop = false;
    c.eeBusy = false;
    c.eeTable = nullptr;
    c.eeTableCount = 0;
    c.eeSystem.clear();
    c.iopHandlers.clear();
    c.sendFailure = false;
    c.sentToEe = 0;
    for (auto& r : c.eeSreg) r.store(0);
    for (auto& r : c.iopSreg) r.store(0);
}

void ResetSifCmdIopSide()
{
    CmdState& c = C();
    std::lock_guard<std::mutex> lock(c.mu);
    c.iopHandlers.clear();
    for (auto& r : c.iopSreg) r.store(0);
}
