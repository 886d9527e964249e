#include "iop/audio/SlaveOpen.h"

#include <algorithm>
#include <cstring>

#include "iop/audio/Debug.h"
#include "iop/audio/DiscRead.h"
#include "iop/audio/Slave.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/SlaveLoop.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/Util.h"
#include "platform/host/HostFileIo.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundRegisters.h"

namespace zovaudio {
namespace {

constexpr uint32_t kHostHeaderRead = 480;
constexpr uint32_t kNameCharsInPath = 32;
constexpr const char* kDefaultStream = "DEFAULT.VBX";

void CloseHostFileQuietly(StreamChannel& s)
{
    if (s.miFd < 0) return;
    sceClose(s.miFd);
    s.miFd = -1;
}

// The headers of the bytes at read buffer 0 into the channel's record.
int32_t ExtractHeaders(uint32_t channel, uint32_t count)
{
    StreamChannel& s = gStream[channel];
    StreamHeaders headers;
    headers.data = s.mStreamData;
    headers.loopStartOffset = s.mulLoopStartOffset;
    if (StreamRecognizeHeaders(CdReadBuf(channel, 0), count, headers)) return 1;
    s.mVbxHdr = headers.vbx;
    s.mVagHdr[0] = headers.vag[0];
    s.mVagHdr[1] = headers.vag[1];
    s.mStreamData = headers.data;
    s.mulLoopStartOffset = headers.loopStartOffset;
    DebugPrintStreamHeaderInfo(channel);
    DebugPrintStreamData(channel);
    return 0;
}

// Reads the host file's first bytes into read buffer 0: 480, and on past
// them until the header of each declared VBX track is covered (a track's
// header lies at 128 + track x interleave size). Answers the bytes read, 0
// when the file is too short.
uint32_t ReadHostHeaders(uint32_t channel, const char* path)
{
    StreamChannel& s = gStream[channel];
    const uint32_t buffer = CdReadBuf(channel, 0);
    if (UtilDiskRead(s.miFd, buffer, int32_t(kHostHeaderRead)) != int32_t(kHostHeaderRead)) {
        iop::Kprintf("StreamOpen: file read failed. %s \n", path);
        return 0;
    }
    const uint8_t* bytes = iop::IopMemoryPointer(buffer, kHostHeaderRead);
    uint32_t need = kHostHeaderRead;
    if (std::memcmp(bytes, "VBMX", 4) == 0 && bytes[7] == 2) need = kVbxHeaderSize + (bytes[8] | bytes[9] << 8) + 48;
    if (need <= kHostHeaderRead) return kHostHeaderRead;
    const int32_t more = int32_t(need - kHostHeaderRead);
    if (UtilDiskRead(s.miFd, buffer + kHostHeaderRead, more) != more) {
        iop::Kprintf("StreamOpen: file read failed. %s \n", path);
        return 0;
    }
    return need;
}

void SetUpVoices(uint32_t channel)
{
    const StreamChannel& s = gStream[channel];
    const int32_t core = int32_t(channel);
    const struct {
        int32_t voice;
        uint32_t buffer;
    } voices[] = {{UtilGetLeftVoice(channel), s.mulSpuBuffL}, {UtilGetRightVoice(channel), s.mulSpuBuffR}};
    for (const auto& v : voices) {
        iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(core, v.voice, iop::SD_VP_VOLL)), 0);
        iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(core, v.voice, iop::SD_VP_VOLR)), 0);
        iop::sceSdSetParam(uint16_t(iop::SdVoiceCode(core, v.voice, iop::SD_VP_PITCH)),
                           uint16_t(s.mStreamData.mulPitch));
        iop::sceSdSetAddr(uint16_t(iop::SdVoiceCode(core, v.voice, iop::SD_VA_SSA)), v.buffer);
        iop::sceSdSetAddr(uint16_t(iop::SdVoiceCode(core, v.voice, iop::SD_VA_LSAX)), v.buffer);
    }
}

