#include "iop/audio/Debug.h"

#include <cstdarg>

#include "iop/audio/SlaveDriver.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/Util.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"
#include "platform/sound/LibSd.h"
#include "platform/sound/SoundRegisters.h"

namespace zovaudio {

uint32_t gDebugLevel = 0;

void PrintError(const char* format, ...)
{
    iop::Kprintf("ERROR IOP: ");
    va_list args;
    va_start(args, format);
    iop::Kvprintf(format, args);
    va_end(args);
}

void Trace(uint32_t bits, const char* format, ...)
{
    if (!(gDebugLevel & bits)) return;
    va_list args;
    va_start(args, format);
    iop::Kvprintf(format, args);
    va_end(args);
}

namespace {

constexpr uint32_t kDumpBytes = 4096;

void PrintDumpLines(uint32_t address, const uint8_t* bytes)
{
    for (uint32_t line = 0; line < kDumpBytes / 16; ++line) {
        const uint8_t* b = bytes + line * 16;
        iop::Kprintf("0x%08x  ", address + line * 16);
        iop::Kprintf("%02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x\n", b[0],
                     b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    }
}

const char* ThreadStatusName(int32_t status)
{
    switch (status) {
    case iop::THS_RUN: return "THS_RUN";
    case iop::THS_READY: return "THS_READY";
    case iop::THS_WAIT: return "THS_WAIT";
    case iop::THS_SUSPEND: return "THS_SUSPEND";
    case iop::THS_WAITSUSPEND: return "THS_WAITSUSPEND";
    case iop::THS_DORMANT: return "THS_DORMANT";
    default: return "(other)";
    }
}

const char* WaitTypeName(int32_t waitType)
{
    switch (waitType) {
    case iop::TSW_SLEEP: return "TSW_SLEEP - SleepThread()";
    case iop::TSW_DELAY: return "TSW_DELAY - DelayThread()";
    case iop::TSW_SEMA: return "TSW_SEMA Semaphore WAIT state.";
    case iop::TSW_EVENTFLAG: return "TSW_EVENTFLAG";
    case iop::TSW_MBX: return "TSW_MBX";
    case iop::TSW_VPL: return "TSW_VPL";
    case iop::TSW_FPL: return "TSW_FPL";
    default: return "(not waiting)";
    }
}

}  // namespace

int32_t UtilDumpIopMem(uint32_t address)
{
    iop::Kprintf("---- Dump IOP Memory 0x%08x ----\n", address);
    uint8_t bytes[kDumpBytes] = {};
    for (uint32_t i = 0; i < kDumpBytes; ++i) iop::IopMemoryRead(address + i, &bytes[i], 1);
    PrintDumpLines(address, bytes);
    return 0;
}

int32_t UtilDumpSpuMem(uint32_t spuAddr)
{
    const uint32_t buffer = iop::AllocSysMemory(iop::ALLOC_FIRST, kDumpBytes, 0);
    const uint8_t* bytes = nullptr;
    if (buffer && DmaVoiceRead(1, buffer, spuAddr, kDumpBytes) == 0) bytes = iop::IopMemoryPointer(buffer, kDumpBytes);
    if (bytes)
        PrintDumpLines(spuAddr, bytes);
    else
        PrintError("IOP ERROR:  BAD VOICE MEMORY READ\n");
    if (buffer) iop::FreeSysMemory(buffer);
    return 0;
}

int32_t UtilSetDebugLevel(uint32_t level)
{
    iop::Kprintf("IOP: set debug level ulLevel:%d\n", int(level));
    gDebugLevel = level;
    return 0;
}

int32_t UtilTest(uint32_t number)
{
    iop::Kprintf("IOP: UtilTest arg:%d\n", int(number));
    switch (number) {
    case 0: gDebugLevel = 0; break;
    case 1: gDebugLevel = 0xFFFF5FF; break;
    case 2:
    case 3: gDebugLevel = 0xFFFFDFF; break;
    case 8: {
        DumpThreadSemaStatus();
        const struct {
            const char* name;
            uint32_t addr;
        } buffers[] = {{"Ch:0 LEFT\n", 0x5010}, {"Ch:0 RIGHT\n", 0xD010}, {"Ch:1 LEFT\n", 0x15010},
                       {"Ch:1 RIGHT\n", 0x1D010}};
        for (const auto& b : buffers) {
            iop::Kprintf("%s", b.name);
            UtilDumpSpuMem(b.addr);
        }
        break;
    }
    default: break;
    }
    return 0;
}

void PrintThreadStatus(int32_t thid)
{
    iop::iop_thread_info_t info{};
    const int32_t result = iop::ReferThreadStatus(thid, &info);
    if (result == iop::KE_ILLEGAL_CONTEXT) {
        iop::Kprintf(" ERROR: PrintThreadStatus ILLEGAL CONTEXT (interrupt) THID %d\n", int(thid));
        return;
    }
    if (result != iop::KE_OK) {
        iop::Kprintf(" ERROR: PrintThreadStatus UNKNOWN THID %d\n", int(thid));
        return;
    }
    iop::Kprintf("ThreadStatus: thid:%d \n", int(thid));
    iop::Kprintf("              INIT PRIORITY:    %d\n", int(info.initPriority));
    iop::Kprintf("              CURRENT PRIORITY: %d\n", int(info.currentPriority));
    iop::Kprintf("              STACK REMAIN: 0x%08x (%d) bytes\n", uint32_t(info.stackSize), int(info.stackSize));
    iop::Kprintf("              STATUS:           %s\n", ThreadStatusName(info.status));
    iop::Kprintf("              WAIT TYPE:        %s\n", WaitTypeName(info.waitType));
    iop::Kprintf("              WAIT ID:          %d\n", int(info.waitId));
    iop::Kprintf("              WAKEUP COUNT:     %d\n", int(info.wakeupCount));
}

void PrintSemaphorStatus(int32_t sema)
{
    iop::iop_sema_info_t info{};
    const int32_t result = iop::ReferSemaStatus(sema, &info);
    if (result == iop::KE_UNKNOWN_SEMID) {
        iop::Kprintf("ERROR ReferSemaStatus: KE_UNKNOWN_SEMID: %d\n", int(sema));
        return;
    }
    if (result == iop::KE_ILLEGAL_CONTEXT) {
        iop::Kprintf("ERROR ReferSemaStatus: KE_ILLEGAL_CONTEXT: %d\n", int(sema));
        return;
    }
    iop::Kprintf("              iSema:           %d\n", int(sema));
    iop::Kprintf("              initCount:       %d\n", int(info.initial));
    iop::Kprintf("              currentCount:    %d\n", int(info.current));
    iop::Kprintf("              maxCount:        %d\n", int(info.max));
    iop::Kprintf("              numWaitThreads:  %d\n", int(info.numWaitThreads));
}

void DumpCommandQueue(uint32_t channel)
{
    iop::Kprintf("\n----------\nCommand Queue: channel: %d\n", int(channel));
    if (channel > MAX_CHANNEL_ID) return;
    static const char* const names[] = {"SLAVE_CMD_OPEN",         "SLAVE_CMD_OPEN_DIRECT", "SLAVE_CMD_START",
                                        "SLAVE_CMD_TERMINATE",    "SLAVE_CMD_SETLOOPCOUNT", "SLAVE_CMD_SETVOLUME",
                                        "SLAVE_CMD_PAUSE",        "SLAVE_CMD_RESUME"};
    for (uint32_t bit = 0; bit < 8; ++bit)
        if (gStream[channel].mulCommandQueue & (1u << bit)) iop::Kprintf("     %s\n", names[bit]);
}

void DumpStreamState(uint32_t channel)
{
    iop::Kprintf("\n----------\nStreamState: channel: %d\n", int(channel));
    if (channel > MAX_CHANNEL_ID) return;
    static const char* const names[] = {"STREAM_MODE_PLAY",           "STREAM_MODE_BUFCHG",
                                        "STREAM_MODE_READY",          "STREAM_MODE_FINISHEDREADING",
                                        "STREAM_MODE_JUSTSTARTED",    "STREAM_MODE_PAUSED"};
    const uint32_t state = gStream[channel].mulStreamState;
    if (state == STREAM_MODE_IDLE) iop::Kprintf("     STREAM_MODE_IDLE\n");
    for (uint32_t bit = 0; bit < 6; ++bit)
        if (state & (1u << bit)) iop::Kprintf("     %s\n", names[bit]);
}

void DumpThreadSemaStatus()
{
    iop::Kprintf("\n***************************************************\n");
    iop::Kprintf("  Dump Thread and Semaphor Status\n");
    PrintThreadStatus(iop::GetThreadId());
    for (const StreamChannel& s : gStream) PrintThreadStatus(s.miThid);
    for (uint32_t c = 0; c < 2; ++c) {
        DumpCommandQueue(c);
        DumpStreamState(c);
    }
    for (uint32_t c = 0; c < 2; ++c) {
        iop::Kprintf("Semaphore Status:              giSwapSema[%d]\n", int(c));
        PrintSemaphorStatus(giSwapSema[c]);
        iop::Kprintf("Semaphore Status:              miIdleSema[%d]\n", int(c));
        PrintSemaphorStatus(gStream[c].miIdleSema);
        iop::Kprintf("Semaphore Status:              miCmdQueueSema[%d]\n", int(c));
        PrintSemaphorStatus(gStream[c].miCmdQueueSema);
        iop::Kprintf("Semaphore Status:              giDmaSema[%d]\n", int(c));
        PrintSemaphorStatus(giDmaSema[c]);
    }
}

namespace {

uint32_t VoiceNax(uint32_t channel, int32_t voice)
{
    return iop::sceSdGetAddr(uint16_t(iop::SdVoiceCode(int32_t(channel), voice, iop::SD_VA_NAX)));
}

bool Tracing()
{
    return (gDebugLevel & kDebugGeneral) != 0;
}

}  // namespace

void DebugPrintPlayMode(uint32_t channel, uint32_t source)
{
    if (!Tracing() || channel > MAX_CHANNEL_ID) return;
    const StreamChannel& s = gStream[channel];
    const uint32_t half = s.mulSpuBuffL + s.mulInactiveSpuBuffer * 0x4000;
    iop::Kprintf("-P- [ch:%d] refill 0x%08x - 0x%08x\n", int(channel), half, half + 0x3FFF);
    iop::Kprintf("-P- NAX L: 0x%08x  NAX R: 0x%08x\n", VoiceNax(channel, UtilGetLeftVoice(channel)),
                 VoiceNax(channel, UtilGetRightVoice(channel)));
    iop::Kprintf("-P- block: %d (IOP:0x%08x)  final block: %d\n", int(s.mulSpuHalfIdx), source,
                 int(s.mulFinalSpuHalfIdx));
}

void DebugPrintBufferChange(uint32_t channel, uint32_t interruptAddress)
{
    if (!Tracing() || channel > MAX_CHANNEL_ID) return;
    const StreamChannel& s = gStream[channel];
    iop::Kprintf("-B- [ch:%d] refill half: %d\n", int(channel), int(s.mulInactiveSpuBuffer));
    iop::Kprintf("-B- interrupt: 0x%08x\n", interruptAddress);
    iop::Kprintf("-B- block: %d  final block: %d\n", int(s.mulSpuHalfIdx), int(s.mulFinalSpuHalfIdx));
}

void DebugPrintPlaySwap(uint32_t channel)
{
    if (!Tracing() || channel > MAX_CHANNEL_ID) return;
    const StreamChannel& s = gStream[channel];
    iop::Kprintf("playing CdReadBuf: %d  next block: %d  final block: %d\n", int(s.mulPlayingCdReadBufIdx),
                 int(s.mulSpuHalfIdx), int(s.mulFinalSpuHalfIdx));
    iop::Kprintf("preloaded[0]: %d  preloaded[1]: %d\n", int(s.mulIsIopPreloaded[0]), int(s.mulIsIopPreloaded[1]));
}

void DebugPrintStreamHeaderInfo(uint32_t channel)
{
    if (!Tracing() || channel > MAX_CHANNEL_ID) return;
    const StreamChannel& s = gStream[channel];
    const uint32_t tracks = s.mStreamData.mulStreamFormat == kFormatVbx ? s.mVbxHdr.ucNumberChannels : 1;
    if (s.mStreamData.mulStreamFormat == kFormatVbx) {
        const VbxHeader& h = s.mVbxHdr;
        iop::Kprintf("chunk type: (VBMX):  %c%c%c%c\n", h.chunkID[0], h.chunkID[1], h.chunkID[2], h.chunkID[3]);
        iop::Kprintf("version: %d.%d  format: %d  channels: %d\n", int(h.ucMajorVersion), int(h.ucMinorVersion),
                     int(h.ucSoundFormat), int(h.ucNumberChannels));
        iop::Kprintf("interleave: %d  loop start: %d\n", int(h.usInterleaveSize), int(h.ulLoopStart));
        iop::Kprintf("channel 1: %.4s (%d)\n", h.ucChannelID1, int(h.ulChannelSize1));
        if (tracks == 2) iop::Kprintf("channel 2: %.4s (%d)\n", h.ucChannelID2, int(h.ulChannelSize2));
    }
    for (uint32_t t = 0; t < tracks && t < 2; ++t) {
        const VagHeader& v = s.mVagHdr[t];
        iop::Kprintf("chunk type: (VAGp):  %c%c%c%c\n", v.chunkID[0], v.chunkID[1], v.chunkID[2], v.chunkID[3]);
        iop::Kprintf("aiff2vag version: (32, 0x20):  %d\n", int(v.ulVersion));
        iop::Kprintf("data size: %d\n", int(v.ulDataSize));
        iop::Kprintf("sample rate: %d\n", int(v.ulSampleRate));
        iop::Kprintf("name: %.16s\n", v.ucName);
    }
}

void DebugPrintStreamData(uint32_t channel)
{
    if (!Tracing() || channel > MAX_CHANNEL_ID) return;
    const StreamData& d = gStream[channel].mStreamData;
    iop::Kprintf("mulFileSize          : %d\n", int(d.mulFileSize));
    iop::Kprintf("offset               : %d\n", int(d.offset));
    iop::Kprintf("pos                  : %d\n", int(d.pos));
    iop::Kprintf("mulInterleaveSize    : %d\n", int(d.mulInterleaveSize));
    iop::Kprintf("mulNumChannels       : %d\n", int(d.mulNumChannels));
    iop::Kprintf("mulStreamFormat      : %d (%s)\n", int(d.mulStreamFormat),
                 d.mulStreamFormat == kFormatVbx ? "VBX" : "VAG");
    iop::Kprintf("mulPitch             : 0x%08x\n", d.mulPitch);
    iop::Kprintf("mulStreamSize        : %d %d\n", int(d.mulStreamSize[0]), int(d.mulStreamSize[1]));
}

void DebugPrintStreamOpen(uint32_t channel)
{
    if (!Tracing() || channel > MAX_CHANNEL_ID) return;
    const StreamChannel& s = gStream[channel];
    iop::Kprintf("first sector: %d  file size: %d  sectors: %d\n", int(s.mulStartLsn), int(s.mulFileSize),
                 int(s.mulFileSectors));
    iop::Kprintf("start byte offset: %d  next sector: %d\n", int(s.mulStartByteOffset), int(s.mulReadSector));
}

}  // namespace zovaudio
