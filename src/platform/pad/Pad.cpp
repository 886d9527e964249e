#include "platform/pad/Pad.h"

#include <atomic>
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
    std::array<uint8_t, kPadActuatorBytes> alignment{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int32_t refusals = 0;
    int32_t failedReads = 0;
};

// The 32-byte block a read of the pad returns.
void FillBlock(const SVirtualPad& pad, uint8_t* data)
{
    std::memset(data, 0, kPadDataSize);
    const bool analog = pad.analogCapable && pad.analogMode;
    data[1] = static_cast<uint8_t>(((analog ? kModeAnalog : kModeDigital) << 4) | (analog ? 3 : 1));
    const uint16_t inverted = static_cast<uint16_t>(~pad.held);
    data[2] = static_cast<uint8_t>(inverted >> 8);
    data[3] = static_cast<uint8_t>(inverted & 0xFF);
    std::memcpy(data + 4, pad.sticks, 4);
    if (analog && pad.pressureMode) std::memcpy(data + 8, pad.pressures.data(), pad.pressures.size());
}

// What the state and read calls answer, published after every change so
// that the game's reads, several a frame, take no lock: a sequence number,
// odd while a change is being published, tells a reader whether what it
// copied is whole. A read that must change the pad (a failure to deliver)
// or that meets a change being published goes through the lock.
struct SReadView {
    static constexpr size_t kWords = kPadDataSize / 8;
    std::atomic<uint32_t> sequence{0};
    std::atomic<uint8_t> reachable[kPadPortCount] = {};
    std::atomic<uint8_t> readsFail[kPadPortCount] = {};
    std::atomic<uint64_t> block[kPadPortCount][kWords] = {};
};

struct SPadLibrary {
    std::mutex mu;
    bool initialised = false;
    bool open[kPadPortCount] = {};
    SVirtualPad pads[kPadPortCount];
    SReadView view;

