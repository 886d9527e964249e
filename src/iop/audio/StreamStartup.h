#pragma once
// The stream system's start-up: the sound device and its interrupt handler,
// the module's semaphores, sound memory cleaned, the stream channels'
// threads, the handshake on software register 31 and the stream directories.
#include <cstdint>

namespace zovaudio {

extern uint32_t gIoInitialized;
extern uint32_t gStreamingModuleInitialized;

// 0, or 1 when a step failed or the stream system is already up.
int32_t RPC_StreamStartup();

// Per channel the idle, any-command and queue semaphores and the stream
// thread, started with the channel. 0, or 1 when a thread cannot be made.
int32_t sld_Startup();
int32_t __sld_CreateThread(uint32_t channel);

// Load time: the stream system down.
void ResetStreamStartup();

}  // namespace zovaudio
