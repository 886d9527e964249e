#include "platform/usbd/Usbd.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/iop/IopKernel.h"
#include "platform/iop/IopModules.h"

namespace {

struct SPipe {
    int32_t device = 0;
    bool control = false;
    bool pending = false;
    uint8_t* buffer = nullptr;
    int32_t length = 0;
    iop::sceUsbdDoneCallback callback = nullptr;
    void* arg = nullptr;
};

struct SDevice {
    std::vector<uint8_t> descriptors;
    iop::sceUsbdLddOps* driver = nullptr;
    void* privateData = nullptr;
    int32_t failNext = 0;
};

// A piece of work for usbd's thread: a device to offer to the drivers or to
// detach, a control transfer to complete, a report to deliver.
enum class EJob : uint8_t { kConnect, kDisconnect, kCompleteControl, kDeliverReport };
struct SJob {
    EJob kind = EJob::kConnect;
    int32_t id = 0;   // the device's, or the pipe's for a control transfer
    std::vector<uint8_t> report;
};

// The work waiting, oldest first, in a ring whose slots keep their report
// buffers: a device sending reports frame after frame takes nothing from the
// heap once the ring and its buffers have grown to the traffic.
class CJobRing {
public:
    CJobRing() : m_slots(kInitialSlots)
    {
        for (SJob& slot : m_slots) slot.report.reserve(kReportRoom);
    }
    bool empty() const { return m_count == 0; }
    void clear()
    {
        m_head = 0;
        m_count = 0;
    }
    void Push(EJob kind, int32_t id, const std::vector<uint8_t>* report)
    {
        if (m_count == m_slots.size()) {
            std::rotate(m_slots.begin(), m_slots.begin() + std::ptrdiff_t(m_head), m_slots.end());
            m_head = 0;
            m_slots.resize(2 * m_slots.size());
        }
        SJob& slot = m_slots[(m_head + m_count) % m_slots.size()];
        slot.kind = kind;
        slot.id = id;
        if (report) slot.report.assign(report->begin(), report->end());
        else slot.report.clear();
        ++m_count;
    }
    // The oldest job into `job`, whose report buffer takes the slot's place.
    bool Pop(SJob& job)
    {
        if (m_count == 0) return false;
        SJob& slot = m_slots[m_head];
        job.kind = slot.kind;
        job.id = slot.id;
        job.report.swap(slot.report);
        m_head = (m_head + 1) % m_slots.size();
        --m_count;
        return true;
    }

private:
    static constexpr size_t kInitialSlots = 32;
    static constexpr size_t kReportRoom = 8;   // a boot keyboard's report, the longest of the boot devices
    std::vector<SJob> m_slots;
    size_t m_head = 0;
    size_t m_count = 0;
};

struct SUsbd {
    std::mutex mu;
    CJobRing work;
    std::map<int32_t, SDevice> devices;
    std::map<int32_t, SPipe> pipes;
    std::vector<iop::sceUsbdLddOps*> drivers;
    int32_t nextDevice = 1;
    int32_t nextPipe = 1;
    int32_t sema = -1;
    int32_t thread = -1;
};

SUsbd& U()
{
    static SUsbd usbd;
    return usbd;
}

constexpr int32_t kThreadPriority = 20;

uint8_t MinimumLength(uint8_t type)
{
    switch (type) {
    case iop::USB_DT_DEVICE: return iop::kUsbDeviceDescSize;
    case iop::USB_DT_CONFIG: return iop::kUsbConfigDescSize;
    case iop::USB_DT_INTERFACE: return iop::kUsbInterfaceDescSize;
    case iop::USB_DT_ENDPOINT: return iop::kUsbEndpointDescSize;
    default: return 2;
    }
}

// Wakes usbd's thread; its loop drains the whole queue at each turn.
void Wake()
{
    int32_t sema = -1;
    {
        std::lock_guard<std::mutex> lock(U().mu);
        sema = U().sema;
    }
    if (sema < 0) return;
    iop::RunIopInterrupt([sema] { iop::iSignalSema(sema); });
}

void Post(EJob kind, int32_t id, const std::vector<uint8_t>* report = nullptr)
{
    {
        std::lock_guard<std::mutex> lock(U().mu);
        U().work.Push(kind, id, report);
    }
    Wake();
}

int32_t TakeFailure(int32_t device)
{
    std::lock_guard<std::mutex> lock(U().mu);
    auto found = U().devices.find(device);
    if (found == U().devices.end()) return 0;
    const int32_t result = found->second.failNext;
    found->second.failNext = 0;
    return result;
}

// Takes the pipe's pending transfer; false when there is none.
bool TakePending(int32_t pipeId, SPipe& out)
{
    std::lock_guard<std::mutex> lock(U().mu);
    auto found = U().pipes.find(pipeId);
    if (found == U().pipes.end() || !found->second.pending) return false;
    found->second.pending = false;
    out = found->second;
    return true;
}

void CompleteControl(int32_t pipeId)
{
    SPipe pipe;
    if (!TakePending(pipeId, pipe)) return;
    const int32_t result = TakeFailure(pipe.device);
    if (pipe.callback) pipe.callback(result, 0, pipe.arg);
}

void DeliverReport(int32_t device, const std::vector<uint8_t>& report)
{
    int32_t pipeId = 0;
    {
        std::lock_guard<std::mutex> lock(U().mu);
        for (const auto& [id, pipe] : U().pipes)
            if (pipe.device == device && !pipe.control && pipe.pending) pipeId = id;
    }
    SPipe pipe;
    if (pipeId == 0 || !TakePending(pipeId, pipe)) return;
    const int32_t count = static_cast<int32_t>(std::min<size_t>(report.size(), static_cast<size_t>(pipe.length)));
    if (count > 0 && pipe.buffer) std::memcpy(pipe.buffer, report.data(), static_cast<size_t>(count));
    const int32_t result = TakeFailure(device);
    if (pipe.callback) pipe.callback(result, count, pipe.arg);
}

void Connect(int32_t device)
{
    std::vector<iop::sceUsbdLddOps*> drivers;
    {
        std::lock_guard<std::mutex> lock(U().mu);
        // A device plugged in before usbd started is offered both by the
        // start and by each driver's registration: a driver takes it once.
        auto found = U().devices.find(device);
        if (found == U().devices.end() || found->second.driver) return;
        drivers = U().drivers;
    }
    for (iop::sceUsbdLddOps* driver : drivers) {
        if (!driver->probe(device)) continue;
        if (driver->connect(device) == 0) {
            std::lock_guard<std::mutex> lock(U().mu);
            auto found = U().devices.find(device);
            if (found != U().devices.end()) found->second.driver = driver;
        }
        return;
    }
}

void Disconnect(int32_t device)
{
    iop::sceUsbdLddOps* driver = nullptr;
    {
        std::lock_guard<std::mutex> lock(U().mu);
        auto found = U().devices.find(device);
        if (found == U().devices.end()) return;
        driver = found->second.driver;
        // Pending transfers end with the device: nothing completes into a
        // buffer its driver frees on detach.
        std::erase_if(U().pipes, [device](const auto& entry) { return entry.second.device == device; });
    }
    if (driver) driver->disconnect(device);
    std::lock_guard<std::mutex> lock(U().mu);
    U().devices.erase(device);
}

void UsbdThread(void*)
{
    // The thread's job record: its report buffer passes through the ring's
    // slots and back.
    SJob job;
    job.report.reserve(8);
    for (;;) {
        int32_t sema = -1;
        {
            std::lock_guard<std::mutex> lock(U().mu);
            sema = U().sema;
        }
        if (iop::WaitSema(sema) < 0) return;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(U().mu);
                if (!U().work.Pop(job)) break;
            }
            switch (job.kind) {
            case EJob::kConnect: Connect(job.id); break;
            case EJob::kDisconnect: Disconnect(job.id); break;
            case EJob::kCompleteControl: CompleteControl(job.id); break;
            case EJob::kDeliverReport: DeliverReport(job.id, job.report); break;
            }
        }
    }
}

}  // namespace

