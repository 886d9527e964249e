// The mouse driver "usbmouse": boot-protocol reports of buttons, X, Y and
// wheel bytes summed into the shared mouse state.
#include "iop/usb/ZovglUsb.h"

#include "platform/iop/IopKernel.h"

namespace zovgl_usb {

namespace {

void MouseReportDone(int32_t result, int32_t count, void* arg)
{
    auto* unit = static_cast<Unit*>(arg);
    ReportFailure(unit, "sceUsbdInterruptTransfer", result);
    if (result == 0) {
        // Only the bytes the transfer delivered are read; missing ones are 0.
        const uint8_t* data = unit->Data();
        const int32_t n = count < unit->payload ? count : unit->payload;
        auto signedAt = [&](int32_t i) { return i < n ? static_cast<int32_t>(static_cast<int8_t>(data[i])) : 0; };
        ++gMouseData.c;
        gMouseData.b = n > 0 ? data[0] : 0;
        gMouseData.x += signedAt(1);
        gMouseData.y += signedAt(2);
        gMouseData.w += signedAt(3);
    }
    StartReportTransfer(unit);
}

int32_t MouseProbe(int32_t devId) { return ProbeBootDevice(devId, 2); }

int32_t MouseAttach(int32_t devId)
{
    if (!AttachBootDevice(devId, "usbmouse", MouseReportDone)) return -1;
    ++gMouseData.n;
    return 0;
}

int32_t MouseDetach(int32_t devId)
{
    Unit* unit = TakeUnit(devId);
    if (!unit) return -1;
    iop::Kprintf("usbmouse%d: detached\n", unit->number);
    FreeUnit(unit);
    if (--gMouseData.n <= 0) gMouseData = {};
    return 0;
}

iop::sceUsbdLddOps gMouseDriver = {nullptr, nullptr, "usbmouse", MouseProbe, MouseAttach, MouseDetach};

}  // namespace

iop::sceUsbdLddOps* MouseDriver() { return &gMouseDriver; }

}  // namespace zovgl_usb
