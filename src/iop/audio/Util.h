#pragma once
// ZOVAUDIO's utilities: byte order, the loop flags that turn each 32 KB
// stream buffer into an endless loop, silent blocks, the stream channels'
// cores and voices, and the millisecond sleep. Buffers are arena addresses.
#include <cstdint>

namespace zovaudio {

// Sound memory the module and the program may use.
constexpr uint32_t SPU_BEGIN_ADDR = 0x5010;
constexpr uint32_t SPU_END_ADDR = 0x1FFFFF;
constexpr uint32_t MAX_CHANNEL_ID = 1;

// The count bytes (at most 4) taken most significant first.
uint32_t UtilBytesToUIntMSB(const uint8_t* bytes, uint32_t count);

// Loop marks over tracks x size bytes at buffer (interleave 0 for one
// track): every flag byte cleared, then the first, second and last block of
// each track marked. START: 6, 2, 2; END: 2, 2, 3; START-END-PRE: 6, 2, 3
// after silencing the first 176 bytes of each track. Two tracks with an
// interleave below 16 are refused (no flag is written). The loop count is
// not used. 0, or 1 when refused.
int32_t AdpcmSetMarkSTART(uint32_t buffer, uint32_t size, uint32_t loopCount, uint32_t tracks, uint32_t interleave);
int32_t AdpcmSetMarkEND(uint32_t buffer, uint32_t size, uint32_t loopCount, uint32_t tracks, uint32_t interleave);
int32_t AdpcmSetMarkSTARTENDpre(uint32_t buffer, uint32_t size, uint32_t loopCount, uint32_t tracks,
                                uint32_t interleave);

// Flag byte (byte 1) of every 16-byte block set to 0.
void UtilCleanLoopPoints(uint32_t buffer, uint32_t size);
// Silent blocks: zeros with 0x0C in byte 0 of every 16-byte block.
void UtilWipeOutHeader(uint32_t buffer, uint32_t length);

// Stream channel c plays on core c, voices 22 (left) and 23 (right).
int32_t UtilGetCore(uint32_t channel);
int32_t UtilGetLeftVoice(uint32_t channel);
int32_t UtilGetRightVoice(uint32_t channel);
// 0, or 1 with its line when the core is not 0 or 1 or a voice not 0 to 23.
int32_t UtilErrCheckVoices(int32_t core, int32_t left, int32_t right);

// Delays the calling thread; a failure prints its line.
void UtilSleep(uint32_t milliseconds);

// ---------------------------------------------------------- transfers
// One semaphore per sound DMA channel (0, 1) serialises its transfers; the
// switch semaphore serialises key switches. The start-up creates them; -1
// until then.
extern int32_t giDmaSema[2];
extern int32_t giSwitchSema;

// Arena to sound memory on DMA channel 0 or 1: a size that is a multiple of
// 1024 goes as 16 equal parts, any other in one; each part is waited for by
// polling its status while yielding. 0, or 1 when the channel or the range
// (without 32-bit wrap-around) is bad or a part cannot be started.
int32_t __DmaVoiceWriteDirect(uint32_t dmaChannel, uint32_t source, uint32_t spuAddr, uint32_t size);
// The de-interleave buffer (65536 bytes in the arena, so at most 0x8000
// bytes per track go in one transfer); 0 until the load-time set-up.
constexpr uint32_t kDmaSpuBufBytes = 65536;
extern uint32_t gDmaSpuBuf;

// One transfer of a stream channel's data: size bytes per track from source
// to the left and right sound addresses. One track sends the same source to
// both; two tracks split the source's interleave blocks, even blocks left,
// odd blocks right, through gDmaSpuBuf. With signal set, success signals the
// channel's swap semaphore. 0, or 1 when refused (channel, range, a size
// that is not a multiple of the interleave size, an interleave of 0) or when
// a transfer fails.
int32_t DmaVoiceWrite(uint32_t dmaChannel, uint32_t streamChannel, uint32_t source, uint32_t leftAddr,
                      uint32_t rightAddr, uint32_t size, uint32_t signal);

// Sound memory to the arena in one transfer: 0, or 1 when refused or when it
// cannot be started.
int32_t DmaVoiceRead(uint32_t dmaChannel, uint32_t destination, uint32_t spuAddr, uint32_t size);

// Writes the core's key-on (SD_S_KON) or key-off (SD_S_KOFF) switch with the
// voice mask and sleeps 1 ms, under the switch semaphore. 0.
int32_t zovSdSetSwitch(uint32_t sdSwitch, uint32_t core, uint32_t voiceMask);
// Both voices' next addresses in one batch, read back; tried until right -
// left lies in [31120, 32784], at most 255 times: 0, or 1.
int32_t zovSdSetNAXStereo(uint32_t core, uint32_t left, uint32_t right, uint32_t leftAddr, uint32_t rightAddr);
// Clears the core's effect work area on DMA channel 0. 0.
int32_t u_ClearEffectsMem(uint32_t core, uint32_t mode);

// Loop marks for a stream channel's buffer, with the channel's track count
// and interleave size (a VAG stream: one track, interleave 0).
enum : uint32_t { kMarkStart = 0, kMarkEnd = 1, kMarkStartEndPre = 2 };
int32_t MarkAdpcmLoopPoints(uint32_t streamChannel, uint32_t type, uint32_t buffer, uint32_t size,
                            uint32_t loopCount);

// A semaphore of the module (maximum count 1) with its initial count: its
// ID, or the kernel's negative result.
int32_t UtilCreateSema(int32_t initial);
// Waits on the semaphore and names a failure; answers 0.
int32_t __WaitSema(int32_t sema);
// Signals the semaphore and names a failure; answers the kernel's result.
int32_t RaiseSemaphore(int32_t sema);

// Every global of this area back to load time.
void ResetUtilGlobals();

}  // namespace zovaudio
