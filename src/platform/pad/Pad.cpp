#include "platform/pad/Pad.h"

#include <cstring>
#include <mutex>

#include "platform/iop/IopModules.h"

namespace {

constexpr uint8_t kModeDigital = 4;
constexpr uint8_t kModeAnalog = 7;

struct SVirtualPad {
    bool present = false;
    bool analogCapable = true;
    bool analogMode = false;
    bool pressureMode = false;
    uint16_t held = 0;
    uint8_t sticks[4] = {128, 128, 128, 128};  // right X, right Y, left X, left Y
    std::array<uint8_t, 12> pressures{};
    std::array<uint8_t, kPadActuatorBytes> actuators{};
    int32_t refusals = 0;
    int32_t failedReads = 0;
};

struct SPadLibrary {
    std::mutex mu;
    bool initialised = false;
    bool open[kPadPortCount] = {};
    SVirtualPad pads[kPadPortCount];

    SPadLibrary() { Reset(); }
    void Reset()
    {
        initialised = false;
        for (int32_t port = 0; port < kPadPortCount; ++port) {
            open[port] = false;
            pads[port] = SVirtualPad{};
        }
        pads[0].present = true;
    }
};

SPadLibrary& Library()
{
    static SPadLibrary library;
    return library;
}

bool ValidPort(int32_t port) { return port >= 0 && port < kPadPortCount; }

// The pad a call may reach: a valid open port with a pad in it.
SVirtualPad* Reachable(SPadLibrary& library, int32_t port, int32_t slot)
{
    if (!ValidPort(port) || slot != 0 || !library.initialised || !library.open[port]) return nullptr;
    SVirtualPad& pad = library.pads[port];
    return pad.present ? &pad : nullptr;
}

// A request the pad takes unless a refusal is pending.
bool Takes(SVirtualPad& pad)
{
    if (pad.refusals > 0) {
        --pad.refusals;
        return false;
    }
    return true;
}

}  // namespace

int32_t scePadInit(int32_t)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    if (library.initialised) return 0;
    if (!iop::IsIopModuleResident("sio2man") || !iop::IsIopModuleResident("padman")) return 0;
    library.initialised = true;
    return 1;
}

int32_t scePadEnd()
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    library.initialised = false;
    for (bool& open : library.open) open = false;
    return 1;
}

int32_t scePadPortOpen(int32_t port, int32_t slot, void* dmaBuffer)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    if (!ValidPort(port) || slot != 0 || !dmaBuffer || !library.initialised || library.open[port]) return 0;
    library.open[port] = true;
    return 1;
}

int32_t scePadPortClose(int32_t port, int32_t slot)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    if (!ValidPort(port) || slot != 0 || !library.open[port]) return 0;
    library.open[port] = false;
    return 1;
}

int32_t scePadGetState(int32_t port, int32_t slot)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    return Reachable(library, port, slot) ? kPadStateStable : kPadStateDisconnected;
}

int32_t scePadRead(int32_t port, int32_t slot, uint8_t* data)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    SVirtualPad* pad = Reachable(library, port, slot);
    if (!pad || !data) return 0;
    if (pad->failedReads > 0) {
        --pad->failedReads;
        return 0;
    }
    std::memset(data, 0, kPadDataSize);
    const bool analog = pad->analogCapable && pad->analogMode;
    data[1] = static_cast<uint8_t>(((analog ? kModeAnalog : kModeDigital) << 4) | (analog ? 3 : 1));
    const uint16_t inverted = static_cast<uint16_t>(~pad->held);
    data[2] = static_cast<uint8_t>(inverted >> 8);
    data[3] = static_cast<uint8_t>(inverted & 0xFF);
    std::memcpy(data + 4, pad->sticks, 4);
    if (analog && pad->pressureMode) std::memcpy(data + 8, pad->pressures.data(), pad->pressures.size());
    return static_cast<int32_t>(kPadDataSize);
}

int32_t scePadSetMainMode(int32_t port, int32_t slot, int32_t offs, int32_t)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    SVirtualPad* pad = Reachable(library, port, slot);
    if (!pad || !Takes(*pad)) return 0;
    pad->analogMode = offs == 1;
    return 1;
}

int32_t scePadInfoPressMode(int32_t port, int32_t slot)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    SVirtualPad* pad = Reachable(library, port, slot);
    return pad && pad->analogCapable ? 1 : 0;
}

int32_t scePadEnterPressMode(int32_t port, int32_t slot)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    SVirtualPad* pad = Reachable(library, port, slot);
    if (!pad || !pad->analogCapable || !Takes(*pad)) return 0;
    pad->pressureMode = true;
    return 1;
}

int32_t scePadSetActAlign(int32_t port, int32_t slot, const uint8_t* align)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    SVirtualPad* pad = Reachable(library, port, slot);
    if (!pad || !align || !Takes(*pad)) return 0;
    return 1;
}

int32_t scePadInfoAct(int32_t port, int32_t slot, int32_t actuator, int32_t)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    SVirtualPad* pad = Reachable(library, port, slot);
    if (!pad || !pad->analogCapable) return 0;
    return actuator == -1 ? 2 : 1;
}

int32_t scePadSetActDirect(int32_t port, int32_t slot, const uint8_t* data)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    SVirtualPad* pad = Reachable(library, port, slot);
    if (!pad || !data) return 0;
    std::memcpy(pad->actuators.data(), data, kPadActuatorBytes);
    return 1;
}

namespace pad {

void ResetPads()
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    library.Reset();
}

bool IsPadLibraryInitialised()
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    return library.initialised;
}

void PlugPad(int32_t port)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    if (!ValidPort(port)) return;
    library.pads[port] = SVirtualPad{};
    library.pads[port].present = true;
}

void UnplugPad(int32_t port)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    if (ValidPort(port)) library.pads[port].present = false;
}

void SetPadButtons(int32_t port, uint16_t held)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    if (ValidPort(port)) library.pads[port].held = held;
}

void SetPadStick(int32_t port, int32_t stick, uint8_t x, uint8_t y)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    if (!ValidPort(port) || (stick != 0 && stick != 1)) return;
    uint8_t* bytes = library.pads[port].sticks + (stick == 0 ? 2 : 0);
    bytes[0] = x;
    bytes[1] = y;
}

void SetPadPressures(int32_t port, const std::array<uint8_t, 12>& pressures)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    if (ValidPort(port)) library.pads[port].pressures = pressures;
}

void SetPadAnalog(int32_t port, bool analogCapable)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    if (ValidPort(port)) library.pads[port].analogCapable = analogCapable;
}

void RefusePadRequests(int32_t port, int32_t count)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    if (ValidPort(port)) library.pads[port].refusals = count;
}

void FailPadReads(int32_t port, int32_t count)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    if (ValidPort(port)) library.pads[port].failedReads = count;
}

std::array<uint8_t, kPadActuatorBytes> GetPadActuators(int32_t port)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    return ValidPort(port) ? library.pads[port].actuators : std::array<uint8_t, kPadActuatorBytes>{};
}

bool IsPadPortOpen(int32_t port)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    return ValidPort(port) && library.open[port];
}

}  // namespace pad
