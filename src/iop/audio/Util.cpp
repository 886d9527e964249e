#include "iop/audio/Util.h"

#include <cstring>

#include "iop/audio/Debug.h"
#include "iop/audio/StreamChannel.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundRegisters.h"

namespace zovaudio {
namespace {

constexpr uint32_t kBlock = 16;
constexpr uint32_t kPreSilence = 176;

struct Marks {
    uint8_t first, second, last;
};

int32_t SetMarks(uint32_t buffer, uint32_t size, uint32_t tracks, uint32_t interleave, const Marks& marks,
                 bool silenceStart)
{
    if (tracks == 2 && interleave < 16) {
        PrintError("Multichannel Interleaving < 16b UNSUPPORTED\n");
        return 1;
    }
    const uint64_t area = uint64_t(tracks) * size;
    // The marks stay inside the buffer, whatever the sizes.
    if (tracks == 0 || size < 2 * kBlock || area > 0xFFFFFFFFu ||
        !iop::IopMemoryPointer(buffer, uint32_t(area)) ||
        uint64_t(interleave) * (tracks - 1) + 2 * kBlock > area) {
        PrintError("AdpcmSetMark: area outside the buffer\n");
        return 1;
    }
    uint8_t* bytes = iop::IopMemoryPointer(buffer, uint32_t(area));
    if (silenceStart)
        for (uint32_t t = 0; t < tracks; ++t)
            if (uint64_t(interleave) * t + kPreSilence <= area) UtilWipeOutHeader(buffer + interleave * t, kPreSilence);
    UtilCleanLoopPoints(buffer, uint32_t(area));
    for (uint32_t t = 0; t < tracks; ++t) {
        bytes[interleave * t + 1] = marks.first;
        bytes[interleave * t + 17] = marks.second;
        bytes[area - uint64_t(interleave) * (tracks - 1 - t) - 15] = marks.last;
    }
    return 0;
}

}  // namespace

uint32_t UtilBytesToUIntMSB(const uint8_t* bytes, uint32_t count)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < count && i < 4; ++i) value = value << 8 | bytes[i];
    return value;
}

int32_t AdpcmSetMarkSTART(uint32_t buffer, uint32_t size, uint32_t, uint32_t tracks, uint32_t interleave)
{
    return SetMarks(buffer, size, tracks, interleave, {6, 2, 2}, false);
}

int32_t AdpcmSetMarkEND(uint32_t buffer, uint32_t size, uint32_t, uint32_t tracks, uint32_t interleave)
{
    return SetMarks(buffer, size, tracks, interleave, {2, 2, 3}, false);
}

int32_t AdpcmSetMarkSTARTENDpre(uint32_t buffer, uint32_t size, uint32_t, uint32_t tracks, uint32_t interleave)
{
    return SetMarks(buffer, size, tracks, interleave, {6, 2, 3}, true);
}

void UtilCleanLoopPoints(uint32_t buffer, uint32_t size)
{
    uint8_t* bytes = iop::IopMemoryPointer(buffer, size);
    if (!bytes) return;
    for (uint32_t at = 1; at < size; at += kBlock) bytes[at] = 0;
}

void UtilWipeOutHeader(uint32_t buffer, uint32_t length)
{
    uint8_t* bytes = iop::IopMemoryPointer(buffer, length);
    if (!bytes) return;
    for (uint32_t at = 0; at < length; ++at) bytes[at] = at % kBlock == 0 ? 0x0C : 0;
}

int32_t UtilGetCore(uint32_t channel)
{
    if (channel > MAX_CHANNEL_ID) {
        iop::Kprintf("IOP ERROR:  UtilGetCore ulChannel > MAX_CHANNEL_ID\n");
        return -1;
    }
    return int32_t(channel);
}

int32_t UtilGetLeftVoice(uint32_t)
{
    return 22;
}

int32_t UtilGetRightVoice(uint32_t)
{
    return 23;
}

int32_t UtilErrCheckVoices(int32_t core, int32_t left, int32_t right)
{
    if (core != 0 && core != 1) {
        iop::Kprintf("IOP ERROR:  UtilErrCheckVoices INVALID CORE: %d\n", core);
        return 1;
    }
    for (int32_t voice : {left, right})
        if (voice < 0 || voice > 23) {
            iop::Kprintf("IOP ERROR:  UtilErrCheckVoices INVALID VOICE: %d\n", voice);
            return 1;
        }
    return 0;
}