namespace iop {

int32_t sceUsbdRegisterLdd(sceUsbdLddOps* driver)
{
    if (!driver || !driver->probe || !driver->connect || !driver->disconnect) return USB_RC_BADDRIVER;
    std::vector<int32_t> waiting;
    {
        std::lock_guard<std::mutex> lock(U().mu);
        if (std::find(U().drivers.begin(), U().drivers.end(), driver) != U().drivers.end()) return USB_RC_BADDRIVER;
        U().drivers.push_back(driver);
        for (const auto& [id, device] : U().devices)
            if (!device.driver) waiting.push_back(id);
    }
    // Devices no driver took yet are offered to the new one.
    for (int32_t device : waiting) Post(EJob::kConnect, device);
    return USB_RC_OK;
}

int32_t sceUsbdUnregisterLdd(sceUsbdLddOps* driver)
{
    std::lock_guard<std::mutex> lock(U().mu);
    const auto erased = std::erase(U().drivers, driver);
    return erased ? USB_RC_OK : USB_RC_BADDRIVER;
}

void* sceUsbdScanStaticDescriptor(int32_t devId, void* after, uint8_t type)
{
    std::lock_guard<std::mutex> lock(U().mu);
    auto found = U().devices.find(devId);
    if (found == U().devices.end()) return nullptr;
    std::vector<uint8_t>& bytes = found->second.descriptors;
    size_t at = 0;
    if (after) {
        const auto* p = static_cast<uint8_t*>(after);
        if (p < bytes.data() || p >= bytes.data() + bytes.size()) return nullptr;
        at = static_cast<size_t>(p - bytes.data());
        at += bytes[at];
    }
    while (at + 2 <= bytes.size()) {
        const uint8_t length = bytes[at];
        if (length < 2 || at + length > bytes.size()) return nullptr;
        const uint8_t kind = bytes[at + 1];
        if ((type == 0 || kind == type) && length >= MinimumLength(kind)) return bytes.data() + at;
        at += length;
    }
    return nullptr;
}

int32_t sceUsbdOpenPipe(int32_t devId, const void* endpointDescriptor)
{
    std::lock_guard<std::mutex> lock(U().mu);
    if (!U().devices.count(devId)) return -USB_RC_BADDEV;
    SPipe pipe;
    pipe.device = devId;
    pipe.control = endpointDescriptor == nullptr;
    const int32_t id = U().nextPipe++;
    U().pipes.emplace(id, pipe);
    return id;
}

int32_t sceUsbdClosePipe(int32_t pipeId)
{
    std::lock_guard<std::mutex> lock(U().mu);
    return U().pipes.erase(pipeId) ? USB_RC_OK : USB_RC_BADPIPE;
}

int32_t sceUsbdTransferPipe(int32_t pipeId, void* buffer, int32_t length, void*, sceUsbdDoneCallback callback,
                            void* arg)
{
    bool control = false;
    {
        std::lock_guard<std::mutex> lock(U().mu);
        auto found = U().pipes.find(pipeId);
        if (found == U().pipes.end()) return USB_RC_BADPIPE;
        SPipe& pipe = found->second;
        if (pipe.pending) return USB_RC_BUSY;
        pipe.pending = true;
        pipe.buffer = static_cast<uint8_t*>(buffer);
        pipe.length = length < 0 ? 0 : length;
        pipe.callback = callback;
        pipe.arg = arg;
        control = pipe.control;
    }
    if (control) Post(EJob::kCompleteControl, pipeId);
    return USB_RC_OK;
}

int32_t sceUsbdSetPrivateData(int32_t devId, void* data)
{
    std::lock_guard<std::mutex> lock(U().mu);
    auto found = U().devices.find(devId);
    if (found == U().devices.end()) return USB_RC_BADDEV;
    found->second.privateData = data;
    return USB_RC_OK;
}

void* sceUsbdGetPrivateData(int32_t devId)
{
    std::lock_guard<std::mutex> lock(U().mu);
    auto found = U().devices.find(devId);
    return found == U().devices.end() ? nullptr : found->second.privateData;
}

int32_t UsbdStart(int32_t, char**)
{
    iop_sema_t semaParam;
    semaParam.initial = 0;
    semaParam.max = 1;
    const int32_t sema = CreateSema(&semaParam);
    if (sema < 0) return NO_RESIDENT_END;
    iop_thread_t param;
    param.thread = UsbdThread;
    param.priority = kThreadPriority;
    param.stacksize = 0x1000;
    const int32_t thread = CreateThread(&param);
    if (thread <= 0) {
        DeleteSema(sema);
        return NO_RESIDENT_END;
    }
    {
        std::lock_guard<std::mutex> lock(U().mu);
        U().sema = sema;
        U().thread = thread;
    }
    StartThread(thread, nullptr);
    // Devices plugged in before the module started are offered now.
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(U().mu);
        pending = !U().work.empty();
    }
    if (pending) SignalSema(sema);
    return RESIDENT_END;
}