int32_t OpenHost(uint32_t channel, const char* path)
{
    StreamChannel& s = gStream[channel];
    s.miFd = sceOpen(path, SCE_RDONLY);
    if (s.miFd < 0) {
        s.miFd = -1;
        return 1;
    }
    const uint32_t count = ReadHostHeaders(channel, path);
    if (count == 0) return 1;
    if (ExtractHeaders(channel, count)) {
        iop::Kprintf("ExtractHeaders FAILED\n");
        return 1;
    }
    StreamData& d = s.mStreamData;
    d.offset += s.mulStartByteOffset;
    d.pos = s.mulStartByteOffset;
    sceLseek(s.miFd, int(d.offset), SCE_SEEK_SET);
    return 0;
}

int32_t OpenDisc(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    s.mulFileSectors = s.mulFileSize / kSectorBytes + ((s.mulFileSize - 128) % kSectorBytes ? 1 : 0);
    Trace(kDebugGeneral, "SECTORS: %d FILESIZE: %d\n", int(s.mulFileSectors), int(s.mulFileSize));
    s.mulReadSector = s.mulStartLsn;
    DebugPrintStreamOpen(channel);
    // The headers decide where the data ends, so the final read's
    // bookkeeping waits until they are known.
    if (ReadDiscSectors(channel, kCdReadBufSectors, CdReadBuf(channel, 0), 0, false, false)) {
        iop::Kprintf("StreamOpen: preloading FAILED\n");
        return 1;
    }
    const uint32_t read = s.mulFileSectors < kCdReadBufSectors ? s.mulFileSectors : kCdReadBufSectors;
    if (ExtractHeaders(channel, read * kSectorBytes)) {
        iop::Kprintf("ExtractHeaders FAILED\n");
        return 1;
    }
    if (s.mulStartByteOffset) {
        if (__slv_PreloadAtByteOffset(channel)) {
            iop::Kprintf("Could not Preload at ByteOffset\n");
            return 1;
        }
        return 0;
    }
    return FinishOpeningDiscRead(channel, read);
}

}  // namespace

int32_t __slv_OpenFileParseHeaderSetupSpu(uint32_t channel, const char* hostPath)
{
    if (channel > MAX_CHANNEL_ID) {
        iop::Kprintf("__slv_OpenFile... ulChannel > MAX_CHANNEL_ID\n");
        return 1;
    }
    StreamChannel& s = gStream[channel];
    if (s.mulStreamDevice && !hostPath) {
        iop::Kprintf("__slv_OpenFile... pchFilename == NULL\n");
        return 1;
    }
    uint32_t fileSize = s.mulTempFileSize[1];
    const uint32_t rest = fileSize % kSectorBytes;
    // Only a size that holds the cut is cut (a host open has none).
    if (rest < 128 && fileSize >= rest + 16) {
        Trace(kDebugGeneral, "WARNING: SUPER BOGUS RANGE :%d\n", int(rest));
        fileSize -= rest + 16;
    }
    s.mulFileSize = fileSize;
    s.mulStartLsn = s.mulTempStartLsn[1];
    s.mulStartByteOffset = s.mulTempStartByteOffset[1];
    s.mulTempFileSize[1] = s.mulTempStartLsn[1] = s.mulTempStartByteOffset[1] = 0;
    const int32_t failed = s.mulStreamDevice ? OpenHost(channel, hostPath) : OpenDisc(channel);
    if (failed) {
        CloseHostFileQuietly(s);
        return 1;
    }
    SetUpVoices(channel);
    return 0;
}

