#pragma once
// The program's remote-call path to ZOVAUDIO: the binding with the start-up
// handshake and the wrapper every module command goes through. All buffers
// are static, so a call allocates nothing; one call at a time.
#include <cstdint>

#include "platform/sif/SifCmd.h"
#include "platform/sound/LibSdr.h"

namespace audioclient {

constexpr uint32_t kSendBufferBytes = 512;
constexpr uint32_t kReplyBufferBytes = 64;
constexpr int32_t kCmdHandlerEntries = 16;

// The last stream-end notice word received (command 0's data).
extern uint32_t gStreamEndWord;

// Installs the command table and the stream-end handler under the
// interrupts-off lock, sets software register 31, then binds server 0x12347,
// waiting for its registration between attempts. Answers false, giving up, when the server does
// not exist and "ZOVAUDIO" is not resident (nothing would ever serve it).
bool BindAudioServer(SifCmdHandler streamEndHandler, bool announce);
bool IsAudioServerBound();
// Forgets the binding (tests; the I/O processor's reboot).
void UnbindAudioServer();

// One module command with up to eight argument words, laid out by command:
// the eight words (32 bytes); 0x8340 words b to f and 32 bytes of the text a
// points to (128 bytes, the rest zero); 0x80D0 64 bytes from a; 0x8400 the
// b bytes at a, sent in place. Waits for the call to complete and answers
// reply word 0. Before the binding, or when the call cannot be made, nothing
// is sent and the answer is 1.
int32_t CallAudioModule(uint32_t fno, uintptr_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0,
                        uint32_t e = 0, uint32_t f = 0, uint32_t g = 0, uint32_t h = 0);

// The per-frame serve's three module calls (the voice packet's send and the
// two end-flag reads) go through these. A benchmark puts stand-ins here to
// time the client's own share of a serve apart from the module's; nothing
// else changes them.
struct ServeCalls {
    decltype(&CallAudioModule) callModule = CallAudioModule;
    decltype(&sceSdRemote) sdRemote = sceSdRemote;
};
extern ServeCalls gServeCalls;

}  // namespace audioclient