void ResetUsbd()
{
    std::lock_guard<std::mutex> lock(U().mu);
    U().work.clear();
    U().devices.clear();
    U().pipes.clear();
    U().drivers.clear();
    U().nextDevice = 1;
    U().nextPipe = 1;
    U().sema = -1;
    U().thread = -1;
}

}  // namespace iop

namespace usbd {

int32_t AttachVirtualDevice(const std::vector<uint8_t>& descriptors)
{
    int32_t device = 0;
    {
        std::lock_guard<std::mutex> lock(U().mu);
        device = U().nextDevice++;
        U().devices[device].descriptors = descriptors;
    }
    Post(EJob::kConnect, device);
    return device;
}

void DetachVirtualDevice(int32_t devId)
{
    Post(EJob::kDisconnect, devId);
}

void SendReport(int32_t devId, const std::vector<uint8_t>& report)
{
    Post(EJob::kDeliverReport, devId, &report);
}

void FailNextTransfer(int32_t devId, int32_t result)
{
    std::lock_guard<std::mutex> lock(U().mu);
    auto found = U().devices.find(devId);
    if (found != U().devices.end()) found->second.failNext = result;
}

bool IsDeviceAttached(int32_t devId)
{
    std::lock_guard<std::mutex> lock(U().mu);
    auto found = U().devices.find(devId);
    return found != U().devices.end() && found->second.driver != nullptr;
}

std::vector<uint8_t> MakeBootDeviceDescriptors(const SBootDevice& device)
{
    std::vector<uint8_t> bytes = {
        // Device: USB 1.1, class, 8-byte control packets, vendor and product 0.
        18, iop::USB_DT_DEVICE, 0x10, 0x01, device.deviceClass, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        device.configurations,
    };
    const uint8_t total = static_cast<uint8_t>(9 + device.interfaces * (9 + 7));
    const std::vector<uint8_t> config = {9, iop::USB_DT_CONFIG, total, 0, device.interfaces, 1, 0, 0xA0, 50};
    bytes.insert(bytes.end(), config.begin(), config.end());
    for (uint8_t i = 0; i < device.interfaces; ++i) {
        const std::vector<uint8_t> interface = {9, iop::USB_DT_INTERFACE, i, 0, 1, 3, 1, device.protocol, 0};
        const std::vector<uint8_t> endpoint = {7,
                                               iop::USB_DT_ENDPOINT,
                                               device.endpointAddress,
                                               3,
                                               static_cast<uint8_t>(device.maxPacketSize & 0xFF),
                                               static_cast<uint8_t>(device.maxPacketSize >> 8),
                                               10};
        bytes.insert(bytes.end(), interface.begin(), interface.end());
        bytes.insert(bytes.end(), endpoint.begin(), endpoint.end());
    }
    return bytes;
}

}  // namespace usbd