    SPadLibrary() { Reset(); }
    void Reset()
    {
        initialised = false;
        for (int32_t port = 0; port < kPadPortCount; ++port) {
            open[port] = false;
            pads[port] = SVirtualPad{};
        }
        pads[0].present = true;
        Publish();
    }
    // Under the lock, after a change.
    void Publish()
    {
        const uint32_t sequence = view.sequence.load(std::memory_order_relaxed);
        view.sequence.store(sequence + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (int32_t port = 0; port < kPadPortCount; ++port) {
            const SVirtualPad& pad = pads[port];
            view.reachable[port].store(initialised && open[port] && pad.present, std::memory_order_relaxed);
            view.readsFail[port].store(pad.failedReads > 0, std::memory_order_relaxed);
            uint8_t data[kPadDataSize];
            FillBlock(pad, data);
            for (size_t w = 0; w < SReadView::kWords; ++w) {
                uint64_t word;
                std::memcpy(&word, data + 8 * w, 8);
                view.block[port][w].store(word, std::memory_order_relaxed);
            }
        }
        view.sequence.store(sequence + 2, std::memory_order_release);
    }
};

// The lock of a call that may change what reads see: the change is
// published when the call ends.
struct SChange {
    SPadLibrary& library;
    std::lock_guard<std::mutex> lock;
    explicit SChange(SPadLibrary& l) : library(l), lock(l.mu) {}
    ~SChange() { library.Publish(); }
    SChange(const SChange&) = delete;
    SChange& operator=(const SChange&) = delete;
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
    SChange change(library);
    if (library.initialised) return 0;
    if (!iop::IsIopModuleResident("sio2man") || !iop::IsIopModuleResident("padman")) return 0;
    library.initialised = true;
    return 1;
}

int32_t scePadEnd()
{
    SPadLibrary& library = Library();
    SChange change(library);
    library.initialised = false;
    for (bool& open : library.open) open = false;
    return 1;
}

int32_t scePadPortOpen(int32_t port, int32_t slot, void* dmaBuffer)
{
    SPadLibrary& library = Library();
    SChange change(library);
    if (!ValidPort(port) || slot != 0 || !dmaBuffer || !library.initialised || library.open[port]) return 0;
    library.open[port] = true;
    return 1;
}

int32_t scePadPortClose(int32_t port, int32_t slot)
{
    SPadLibrary& library = Library();
    SChange change(library);
    if (!ValidPort(port) || slot != 0 || !library.open[port]) return 0;
    library.open[port] = false;
    return 1;
}

int32_t scePadGetState(int32_t port, int32_t slot)
{
    if (!ValidPort(port) || slot != 0) return kPadStateDisconnected;
    return Library().view.reachable[port].load(std::memory_order_acquire) ? kPadStateStable : kPadStateDisconnected;
}

namespace {

// A read that met a change being published, or that must fail: under the
// lock, from the pad itself.
[[gnu::noinline]] int32_t ReadLocked(SPadLibrary& library, int32_t port, int32_t slot, uint8_t* data)
{
    SChange change(library);
    SVirtualPad* pad = Reachable(library, port, slot);
    if (!pad) return 0;
    if (pad->failedReads > 0) {
        --pad->failedReads;
        return 0;
    }
    FillBlock(*pad, data);
    return static_cast<int32_t>(kPadDataSize);
}

}  // namespace

int32_t scePadRead(int32_t port, int32_t slot, uint8_t* data)
{
    if (!ValidPort(port) || slot != 0 || !data) return 0;
    SPadLibrary& library = Library();
    SReadView& view = library.view;
    const uint32_t before = view.sequence.load(std::memory_order_acquire);
    const bool reachable = view.reachable[port].load(std::memory_order_relaxed) != 0;
    const bool fails = view.readsFail[port].load(std::memory_order_relaxed) != 0;
    // The block's four words, each read whole; whether they belong together
    // is told by the sequence after them.
    static_assert(SReadView::kWords == 4);
    const std::atomic<uint64_t>* block = view.block[port];
    const uint64_t words[SReadView::kWords] = {
        block[0].load(std::memory_order_relaxed), block[1].load(std::memory_order_relaxed),
        block[2].load(std::memory_order_relaxed), block[3].load(std::memory_order_relaxed)};
    std::atomic_thread_fence(std::memory_order_acquire);
    if (!(before & 1) && !fails && view.sequence.load(std::memory_order_relaxed) == before) {
        if (!reachable) return 0;
        std::memcpy(data, words, kPadDataSize);
        return static_cast<int32_t>(kPadDataSize);
    }
    return ReadLocked(library, port, slot, data);
}

int32_t scePadSetMainMode(int32_t port, int32_t slot, int32_t offs, int32_t)
{
    SPadLibrary& library = Library();
    SChange change(library);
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
    SChange change(library);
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
    std::memcpy(pad->alignment.data(), align, kPadActuatorBytes);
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
    SChange change(library);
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
    SChange change(library);
    if (!ValidPort(port)) return;
    library.pads[port] = SVirtualPad{};
    library.pads[port].present = true;
}

void UnplugPad(int32_t port)
{
    SPadLibrary& library = Library();
    SChange change(library);
    if (ValidPort(port)) library.pads[port].present = false;
}

void SetPadButtons(int32_t port, uint16_t held)
{
    SPadLibrary& library = Library();
    SChange change(library);
    if (ValidPort(port)) library.pads[port].held = held;
}

void SetPadStick(int32_t port, int32_t stick, uint8_t x, uint8_t y)
{
    SPadLibrary& library = Library();
    SChange change(library);
    if (!ValidPort(port) || (stick != 0 && stick != 1)) return;
    uint8_t* bytes = library.pads[port].sticks + (stick == 0 ? 2 : 0);
    bytes[0] = x;
    bytes[1] = y;
}

void SetPadPressures(int32_t port, const std::array<uint8_t, 12>& pressures)
{
    SPadLibrary& library = Library();
    SChange change(library);
    if (ValidPort(port)) library.pads[port].pressures = pressures;
}

void SetPadAnalog(int32_t port, bool analogCapable)
{
    SPadLibrary& library = Library();
    SChange change(library);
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
    SChange change(library);
    if (ValidPort(port)) library.pads[port].failedReads = count;
}

std::array<uint8_t, kPadActuatorBytes> GetPadActuators(int32_t port)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    return ValidPort(port) ? library.pads[port].actuators : std::array<uint8_t, kPadActuatorBytes>{};
}

std::array<uint8_t, kPadActuatorBytes> GetPadActuatorAlignment(int32_t port)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    std::array<uint8_t, kPadActuatorBytes> none;
    none.fill(0xFF);
    return ValidPort(port) ? library.pads[port].alignment : none;
}

bool IsPadPortOpen(int32_t port)
{
    SPadLibrary& library = Library();
    std::lock_guard<std::mutex> lock(library.mu);
    return ValidPort(port) && library.open[port];
}

}  // namespace pad
