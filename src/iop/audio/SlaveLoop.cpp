#include "iop/audio/SlaveLoop.h"

#include <cstring>

#include "iop/audio/Debug.h"
#include "iop/audio/DiscRead.h"
#include "iop/audio/InterruptMgr.h"
#include "iop/audio/Slave.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/SlaveOpen.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/Util.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundRegisters.h"

namespace zovaudio {

int32_t giMainLoopSema = -1;

namespace {

constexpr uint32_t kSectorsPerHalf = kSpuHalfBytes / kSectorBytes;
constexpr uint32_t kTrimBytes = 192;
constexpr uint32_t kJumpPastLoopStart = 112;
// A host read that keeps delivering nothing, and a read of the next read
// buffer from the host that keeps failing, give up after this many tries.
constexpr uint32_t kHostReadTries = 8;
// The bytes of read buffer 0 copied behind read buffer 1, so that a transfer
// from a read buffer whose data starts 128 bytes in finds the data that
// follows at the end of read buffer 1.
constexpr uint32_t kSpillOffset = 2 * kCdReadBufBytes;
constexpr uint32_t kSpillBytes = 128;

uint32_t LeftVoiceNax(uint32_t channel)
{
    return iop::sceSdGetAddr(
        uint16_t(iop::SdVoiceCode(int32_t(channel), UtilGetLeftVoice(channel), iop::SD_VA_NAX)));
}

uint32_t Tracks(const StreamChannel& s)
{
    return s.mStreamData.mulNumChannels ? s.mStreamData.mulNumChannels : 1;
}

// The end of a stream is carried out by the next full hand-off, after
// whatever the server thread has queued before it.
void QueueTerminate(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    __WaitSema(s.miCmdQueueSema);
    s.mulCommandQueue |= SLAVE_CMD_TERMINATE;
    iop::SignalSema(s.miCmdQueueSema);
}

void WaitForWork(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    const uint32_t state = s.mulStreamState;
    if (state == STREAM_MODE_IDLE || (state & (STREAM_MODE_READY | STREAM_MODE_PAUSED))) {
        if (state == STREAM_MODE_IDLE)
            Trace(kDebugGeneral, "Stream[%d] == STREAM_MODE_IDLE:  Wait IdleSema\n", int(channel));
        else if (state & STREAM_MODE_READY)
            Trace(kDebugGeneral, "Stream[%d] & STREAM_MODE_READY:  Wait IdleSema\n", int(channel));
        else
            Trace(kDebugGeneral, "Stream[%d] & STREAM_MODE_PAUSED: Wait IdleSema\n", int(channel));
        iop::SignalSema(giMainLoopSema);
        Trace(kDebugGeneral, "SEMA: IdleSema[%d] WAIT...\n", int(channel));
        __WaitSema(s.miIdleSema);
        Trace(kDebugGeneral, "SEMA: IdleSema[%d] ACQUIRED\n", int(channel));
        __WaitSema(giMainLoopSema);
        return;
    }
    iop::SignalSema(giMainLoopSema);
    Trace(kDebugGeneral, "SEMA: SwapSema[%d] WAIT...   (NAX: 0x%08x)\n", int(channel), LeftVoiceNax(channel));
    while (iop::PollSema(giSwapSema[channel]) != iop::KE_OK) {
        __WaitSema(s.miIdleSema);
        __slv_ProcessCommandQueue2(channel, __slv_HandoffCommandQueue2(channel));
    }
    Trace(kDebugGeneral, "SEMA: SwapSema[%d] ACQUIRED! (NAX: 0x%08x)\n", int(channel), LeftVoiceNax(channel));
    __WaitSema(giMainLoopSema);
}

// The voices have just been started: the first interrupt, or the end when
// the whole stream lay in the preload.
void OnJustStarted(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    s.mbStreamStartedPlayback = 1;
    s.mulStreamState = (s.mulStreamState & ~STREAM_MODE_JUSTSTARTED) | STREAM_MODE_PLAY;
    if (s.mulFinalSpuHalfIdx < s.mulSpuHalfIdx && (s.mulStreamState & STREAM_MODE_FINISHEDREADING)) {
        Trace(kDebugGeneral, "FINISHED within PRELOAD! Stream:%d TERMINATE STREAM\n", int(channel));
        // The half that holds the end follows from the final block: a half
        // takes one block per track.
        const uint32_t half = s.mulFinalSpuHalfIdx / Tracks(s) ? 1 : 0;
        const uint32_t address = s.mulSpuBuffL + half * kSpuHalfBytes + s.mulFinalSpuOffset;
        intr_EnableSpuInterrupt(channel, address);
        s.mulStreamFinishedSendCB = 1;
        s.mulFinalIRQAddr = address;
        QueueTerminate(channel);
        return;
    }
    intr_EnableSpuInterrupt(channel, s.mulSpuBuffL + s.mulInactiveSpuBuffer * kSpuHalfBytes);
}

// A block was transferred: the next interrupt, at the start of the half just
// filled, or at the end of the data.
void OnBufferChanged(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    const uint32_t a = s.mulSpuBuffL + s.mulInactiveSpuBuffer * kSpuHalfBytes;
    s.mulStreamState = (s.mulStreamState & ~STREAM_MODE_BUFCHG) | STREAM_MODE_PLAY;
    DebugPrintBufferChange(channel, a);
    const bool lastBlock = s.mulFinalSpuHalfIdx < s.mulSpuHalfIdx &&
                           (s.mulStreamState & STREAM_MODE_FINISHEDREADING) &&
                           s.mulPlayingCdReadBufIdx == s.mulFinalCdReadBufIdx;
    if (!lastBlock && !s.mbNextIntrEndOfStream) {
        intr_EnableSpuInterrupt(channel, a);
        return;
    }
    Trace(kDebugGeneral, "Stream:%d ALMOST FINISHED!(last buffer is about to start playing)\n", int(channel));
    if (s.mulLoopCount == 1) {
        s.mulStreamState &= ~STREAM_MODE_FINISHEDREADING;
        const uint32_t address = a + s.mulFinalSpuOffset;
        intr_EnableSpuInterrupt(channel, address);
        s.mulStreamFinishedSendCB = 1;
        s.mulFinalIRQAddr = address;
        QueueTerminate(channel);
        Trace(kDebugGeneral, "ONE-SHOT: When finished TERMINATE\n");
    } else if (s.mbNextIntrEndOfStream) {
        intr_EnableSpuInterrupt(channel, s.mulEndPointIntrAddr);
        __WaitSema(s.miCmdQueueSema);
        if (s.mulLoopCount > 1) --s.mulLoopCount;
        iop::SignalSema(s.miCmdQueueSema);
        s.mbNextIntrEndOfStream = 0;
        s.mbSkipForwardMode = 1;
        Trace(kDebugGeneral, "********SET JUMP MODE**************\n");
    } else {
        intr_EnableSpuInterrupt(channel, a);
        s.mulStreamState &= ~STREAM_MODE_FINISHEDREADING;
        // Now the restart from the loop start may be read.
        s.mulFinalReadHasHappened = 0;
        s.mbNextIntrEndOfStream = 1;
        s.mulEndPointIntrAddr = a + s.mulFinalSpuOffset;
        Trace(kDebugGeneral, "Pre-Set Final Interrupt: 0x%08x\n", s.mulEndPointIntrAddr);
    }
}

// Reads into a read buffer until count bytes arrived, a read fails, or the
// file keeps delivering nothing. Answers the bytes read.
uint32_t HostReadFully(uint32_t channel, uint32_t buffer, uint32_t count)
{
    StreamChannel& s = gStream[channel];
    uint32_t got = 0;
    uint32_t empty = 0;
    while (got < count && empty < kHostReadTries) {
        const int32_t n = UtilDiskRead(s.miFd, buffer + got, int32_t(count - got));
        if (n < 0) break;
        if (n == 0) {
            ++empty;
            continue;
        }
        empty = 0;
        got += uint32_t(n);
        if (got < count)
            iop::Kprintf("__slv_ReadBuffer: read FAILED miFd: %d attempt:%d received:%d\n", int(s.miFd), int(empty),
                         n);
    }
    return got;
}

// 16-byte blocks of 0x77 over the region after the end of the data in the
// last transfer, track by track.
void FillSilenceAfterEnd(uint32_t channel, uint32_t target, uint32_t finalOffset)
{
    const StreamChannel& s = gStream[channel];
    const uint32_t tracks = Tracks(s);
    const uint32_t base = CdReadBuf(channel, target) + CdReadBufDataSkip(channel);
    const uint32_t length = kSpuHalfBytes - finalOffset;
    if (tracks == 1) {
        const uint32_t b = s.mulFinalSpuHalfIdx * kSpuHalfBytes + finalOffset;
        uint32_t start = 0;
        if (b > 112) start = b - 112 >= 17 ? b - 128 : b - 112;
        if (uint8_t* bytes = iop::IopMemoryPointer(base + start, length)) std::memset(bytes, 0x77, length);
        return;
    }
    const uint32_t k = uint32_t(s.mStreamData.mulInterleaveSize);
    if (s.mStreamData.mulInterleaveSize <= 0 || kSpuHalfBytes % k != 0) return;
    const uint32_t first = s.mulFinalSpuHalfIdx - s.mulFinalSpuHalfIdx % tracks;
    const uint32_t transfer = base + first * kSpuHalfBytes;
    const uint32_t from = finalOffset > 128 ? (finalOffset - 128) & ~15u : 0;
    for (uint32_t t = 0; t < tracks; ++t)
        for (uint32_t x = from; x < kSpuHalfBytes; x += 16) {
            const uint32_t at = transfer + (x / k) * tracks * k + t * k + x % k;
            if (uint8_t* bytes = iop::IopMemoryPointer(at, 16)) std::memset(bytes, 0x77, 16);
        }
}

// What a final disc read leaves: where the data ends, the silence after it,
// the trim, and for a repeat the restart at the loop start.
void FinishDiscRead(uint32_t channel, uint32_t remainingSectors, uint32_t target, uint32_t bufferFileOffset)
{
    StreamChannel& s = gStream[channel];
    const uint32_t tracks = Tracks(s);
    const uint32_t dataSize = s.mStreamData.mulStreamSize[0];
    const uint32_t end = (dataSize ? dataSize + 48 : s.mulFileSize - 128) % kSpuHalfBytes;
    uint32_t finalBlock = (remainingSectors + kSectorsPerHalf - 1) / kSectorsPerHalf - 1;
    const uint32_t skip = CdReadBufDataSkip(channel);
    if (skip && dataSize) {
        // Blocks counted from the data's start, 128 bytes into the buffer.
        const uint64_t dataEnd = uint64_t(tracks) * (dataSize + 48);
        if (dataEnd > bufferFileOffset) {
            const uint64_t left = dataEnd - bufferFileOffset;
            finalBlock = uint32_t((left + kSpuHalfBytes - 1) / kSpuHalfBytes - 1);
        }
    }
    if (finalBlock > 7) finalBlock = 7;
    s.mulFinalSpuHalfIdx = finalBlock;
    uint32_t finalOffset = end ? end : kSpuHalfBytes;
    if (finalOffset % 16) iop::Kprintf("How is sound file not divisible by 16?\n");
    FillSilenceAfterEnd(channel, target, finalOffset);
    if (finalOffset <= kTrimBytes) {
        Trace(kDebugGeneral, "WARNING (ch%d): Trim: %d Final offset: %d\n", int(channel), int(kTrimBytes),
              int(finalOffset));
        finalOffset = 0;
    } else {
        finalOffset -= kTrimBytes;
    }
    s.mulFinalSpuOffset = finalOffset;
    s.mulFinalCdReadBufIdx = target;
    s.mulFinalReadHasHappened = 1;
    if (s.mulLoopCount != 1) {
        s.mulNaxJumpToLoopStart = s.mulLoopStartOffset % kSpuHalfBytes;
        s.mulReadSector =
            s.mulStartLsn + (tracks * (s.mulLoopStartOffset - s.mulNaxJumpToLoopStart) + 128) / kSectorBytes;
        // The restart is read once the end has been reached in play (see
        // OnBufferChanged), so that its own end cannot replace this one.
        Trace(kDebugGeneral, "*****LOOPING STREAM******\n");
    }
    s.mulStreamState |= STREAM_MODE_FINISHEDREADING;
}

}  // namespace

uint32_t CdReadBuf(uint32_t channel, uint32_t idx)
{
    return gStream[channel].mpCdReadBuffer + idx * kCdReadBufBytes;
}

uint32_t CdReadBufDataSkip(uint32_t channel)
{
    const StreamChannel& s = gStream[channel];
    return s.mulStreamDevice == 0 && s.mStreamData.mulStreamFormat == kFormatVbx ? kVbxHeaderSize : 0;
}

int32_t __slv_CdReadBuffer(uint32_t channel, uint32_t sectors, uint32_t buffer, uint32_t target, bool async)
{
    return ReadDiscSectors(channel, sectors, buffer, target, async, true);
}

int32_t ReadDiscSectors(uint32_t channel, uint32_t sectors, uint32_t buffer, uint32_t target, bool async,
                        bool finish)
{
    if (channel > MAX_CHANNEL_ID) {
        iop::Kprintf("__slv_CdReadBuffer  ulChannel > MAX_CHANNEL_ID\n");
        return 1;
    }
    if (!buffer) {
        iop::Kprintf("__slv_CdReadBuffer pBuf == NULL\n");
        return 1;
    }
    if (target > 1) {
        iop::Kprintf("__slv_CdReadBuffer ulTargetCdReadBuf > 1\n");
        return 1;
    }
    StreamChannel& s = gStream[channel];
    const uint64_t end = uint64_t(s.mulFileSectors) + s.mulStartLsn;
    const uint32_t remaining = end > s.mulReadSector ? uint32_t(end - s.mulReadSector) : 0;
    if (remaining == 0) {
        iop::Kprintf("__slv_CdReadBuffer: READ FAILURE ATTEMPT 0 sectors read\n");
        return 1;
    }
    const uint32_t bufferFileOffset = (s.mulReadSector - s.mulStartLsn) * kSectorBytes;
    const bool final = sectors >= remaining;
    const uint32_t count = final ? remaining : sectors;
    if (UtilCDRead(buffer, count, channel, !async) != count) {
        iop::Kprintf("__slv_CdReadBuffer: READ FAILURE ATTEMPT 0 sectors read\n");
        iop::Kprintf("                    Go back and try again\n");
        return 1;
    }
    if (final && finish) FinishDiscRead(channel, remaining, target, bufferFileOffset);
    return 0;
}

int32_t FinishOpeningDiscRead(uint32_t channel, uint32_t sectorsRead)
{
    StreamChannel& s = gStream[channel];
    if (s.mulFileSectors > sectorsRead) return 0;
    FinishDiscRead(channel, s.mulFileSectors, 0, 0);
    return 0;
}

int32_t __slv_ReadBuffer(uint32_t channel, uint32_t bytes, uint32_t buffer, uint32_t target)
{
    StreamChannel& s = gStream[channel];
    StreamData& d = s.mStreamData;
    const uint32_t header = d.mulStreamFormat == kFormatVbx ? kVbxHeaderSize : kVagHeaderSize;
    const uint64_t used = uint64_t(d.pos) + header;
    const uint32_t remaining = d.mulFileSize > used ? uint32_t(d.mulFileSize - used) : 0;
    // A failed read is tried again from where it began.
    const int32_t start = sceLseek(s.miFd, 0, SCE_SEEK_CUR);
    const auto failed = [&] {
        if (start >= 0) sceLseek(s.miFd, start, SCE_SEEK_SET);
        return 1;
    };
    if (bytes < remaining) {
        if (HostReadFully(channel, buffer, bytes) != bytes) return failed();
        d.pos += bytes;
        return 0;
    }
    if (remaining == 0 || HostReadFully(channel, buffer, remaining) != remaining) {
        iop::Kprintf("__slv_ReadBuffer: partial read FAILED\n");
        iop::Kprintf("__slv_ReadBuffer: go back and try again.\n");
        return failed();
    }
    const uint32_t tracks = Tracks(s);
    s.mulFinalSpuHalfIdx = (remaining + kSpuHalfBytes - 1) / kSpuHalfBytes - 1;
    if (s.mulFinalSpuHalfIdx > 7) s.mulFinalSpuHalfIdx = 7;
    // The end within the last transfer, per track. A remainder of a whole
    // transfer ends at its end, not its start.
    uint32_t finalOffset = (remaining / tracks) % kSpuHalfBytes;
    if (finalOffset == 0) finalOffset = kSpuHalfBytes;
    if (finalOffset > kTrimBytes) finalOffset -= kTrimBytes;
    else Trace(kDebugGeneral, "WARNING: Trim too high\n");
    s.mulFinalSpuOffset = finalOffset;
    s.mulFinalCdReadBufIdx = target;
    s.mulFinalReadHasHappened = 1;
    if (s.mulLoopCount != 1) {
        s.mulNaxJumpToLoopStart = s.mulLoopStartOffset % 0x40;
        const uint32_t restart = tracks * (s.mulLoopStartOffset - s.mulNaxJumpToLoopStart);
        // From the data's start in the file, whatever byte offset the stream
        // was opened at.
        sceLseek(s.miFd, int(header + restart), SCE_SEEK_SET);
        d.pos = restart;
    }
    s.mulStreamState |= STREAM_MODE_FINISHEDREADING;
    return 0;
}

int32_t __slv_ReadNextCdReadBuf(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    const uint32_t target = s.mulPlayingCdReadBufIdx ^ 1;
    const uint32_t buffer = CdReadBuf(channel, target);
    if (s.mulReadSector == s.mulStartLsn) {
        Trace(kDebugGeneral, "\nWIPE OUT VAG HEADER SIZE from mpCdReadBuffer!\n");
        UtilWipeOutHeader(CdReadBuf(channel, 0), kVagHeaderSize);
    }
    const int32_t failed = s.mulStreamDevice ? __slv_ReadBuffer(channel, kCdReadBufBytes, buffer, target)
                                             : __slv_CdReadBuffer(channel, kCdReadBufSectors, buffer, target, true);
    if (failed) {
        iop::Kprintf("ERROR IOP [W:%d]: __slv_ReadNextCdReadBuf FAILED (retry!)\n", int(channel));
        return 1;
    }
    s.mulIsIopPreloaded[target] = 1;
    if (target == 0 && CdReadBufDataSkip(channel)) {
        uint8_t* spill = iop::IopMemoryPointer(s.mpCdReadBuffer + kSpillOffset, kSpillBytes);
        const uint8_t* from = iop::IopMemoryPointer(buffer, kSpillBytes);
        if (spill && from) std::memcpy(spill, from, kSpillBytes);
    }
    return 0;
}

namespace {

// Reads the next read buffer. A host read that fails is tried again on the
// next pass while the playing read buffer still has blocks to give, and at
// once when its data is needed now; false once the tries are used up.
bool ReadNextCdReadBufOrRetry(uint32_t channel, bool neededNow)
{
    StreamChannel& s = gStream[channel];
    for (;;) {
        if (__slv_ReadNextCdReadBuf(channel) == 0) {
            s.mulFailedReads = 0;
            return true;
        }
        // A disc read has made its tries already.
        if (!s.mulStreamDevice || ++s.mulFailedReads >= kHostReadTries) return false;
        if (!neededNow) return true;
    }
}

}  // namespace

int32_t __slv_JumpToStartFromEndStream(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    const uint32_t h = s.mulInactiveSpuBuffer ^ 1;
    const uint32_t offset = h * kSpuHalfBytes + s.mulNaxJumpToLoopStart + kJumpPastLoopStart;
    Trace(kDebugSlave, "__slv_JumpToStartFromEndStream(ch:%d) half:%d offset:0x%08x\n", int(channel), int(h), offset);
    return zovSdSetNAXStereo(channel, uint32_t(UtilGetLeftVoice(channel)), uint32_t(UtilGetRightVoice(channel)),
                             s.mulSpuBuffL + offset, s.mulSpuBuffR + offset);
}

void __slv_ReadAndDma(uint32_t channel, uint32_t dmaChannel, uint32_t signal)
{
    StreamChannel& s = gStream[channel];
    Trace(kDebugSlave, "__slv_ReadAndDma(ch:%d, dma:%d, signal:%d)\n", int(channel), int(dmaChannel), int(signal));
    s.mulInactiveSpuBuffer ^= 1;
    if (s.mbSkipForwardMode) {
        // The transfer after the jump signals like every other: no interrupt
        // is armed now, and the thread would otherwise wait for ever.
        __slv_JumpToStartFromEndStream(channel);
        s.mbSkipForwardMode = 0;
    }
    const bool swap = s.mulSpuHalfIdx > 7 || s.mbNextIntrEndOfStream;
    if (s.mulIsIopPreloaded[s.mulPlayingCdReadBufIdx ^ 1] || s.mulFinalReadHasHappened) {
        Trace(kDebugGeneral, "DONT READ YET!!!\n");
    } else if (!ReadNextCdReadBufOrRetry(channel, swap)) {
        Error_TerminateStreamSendErrorToEE(channel);
        return;
    }
    if (swap) {
        s.mulIsIopPreloaded[s.mulPlayingCdReadBufIdx] = 0;
        s.mulSpuHalfIdx = 0;
        s.mulPlayingCdReadBufIdx ^= 1;
        Trace(kDebugGeneral, "SWAP to other CDReadBuf for DMA\n");
        DebugPrintPlaySwap(channel);
        UtilWaitCdIdle();
    }
    const uint32_t source =
        CdReadBuf(channel, s.mulPlayingCdReadBufIdx) + CdReadBufDataSkip(channel) + s.mulSpuHalfIdx * kSpuHalfBytes;
    DebugPrintPlayMode(channel, source);
    MarkAdpcmLoopPoints(channel, s.mulInactiveSpuBuffer ? kMarkEnd : kMarkStart, source, kSpuHalfBytes,
                        s.mulLoopCount);
    intr_DisableSpuInterrupt(channel);
    const uint32_t half = s.mulInactiveSpuBuffer * kSpuHalfBytes;
    if (DmaVoiceWrite(dmaChannel, channel, source, s.mulSpuBuffL + half, s.mulSpuBuffR + half, kSpuHalfBytes,
                      signal)) {
        iop::Kprintf("[W:%d] STREAM_MODE_PLAY VoiceTrans FAILED\n", int(channel));
        // The half keeps what it held; the loop goes on to the next interrupt
        // instead of waiting for a signal that will not come.
        RaiseSemaphore(giSwapSema[channel]);
    }
    s.mulSpuHalfIdx += Tracks(s);
    s.mulStreamState = (s.mulStreamState & ~STREAM_MODE_PLAY) | STREAM_MODE_BUFCHG;
}

int32_t __slv_StreamPreload(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    Trace(kDebugSlave, "__slv_StreamPreload(ch:%d)\n", int(channel));
    if (s.mulStreamDevice && __slv_ReadBuffer(channel, kCdReadBufBytes, CdReadBuf(channel, 0), 0)) {
        iop::Kprintf("StreamPreLoad: ReadBuffer FAILED (bail...)\n");
        return 1;
    }
    const uint32_t source = CdReadBuf(channel, 0) + CdReadBufDataSkip(channel);
    MarkAdpcmLoopPoints(channel, kMarkStartEndPre, source, 2 * kSpuHalfBytes, s.mulSetLoopCount[1]);
    if (DmaVoiceWrite(channel, channel, source, s.mulSpuBuffL, s.mulSpuBuffR, 2 * kSpuHalfBytes, 0))
        iop::Kprintf("Cound not DMA Voice Preload, we will try again...\n");
    s.mulSpuHalfIdx += 2 * Tracks(s);
    return 0;
}

int32_t __slv_PreloadAtByteOffset(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    const uint32_t b = s.mulStartByteOffset;
    const uint32_t n = s.mStreamData.mulNumChannels;
    if (n == 0) {
        iop::Kprintf("numChannels == 0\n");
        return 1;
    }
    s.mulReadSector = s.mulStartLsn + (b / 0x8000) * 16;
    // A voice address names a whole 16-byte block.
    s.mulStartPauseAddr = s.mulSpuBuffL + (((b / n) % kSpuHalfBytes) & ~15u);
    if (__slv_CdReadBuffer(channel, kCdReadBufSectors, CdReadBuf(channel, 0), 0, false)) return 1;
    s.mulIRQTicks = 0;
    s.mulStreamState = (s.mulStreamState & ~(STREAM_MODE_PLAY | STREAM_MODE_BUFCHG)) | STREAM_MODE_JUSTSTARTED;
    s.mbStreamStartedPlayback = 0;
    return 0;
}

void __slv_ProcessCommandQueue2(uint32_t channel, uint32_t queue)
{
    StreamChannel& s = gStream[channel];
    if (queue & SLAVE_CMD_RESUME) {
        if (const uint32_t more = __slv_MainLoop_SlaveCmdResume(channel)) {
            __WaitSema(s.miCmdQueueSema);
            s.mulCommandQueue |= more;
            iop::SignalSema(s.miCmdQueueSema);
        }
    }
    if (queue & SLAVE_CMD_SETVOLUME) __slv_SetStreamVolume(channel, s.mulSetVolume[1], true);
    if ((queue & SLAVE_CMD_PAUSE) && !(s.mulStreamState & STREAM_MODE_PAUSED)) {
        __slv_StreamPause(channel);
        s.mulStreamState |= STREAM_MODE_PAUSED;
    }
}

void __slv_ProcessCommandQueue(uint32_t channel, uint32_t queue)
{
    StreamChannel& s = gStream[channel];
    while (queue) {
        if (queue & SLAVE_CMD_TERMINATE) {
            queue &= ~SLAVE_CMD_TERMINATE;
            __slv_Terminate(channel);
        }
        if (queue & (SLAVE_CMD_OPEN | SLAVE_CMD_OPEN_DIRECT)) {
            queue &= ~(SLAVE_CMD_OPEN | SLAVE_CMD_OPEN_DIRECT);
            if (__slv_StreamOpen(channel)) {
                PrintError("SLAVE_CMD_OPEN FAILED!\n");
                Error_TerminateStreamSendErrorToEE(channel);
                return;
            }
            s.mulStreamState = (s.mulStreamState & ~(STREAM_MODE_PLAY | STREAM_MODE_BUFCHG)) | STREAM_MODE_READY;
            Trace(kDebugGeneral, "IOP [W:%d]: SET STREAM_MODE_READY\n", int(channel));
            if (s.mulTempStartit[1]) {
                s.mulTempStartit[1] = 0;
                queue |= SLAVE_CMD_START;
            }
        }
        if (queue & SLAVE_CMD_SETLOOPCOUNT) {
            queue &= ~SLAVE_CMD_SETLOOPCOUNT;
            s.mulLoopCount = s.mulSetLoopCount[1];
        }
        if (queue & SLAVE_CMD_RESUME) {
            queue &= ~SLAVE_CMD_RESUME;
            queue |= __slv_MainLoop_SlaveCmdResume(channel);
        }
        if (queue & SLAVE_CMD_START) {
            queue &= ~SLAVE_CMD_START;
            if ((s.mulStreamState & STREAM_MODE_READY) && __slv_StreamStart(channel) == 0) {
                s.mulStreamState &= ~(STREAM_MODE_READY | STREAM_MODE_PAUSED);
                __slv_SetVollrDirect(channel, s.mulCurrentVOLLR);
                s.mulStreamState |= STREAM_MODE_JUSTSTARTED;
            }
        }
        if (queue & SLAVE_CMD_SETVOLUME) {
            queue &= ~SLAVE_CMD_SETVOLUME;
            Trace(kDebugGeneral, "IOP [W:%d]: SLAVE_CMD_SETVOLUME: 0x%08x\n", int(channel), s.mulSetVolume[1]);
        }
        if (queue & SLAVE_CMD_PAUSE) {
            queue &= ~SLAVE_CMD_PAUSE;
            if (!(s.mulStreamState & STREAM_MODE_PAUSED)) {
                if (__slv_StreamPause(channel) == 0) {
                    s.mulStreamState |= STREAM_MODE_PAUSED;
                } else {
                    __WaitSema(s.miCmdQueueSema);
                    s.mulCommandQueue |= SLAVE_CMD_PAUSE;
                    iop::SignalSema(s.miCmdQueueSema);
                }
            }
        }
    }
}

void slv_StreamMainLoop(void* arg)
{
    const uint32_t channel = uint32_t(reinterpret_cast<uintptr_t>(arg));
    if (channel > MAX_CHANNEL_ID) {
        iop::Kprintf("slv_StreamMainLoop  ulChannel > MAX_CHANNEL_ID\n");
        return;
    }
    if (__slv_InitializeChannel(channel)) {
        iop::Kprintf("slv_InitializeChannel(%d) failed\n", int(channel));
        return;
    }
    StreamChannel& s = gStream[channel];
    s.mulStreamState = STREAM_MODE_IDLE;
    __WaitSema(giMainLoopSema);
    for (;;) {
        WaitForWork(channel);
        __slv_ProcessCommandQueue(channel, __slv_HandoffCommandQueue(channel));
        if (s.mulStreamState & STREAM_MODE_PAUSED) continue;
        if (s.mulStreamState & STREAM_MODE_JUSTSTARTED) {
            OnJustStarted(channel);
        } else if (s.mulStreamState & STREAM_MODE_BUFCHG) {
            OnBufferChanged(channel);
        } else if (s.mulStreamState & STREAM_MODE_PLAY) {
            __slv_ReadAndDma(channel, channel, 1);
        }
    }
}

void ResetSlaveLoop()
{
    giMainLoopSema = -1;
}

}  // namespace zovaudio
