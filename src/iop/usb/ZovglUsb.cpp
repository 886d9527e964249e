// The module's entry, its server and what both drivers share.
#include "iop/usb/ZovglUsb.h"

#include <cstring>

#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/SifRpc.h"

namespace zovgl_usb {

MouseData gMouseData = {};
uint8_t gKeysDown[8] = {};

namespace {

constexpr int32_t kServerPriority = 32;
constexpr int32_t kServerStack = 2048;

int32_t gNextUnitNumber = 0;
uint32_t gReceiveBuffer[128];
iop::SifRpcServerData gServerData;
iop::SifRpcDataQueue gQueue;

void ServerThread(void*)
{
    iop::sceSifInitRpc(0);
    iop::sceSifSetRpcQueue(&gQueue, iop::GetThreadId());
    iop::sceSifRegisterRpc(&gServerData, kServerId, makePacketForCPU, gReceiveBuffer, sizeof gReceiveBuffer,
                           sizeof gReceiveBuffer, &gQueue);
    iop::sceSifRpcLoop(&gQueue);
}

void SetInterfaceDone(int32_t result, int32_t, void* arg)
{
    auto* unit = static_cast<Unit*>(arg);
    ReportFailure(unit, "sceUsbdSetInterface", result);
    StartReportTransfer(unit);
}

void SetConfigurationDone(int32_t result, int32_t, void* arg)
{
    auto* unit = static_cast<Unit*>(arg);
    ReportFailure(unit, "sceUsbdSetConfiguration", result);
    unit->request = {1, 11, static_cast<uint16_t>(unit->as), static_cast<uint16_t>(unit->ifnum), 0};
    iop::sceUsbdTransferPipe(unit->c_pipe, nullptr, 0, &unit->request, SetInterfaceDone, unit);
}

int32_t ModuleMain(int32_t, char**)
{
    if (int32_t result = iop::sceUsbdRegisterLdd(MouseDriver()))
        iop::Kprintf("usbmouse: sceUsbdRegisterLdd -> 0x%x\n", static_cast<unsigned>(result));
    if (int32_t result = iop::sceUsbdRegisterLdd(KeyboardDriver()))
        iop::Kprintf("usbkeyboard: sceUsbdRegisterLdd -> 0x%x\n", static_cast<unsigned>(result));
    iop::iop_thread_t param;
    param.attr = iop::TH_C;
    param.thread = ServerThread;
    param.priority = kServerPriority;
    param.stacksize = kServerStack;
    const int32_t thread = iop::CreateThread(&param);
    if (thread <= 0) {
        iop::Kprintf("ThreadParam size is %d, attr is at %d (should be zero)\n", 20, 0);
        iop::Kprintf("Thread creation error. (err = %d)\n", thread);
        return 1;
    }
    iop::StartThread(thread, nullptr);
    return 0;
}

}  // namespace

void* makePacketForCPU(int32_t, void*, int32_t)
{
    // The copy and the reset are one step against the USB callbacks: a
    // report completing meanwhile counts in this poll or the next.
    int32_t state = 0;
    iop::CpuSuspendIntr(&state);
    gReceiveBuffer[0] = static_cast<uint32_t>(gMouseData.n);
    gReceiveBuffer[1] = static_cast<uint32_t>(gMouseData.c);
    gReceiveBuffer[2] = gMouseData.b;
    gReceiveBuffer[3] = static_cast<uint32_t>(gMouseData.x);
    gReceiveBuffer[4] = static_cast<uint32_t>(gMouseData.y);
    gReceiveBuffer[5] = static_cast<uint32_t>(gMouseData.w);
    for (int i = 0; i < 8; ++i)
        gReceiveBuffer[6 + i] = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(gKeysDown[i])));
    gMouseData.c = 0;
    gMouseData.x = 0;
    gMouseData.y = 0;
    gMouseData.w = 0;
    iop::CpuResumeIntr(state);
    return gReceiveBuffer;
}

