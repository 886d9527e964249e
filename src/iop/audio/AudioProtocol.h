#pragma once
// What crosses between the program's audio client and ZOVAUDIO: remote-call
// server 0x12347 with its function word, request layouts and 32-word reply;
// the 1056-byte voice packet; the stream-end notice (command 0) and the
// start-up handshake on software register 31. All words are 32-bit little-
// endian; sound addresses are byte addresses in sound memory.
#include <cstddef>
#include <cstdint>

#include "platform/sif/SifCmd.h"

namespace zovaudio {

constexpr uint32_t kServerId = 0x12347;

// Function word: the command in bits 4 to 15, the stream channel in bits 0
// to 3 (commands without a channel ignore it).
constexpr uint32_t FunctionCommand(uint32_t fno) { return fno & 0xFFF0; }
constexpr uint32_t FunctionChannel(uint32_t fno) { return fno & 0xF; }
constexpr uint32_t kStreamChannels = 2;

enum : uint32_t {
    kCmdSetDebugLevel = 0x00B0,
    kCmdTest = 0x00C0,
    kCmdGetSampleRate = 0x8050,
    kCmdGetWaveformSize = 0x8060,
    kCmdGetIsOneShot = 0x8070,
    kCmdClearEffectsMem = 0x80A0,
    kCmdAddStreamPath = 0x80D0,
    kCmdGetFreeIopMem = 0x80E0,
    kCmdGetIopMaxBlock = 0x80F0,
    kCmdDmaVoiceWrite = 0x8100,
    kCmdDmaVoiceRead = 0x8110,
    kCmdIoInit = 0x8200,
    kCmdIoShutdown = 0x8210,
    kCmdIoRequestCD = 0x8220,
    kCmdIoReturnCD = 0x8230,
    kCmdStartup = 0x8300,
    kCmdShutdown = 0x8310,
    kCmdStreamOpen = 0x8320,
    kCmdStreamOpenDirect = 0x8330,
    kCmdStreamOpenFast = 0x8340,
    kCmdStreamOpenDirectFast = 0x8350,
    kCmdStreamClose = 0x8360,
    kCmdStreamStart = 0x8370,
    kCmdStreamSetVolume = 0x8380,
    kCmdStreamSetLoopCount = 0x8390,
    kCmdStreamPause = 0x83A0,
    kCmdStreamResume = 0x83B0,
    kCmdIsStreamReady = 0x83C0,
    kCmdGetStreamStatus = 0x83D0,
    kCmdGetStreamPosition = 0x83E0,
    kCmdSetStreamPosition = 0x83F0,
    kCmdVoicePacket = 0x8400,
};

// ------------------------------------------------------------- requests
// Every request arrives in one 8096-byte buffer; word [n] is at byte 4n.
constexpr uint32_t kRequestBufferSize = 8096;
constexpr uint32_t kWordRequestSize = 32;     // eight words a to h
constexpr uint32_t kStreamPathRequestSize = 64;

struct StreamOpenRequest {            // 0x8320
    uint32_t playId;
    char name[kRequestBufferSize - 4];
};
static_assert(offsetof(StreamOpenRequest, name) == 4);

struct StreamOpenDirectRequest {      // 0x8330
    uint32_t firstSector;
    uint32_t fileSize;
    uint32_t playId;
};
static_assert(sizeof(StreamOpenDirectRequest) == 12);

struct StreamOpenFastRequest {        // 0x8340, sent as 128 bytes
    uint32_t byteOffset;
    uint32_t playId;
    uint32_t volume;
    uint32_t loopCount;
    uint32_t startIt;
    char name[108];
};
static_assert(offsetof(StreamOpenFastRequest, name) == 20);
static_assert(sizeof(StreamOpenFastRequest) == 128);

struct StreamOpenDirectFastRequest {  // 0x8350
    uint32_t firstSector;
    uint32_t fileSize;
    uint32_t byteOffset;
    uint32_t playId;
    uint32_t volume;
    uint32_t loopCount;
    uint32_t startIt;
};
static_assert(sizeof(StreamOpenDirectFastRequest) == 28);

// ---------------------------------------------------------------- reply
// 32 words, of which 0 to 6 are written; the program receives 64 bytes.
constexpr uint32_t kReplyWords = 32;
enum : uint32_t {
    kReplyResult = 0,
    kReplyPosition0 = 1,
    kReplyPosition1 = 2,
    kReplySampleRate0 = 3,
    kReplySampleRate1 = 4,
    kReplyConstant1 = 5,   // always 1
    kReplyConstant2 = 6,   // always 2
};
constexpr uint32_t kProgramReplySize = 64;

// --------------------------------------------------------- volume word
// Left level in bits 16 to 29, right in bits 0 to 13, each 0 to 0x3FFF.
constexpr uint32_t kVolumeMax = 0x3FFF;
constexpr uint32_t kFullVolume = 0x3FFF3FFF;
constexpr uint32_t MakeVolumeWord(uint32_t left, uint32_t right)
{
    return (left & kVolumeMax) << 16 | (right & kVolumeMax);
}
constexpr uint32_t VolumeLeft(uint32_t word) { return (word >> 16) & kVolumeMax; }
constexpr uint32_t VolumeRight(uint32_t word) { return word & kVolumeMax; }

// --------------------------------------------------------- voice packet
// Entry i addresses core 0 voice i below 22 and core 1 voice i - 22 above;
// voices 22 and 23 of each core belong to the stream channels.
enum : uint32_t {
    kVoiceKeyOn = 0x01,
    kVoiceKeyOff = 0x02,
    kVoiceVolume = 0x04,
    kVoicePitch = 0x08,
    kVoiceSSA = 0x10,
    kVoiceLSAX = 0x20,
    kVoiceNAX = 0x40,
};

struct VoiceCommand {
    uint32_t mulCommands;
    uint32_t mulVollr;
    uint32_t mulPitch;   // below 0x4000; 0x1000 plays at 48 kHz
    uint32_t mulSSA;
    uint32_t mulLSAX;
    uint32_t mulNAX;
};
static_assert(sizeof(VoiceCommand) == 24);
static_assert(offsetof(VoiceCommand, mulVollr) == 4 && offsetof(VoiceCommand, mulPitch) == 8 &&
              offsetof(VoiceCommand, mulSSA) == 12 && offsetof(VoiceCommand, mulLSAX) == 16 &&
              offsetof(VoiceCommand, mulNAX) == 20);

constexpr uint32_t kVoicePacketEntries = 44;
constexpr uint32_t kVoicesPerCorePacket = 22;
struct VoicePacket {
    VoiceCommand entries[kVoicePacketEntries];
};
static_assert(sizeof(VoicePacket) == 1056);
constexpr uint32_t VoiceEntryCore(uint32_t entry) { return entry / kVoicesPerCorePacket; }
constexpr uint32_t VoiceEntryVoice(uint32_t entry) { return entry % kVoicesPerCorePacket; }

// Sound memory the program and the module may address.
constexpr uint32_t kSpuUserBegin = 0x5010;
constexpr uint32_t kSpuUserEnd = 0x1FFFFF;

// ---------------------------------------------------- stream-end notice
// A bare command header sent with command 0; the option word holds the
// channel in bit 0 and the play ID shifted left by one.
constexpr int32_t kStreamEndCommand = 0;
constexpr uint32_t MakeStreamEndOption(uint32_t channel, uint32_t playId) { return (channel & 1) | playId << 1; }
constexpr uint32_t StreamEndChannel(uint32_t opt) { return opt & 1; }
constexpr uint32_t StreamEndPlayId(uint32_t opt) { return opt >> 1; }
static_assert(offsetof(SifCmdHeader, opt) == 12);

// ----------------------------------------------------- start-up handshake
// The set-software-register record: register 31 set to 1.
constexpr int32_t kHandshakeRegister = 31;
constexpr uint32_t kHandshakeValue = 1;
inline SifCmdSRegData MakeHandshake()
{
    SifCmdSRegData record{};
    record.header.psize_dsize = sizeof(SifCmdSRegData);
    record.header.cid = SIF_CMD_SET_SREG;
    record.reg = kHandshakeRegister;
    record.value = kHandshakeValue;
    return record;
}
static_assert(sizeof(SifCmdSRegData) == 24 && offsetof(SifCmdSRegData, reg) == 16 &&
              offsetof(SifCmdSRegData, value) == 20);

}  // namespace zovaudio
