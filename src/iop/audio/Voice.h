#pragma once
// The voice system: the program's 44 sample voices (voices 0 to 21 of each
// core) driven by the voice packets it sends. A packet is applied once (on
// the voice thread, or on the server thread when the next packet arrives
// first), and every voice's volume is ramped towards its target in steps of
// 1024 per pass of the voice thread, so level changes do not click.
#include <cstdint>

#include "iop/audio/AudioProtocol.h"

namespace zovaudio {

struct VoiceManager {
    VoiceCommand mCurrentIopPacket[kVoicePacketEntries];
    int32_t miVoiceCmdSema;
    int32_t miThid;
    int32_t mbDirty;
    int32_t miCurrentVolumes[kVoicePacketEntries][2];  // left, right
    int32_t miTargetVolumes[kVoicePacketEntries][2];
};
extern VoiceManager gVoiceMgr;
// Packets applied on the server thread and on the voice thread; both back to
// 0 when their sum reaches 100.
extern uint32_t gProcessPacketRPC;
extern uint32_t gProcessPacketVXT;

// Voice index 0..43: core 0 voice i below 22, core 1 voice i - 22 above; -1
// outside. The combination is core | voice << 1.
int32_t UtilGetVoiceFromIndex(int32_t index);
int32_t UtilGetCoreFromIndex(int32_t index);
int32_t UtilGetVoiceCoreCombo(int32_t index);

// 0, or 1 with its line when the thread or the semaphore cannot be made.
int32_t InitVoiceSystem();
// Ends and deletes the voice thread, deletes the voice and key-switch
// semaphores. 0, or 1 with a line per failure.
int32_t ShutdownVoiceSystem();
// Command 0x8400 on the server thread: a packet still waiting is applied
// first, then the new one is taken over. 0.
int32_t RPC_TransferVoiceCmdPacket(const VoicePacket& packet);

// The voice thread's body and its two steps; exposed for tests.
void __VoiceLoop(void*);
int32_t __ProcessCurrentPacket();
int32_t __AdjustVoiceVolumes();

// Load time: no thread, no semaphore, everything 0.
void ResetVoiceSystem();

}  // namespace zovaudio