int32_t ProbeBootDevice(int32_t devId, uint8_t protocol)
{
    const auto* device = static_cast<const uint8_t*>(iop::sceUsbdScanStaticDescriptor(devId, nullptr, iop::USB_DT_DEVICE));
    if (!device) return 0;
    iop::Kprintf("dev %d device class %d\n", devId, device[4]);
    if (device[4] != 0 || device[17] != 1) return 0;
    const auto* interface =
        static_cast<const uint8_t*>(iop::sceUsbdScanStaticDescriptor(devId, nullptr, iop::USB_DT_INTERFACE));
    if (!interface) return 0;
    iop::Kprintf("dev %d interface class %d  sub %d  protocol %d\n", devId, interface[5], interface[6], interface[7]);
    return interface[5] == 3 && interface[6] == 1 && interface[7] == protocol ? 1 : 0;
}

Unit* AttachBootDevice(int32_t devId, const char* name, iop::sceUsbdDoneCallback onReport)
{
    auto* config = static_cast<uint8_t*>(iop::sceUsbdScanStaticDescriptor(devId, nullptr, iop::USB_DT_CONFIG));
    if (!config || config[4] != 1) return nullptr;
    auto* interface = static_cast<uint8_t*>(iop::sceUsbdScanStaticDescriptor(devId, config, iop::USB_DT_INTERFACE));
    if (!interface || interface[4] != 1) return nullptr;
    auto* endpoint = static_cast<uint8_t*>(iop::sceUsbdScanStaticDescriptor(devId, interface, iop::USB_DT_ENDPOINT));
    if (!endpoint || !(endpoint[2] & 0x80) || (endpoint[3] & 3) != 3) return nullptr;
    const int32_t payload = endpoint[4] | (endpoint[5] << 8);
    // A device that reports nothing per packet has nothing to read.
    if (payload <= 0) return nullptr;

    const uint32_t size = static_cast<uint32_t>(sizeof(Unit)) + static_cast<uint32_t>(payload);
    const uint32_t addr = iop::AllocSysMemory(iop::ALLOC_FIRST, size, 0);
    uint8_t* block = addr ? iop::IopMemoryPointer(addr, size) : nullptr;
    if (!block) {
        if (addr) iop::FreeSysMemory(addr);
        return nullptr;
    }
    std::memset(block, 0, size);
    Unit* unit = reinterpret_cast<Unit*>(block);
    unit->addr = addr;
    unit->payload = payload;
    unit->ifnum = interface[2];
    unit->as = interface[3];
    unit->count = 0;
    unit->c_pipe = iop::sceUsbdOpenPipe(devId, nullptr);
    if (unit->c_pipe < 0) {
        iop::FreeSysMemory(addr);
        return nullptr;
    }
    unit->d_pipe = iop::sceUsbdOpenPipe(devId, endpoint);
    if (unit->d_pipe < 0) {
        iop::sceUsbdClosePipe(unit->c_pipe);
        iop::FreeSysMemory(addr);
        return nullptr;
    }
    unit->number = gNextUnitNumber++;
    unit->name = name;
    unit->onReport = onReport;
    iop::sceUsbdSetPrivateData(devId, unit);
    unit->request = {0, 9, config[5], 0, 0};
    iop::sceUsbdTransferPipe(unit->c_pipe, nullptr, 0, &unit->request, SetConfigurationDone, unit);
    iop::Kprintf("%s%d: attached\n", name, unit->number);
    return unit;
}

void StartReportTransfer(Unit* unit)
{
    iop::sceUsbdTransferPipe(unit->d_pipe, unit->Data(), unit->payload, nullptr, unit->onReport, unit);
}

void ReportFailure(const Unit* unit, const char* call, int32_t result)
{
    if (result != 0) iop::Kprintf("%s%d: %s -> 0x%x\n", unit->name, unit->number, call, static_cast<unsigned>(result));
}

Unit* TakeUnit(int32_t devId)
{
    auto* unit = static_cast<Unit*>(iop::sceUsbdGetPrivateData(devId));
    if (unit) iop::sceUsbdSetPrivateData(devId, nullptr);
    return unit;
}

void FreeUnit(Unit* unit)
{
    if (unit) iop::FreeSysMemory(unit->addr);
}

int32_t ZovUsbStart(int32_t argc, char** argv)
{
    return ModuleMain(argc, argv) == 0 ? iop::RESIDENT_END : iop::NO_RESIDENT_END;
}

void ResetZovUsb()
{
    gMouseData = {};
    std::memset(gKeysDown, 0, sizeof gKeysDown);
    gNextUnitNumber = 0;
    std::memset(gReceiveBuffer, 0, sizeof gReceiveBuffer);
    gServerData = {};
    gQueue = {};
}

}  // namespace zovgl_usb
