#include "iop/audio/Rpc.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "iop/audio/CdShare.h"
#include "iop/audio/Debug.h"
#include "iop/audio/InterruptMgr.h"
#include "iop/audio/SlaveDriver.h"
#include "iop/audio/StreamChannel.h"
#include "iop/audio/StreamStartup.h"
#include "iop/audio/Util.h"
#include "iop/audio/Voice.h"
#include "platform/iop/IopKernel.h"
#include "platform/iop/IopMemory.h"

namespace zovaudio {

uint32_t gRpcArg[kRequestBufferSize / 4];
int32_t gReturnValue[kReplyWords];

namespace {

constexpr uint32_t kVagSizeOffset = 12;
constexpr uint32_t kVagRateOffset = 16;
// The last 16-byte block of a waveform of s bytes starts at s + 32 past the
// header's start; its flag byte (7 at the end) and the two after it.
constexpr uint32_t kEndFlagOffset = 33;
constexpr uint8_t kEndFlag = 7;
constexpr uint32_t kDmaChannel = 1;

uint32_t Word(uint32_t index)
{
    return gRpcArg[index];
}

// The big-endian word at offset of a header, read only when all four bytes
// lie in the arena.
bool ReadHeaderWord(uint32_t address, uint32_t offset, uint32_t& value)
{
    uint8_t bytes[4];
    const uint64_t at = uint64_t(address) + offset;
    if (at + sizeof bytes > iop::kIopMemorySize || !iop::IopMemoryRead(uint32_t(at), bytes, sizeof bytes)) return false;
    value = UtilBytesToUIntMSB(bytes, 4);
    return true;
}

// A zero-terminated text starting at byte offset; the buffer's bytes beyond
// the request are zeros, so only a text filling the buffer to its end has no
// terminator: it is cut there.
std::string TextAt(uint32_t offset)
{
    const char* start = reinterpret_cast<const char*>(gRpcArg) + offset;
    return std::string(start, strnlen(start, kRequestBufferSize - offset));
}

// After an open by sector or a close: a stream thread that is not idle may
// be waiting for a refill, so it is woken to see its queue.
void WakeStreamThread(uint32_t channel)
{
    if (sld_GetStreamStatus(channel) == 2) return;
    intr_DisableSpuInterrupt(channel);
    iop::SignalSema(giSwapSema[channel]);
    iop::SignalSema(gStream[channel].miIdleSema);
}

int32_t Queue(uint32_t channel, uint32_t task, uintptr_t argument, const char* refusal)
{
    if (channel > MAX_CHANNEL_ID) {
        PrintError("%s", refusal);
        return 1;
    }
    return sld_GiveSlaveTask(channel, task, argument);
}

int32_t Run(uint32_t command, uint32_t channel)
{
    switch (command) {
    case kCmdSetDebugLevel: return UtilSetDebugLevel(Word(0));
    case kCmdTest: return UtilTest(Word(0));
    case kCmdGetSampleRate: return int32_t(UtilGetSampleRate(Word(0)));
    case kCmdGetWaveformSize: return int32_t(UtilGetWaveformSize(Word(0)));
    case kCmdGetIsOneShot: return int32_t(UtilGetIsOneShot(Word(0)));
    case kCmdClearEffectsMem: return u_ClearEffectsMem(channel, Word(0));
    case kCmdAddStreamPath: return u_AddToStreamPath(TextAt(0).c_str());
    case kCmdGetFreeIopMem: return int32_t(iop::QueryTotalFreeMemSize());
    case kCmdGetIopMaxBlock: return int32_t(iop::QueryMaxFreeMemSize());
    case kCmdDmaVoiceWrite: return __DmaVoiceWriteDirect(kDmaChannel, Word(0), Word(1), Word(2));
    case kCmdDmaVoiceRead: return DmaVoiceRead(kDmaChannel, Word(0), Word(1), Word(2));
    case kCmdIoInit: return IoInit();
    case kCmdIoShutdown: return IoShutdown();
    case kCmdIoRequestCD: return IoRequestCD();
    case kCmdIoReturnCD: return IoReturnCD();
    case kCmdStartup: return RPC_ZOVAudioStartup();
    case kCmdShutdown: return RPC_ZOVAudioShutdown();
    case kCmdStreamOpen: return RPC_StreamOpen(channel, Word(0), TextAt(4).c_str());
    case kCmdStreamOpenDirect: return RPC_StreamOpenDirect(channel, Word(0), Word(1), Word(2));
    case kCmdStreamOpenFast:
        return RPC_StreamOpenFast(channel, Word(0), Word(1), Word(2), Word(3), Word(4),
                                  TextAt(offsetof(StreamOpenFastRequest, name)).c_str());
    case kCmdStreamOpenDirectFast: {
        StreamOpenDirectFastRequest request;
        std::memcpy(&request, gRpcArg, sizeof request);
        return RPC_StreamOpenDirectFast(channel, request);
    }
    case kCmdStreamClose: return RPC_StreamClose(channel);
    case kCmdStreamStart: return RPC_StreamStart(channel);
    case kCmdStreamSetVolume: return RPC_StreamSetVolume(channel, Word(0));
    case kCmdStreamSetLoopCount: return RPC_StreamSetLoopCount(channel, Word(0));
    case kCmdStreamPause: return RPC_StreamPause(channel);
    case kCmdStreamResume: return RPC_StreamResume(channel);
    case kCmdIsStreamReady: return sld_IsStreamReady(channel);
    case kCmdGetStreamStatus: return sld_GetStreamStatus(channel);
    case kCmdGetStreamPosition: return int32_t(sld_GetStreamPosition(channel));
    // The protocol answers -1 for any failure of a repositioning.
    case kCmdSetStreamPosition: return sld_SetStreamPosition(channel, Word(0)) ? -1 : 0;
    case kCmdVoicePacket: {
        VoicePacket packet;
        std::memcpy(&packet, gRpcArg, sizeof packet);
        return RPC_TransferVoiceCmdPacket(packet);
    }
    default: break;
    }
    PrintError("__RpcDispatch unknown com:0x%08x, data:0x%08x \n", command, Word(0));
    return gReturnValue[kReplyResult];
}

void RefreshReply()
{
    gReturnValue[kReplyPosition0] = int32_t(sld_GetStreamPosition(0));
    gReturnValue[kReplyPosition1] = int32_t(sld_GetStreamPosition(1));
    gReturnValue[kReplySampleRate0] = int32_t(sld_GetStreamSampleRate(0));
    gReturnValue[kReplySampleRate1] = int32_t(sld_GetStreamSampleRate(1));
    gReturnValue[kReplyConstant1] = 1;
    gReturnValue[kReplyConstant2] = 2;
}

}  // namespace

void* __RpcDispatch(int32_t fno, void* data, int32_t size)
{
    // The request's bytes are the only ones a command may see: the rest of
    // the buffer still holds earlier requests.
    const uint32_t received = size < 0 ? 0u : std::min<uint32_t>(uint32_t(size), kRequestBufferSize);
    if (data == gRpcArg && received > 0) {
        std::memset(reinterpret_cast<uint8_t*>(gRpcArg) + received, 0, kRequestBufferSize - received);
        gReturnValue[kReplyResult] = Run(FunctionCommand(uint32_t(fno)), FunctionChannel(uint32_t(fno)));
    }
    RefreshReply();
    return gReturnValue;
}

int32_t RPC_VoiceStartup()
{
    // A second start-up keeps the voice thread it has.
    if (gVoiceMgr.miThid > 0) return 0;
    return InitVoiceSystem();
}

int32_t RPC_VoiceShutdown()
{
    return ShutdownVoiceSystem();
}

int32_t RPC_ZOVAudioStartup()
{
    Trace(kDebugGeneral, "IOP: ZOVAudioStartup\n");
    if (RPC_VoiceStartup()) return 1;
    return RPC_StreamStartup();
}

int32_t RPC_ZOVAudioShutdown()
{
    Trace(kDebugGeneral, "IOP: ZOVAudioShutdown\n");
    if (RPC_VoiceShutdown()) {
        PrintError("Could not shutdown voice system\n");
        return 1;
    }
    return 0;
}

uint32_t UtilGetSampleRate(uint32_t address)
{
    uint32_t rate = 0;
    if (!ReadHeaderWord(address, kVagRateOffset, rate)) {
        PrintError("UtilGetSampleRate: header address 0x%08x outside I/O-processor memory\n", address);
        return 0;
    }
    return rate;
}

uint32_t UtilGetWaveformSize(uint32_t address)
{
    uint32_t size = 0;
    if (!ReadHeaderWord(address, kVagSizeOffset, size)) {
        PrintError("UtilGetWaveformSize: header address 0x%08x outside I/O-processor memory\n", address);
        return 0;
    }
    return size;
}

uint32_t UtilGetIsOneShot(uint32_t address)
{
    uint32_t size = 0;
    uint8_t flags[3];
    const uint64_t at = uint64_t(address) + kEndFlagOffset;
    if (!ReadHeaderWord(address, kVagSizeOffset, size) || at + size + sizeof flags > iop::kIopMemorySize ||
        !iop::IopMemoryRead(uint32_t(at + size), flags, sizeof flags)) {
        PrintError("UtilGetIsOneShot: header address 0x%08x or its end outside I/O-processor memory\n", address);
        return 0;
    }
    return flags[0] == kEndFlag && flags[1] == 0 && flags[2] == 0 ? 1 : 0;
}

int32_t RPC_StreamOpen(uint32_t channel, uint32_t playId, const char* name)
{
    return RPC_StreamOpenFast(channel, 0, playId, kFullVolume, 1, 0, name);
}

int32_t RPC_StreamOpenFast(uint32_t channel, uint32_t byteOffset, uint32_t playId, uint32_t volume,
                           uint32_t loopCount, uint32_t startIt, const char* name)
{
    Trace(kDebugRpc, "IOP: RPC_StreamOpen\n");
    if (channel > MAX_CHANNEL_ID) {
        PrintError("RPC_StreamOpen ulChannel > NUM_SUPPORTED\n");
        return 1;
    }
    if (!name || !*name) {
        PrintError("RPC_StreamOpen NULL filename\n");
        return 1;
    }
    const SlaveOpenArgs args{name, playId, volume, loopCount, startIt, byteOffset};
    return sld_GiveSlaveTask(channel, SLAVE_CMD_OPEN, reinterpret_cast<uintptr_t>(&args));
}

int32_t RPC_StreamOpenDirect(uint32_t channel, uint32_t firstSector, uint32_t fileSize, uint32_t playId)
{
    StreamOpenDirectFastRequest request{firstSector, fileSize, 0, playId, kFullVolume, 1, 0};
    return RPC_StreamOpenDirectFast(channel, request);
}

int32_t RPC_StreamOpenDirectFast(uint32_t channel, const StreamOpenDirectFastRequest& r)
{
    Trace(kDebugRpc, "IOP: RPC_StreamOpenDirect\n");
    const SlaveOpenDirectArgs args{r.firstSector, r.fileSize, r.byteOffset, r.playId, r.volume, r.loopCount, r.startIt};
    const int32_t result = Queue(channel, SLAVE_CMD_OPEN_DIRECT, reinterpret_cast<uintptr_t>(&args),
                                 "RPC_StreamOpenDirect ulChannel > NUM_SUPPORTED\n");
    if (result == 0) WakeStreamThread(channel);
    return result;
}

int32_t RPC_StreamClose(uint32_t channel)
{
    const int32_t result = Queue(channel, SLAVE_CMD_TERMINATE, 0, "StreamClose ulChannel > MAX_CHANNEL_ID\n");
    if (result == 0) WakeStreamThread(channel);
    return result;
}

int32_t RPC_StreamStart(uint32_t channel)
{
    return Queue(channel, SLAVE_CMD_START, 0, "StreamStart ulChannel > MAX_CHANNEL_ID\n");
}

int32_t RPC_StreamSetVolume(uint32_t channel, uint32_t volume)
{
    return Queue(channel, SLAVE_CMD_SETVOLUME, volume, "StreamSetVolume ulChannel > MAX_CHANNEL_ID\n");
}

int32_t RPC_StreamSetLoopCount(uint32_t channel, uint32_t loopCount)
{
    return Queue(channel, SLAVE_CMD_SETLOOPCOUNT, loopCount, "StreamSetLoopCount ulChannel > MAX_CHANNEL_ID\n");
}

int32_t RPC_StreamPause(uint32_t channel)
{
    return Queue(channel, SLAVE_CMD_PAUSE, 0, "StreamPause ulChannel > MAX_CHANNEL_ID\n");
}

int32_t RPC_StreamResume(uint32_t channel)
{
    return Queue(channel, SLAVE_CMD_RESUME, 0, "StreamResume ulChannel > MAX_CHANNEL_ID\n");
}

void ResetRpc()
{
    std::memset(gRpcArg, 0, sizeof gRpcArg);
    std::memset(gReturnValue, 0, sizeof gReturnValue);
}

}  // namespace zovaudio