void UtilSleep(uint32_t milliseconds)
{
    const int32_t result = iop::DelayThread(milliseconds * 1000);
    if (result == iop::KE_OK) return;
    iop::Kprintf("ERROR IOP: ");
    switch (result) {
    case iop::KE_ILLEGAL_CONTEXT: iop::Kprintf("IOP ERROR: DelayThread: KE_ILLEGAL_CONTEXT\n"); break;
    case iop::KE_RELEASE_WAIT: iop::Kprintf("IOP ERROR: DelayThread: KE_RELEASE_WAIT\n"); break;
    case iop::KE_CAN_NOT_WAIT: iop::Kprintf("IOP ERROR: DelayThread: KE_CAN_NOT_WAIT\n"); break;
    default: iop::Kprintf("IOP ERROR: DelayThread: UNKNOWN ERROR\n"); break;
    }
}

int32_t giDmaSema[2] = {-1, -1};
int32_t giSwitchSema = -1;

namespace {

// Polls the channel's transfer status, giving the processor up at each turn.
void WaitTransfer(uint32_t dmaChannel)
{
    while (iop::sceSdVoiceTransStatus(int16_t(dmaChannel), iop::SD_TRANS_STATUS_CHECK) != 1)
        iop::RotateThreadReadyQueue(0);
}

void DebugSwitches(uint32_t sdSwitch, uint32_t core, uint32_t mask)
{
    if (!(gDebugLevel & kDebugGeneral)) return;
    iop::Kprintf(sdSwitch == iop::SD_S_KON ? "SD_S_KON:  (core: %d voices:" : "SD_S_KOFF: (core: %d voices:",
                 int(core));
    for (int32_t v = 0; v < 24; ++v)
        if (mask & (1u << v)) iop::Kprintf(" %d", v);
    iop::Kprintf(")\n");
}

}  // namespace

int32_t UtilCreateSema(int32_t initial)
{
    iop::iop_sema_t param;
    param.initial = initial;
    param.max = 1;
    return iop::CreateSema(&param);
}

int32_t __WaitSema(int32_t sema)
{
    const int32_t result = iop::WaitSema(sema);
    switch (result) {
    case iop::KE_OK: break;
    case iop::KE_WAIT_DELETE: iop::Kprintf("WaitSema: KE_WAIT_DELETE\n"); break;
    case iop::KE_SEMA_ZERO: iop::Kprintf("WaitSema: KE_SEMA_ZERO\n"); break;
    case iop::KE_RELEASE_WAIT: iop::Kprintf("WaitSema: KE_RELEASE_WAIT\n"); break;
    case iop::KE_CAN_NOT_WAIT: iop::Kprintf("WaitSema: KE_CAN_NOT_WAIT\n"); break;
    case iop::KE_ILLEGAL_CONTEXT: iop::Kprintf("WaitSema: KE_ILLEGAL_CONTEXT\n"); break;
    case iop::KE_UNKNOWN_SEMID: iop::Kprintf("WaitSema: KE_UNKNOWN_SEMID: %d\n", int(sema)); break;
    default: break;
    }
    return 0;
}

int32_t RaiseSemaphore(int32_t sema)
{
    const int32_t result = iop::SignalSema(sema);
    if (result == iop::KE_UNKNOWN_SEMID) iop::Kprintf("ERROR: RaiseSemaphor KE_UNKNOWN_SEMID\n");
    if (result == iop::KE_ILLEGAL_CONTEXT)
        iop::Kprintf("ERROR: RaiseSemaphor ILLEGAL_CONTEXT Call was from exception or interrupt handler\n");
    return result;
}

int32_t __DmaVoiceWriteDirect(uint32_t dmaChannel, uint32_t source, uint32_t spuAddr, uint32_t size)
{
    if (dmaChannel > 1) {
        PrintError("DmaVoiceWrite: ulDmaChannel > 1\n");
        return 1;
    }
    if (uint64_t(spuAddr) + size >= iop::kSoundMemorySize) {
        PrintError("DmaVoiceWrite\n");
        iop::Kprintf("       ulSpuAddr(0x%08x)+ulSize(0x%08x) > SPU_END_ADDR(0x%08x)\n", spuAddr, size, SPU_END_ADDR);
        return 1;
    }
    __WaitSema(giDmaSema[dmaChannel]);
    const uint32_t parts = size % 1024 == 0 ? 16 : 1;
    const uint32_t part = size / parts;
    // A part that cannot start makes the whole transfer fail (not report success).
    int32_t result = 0;
    for (uint32_t i = 0; i < parts; ++i) {
        const uint32_t from = source + i * part;
        const uint32_t to = spuAddr + i * part;
        if (iop::sceSdVoiceTrans(int16_t(dmaChannel), iop::SD_TRANS_MODE_WRITE, from, to, part) < 0) {
            PrintError("DmaVoiceWrite: trans error (DMA Ch:%d) IOP:0x%08x to SPU:0x%08x\n", int(dmaChannel), from, to);
            result = 1;
        } else {
            WaitTransfer(dmaChannel);
        }
        iop::FlushDcache();
    }
    iop::SignalSema(giDmaSema[dmaChannel]);
    return result;
}

