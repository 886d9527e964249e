#include "input/ps2/PadPort.h"

#include <cstring>
#include <memory>

#include "core/Log.h"
#include "input/ps2/UsbInput.h"
#include "platform/pad/Pad.h"

namespace {

std::unique_ptr<CPadPort> g_ports[CPadPort::kPortCount];
bool g_backEndStarted = false;

bool StartBackEnd()
{
    if (g_backEndStarted) return true;
    if (InitUsbInput("") != 0) {
        Log(kLogError, "Could not initialize the PS2 USB communication.");
        return false;
    }
    if (scePadInit(0) != 1) {
        Log(kLogError, "Could not initialize the PS2 InputSink.");
        return false;
    }
    g_backEndStarted = true;
    return true;
}

// A port's first use: its record made and opened (once, so out of the
// way of every later read).
[[gnu::noinline]] CPadPort& MakePadPort(uint32_t port)
{
    g_ports[port] = std::make_unique<CPadPort>(port);
    OpenPadPort(*g_ports[port]);
    return *g_ports[port];
}

}  // namespace

CPadData* GetPadData(uint32_t port)
{
    if (port >= CPadPort::kPortCount) return nullptr;
    CPadPort* record = g_ports[port].get();
    return ReadPadPort(record ? *record : MakePadPort(port));
}

CPadData* ReadPadPort(CPadPort& port)
{
    if (!port.mOpen) return &port.mData;
    port.mData.mValid = 1;
    const int32_t state = scePadGetState(static_cast<int32_t>(port.mPort), 0);
    if (state == kPadStateStable || state == kPadStateFindController) {
        uint8_t scratch[CPadData::kRawSize] = {};
        if (scePadRead(static_cast<int32_t>(port.mPort), 0, scratch) > 0 && scratch[0] == 0) {
            std::memcpy(port.mData.mRaw, scratch, sizeof scratch);
            ++port.mData.mReadCount;
        }
    } else if (state == kPadStateDisconnected) {
        port.mData.mValid = 0;
        ++port.mData.mReadCount;
    }
    return &port.mData;
}

int32_t OpenPadPort(CPadPort& port)
{
    if (!StartBackEnd()) return 1;
    if (port.mOpen) ClosePadPort(port);
    if (scePadPortOpen(static_cast<int32_t>(port.mPort), 0, port.mDma) != 1) {
        Log(kLogError, "Could not open connection to PS2 controller #%d.", static_cast<int>(port.mPort));
        return 1;
    }
    port.mOpen = 1;
    port.mData.mValid = 1;
    ReadPadPort(port);
    return 0;
}

void ClosePadPort(CPadPort& port)
{
    if (!port.mOpen) return;
    if (scePadPortClose(static_cast<int32_t>(port.mPort), 0) != 1)
        Log(kLogError, "Error closing communication with PS2 controller.");
    port.mOpen = 0;
}

bool IsPadBackEndStarted() { return g_backEndStarted; }

CPadPort* FindPadPort(uint32_t port) { return port < CPadPort::kPortCount ? g_ports[port].get() : nullptr; }

void ResetPadPorts()
{
    for (auto& port : g_ports) port.reset();
    g_backEndStarted = false;
}
