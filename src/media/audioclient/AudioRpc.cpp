#include "media/audioclient/AudioRpc.h"

#include <cstdio>
#include <cstring>

#include "iop/audio/AudioProtocol.h"
#include "platform/iop/IopModules.h"
#include "platform/sif/SifRpc.h"

namespace audioclient {

uint32_t gStreamEndWord = 0;
ServeCalls gServeCalls;

namespace {

SifRpcClientData gClient;
alignas(64) uint8_t gSendBuffer[kSendBufferBytes];
alignas(64) uint32_t gReplyBuffer[kReplyBufferBytes / 4];
SifCmdHandlerData gCmdHandlers[kCmdHandlerEntries];
SifCmdSRegData gSRegCommand;

constexpr uint32_t kOpenNameBytes = 32;
constexpr uint32_t kOpenRequestBytes = 128;
constexpr uint32_t kServerWaitMicros = 1000;

}  // namespace

bool BindAudioServer(SifCmdHandler streamEndHandler, bool announce)
{
    SifLockEeInterrupts();
    sceSifSetCmdBuffer(gCmdHandlers, kCmdHandlerEntries);
    sceSifAddCmdHandler(zovaudio::kStreamEndCommand, streamEndHandler, &gStreamEndWord);
    SifUnlockEeInterrupts();
    gSRegCommand = zovaudio::MakeHandshake();
    sceSifSendCmd(SIF_CMD_SET_SREG, &gSRegCommand, int32_t(sizeof gSRegCommand), nullptr, 0, 0);
    for (;;) {
        if (announce) std::printf("ZOVAudio:: waiting for sceSifBindRpc...\n");
        sceSifBindRpc(&gClient, zovaudio::kServerId, 0);
        if (gClient.server) return true;
        if (!iop::IsIopModuleResident("ZOVAUDIO")) return false;
        // Wakes when the module's server registers; now and then without,
        // to see whether the module is still there.
        WaitSifRpcServer(zovaudio::kServerId, kServerWaitMicros);
    }
}

bool IsAudioServerBound()
{
    return gClient.server != nullptr;
}

void UnbindAudioServer()
{
    gClient = SifRpcClientData{};
}

int32_t CallAudioModule(uint32_t fno, uintptr_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f,
                        uint32_t g, uint32_t h)
{
    if (!gClient.server) return 1;
    const void* send = gSendBuffer;
    int32_t size = 0;
    switch (zovaudio::FunctionCommand(fno)) {
    case zovaudio::kCmdStreamOpenFast: {
        std::memset(gSendBuffer, 0, kOpenRequestBytes);
        const uint32_t words[5] = {b, c, d, e, f};
        std::memcpy(gSendBuffer, words, sizeof words);
        // The name's first 32 bytes; the caller keeps it in a buffer of 128.
        std::memcpy(gSendBuffer + sizeof words, reinterpret_cast<const void*>(a), kOpenNameBytes);
        size = int32_t(kOpenRequestBytes);
        break;
    }
    case zovaudio::kCmdAddStreamPath: {
        // The text up to its terminator, zeros after it; a path that fills
        // the request goes without one, and the module refuses it.
        const char* path = reinterpret_cast<const char*>(a);
        std::memset(gSendBuffer, 0, zovaudio::kStreamPathRequestSize);
        std::memcpy(gSendBuffer, path, strnlen(path, zovaudio::kStreamPathRequestSize));
        size = int32_t(zovaudio::kStreamPathRequestSize);
        break;
    }
    case zovaudio::kCmdVoicePacket:
        send = reinterpret_cast<const void*>(a);
        size = int32_t(b);
        break;
    default: {
        const uint32_t words[8] = {uint32_t(a), b, c, d, e, f, g, h};
        std::memcpy(gSendBuffer, words, sizeof words);
        size = int32_t(sizeof words);
        break;
    }
    }
    // A call that ends without an answer (the I/O processor rebooted) reads
    // as a failure.
    gReplyBuffer[0] = 1;
    // The data cache needs no write-back: both processors share this memory.
    if (sceSifCallRpc(&gClient, fno, SIF_RPC_M_NOWAIT, send, size, gReplyBuffer, int32_t(kReplyBufferBytes),
                      nullptr, nullptr) != 0)
        return 1;
    WaitSifRpcCall(&gClient);
    return int32_t(gReplyBuffer[0]);
}

}  // namespace audioclient
