#pragma once
// zovgl_usb ("SYS\ZOVUSB.IRX"): the I/O-processor module that drives USB
// boot-protocol mice and keyboards through usbd, sums the mouse movement,
// keeps the last keyboard report and answers remote-call server 0x80000210
// with a 128-byte snapshot of both. Each answer resets the movement sums,
// so a poll returns the movement since the previous one. Plain procedural
// code with global state, as on the console.
#include <cstdint>

#include "platform/usbd/Usbd.h"

namespace zovgl_usb {

constexpr uint32_t kServerId = 0x80000210;
constexpr const char* kModuleFileName = "SYS\\ZOVUSB.IRX";
// The name the program's back end forms with a module prefix.
constexpr const char* kModuleAltFileName = "zovgl_usb.irx";
constexpr const char* kModuleName = "zovgl_usb";
constexpr uint32_t kReplyWords = 32;

// Summed state of every mouse.
struct MouseData {
    int32_t n;  // mice attached
    int32_t c;  // reports since the last poll
    uint32_t b; // buttons of the last report
    int32_t x;
    int32_t y;
    int32_t w;
};

// One attached device; its report buffer of payload bytes follows it in
// the same block of I/O-processor memory.
struct Unit {
    int32_t number;
    int32_t c_pipe;
    int32_t d_pipe;
    int32_t payload;
    int32_t ifnum;
    int32_t as;
    int32_t count;
    uint32_t addr;  // the block's address, for freeing it
    iop::UsbDeviceRequest request;
    const char* name;  // "usbmouse" or "usbkeyboard"
    iop::sceUsbdDoneCallback onReport;
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// Shared by the drivers and the server.
extern MouseData gMouseData;
extern uint8_t gKeysDown[8];

// Both drivers: the probe for a boot interface of the protocol (1 keyboard,
// 2 mouse); the attach, whose configuration requests run on and end in the
// first interrupt transfer, each report completing in onReport; it prints
// "<name><unit>: attached". Answers the unit, or nullptr when the device is
// refused.
int32_t ProbeBootDevice(int32_t devId, uint8_t protocol);
Unit* AttachBootDevice(int32_t devId, const char* name, iop::sceUsbdDoneCallback onReport);
// Starts the next interrupt transfer into the unit's report buffer.
void StartReportTransfer(Unit* unit);
// Prints "<name><unit>: <call> -> 0x<result>" for a non-zero result.
void ReportFailure(const Unit* unit, const char* call, int32_t result);
// Removes the device's unit: nullptr when it has none.
Unit* TakeUnit(int32_t devId);
void FreeUnit(Unit* unit);

// The drivers' registrations (UsbMouse.cpp, UsbKeyboard.cpp).
iop::sceUsbdLddOps* MouseDriver();
iop::sceUsbdLddOps* KeyboardDriver();

// The server's function: the snapshot, then the sums reset.
void* makePacketForCPU(int32_t fno, void* data, int32_t size);

int32_t ZovUsbStart(int32_t argc, char** argv);
void ResetZovUsb();

}  // namespace zovgl_usb
