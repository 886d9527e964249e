#include "iop/audio/InterruptMgr.h"

#include "iop/audio/Debug.h"
#include "iop/audio/StreamChannel.h"
#include "platform/iop/IopKernel.h"
#include "platform/sound/Adpcm.h"
#include "platform/sound/LibSd.h"

namespace zovaudio {

uint32_t gIrqEnabled[2] = {0, 0};
uint32_t gPausedInterrupt[2] = {0, 0};

namespace {

constexpr int32_t kTries = 255;
constexpr uint32_t kLeftVoice = 22;

uint16_t IrqEnableCode(uint32_t core)
{
    return uint16_t(core | iop::SD_C_IRQ_ENABLE);
}

// The address with its low bits cleared; an error line when any was set.
uint32_t CheckedAddress(uint32_t address)
{
    if (address & 0x7) {
        PrintError("ERROR __SetSpuInterrupt ulAddr bits 0-3 must be 0\n");
        address &= ~0x7u;
    }
    return address;
}

}  // namespace

void __intr_EnableIrq(uint32_t core)
{
    gIrqEnabled[core] = 1;
    int32_t tries = 0;
    do {
        iop::sceSdSetCoreAttr(IrqEnableCode(core), 1);
        ++tries;
    } while (iop::sceSdGetCoreAttr(IrqEnableCode(core)) != 1 && tries < kTries);
    Trace(kDebugGeneral, "ENABLE IRQ: trycount: %d\n", tries);
}

void __intr_DisableIrq(uint32_t core)
{
    int32_t tries = 0;
    do {
        iop::sceSdSetCoreAttr(IrqEnableCode(core), 0);
        ++tries;
    } while (iop::sceSdGetCoreAttr(IrqEnableCode(core)) != 0 && tries < kTries);
    gIrqEnabled[core] = 0;
    Trace(kDebugGeneral, "DISABLE IRQ: trycount: %d\n", tries);
}

void intr_EnableSpuInterrupt(uint32_t core, uint32_t address)
{
    if (core > 1) {
        PrintError("ERROR __SetSpuInterrupt core not 0 or 1\n");
        return;
    }
    address = CheckedAddress(address);
    __intr_DisableIrq(core);
    iop::sceSdSetAddr(uint16_t(core | iop::SD_A_IRQA), address);
    __intr_EnableIrq(core);
    gPausedInterrupt[core] = 0;
}

void intr_SetupPausedSpuInterrupt(uint32_t channel, uint32_t address)
{
    if (channel > 1) {
        PrintError("ERROR __SetSpuInterrupt core not 0 or 1\n");
        return;
    }
    address = CheckedAddress(address);
    __intr_DisableIrq(channel);
    iop::sceSdSetAddr(uint16_t(channel | iop::SD_A_IRQA), address);
    gPausedInterrupt[channel] = 1;
}

void intr_DisableSpuInterrupt(uint32_t core)
{
    if (core > 1) {
        PrintError("ERROR __DisableSpuInterrupt core not 0 or 1\n");
        return;
    }
    Trace(kDebugGeneral, "disable spu interrupts (core:%d)\n", int(core));
    __intr_DisableIrq(core);
    iop::sceSdSetAddr(uint16_t(core | iop::SD_A_IRQA), 0);
    gPausedInterrupt[core] = 0;
}

void intr_PauseInterrupt(uint32_t core)
{
    if (core > 1) {
        PrintError("ERROR intr_PauseInterrupt core not 0 or 1\n");
        return;
    }
    Trace(kDebugGeneral, "Pause Interrupt! (core:%d)\n", int(core));
    if (gIrqEnabled[core]) __intr_DisableIrq(core);
    gPausedInterrupt[core] = 1;
}

void intr_RestoreInterrupt(uint32_t core)
{
    if (core > 1) {
        PrintError("ERROR intr_RestoreInterrupt core not 0 or 1\n");
        return;
    }
    Trace(kDebugGeneral, "Restore Interrupt! (core:%d)\n", int(core));
    if (gPausedInterrupt[core]) __intr_EnableIrq(core);
    gPausedInterrupt[core] = 0;
}

int32_t iSpuInterruptHandler(int32_t coreBits, void*)
{
    iop::sceSdSetCoreAttr(IrqEnableCode(0), 0);
    iop::sceSdSetCoreAttr(IrqEnableCode(1), 0);
    for (uint32_t core = 0; core < 2; ++core) {
        if (!(coreBits & (1 << core))) continue;
        const uint32_t irqAddress = iop::sceSdGetAddr(uint16_t(core | iop::SD_A_IRQA));
        const uint32_t nax = iop::sceSdGetAddr(uint16_t(iop::SdVoiceCode(int32_t(core), kLeftVoice, iop::SD_VA_NAX)));
        // The core interrupts when a voice enters the 16-byte block that
        // holds the address, and a voice's next address names a whole
        // block: an address inside a block (the end of data whose size is 8
        // past a block) is reached at that block's start.
        const uint32_t irqBlock = irqAddress & ~(iop::kAdpcmBlockBytes - 1);
        if (nax >= irqBlock && uint64_t(nax) < uint64_t(irqAddress) + 64) {
            iop::iSignalSema(gStream[core].miIdleSema);
            iop::iSignalSema(giSwapSema[core]);
            ++gStream[core].mulIRQTicks;
            gIrqEnabled[core] = 0;
            Trace(kDebugGeneral, "--- SignalSema:  giSwapSema[%d] NAX:0x%08x ---\n", int(core), nax);
        } else {
            Trace(kDebugGeneral, "ERROR: INTERRUPT ERROR RECOVER!\n");
        }
    }
    iop::sceSdSetCoreAttr(IrqEnableCode(0), uint16_t(gIrqEnabled[0]));
    iop::sceSdSetCoreAttr(IrqEnableCode(1), uint16_t(gIrqEnabled[1]));
    return 1;
}

void ResetInterruptMgr()
{
    gIrqEnabled[0] = gIrqEnabled[1] = 0;
    gPausedInterrupt[0] = gPausedInterrupt[1] = 0;
}

}  // namespace zovaudio