int32_t DmaVoiceRead(uint32_t dmaChannel, uint32_t destination, uint32_t spuAddr, uint32_t size)
{
    if (dmaChannel > 1) {
        PrintError("DmaVoiceRead: ulDmaChannel > 1\n");
        return 1;
    }
    if (spuAddr < SPU_BEGIN_ADDR) {
        PrintError("DmaVoiceRead\n");
        iop::Kprintf("            ulSpuAddr(0x%08x) < SPU_BEGIN_ADDR(0x%08x)\n", spuAddr, SPU_BEGIN_ADDR);
        return 1;
    }
    if (uint64_t(spuAddr) + size >= iop::kSoundMemorySize) {
        PrintError("DmaVoiceRead\n");
        iop::Kprintf("     ulSpuAddr(0x%08x) + ulSize(0x%08x) > SPU_END_ADDR(0x%08x)\n", spuAddr, size, SPU_END_ADDR);
        return 1;
    }
    __WaitSema(giDmaSema[dmaChannel]);
    int32_t result = 0;
    if (iop::sceSdVoiceTrans(int16_t(dmaChannel), iop::SD_TRANS_MODE_READ, destination, spuAddr, size) < 0) {
        // Reported as a failure: the caller would otherwise use bytes never read.
        PrintError("DmaVoiceWrite: error transfering IOP:0x%08x to SPU:0x%08x\n", destination, spuAddr);
        result = 1;
    } else {
        WaitTransfer(dmaChannel);
    }
    iop::FlushDcache();
    iop::SignalSema(giDmaSema[dmaChannel]);
    return result;
}

uint32_t gDmaSpuBuf = 0;

namespace {

bool CheckWriteRange(uint32_t spuAddr, uint32_t size)
{
    if (spuAddr < SPU_BEGIN_ADDR) {
        PrintError("DmaVoiceWrite\n");
        iop::Kprintf("      ulSpuAddr(0x%08x) < SPU_BEGIN_ADDR(0x%08x)\n", spuAddr, SPU_BEGIN_ADDR);
        return false;
    }
    if (uint64_t(spuAddr) + size > SPU_END_ADDR) {
        PrintError("DmaVoiceWrite\n");
        iop::Kprintf("   ulSpuAddr(0x%08x)+ulSize(0x%08x) > SPU_END_ADDR(0x%08x)\n", spuAddr, size, SPU_END_ADDR);
        return false;
    }
    return true;
}

int32_t WriteDirectChecked(uint32_t dmaChannel, uint32_t source, uint32_t spuAddr, uint32_t size)
{
    if (__DmaVoiceWriteDirect(dmaChannel, source, spuAddr, size) == 0) return 0;
    PrintError("__DmaVoiceWriteDirect UNSUCCESSFUL\n");
    return 1;
}

}  // namespace

int32_t DmaVoiceWrite(uint32_t dmaChannel, uint32_t streamChannel, uint32_t source, uint32_t leftAddr,
                      uint32_t rightAddr, uint32_t size, uint32_t signal)
{
    if (dmaChannel > 1) {
        PrintError("DmaVoiceWrite: ulDmaChannel > 1\n");
        return 1;
    }
    if (streamChannel > MAX_CHANNEL_ID) {
        PrintError("DmaVoiceWrite: ulChannel > MAX_CHANNEL_ID\n");
        return 1;
    }
    const bool leftOk = CheckWriteRange(leftAddr, size);
    const bool rightOk = CheckWriteRange(rightAddr, size);
    if (!leftOk || !rightOk) return 1;
    const StreamData& data = gStream[streamChannel].mStreamData;
    if (data.mulNumChannels == 2) {
        const uint32_t k = uint32_t(data.mulInterleaveSize);
        // An interleave of 0 cannot divide anything: refused like any other.
        if (data.mulInterleaveSize <= 0 || size % k != 0) {
            PrintError("Size to DMA is not divisible by Interleave size!\n");
            return 1;
        }
        const uint8_t* from = iop::IopMemoryPointer(source, 2 * size);
        uint8_t* to = size <= kDmaSpuBufBytes / 2 ? iop::IopMemoryPointer(gDmaSpuBuf, 2 * size) : nullptr;
        if (!from || !to) {
            PrintError("DmaVoiceWrite: buffer outside the arena\n");
            return 1;
        }
        for (uint32_t block = 0; block < 2 * size / k; ++block) {
            const uint32_t at = (block / 2) * k + (block % 2) * size;
            std::memcpy(to + at, from + block * k, k);
        }
        if (WriteDirectChecked(dmaChannel, gDmaSpuBuf, leftAddr, size)) return 1;
        if (WriteDirectChecked(dmaChannel, gDmaSpuBuf + size, rightAddr, size)) return 1;
    } else {
        if (WriteDirectChecked(dmaChannel, source, leftAddr, size)) return 1;
        if (WriteDirectChecked(dmaChannel, source, rightAddr, size)) return 1;
    }
    if (signal) {
        Trace(kDebugGeneral, "DmaVoiceWrite [ch:%d]: SIGNAL SEMAPHORE: giSwapSema[%d]\n", int(streamChannel),
              int(streamChannel));
        iop::SignalSema(giSwapSema[streamChannel]);
    }
    return 0;
}

