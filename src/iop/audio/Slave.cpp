#include "iop/audio/Slave.h"

#include "iop/audio/Debug.h"
#include "iop/audio/InterruptMgr.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/Util.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopKernel.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundRegisters.h"

namespace zovaudio {
namespace {

uint16_t VoiceReg(uint32_t channel, int32_t voice, uint32_t reg)
{
    return uint16_t(iop::SdVoiceCode(int32_t(channel), voice, reg));
}

uint32_t VoiceMask(uint32_t channel)
{
    return 1u << UtilGetLeftVoice(channel) | 1u << UtilGetRightVoice(channel);
}

// Both next addresses from the start or pause address.
int32_t JumpToStartPauseAddr(uint32_t channel)
{
    const StreamChannel& s = gStream[channel];
    return zovSdSetNAXStereo(channel, uint32_t(UtilGetLeftVoice(channel)), uint32_t(UtilGetRightVoice(channel)),
                             s.mulStartPauseAddr, s.mulSpuBuffR + (s.mulStartPauseAddr - s.mulSpuBuffL));
}

}  // namespace

int32_t __slv_InitSpuStream(uint32_t channel)
{
    const int32_t core = UtilGetCore(channel), left = UtilGetLeftVoice(channel), right = UtilGetRightVoice(channel);
    if (UtilErrCheckVoices(core, left, right)) {
        iop::Kprintf("InitSpuStream INVALID VOICES core:%d l:%d r:%d\n", core, left, right);
        return 1;
    }
    for (int32_t voice : {left, right}) {
        iop::sceSdSetParam(VoiceReg(channel, voice, iop::SD_VP_VOLL), 0);
        iop::sceSdSetParam(VoiceReg(channel, voice, iop::SD_VP_VOLR), 0);
        iop::sceSdSetParam(VoiceReg(channel, voice, iop::SD_VP_PITCH), 0x3FFF);
        for (uint32_t reg : {iop::SD_VA_SSA, iop::SD_VA_LSAX, iop::SD_VA_NAX})
            iop::sceSdSetAddr(VoiceReg(channel, voice, reg), 0x5000);
    }
    return 0;
}

int32_t __slv_InitializeChannel(uint32_t channel)
{
    if (channel > MAX_CHANNEL_ID) {
        iop::Kprintf("could not initialize stream ch:%d\n", int(channel));
        return 1;
    }
    StreamChannel& s = gStream[channel];
    s.miFd = -1;
    s.mulSpuBuffL = 0x5010 + channel * 0x10000;
    s.mulSpuBuffR = 0xD010 + channel * 0x10000;
    s.mulSpuHalfIdx = 0;
    s.mbNextIntrEndOfStream = 0;
    s.mulEndPointIntrAddr = 0;
    s.mbSkipForwardMode = 0;
    s.mulStartByteOffset = 0;
    s.mulLoopStartOffset = 0;
    s.mulNaxJumpToLoopStart = 0;
    s.mulIRQTicks = 0;
    s.mulFinalIRQAddr = 0;
    s.mbStreamStartedPlayback = 0;
    s.mulFailedReads = 0;
    s.mulFinalReadHasHappened = 0;
    s.mulFinalCdReadBufIdx = 0;
    s.mulFinalSpuOffset = 0;
    s.mulStreamFinishedSendCB = 0;
    s.mulIsIopPreloaded[0] = s.mulIsIopPreloaded[1] = 0;
    s.mulFinalSpuHalfIdx = 7;
    s.mulLoopCount = 1;
    s.mulStartPauseAddr = s.mulSpuBuffL;
    s.mulCurrentVOLLR = 0;
    s.mulCurrentStreamPlayID = 0;
    s.mStreamData = StreamData{};
    s.mVagHdr[0] = s.mVagHdr[1] = VagHeader{};
    s.mVbxHdr = VbxHeader{};
    if (__slv_InitSpuStream(channel) == 0) return 0;
    iop::Kprintf("could not initialize stream ch:%d\n", int(channel));
    return 1;
}

void __slv_SetVollrDirect(uint32_t channel, uint32_t vollr)
{
    const int32_t left = UtilGetLeftVoice(channel), right = UtilGetRightVoice(channel);
    iop::sceSdSetParam(VoiceReg(channel, left, iop::SD_VP_VOLL), uint16_t(vollr >> 16 & 0x3FFF));
    iop::sceSdSetParam(VoiceReg(channel, left, iop::SD_VP_VOLR), 0);
    iop::sceSdSetParam(VoiceReg(channel, right, iop::SD_VP_VOLL), 0);
    iop::sceSdSetParam(VoiceReg(channel, right, iop::SD_VP_VOLR), uint16_t(vollr & 0x3FFF));
}

void __slv_SetStreamVolume(uint32_t channel, uint32_t vollr, bool writeRegisters)
{
    StreamChannel& s = gStream[channel];
    s.mulCurrentVOLLR = vollr;
    if (!writeRegisters) return;
    if (vollr == 0 || !(s.mulStreamState & (STREAM_MODE_PAUSED | STREAM_MODE_READY))) {
        __slv_SetVollrDirect(channel, vollr);
    } else if (s.mulStreamState & STREAM_MODE_PAUSED) {
        Trace(kDebugVolume, "STATE: STREAM_MODE_PAUSED DO NOT ADJUST VOLUME: %08x\n", vollr);
    } else {
        Trace(kDebugVolume, "STATE: STREAM_MODE_READY DO NOT ADJUST VOLUME: %08x\n", vollr);
    }
}

int32_t __slv_StreamStart(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    s.mulInactiveSpuBuffer = 1;
    iop::sceSdSetAddr(VoiceReg(channel, UtilGetLeftVoice(channel), iop::SD_VA_SSA), s.mulSpuBuffL);
    iop::sceSdSetAddr(VoiceReg(channel, UtilGetRightVoice(channel), iop::SD_VA_SSA), s.mulSpuBuffR);
    zovSdSetSwitch(iop::SD_S_KON, channel, VoiceMask(channel));
    const int32_t result = JumpToStartPauseAddr(channel);
    __slv_SetVollrDirect(channel, s.mulCurrentVOLLR);
    return result;
}

int32_t __slv_StreamStop(uint32_t channel)
{
    __slv_SetVollrDirect(channel, gStream[channel].mulCurrentVOLLR);
    zovSdSetSwitch(iop::SD_S_KOFF, channel, VoiceMask(channel));
    return 0;
}

int32_t __slv_StreamPause(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    s.mulStartPauseAddr = iop::sceSdGetAddr(VoiceReg(channel, UtilGetLeftVoice(channel), iop::SD_VA_NAX));
    __slv_SetVollrDirect(channel, 0);
    intr_PauseInterrupt(channel);
    return 0;
}

uint32_t __slv_MainLoop_SlaveCmdResume(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    if (s.mulStreamState & STREAM_MODE_PAUSED) {
        const int32_t jumped = JumpToStartPauseAddr(channel);
        UtilSleep(5);
        intr_RestoreInterrupt(channel);
        if (jumped == 0) s.mulStreamState &= ~(STREAM_MODE_PAUSED | STREAM_MODE_READY);
    }
    if (s.mulStreamState == STREAM_MODE_IDLE) {
        PrintError("STREAM_MODE_IDLE: RESUME WHAT?\n");
        return 0;
    }
    __slv_SetVollrDirect(channel, s.mulCurrentVOLLR);
    if (s.mbStreamStartedPlayback) return 0;
    s.mulStreamState |= STREAM_MODE_READY;
    return SLAVE_CMD_START;
}

namespace {

void CloseHostFile(uint32_t channel, const char* line)
{
    StreamChannel& s = gStream[channel];
    if (s.miFd < 0) return;
    Trace(kDebugGeneral, line, int(channel), int(s.miFd));
    sceClose(s.miFd);
    s.miFd = -1;
}

void SilenceAndDisarm(uint32_t channel)
{
    __slv_SetStreamVolume(channel, 0, true);
    intr_DisableSpuInterrupt(channel);
}

}  // namespace

void __slv_Terminate(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    if (s.mulStreamState != STREAM_MODE_IDLE) {
        if (__slv_StreamStop(channel) == 0) {
            Trace(kDebugGeneral, "SEND CALLBACK NOW CHANNEL:%d ID:%d\n", int(channel), int(s.mulStreamPlayID[1]));
            SendStreamCallback(channel, s.mulStreamPlayID[1]);
        }
        CloseHostFile(channel, "*** CLOSE (SLAVE_CMD_TERMINATE) ch:%d miFd: %d\n");
        SilenceAndDisarm(channel);
    }
    s.mulStreamState = STREAM_MODE_IDLE;
    __slv_InitializeChannel(channel);
    DrainSwapSema(channel);
}

void DrainSwapSema(uint32_t channel)
{
    while (iop::PollSema(giSwapSema[channel]) == iop::KE_OK) {
    }
}

void Error_TerminateStreamSendErrorToEE(uint32_t channel)
{
    PrintError("time to terminate the stream: %d\n", int(channel));
    // Whoever started the stream hears of this end as of any other: it
    // cannot tell an error from an end, and may be waiting for either.
    const uint32_t playId = gStream[channel].mulStreamPlayID[1];
    if (__slv_StreamStop(channel) == 0) CloseHostFile(channel, "*** CLOSE (ERROR_TermStream) ch: %d miFd: %d\n");
    SilenceAndDisarm(channel);
    gStream[channel].mulStreamState = STREAM_MODE_IDLE;
    __slv_InitializeChannel(channel);
    SendStreamCallback(channel, playId);
}

uint32_t slv_GetStreamPosition(uint32_t channel)
{
    if (channel > MAX_CHANNEL_ID) {
        PrintError("GetStreamPosition  ulChannel > MAX_CHANNEL_ID\n");
        return 0;
    }
    const int32_t core = UtilGetCore(channel), left = UtilGetLeftVoice(channel), right = UtilGetRightVoice(channel);
    if (UtilErrCheckVoices(core, left, right)) {
        PrintError("GetStreamPosition INVALID VOICES core:%d l:%d r:%d\n", core, left, right);
        return 0;
    }
    const StreamChannel& s = gStream[channel];
    const uint32_t tracks = s.mStreamData.mulNumChannels;
    const uint32_t address = (s.mulStreamState & (STREAM_MODE_PAUSED | STREAM_MODE_READY))
                                 ? s.mulStartPauseAddr
                                 : iop::sceSdGetAddr(VoiceReg(channel, left, iop::SD_VA_NAX));
    uint32_t position = tracks * ((s.mulIRQTicks / 2) * 0x8000 + address - s.mulSpuBuffL);
    const uint32_t offset = s.mulStartByteOffset;
    if (offset && tracks) position += offset - offset % (tracks * 0x4000);
    return position;
}

int32_t slv_SetStreamPosition(uint32_t channel, uint32_t position)
{
    if (channel > MAX_CHANNEL_ID) {
        PrintError("slv_SetStreamPosition: ulChannel > MAX_CHANNEL_ID\n");
        return 1;
    }
    StreamChannel& s = gStream[channel];
    const uint32_t volume = s.mulCurrentVOLLR, loopCount = s.mulLoopCount, playId = s.mulStreamPlayID[1];
    const bool paused = (s.mulStreamState & STREAM_MODE_PAUSED) != 0;
    if (s.mulStreamDevice == 0) {
        if (!s.mulFileSize || !s.mulStartLsn) {
            iop::Kprintf("slv_SetStreamPosition: No stream open\n");
            return 1;
        }
        if (position > s.mulFileSize) {
            iop::Kprintf("slv_SetStreamPosition: position out of range\n");
            iop::Kprintf("StreamFileSize: %d bytes Position: %d\n", int(s.mulFileSize), int(position));
            return 1;
        }
        const SlaveOpenDirectArgs args{s.mulStartLsn, s.mulFileSize, position, playId, volume, loopCount, !paused};
        if (sld_GiveSlaveTask(channel, SLAVE_CMD_OPEN_DIRECT, reinterpret_cast<uintptr_t>(&args))) {
            iop::Kprintf("open stream direct fast\n");
            return 1;
        }
    } else {
        // No name means no stream was opened from the host.
        if (!s.mucFileName[1][0]) {
            iop::Kprintf("slv_SetStreamPosition: No stream open\n");
            return 1;
        }
        const SlaveOpenArgs args{s.mucFileName[1], playId, volume, loopCount, !paused, position};
        if (sld_GiveSlaveTask(channel, SLAVE_CMD_OPEN, reinterpret_cast<uintptr_t>(&args))) {
            iop::Kprintf("open stream host\n");
            return 1;
        }
    }
    if (paused) {
        s.mulStreamState |= STREAM_MODE_PAUSED;
        intr_SetupPausedSpuInterrupt(channel, s.mulSpuBuffL + 0x4000);
    }
    return 0;
}

uint32_t slv_GetStreamSRate(uint32_t channel)
{
    if (channel > MAX_CHANNEL_ID) {
        iop::Kprintf("__slv_CdReadBuffer  ulChannel > MAX_CHANNEL_ID\n");
        return 0;
    }
    return gStream[channel].mVagHdr[0].ulSampleRate;
}

uint32_t sld_GetStreamNumChannels(uint32_t channel)
{
    return channel + 1;
}

}  // namespace zovaudio
