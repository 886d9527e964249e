#include "platform/ieee1394/Ieee1394.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/iop/IopKernel.h"
#include "platform/iop/IopModules.h"

namespace {

struct Range {
    uint16_t high;
    uint32_t low;
    uint32_t size;
    Sce1394WriteInd writeInd;
    Sce1394ReadInd readInd;
    void* arg;
};

struct Context {
    int32_t node;
    int32_t speed;
    int32_t blockSize;
};

// A host access waiting for the library's thread.
struct HostAccess {
    bool write = false;
    Range range{};
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;
    int32_t result = SCE1394ERR_ERROR;
    bool done = false;   // under Bus::mu
};

struct Bus {
    std::mutex mu;                 // guards everything but the host pointer
    std::condition_variable doneCv;
    bool initialized = false;
    bool enabled = false;
    int32_t generation = 0;
    std::vector<std::vector<uint32_t>> units;
    std::vector<Range> ranges;
    std::map<int32_t, Context> contexts;
    int32_t nextContext = 0;
    std::deque<std::shared_ptr<HostAccess>> accesses;
    std::shared_ptr<HostAccess> inService;
    int32_t accessSema = -1;
    int32_t failWrites = 0;
    Ieee1394Stats stats;

    std::mutex hostMu;             // held while the console calls the host
    CIeee1394HostNode* host = nullptr;
};

Bus& GetBus()
{
    static Bus* bus = new Bus;
    return *bus;
}

void NotifyHost()
{
    Bus& b = GetBus();
    std::lock_guard<std::mutex> lock(b.hostMu);
    if (b.host) b.host->OnConsoleChanged();
}

void Finish(const std::shared_ptr<HostAccess>& access, int32_t result)
{
    Bus& b = GetBus();
    {
        std::lock_guard<std::mutex> lock(b.mu);
        access->result = result;
        access->done = true;
    }
    b.doneCv.notify_all();
}

// The library's context: serves the host's accesses one at a time.
void IndicationThread(void*)
{
    Bus& b = GetBus();
    for (;;) {
        int32_t sema;
        {
            std::lock_guard<std::mutex> lock(b.mu);
            sema = b.accessSema;
        }
        if (iop::WaitSema(sema) < 0) return;
        std::shared_ptr<HostAccess> access;
        {
            std::lock_guard<std::mutex> lock(b.mu);
            if (b.accesses.empty()) continue;
            access = b.accesses.front();
            b.accesses.pop_front();
            b.inService = access;
        }
        int32_t result;
        if (access->write) {
            result = access->range.writeInd
                         ? access->range.writeInd(access->range.arg, access->offset, access->bytes.data(),
                                                  uint32_t(access->bytes.size()))
                         : SCE1394ERR_ADDRESS;
        } else {
            result = access->range.readInd ? access->range.readInd(access->range.arg, access->offset,
                                                                   access->bytes.data(), uint32_t(access->bytes.size()))
                                           : SCE1394ERR_ADDRESS;
        }
        Finish(access, result < 0 ? result : SCE1394ERR_OK);
        std::lock_guard<std::mutex> lock(b.mu);
        b.inService.reset();
    }
}

int32_t HostAccessConsole(bool write, uint16_t high, uint32_t low, const void* data, void* out, uint32_t size)
{
    Bus& b = GetBus();
    auto access = std::make_shared<HostAccess>();
    int32_t sema;
    {
        std::lock_guard<std::mutex> lock(b.mu);
        if (!b.initialized || !b.enabled || b.accessSema < 0) return SCE1394ERR_NO_NODE;
        if (size == 0) return SCE1394ERR_INVALID_ARGUMENT;
        if (b.stats.slaveSize > 0 && size > uint32_t(b.stats.slaveSize)) return SCE1394ERR_SIZE;
        // The range holding the first byte takes the access; the
        // indication judges the rest.
        auto it = std::find_if(b.ranges.begin(), b.ranges.end(), [&](const Range& r) {
            return r.high == high && low >= r.low && low - r.low < r.size;
        });
        if (it == b.ranges.end()) return SCE1394ERR_ADDRESS;
        access->write = write;
        access->range = *it;
        access->offset = low - it->low;
        if (write) access->bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        else access->bytes.assign(size, 0);
        b.accesses.push_back(access);
        sema = b.accessSema;
        if (write) ++b.stats.hostWrites;
        else ++b.stats.hostReads;
    }
    iop::SignalSema(sema);
    std::unique_lock<std::mutex> lock(b.mu);
    b.doneCv.wait(lock, [&] { return access->done; });
    if (!write && access->result == SCE1394ERR_OK) std::memcpy(out, access->bytes.data(), size);
    return access->result;
}

const iop::CIopResetHook g_resetHook(ResetIeee1394);

}  // namespace