int32_t __slv_OpenFileOnHost(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    // The open takes the [1] slots; each try needs them afresh.
    const uint32_t size = s.mulTempFileSize[1], lsn = s.mulTempStartLsn[1], offset = s.mulTempStartByteOffset[1];
    const char* names[] = {s.mucFileName[1], kDefaultStream};
    for (const char* name : names) {
        for (uint32_t slot = 0; slot < kMaxStreamPaths; ++slot) {
            const char* directory = u_GetStreamPathAtIndex(slot);
            if (!directory) continue;
            const size_t dirLength = std::strlen(directory);
            const size_t nameLength = std::min<size_t>(std::strlen(name), kNameCharsInPath);
            // A path longer than the work buffer would name another file.
            if (dirLength + nameLength >= sizeof s.mcWorkBuffer) continue;
            std::memcpy(s.mcWorkBuffer, directory, dirLength);
            std::memcpy(s.mcWorkBuffer + dirLength, name, nameLength);
            s.mcWorkBuffer[dirLength + nameLength] = 0;
            Trace(kDebugGeneral, "pcWorkPath   (0x%08x): %s\n", uint32_t(slot), s.mcWorkBuffer);
            s.mulTempFileSize[1] = size;
            s.mulTempStartLsn[1] = lsn;
            s.mulTempStartByteOffset[1] = offset;
            if (__slv_OpenFileParseHeaderSetupSpu(channel, s.mcWorkBuffer) == 0) return 0;
            // A failed try may have recognised part of a file: start clean.
            s.mStreamData = StreamData{};
            s.mulLoopStartOffset = 0;
        }
        PrintError("__slv_OpenFileOnHost: cannot open file: %s\n", name);
        if (name == kDefaultStream) break;
        iop::Kprintf("__slv_OpenFileOnHost: Play DEFAULT_STREAM Could not find stream %s\n", kDefaultStream);
    }
    return 1;
}

int32_t __slv_StreamOpen(uint32_t channel)
{
    StreamChannel& s = gStream[channel];
    Trace(kDebugSlave, "__slv_StreamOpen(ch:%d)\n", int(channel));
    CloseHostFileQuietly(s);
    if (__slv_InitializeChannel(channel)) {
        iop::Kprintf("__slv_StreamOpen: Could not init. stream channel: %d\n", int(channel));
        return 1;
    }
    // The previous stream's end has nothing to do with this one, nor has a
    // wake-up the open gave a channel that waited READY or PAUSED: taken
    // for a refill, it would overwrite a half of the new stream unplayed.
    // The open reads into read buffer 0, so that one plays first, whichever
    // the previous stream had come to.
    s.mulStreamState &= ~(STREAM_MODE_FINISHEDREADING | STREAM_MODE_JUSTSTARTED);
    DrainSwapSema(channel);
    s.mulPlayingCdReadBufIdx = 0;
    // The reads of the open already decide whether the end repeats.
    s.mulLoopCount = s.mulSetLoopCount[1];
    __WaitSema(s.miCmdQueueSema);
    if (s.mulStreamDevice) std::memcpy(s.mucFileName[1], s.mucFileName[0], sizeof s.mucFileName[1]);
    s.mulStreamPlayID[1] = s.mulStreamPlayID[0];
    s.mulCurrentStreamPlayID = s.mulStreamPlayID[0];
    iop::SignalSema(s.miCmdQueueSema);
    if (s.mulStreamDevice) {
        if (__slv_OpenFileOnHost(channel)) {
            iop::Kprintf("__slv_OpenFileOnHost(%d) FAILED.\n", int(channel));
            return 1;
        }
    } else if (__slv_OpenFileParseHeaderSetupSpu(channel, nullptr)) {
        iop::Kprintf("Could not open file\n");
        return 1;
    }
    if (__slv_StreamPreload(channel)) {
        iop::Kprintf("Preload Error\n");
        return 1;
    }
    s.mulIsIopPreloaded[s.mulPlayingCdReadBufIdx] = 1;
    s.mulLoopCount = s.mulSetLoopCount[1];
    __slv_SetStreamVolume(channel, s.mulSetVolume[1], false);
    return 0;
}

}  // namespace zovaudio
