#include "platform/mpeg/DmaController.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/mpeg/DmaArena.h"
#include "platform/mpeg/Ipu.h"

namespace {

// Tags read in a row without a quadword of data, beyond which a chain is
// taken as stalled (a "next" tag with no data pointing at itself would
// otherwise spin for ever).
constexpr int32_t kMaxEmptyTags = 4096;

struct Channel {
    uint32_t chcr = 0, madr = 0, qwc = 0, tadr = 0;
    // The count in QWC came from a tag or a restart, so the tag in CHCR
    // decides what follows it; a start with QWC 0 reads a tag first.
    bool counted = false;
};

struct Controller {
    uint32_t ctrl = 0, stat = 0, enable = 0;
    Channel channel[2];  // 3 and 4
};

Controller& C()
{
    static Controller controller;
    return controller;
}

Channel& Ch(int32_t n) { return C().channel[n - 3]; }

bool Moving(const Channel& ch)
{
    const Controller& c = C();
    return (ch.chcr & kChcrStart) && (c.ctrl & kDmaCtrlEnable) && !(c.enable & kDmaEnableHold);
}

void Finish(int32_t n)
{
    Ch(n).chcr &= ~kChcrStart;
    C().stat |= DmaStatChannel(n);
}

void BusError(int32_t n)
{
    Ch(n).chcr &= ~kChcrStart;
    C().stat |= kDmaStatBusError;
}

// With QWC at 0: whether the channel ends rather than read a tag.
bool EndsHere(const Channel& ch)
{
    const bool chain = (ch.chcr & kChcrModeMask) == kChcrChainMode;
    const uint32_t id = ChcrTagId(ch.chcr);
    const bool irqStop = (ch.chcr & kChcrTagInterrupt) && (ch.chcr & 0x80000000u);
    return !chain || (ch.counted && (id == kDmaTagRefe || id == kDmaTagEnd || irqStop));
}

// Makes QWC non-zero by reading tags, or ends the channel. False when no
// quadword follows now (ended, stopped or stalled).
bool NextQuadwords(int32_t n)
{
    Channel& ch = Ch(n);
    for (int32_t tags = 0; ch.qwc == 0; ++tags) {
        if (EndsHere(ch)) {
            Finish(n);
            return false;
        }
        if (tags == kMaxEmptyTags) return false;
        const uint8_t* tag = DmaArenaPointer(ch.tadr, 16);
        if (!tag || (ch.tadr & 15)) {
            BusError(n);
            return false;
        }
        uint64_t word;
        std::memcpy(&word, tag, 8);
        const uint32_t tagId = uint32_t(word >> 28) & 7;
        const uint32_t address = uint32_t(word >> 32) & 0x7FFFFFF0;
        ch.qwc = uint32_t(word & 0xFFFF);
        ch.chcr = (ch.chcr & 0xFFFF) | (uint32_t(word) & 0xFFFF0000);
        ch.counted = true;
        switch (tagId) {
        case kDmaTagRefe:
        case kDmaTagRef:
        case kDmaTagRefs:
            ch.madr = address;
            ch.tadr += 16;
            break;
        case kDmaTagCnt:
            ch.madr = ch.tadr + 16;
            ch.tadr = ch.madr + ch.qwc * 16;
            break;
        case kDmaTagNext:
            ch.madr = ch.tadr + 16;
            ch.tadr = address;
            break;
        case kDmaTagEnd:
            ch.madr = ch.tadr + 16;
            break;
        default:  // call and ret
            BusError(n);
            return false;
        }
    }
    return true;
}

// The memory of the next quadword; null when the channel has none now.
uint8_t* NextQuadword(int32_t n)
{
    Channel& ch = Ch(n);
    if (!Moving(ch)) return nullptr;
    if (ch.qwc == 0 && !NextQuadwords(n)) return nullptr;
    uint8_t* q = DmaArenaPointer(ch.madr, 16);
    if (!q || (ch.madr & 15)) {
        BusError(n);
        return nullptr;
    }
    ch.madr += 16;
    --ch.qwc;
    return q;
}

// A channel that has moved its last quadword ends at once, as it would on
// the console, rather than at the next request; the next tag of a chain is
// only read when data is wanted.
void EndIfDone(int32_t n)
{
    const Channel& ch = Ch(n);
    if (Moving(ch) && ch.qwc == 0 && EndsHere(ch)) Finish(n);
}

uint32_t* Register(uint32_t address)
{
    Controller& c = C();
    switch (address) {
    case D3_CHCR: return &Ch(3).chcr;
    case D3_MADR: return &Ch(3).madr;
    case D3_QWC: return &Ch(3).qwc;
    case D4_CHCR: return &Ch(4).chcr;
    case D4_MADR: return &Ch(4).madr;
    case D4_QWC: return &Ch(4).qwc;
    case D4_TADR: return &Ch(4).tadr;
    case D_CTRL: return &c.ctrl;
    case D_STAT: return &c.stat;
    case D_ENABLER: return &c.enable;
    default: return nullptr;
    }
}

[[noreturn]] void UnknownRegister(uint32_t address)
{
    std::fprintf(stderr, "hardware register %08x is not modelled\n", unsigned(address));
    std::abort();
}

}  // namespace

uint32_t ReadHardwareRegister(uint32_t address)
{
    if (address == IPU_CMD || address == IPU_CTRL || address == IPU_BP) return IpuReadRegister(address);
    if (const uint32_t* r = Register(address)) return *r;
    UnknownRegister(address);
}

void WriteHardwareRegister(uint32_t address, uint32_t value)
{
    if (address == IPU_CMD || address == IPU_CTRL || address == IPU_BP) {
        if (address == IPU_BP) UnknownRegister(address);  // read only
        return IpuWriteRegister(address, value);
    }
    Controller& c = C();
    if (address == D_STAT) {
        c.stat = (c.stat & ~(value & 0xE3FF)) ^ (value & 0x03FF0000);
    } else if (address == D_ENABLEW) {
        c.enable = value;
    } else if (address == D_ENABLER) {
        UnknownRegister(address);  // read only
    } else if (uint32_t* r = Register(address)) {
        *r = value;
        if (address == D3_CHCR || address == D4_CHCR) {
            // A start with a count left goes on with it under the tag CHCR holds.
            Channel& ch = Ch(address == D3_CHCR ? 3 : 4);
            if (value & kChcrStart) ch.counted = ch.qwc != 0;
        }
    } else {
        UnknownRegister(address);
    }
    DmaFeedImageUnit();
}

void ResetDmaController()
{
    C() = Controller{};
    ResetIpu();
}

void DmaFeedImageUnit()
{
    while (IpuFifoRoom() > 0) {
        const uint8_t* q = NextQuadword(4);
        if (!q) return;
        IpuPushQuadword(q);
    }
    EndIfDone(4);
}

int32_t DmaTakeImageUnitOutput(const uint8_t* data, int32_t quadwords)
{
    int32_t taken = 0;
    for (; taken < quadwords; ++taken) {
        uint8_t* q = NextQuadword(3);
        if (!q) break;
        std::memcpy(q, data + taken * 16, 16);
    }
    EndIfDone(3);
    return taken;
}