int32_t sce1394Initialize(void*)
{
    Bus& b = GetBus();
    {
        std::lock_guard<std::mutex> lock(b.mu);
        if (b.initialized) return SCE1394ERR_OK;
    }
    iop::iop_sema_t sema;
    sema.initial = 0;
    sema.max = 0x7FFFFFFF;
    const int32_t semaId = iop::CreateSema(&sema);
    iop::iop_thread_t thread;
    thread.thread = IndicationThread;
    thread.priority = 16;
    thread.stacksize = 0x1000;
    const int32_t threadId = iop::CreateThread(&thread);
    if (semaId < 0 || threadId < 0) return SCE1394ERR_ERROR;
    {
        std::lock_guard<std::mutex> lock(b.mu);
        b.accessSema = semaId;
        b.initialized = true;
    }
    iop::StartThread(threadId, nullptr);
    return SCE1394ERR_OK;
}

int32_t sce1394SbEui64(uint32_t* eui64)
{
    if (!eui64) return SCE1394ERR_INVALID_ARGUMENT;
    eui64[0] = 0x08004603;   // a fixed unique ID: vendor part, then serial
    eui64[1] = 0x5A4F5601;
    return SCE1394ERR_OK;
}

int32_t sce1394SbNodeId()
{
    Bus& b = GetBus();
    std::lock_guard<std::mutex> lock(b.mu);
    return b.initialized ? kIeee1394ConsoleNode : SCE1394ERR_NOT_INITIALIZED;
}

int32_t sce1394SbEnable()
{
    Bus& b = GetBus();
    {
        std::lock_guard<std::mutex> lock(b.mu);
        if (!b.initialized) return SCE1394ERR_NOT_INITIALIZED;
        b.enabled = true;
    }
    NotifyHost();
    return SCE1394ERR_OK;
}

int32_t sce1394UnitAdd(const uint32_t* quadlets, int32_t count)
{
    if (!quadlets || count <= 0 || count > 64) return SCE1394ERR_INVALID_ARGUMENT;
    Bus& b = GetBus();
    int32_t unit;
    {
        std::lock_guard<std::mutex> lock(b.mu);
        if (!b.initialized) return SCE1394ERR_NOT_INITIALIZED;
        b.units.emplace_back(quadlets, quadlets + count);
        unit = int32_t(b.units.size()) - 1;
    }
    NotifyHost();
    return unit;
}

int32_t sce1394SbReset()
{
    Bus& b = GetBus();
    {
        std::lock_guard<std::mutex> lock(b.mu);
        if (!b.initialized) return SCE1394ERR_NOT_INITIALIZED;
        ++b.generation;
    }
    NotifyHost();
    return SCE1394ERR_OK;
}

int32_t sce1394SbGenNumber()
{
    Bus& b = GetBus();
    std::lock_guard<std::mutex> lock(b.mu);
    return b.initialized ? b.generation : SCE1394ERR_NOT_INITIALIZED;
}

int32_t sce1394TrAlloc(int32_t nodeId, int32_t speed)
{
    Bus& b = GetBus();
    std::lock_guard<std::mutex> lock(b.mu);
    if (!b.initialized) return SCE1394ERR_NOT_INITIALIZED;
    const int32_t id = b.nextContext++;
    b.contexts[id] = {nodeId, speed, 512};
    return id;
}

int32_t sce1394TrSet(int32_t context, int32_t attribute, int32_t value)
{
    Bus& b = GetBus();
    std::lock_guard<std::mutex> lock(b.mu);
    auto it = b.contexts.find(context);
    if (it == b.contexts.end()) return SCE1394ERR_INVALID_ARGUMENT;
    if (attribute == SCE1394TR_SPEED && value >= 0 && value <= 2) it->second.speed = value;
    else if (attribute == SCE1394TR_BLOCKSIZE && value > 0 && value <= 2048 && (value & 3) == 0)
        it->second.blockSize = value;
    else return SCE1394ERR_INVALID_ARGUMENT;
    return SCE1394ERR_OK;
}

namespace {
int32_t ConsoleTransfer(bool write, int32_t context, uint16_t high, uint32_t low, int32_t nbytes, const void* in,
                        void* out, int32_t generation)
{
    Bus& b = GetBus();
    int32_t piece;
    {
        std::lock_guard<std::mutex> lock(b.mu);
        if (!b.initialized) return SCE1394ERR_NOT_INITIALIZED;
        auto it = b.contexts.find(context);
        if (it == b.contexts.end() || nbytes <= 0 || (write ? !in : !out)) return SCE1394ERR_INVALID_ARGUMENT;
        if (generation != b.generation) return SCE1394ERR_GENERATION;
        if (it->second.node != kIeee1394HostNode) return SCE1394ERR_NO_NODE;
        if (write && b.failWrites > 0) {
            --b.failWrites;
            return SCE1394ERR_ERROR;
        }
        piece = it->second.blockSize;
        if (b.stats.masterSize > 0) piece = std::min(piece, b.stats.masterSize);
        if (write) ++b.stats.consoleWrites;
        else ++b.stats.consoleReads;
    }
    std::lock_guard<std::mutex> hostLock(b.hostMu);
    if (!b.host) return SCE1394ERR_NO_NODE;
    for (int32_t done = 0; done < nbytes; done += piece) {
        const int32_t n = std::min(piece, nbytes - done);
        const int32_t result =
            write ? b.host->OnConsoleWrite(high, low + uint32_t(done), static_cast<const uint8_t*>(in) + done,
                                           uint32_t(n))
                  : b.host->OnConsoleRead(high, low + uint32_t(done), static_cast<uint8_t*>(out) + done, uint32_t(n));
        if (result < 0) return result;
    }
    return SCE1394ERR_OK;
}
}  // namespace

