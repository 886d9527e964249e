#pragma once
// usbd, the platform's USB driver module ("SYS\USBD.IRX"), over virtual
// devices. Logical device drivers register with a probe, an attach and a
// detach operation; a device that is plugged in is offered to each driver
// in registration order until one's probe accepts it, and is attached when
// that driver's attach answers 0. Drivers read the device's static
// descriptors, open pipes (the control pipe and endpoint pipes) and start
// transfers; every probe, attach, detach and transfer completion runs on
// usbd's own I/O-processor thread, which holds the I/O-processor lock like
// any module thread. An interrupt-IN transfer completes when the device
// sends a report; a control transfer completes at once (on that thread).
//
// Descriptors are the devices' bytes: a descriptor is found only when its
// whole declared length lies inside the device's descriptor bytes and is at
// least the standard size of its type, so drivers never read past them.
#include <cstdint>
#include <vector>

namespace iop {

// Descriptor types.
enum : uint8_t {
    USB_DT_DEVICE = 1,
    USB_DT_CONFIG = 2,
    USB_DT_INTERFACE = 4,
    USB_DT_ENDPOINT = 5,
};
// Standard sizes of those descriptors.
enum : uint8_t { kUsbDeviceDescSize = 18, kUsbConfigDescSize = 9, kUsbInterfaceDescSize = 9, kUsbEndpointDescSize = 7 };
// Results.
enum : int32_t {
    USB_RC_OK = 0,
    USB_RC_BADDEV = 0x101,
    USB_RC_BADPIPE = 0x102,
    USB_RC_NOPIPE = 0x10D,
    USB_RC_BADDRIVER = 0x10F,
    USB_RC_BUSY = 0x110,
};

struct UsbDeviceRequest {
    uint8_t requesttype;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
};

using sceUsbdDoneCallback = void (*)(int32_t result, int32_t count, void* arg);

struct sceUsbdLddOps {
    sceUsbdLddOps* next = nullptr;
    sceUsbdLddOps* prev = nullptr;
    const char* name = nullptr;
    int32_t (*probe)(int32_t devId) = nullptr;    // non-zero: the driver takes the device
    int32_t (*connect)(int32_t devId) = nullptr;  // 0: attached
    int32_t (*disconnect)(int32_t devId) = nullptr;
};

// 0, or USB_RC_BADDRIVER for an incomplete or already registered driver.
int32_t sceUsbdRegisterLdd(sceUsbdLddOps* driver);
int32_t sceUsbdUnregisterLdd(sceUsbdLddOps* driver);
// The next descriptor of the type after the given one (nullptr: from the
// start; type 0: any type), or nullptr.
void* sceUsbdScanStaticDescriptor(int32_t devId, void* after, uint8_t type);
// The pipe's ID (above 0), or a negative result. A null endpoint opens the
// default control pipe.
int32_t sceUsbdOpenPipe(int32_t devId, const void* endpointDescriptor);
int32_t sceUsbdClosePipe(int32_t pipeId);
// Starts a transfer: on the control pipe option is the request (no data
// stage here); on an interrupt-IN pipe the buffer receives the next report,
// at most length bytes. The callback gets the result and the bytes moved.
int32_t sceUsbdTransferPipe(int32_t pipeId, void* buffer, int32_t length, void* option, sceUsbdDoneCallback callback,
                            void* arg);
int32_t sceUsbdSetPrivateData(int32_t devId, void* data);
void* sceUsbdGetPrivateData(int32_t devId);

// The module's entry (starts usbd's thread) and its reset for the reboot.
int32_t UsbdStart(int32_t argc, char** argv);
void ResetUsbd();

}  // namespace iop

namespace usbd {

// --- Seams: the virtual devices (callable from any program thread) ---
// Plugs in a device with these descriptor bytes; answers its ID.
int32_t AttachVirtualDevice(const std::vector<uint8_t>& descriptors);
void DetachVirtualDevice(int32_t devId);
// The device sends a report: its pending interrupt transfer completes with
// it (a device without one drops the report).
void SendReport(int32_t devId, const std::vector<uint8_t>& report);
// The device's next transfer completes with this non-zero result.
void FailNextTransfer(int32_t devId, int32_t result);
// Whether a driver attached the device.
bool IsDeviceAttached(int32_t devId);

// Descriptor bytes of a boot-protocol HID device (protocol 1 keyboard, 2
// mouse) with one configuration, one interface and one interrupt-IN
// endpoint; the fields can be spoiled for tests.
struct SBootDevice {
    uint8_t protocol = 2;
    uint8_t deviceClass = 0;
    uint8_t configurations = 1;
    uint8_t interfaces = 1;
    uint8_t endpointAddress = 0x81;
    uint16_t maxPacketSize = 8;
};
std::vector<uint8_t> MakeBootDeviceDescriptors(const SBootDevice& device);

}  // namespace usbd
