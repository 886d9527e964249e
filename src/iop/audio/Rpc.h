#pragma once
// ZOVAUDIO's remote-call side: the dispatcher of server 0x12347, the start-up
// and shut-down of the voice and stream systems, and the handlers of the
// protocol's commands that are not the stream threads' own.
#include <cstdint>

#include "iop/audio/AudioProtocol.h"

namespace zovaudio {

// The request buffer and the reply the server answers whole.
extern uint32_t gRpcArg[kRequestBufferSize / 4];
extern int32_t gReturnValue[kReplyWords];

// The server function: runs the command of the function word over the size
// bytes received (bytes beyond them count as 0; with none no command runs),
// stores its result in word 0 and refreshes words 1 to 6.
void* __RpcDispatch(int32_t fno, void* data, int32_t size);

// 0x8300: the voice system, then the stream system. 0, or 1.
int32_t RPC_ZOVAudioStartup();
// 0x8310: the voice system only. 0, or 1.
int32_t RPC_ZOVAudioShutdown();
int32_t RPC_VoiceStartup();
int32_t RPC_VoiceShutdown();

// Commands 0x8050 to 0x8070 over a VAG header at an I/O-processor address.
// A header (or, for the one-shot test, its last block) outside the arena is
// named and answers 0.
uint32_t UtilGetSampleRate(uint32_t address);
uint32_t UtilGetWaveformSize(uint32_t address);
uint32_t UtilGetIsOneShot(uint32_t address);

// The stream commands: queued for the channel's stream thread. 0 queued, 1
// refused with its line (channel of 2 or more, empty name).
int32_t RPC_StreamOpen(uint32_t channel, uint32_t playId, const char* name);
int32_t RPC_StreamOpenFast(uint32_t channel, uint32_t byteOffset, uint32_t playId, uint32_t volume,
                           uint32_t loopCount, uint32_t startIt, const char* name);
int32_t RPC_StreamOpenDirect(uint32_t channel, uint32_t firstSector, uint32_t fileSize, uint32_t playId);
int32_t RPC_StreamOpenDirectFast(uint32_t channel, const StreamOpenDirectFastRequest& request);
int32_t RPC_StreamClose(uint32_t channel);
int32_t RPC_StreamStart(uint32_t channel);
int32_t RPC_StreamSetVolume(uint32_t channel, uint32_t volume);
int32_t RPC_StreamSetLoopCount(uint32_t channel, uint32_t loopCount);
int32_t RPC_StreamPause(uint32_t channel);
int32_t RPC_StreamResume(uint32_t channel);

// Load time: request and reply cleared.
void ResetRpc();

}  // namespace zovaudio