int32_t sce1394TrWrite(int32_t context, uint16_t offsetHigh, uint32_t offsetLow, int32_t nbytes, const void* buffer,
                       int32_t generation)
{
    return ConsoleTransfer(true, context, offsetHigh, offsetLow, nbytes, buffer, nullptr, generation);
}

int32_t sce1394TrRead(int32_t context, uint16_t offsetHigh, uint32_t offsetLow, int32_t nbytes, void* buffer,
                      int32_t generation)
{
    return ConsoleTransfer(false, context, offsetHigh, offsetLow, nbytes, nullptr, buffer, generation);
}

int32_t sce1394TrDataInd(uint16_t offsetHigh, uint32_t offsetLow, uint32_t size, Sce1394WriteInd writeInd,
                         Sce1394ReadInd readInd, void* arg)
{
    if (size == 0 || (!writeInd && !readInd)) return SCE1394ERR_INVALID_ARGUMENT;
    Bus& b = GetBus();
    {
        std::lock_guard<std::mutex> lock(b.mu);
        if (!b.initialized) return SCE1394ERR_NOT_INITIALIZED;
        for (const Range& r : b.ranges)
            if (r.high == offsetHigh && uint64_t(offsetLow) < uint64_t(r.low) + r.size &&
                uint64_t(r.low) < uint64_t(offsetLow) + size)
                return SCE1394ERR_ADDRESS;
        b.ranges.push_back({offsetHigh, offsetLow, size, writeInd, readInd, arg});
    }
    NotifyHost();
    return SCE1394ERR_OK;
}

int32_t sce1394ConfSet(int32_t key, int32_t value)
{
    Bus& b = GetBus();
    std::lock_guard<std::mutex> lock(b.mu);
    if (!b.initialized) return SCE1394ERR_NOT_INITIALIZED;
    if (value <= 0 || value > 4096) return SCE1394ERR_INVALID_ARGUMENT;
    if (key == SCE1394CF_TRSIZE_SLAVE) b.stats.slaveSize = value;
    else if (key == SCE1394CF_TRSIZE_MASTER) b.stats.masterSize = value;
    else return SCE1394ERR_INVALID_ARGUMENT;
    return SCE1394ERR_OK;
}

void AttachIeee1394Host(CIeee1394HostNode* host)
{
    Bus& b = GetBus();
    {
        std::lock_guard<std::mutex> lock(b.hostMu);
        b.host = host;
    }
    NotifyHost();
}

void DetachIeee1394Host(CIeee1394HostNode* host)
{
    Bus& b = GetBus();
    std::lock_guard<std::mutex> lock(b.hostMu);
    if (b.host == host) b.host = nullptr;
}

int32_t Ieee1394HostWrite(uint16_t offsetHigh, uint32_t offsetLow, const void* data, uint32_t size)
{
    if (!data) return SCE1394ERR_INVALID_ARGUMENT;
    return HostAccessConsole(true, offsetHigh, offsetLow, data, nullptr, size);
}

int32_t Ieee1394HostRead(uint16_t offsetHigh, uint32_t offsetLow, void* out, uint32_t size)
{
    if (!out) return SCE1394ERR_INVALID_ARGUMENT;
    return HostAccessConsole(false, offsetHigh, offsetLow, nullptr, out, size);
}

std::vector<std::vector<uint32_t>> Ieee1394ConsoleUnits()
{
    Bus& b = GetBus();
    std::lock_guard<std::mutex> lock(b.mu);
    if (!b.initialized || !b.enabled) return {};
    return b.units;
}

Ieee1394Stats GetIeee1394Stats()
{
    Bus& b = GetBus();
    std::lock_guard<std::mutex> lock(b.mu);
    Ieee1394Stats stats = b.stats;
    stats.generation = b.generation;
    return stats;
}

void FailNextIeee1394ConsoleWrites(int32_t n)
{
    Bus& b = GetBus();
    std::lock_guard<std::mutex> lock(b.mu);
    b.failWrites = n;
}

void ResetIeee1394()
{
    Bus& b = GetBus();
    std::deque<std::shared_ptr<HostAccess>> orphans;
    {
        std::lock_guard<std::mutex> lock(b.mu);
        orphans.swap(b.accesses);
        if (b.inService) orphans.push_back(b.inService);
        b.inService.reset();
        b.initialized = false;
        b.enabled = false;
        b.generation = 0;
        b.units.clear();
        b.ranges.clear();
        b.contexts.clear();
        b.nextContext = 0;
        b.accessSema = -1;
        b.failWrites = 0;
        b.stats = Ieee1394Stats{};
    }
    for (auto& access : orphans) Finish(access, SCE1394ERR_NO_NODE);
    NotifyHost();
}
