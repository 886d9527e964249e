#include "platform/mpeg/Ipu.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/mpeg/DmaController.h"

namespace {

using Quadword = std::array<uint8_t, 16>;

struct Ipu {
    std::deque<Quadword> fifo;    // at most kIpuFifoQuadwords
    std::deque<Quadword> buffer;  // the bit buffer, at most kIpuBitBufferQuadwords
    uint32_t bitPointer = 0;      // into buffer.front()
    uint32_t control = 0;         // the bits kept as written
    bool busy = false;
};

Ipu& U()
{
    static Ipu ipu;
    return ipu;
}

// Channel 4 tops the FIFO up; the bit buffer takes from the FIFO, which is
// topped up again.
void Fill()
{
    Ipu& u = U();
    DmaFeedImageUnit();
    while (int32_t(u.buffer.size()) < kIpuBitBufferQuadwords && !u.fifo.empty()) {
        u.buffer.push_back(u.fifo.front());
        u.fifo.pop_front();
        DmaFeedImageUnit();
    }
}

// Bits in the bit buffer after the bit pointer (a pointer set by BCLR
// waits for its first quadword).
int32_t Held()
{
    const int32_t held = int32_t(U().buffer.size()) * 128 - int32_t(U().bitPointer);
    return held > 0 ? held : 0;
}

// The bit at position i after the bit pointer.
uint32_t BitAt(int32_t i)
{
    const Ipu& u = U();
    const uint32_t at = u.bitPointer + uint32_t(i);
    return (u.buffer[at / 128][(at % 128) / 8] >> (7 - at % 8)) & 1;
}

}  // namespace

int32_t IpuAvailableBits()
{
    Fill();
    return Held();
}

uint32_t IpuShowBits(int32_t n)
{
    if (n < 1 || n > 32 || n > Held()) {
        std::fprintf(stderr, "IpuShowBits: %d bits asked, %d held\n", n, Held());
        std::abort();
    }
    uint32_t value = 0;
    for (int32_t i = 0; i < n; ++i) value = (value << 1) | BitAt(i);
    return value;
}

void IpuFlushBits(int32_t n)
{
    Ipu& u = U();
    if (n < 0 || n > Held()) {
        std::fprintf(stderr, "IpuFlushBits: %d bits flushed, %d held\n", n, Held());
        std::abort();
    }
    u.bitPointer += uint32_t(n);
    while (u.bitPointer >= 128 && !u.buffer.empty()) {
        u.buffer.pop_front();
        u.bitPointer -= 128;
    }
    Fill();
}

void IpuSetBusy(bool busy) { U().busy = busy; }

int32_t IpuWriteOutput(const uint8_t* data, int32_t quadwords) { return DmaTakeImageUnitOutput(data, quadwords); }

int32_t IpuFifoRoom() { return kIpuFifoQuadwords - int32_t(U().fifo.size()); }

void IpuPushQuadword(const uint8_t quadword[16])
{
    Quadword q;
    std::copy(quadword, quadword + 16, q.begin());
    U().fifo.push_back(q);
}

uint32_t IpuReadRegister(uint32_t address)
{
    const Ipu& u = U();
    const uint32_t ifc = uint32_t(u.fifo.size());
    if (address == IPU_CTRL) return ifc | (u.control & 0x07FF0000) | (u.busy ? kIpuCtrlBusy : 0);
    if (address == IPU_BP) return u.bitPointer | (ifc << 8) | (uint32_t(u.buffer.size()) << 16);
    return 0;  // IPU_CMD reads no result here
}

void IpuWriteRegister(uint32_t address, uint32_t value)
{
    Ipu& u = U();
    if (address == IPU_CTRL) {
        if (value & kIpuCtrlReset) ResetIpu();
        u.control = value & 0x07FF0000;
        return;
    }
    if (address == IPU_CMD && (value >> 28) == kIpuCommandBclr) {
        u.fifo.clear();
        u.buffer.clear();
        u.bitPointer = value & 0x7F;
        Fill();
        return;
    }
    std::fprintf(stderr, "IPU register %08x: command %08x is not modelled\n", unsigned(address), unsigned(value));
    std::abort();
}

void ResetIpu()
{
    Ipu& u = U();
    u.fifo.clear();
    u.buffer.clear();
    u.bitPointer = 0;
    u.control = 0;
    u.busy = false;
}
