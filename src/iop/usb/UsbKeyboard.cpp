// The keyboard driver "usbkeyboard": the last boot-protocol report
// (modifier byte, reserved byte, six key usages) kept for the server.
#include "iop/usb/ZovglUsb.h"

#include <cstring>

#include "platform/iop/IopKernel.h"

namespace zovgl_usb {

namespace {

void KeyboardReportDone(int32_t result, int32_t count, void* arg)
{
    auto* unit = static_cast<Unit*>(arg);
    ReportFailure(unit, "sceUsbdInterruptTransfer", result);
    if (result == 0) {
        // A short report fills the rest with 0: no key beyond what came.
        int32_t n = count < unit->payload ? count : unit->payload;
        if (n > 8) n = 8;
        if (n < 0) n = 0;
        std::memset(gKeysDown, 0, sizeof gKeysDown);
        std::memcpy(gKeysDown, unit->Data(), static_cast<size_t>(n));
    }
    StartReportTransfer(unit);
}

int32_t KeyboardProbe(int32_t devId) { return ProbeBootDevice(devId, 1); }

int32_t KeyboardAttach(int32_t devId) { return AttachBootDevice(devId, "usbkeyboard", KeyboardReportDone) ? 0 : -1; }

int32_t KeyboardDetach(int32_t devId)
{
    Unit* unit = TakeUnit(devId);
    if (!unit) return -1;
    iop::Kprintf("usbkeyboard%d: detached\n", unit->number);
    FreeUnit(unit);
    return 0;
}

iop::sceUsbdLddOps gKeyboardDriver = {nullptr, nullptr, "usbkeyboard", KeyboardProbe, KeyboardAttach,
                                      KeyboardDetach};

}  // namespace

iop::sceUsbdLddOps* KeyboardDriver() { return &gKeyboardDriver; }

}  // namespace zovgl_usb