int32_t MarkAdpcmLoopPoints(uint32_t streamChannel, uint32_t type, uint32_t buffer, uint32_t size,
                            uint32_t loopCount)
{
    if (streamChannel > MAX_CHANNEL_ID) {
        PrintError("MarkAdpcmLoopPoints: Invalid Sound Format\n");
        return 1;
    }
    const StreamData& data = gStream[streamChannel].mStreamData;
    uint32_t tracks = 1;
    uint32_t interleave = 0;
    if (data.mulStreamFormat == kFormatVbx) {
        tracks = data.mulNumChannels;
        interleave = data.mulInterleaveSize > 0 ? uint32_t(data.mulInterleaveSize) : 0;
    } else if (data.mulStreamFormat != kFormatVag) {
        PrintError("MarkAdpcmLoopPoints: Invalid Sound Format\n");
        return 1;
    }
    switch (type) {
    case kMarkStart: return AdpcmSetMarkSTART(buffer, size, loopCount, tracks, interleave);
    case kMarkEnd: return AdpcmSetMarkEND(buffer, size, loopCount, tracks, interleave);
    case kMarkStartEndPre: return AdpcmSetMarkSTARTENDpre(buffer, size, loopCount, tracks, interleave);
    default: PrintError("MarkAdpcmLoopPoints: Invalid Type\n"); return 1;
    }
}

int32_t zovSdSetSwitch(uint32_t sdSwitch, uint32_t core, uint32_t voiceMask)
{
    __WaitSema(giSwitchSema);
    DebugSwitches(sdSwitch, core, voiceMask);
    iop::sceSdSetSwitch(uint16_t(core | sdSwitch), voiceMask);
    UtilSleep(1);
    iop::SignalSema(giSwitchSema);
    return 0;
}

int32_t zovSdSetNAXStereo(uint32_t core, uint32_t left, uint32_t right, uint32_t leftAddr, uint32_t rightAddr)
{
    const uint16_t leftNax = uint16_t(iop::SdVoiceCode(int32_t(core), int32_t(left), iop::SD_VA_NAX));
    const uint16_t rightNax = uint16_t(iop::SdVoiceCode(int32_t(core), int32_t(right), iop::SD_VA_NAX));
    for (int32_t attempt = 0; attempt < 255; ++attempt) {
        const iop::SdBatch batch[2] = {{iop::SD_BSET_ADDR, leftNax, leftAddr}, {iop::SD_BSET_ADDR, rightNax, rightAddr}};
        iop::sceSdProcBatch(batch, nullptr, 2);
        const int64_t difference = int64_t(iop::sceSdGetAddr(rightNax)) - int64_t(iop::sceSdGetAddr(leftNax));
        Trace(kDebugGeneral, "NAX JUMP DIFFERENCE: 0x%08x  (should be 0x8000)\n", uint32_t(difference));
        if (difference >= 31120 && difference <= 32784) return 0;
        Trace(kDebugGeneral, "TRY AGAIN, Interrupt FAILED\n");
    }
    return 1;
}

int32_t u_ClearEffectsMem(uint32_t core, uint32_t mode)
{
    iop::Kprintf("Clear Effects Memory(ulCore: %d, ulMode: %d)\n", int(core), int(mode));
    iop::FlushDcache();
    WaitTransfer(0);
    __WaitSema(giDmaSema[0]);
    iop::sceSdClearEffectWorkArea(int32_t(core), 0, int32_t(mode));
    iop::FlushDcache();
    WaitTransfer(0);
    iop::Kprintf("...DONE CLEAR\n");
    iop::SignalSema(giDmaSema[0]);
    return 0;
}

void ResetUtilGlobals()
{
    giDmaSema[0] = giDmaSema[1] = -1;
    giSwitchSema = -1;
    gDmaSpuBuf = 0;
}

}  // namespace zovaudio
