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

}  // namespace zovaudio
