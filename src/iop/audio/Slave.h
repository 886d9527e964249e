#pragma once
// What a channel's stream thread does to its voices: volume, start, stop,
// pause and resume, and the position the program asks for. Channel c plays
// on core c, left track on voice 22, right track on voice 23.
#include <cstdint>

namespace zovaudio {

// The channel as before its first stream: buffers, marks and counters back
// to their start values, stream values and headers cleared, both voices
// silent at 0x5000 (__slv_InitSpuStream). 0, or 1 with its line.
int32_t __slv_InitializeChannel(uint32_t channel);
int32_t __slv_InitSpuStream(uint32_t channel);

// The volume word to the voices: left level (bits 16..29) on the left
// voice's left side, right level (bits 0..13) on the right voice's right
// side, the other sides 0.
void __slv_SetVollrDirect(uint32_t channel, uint32_t vollr);
// Stores the word; writes it when asked and the channel is neither paused
// nor ready (a word of 0 is always written).
void __slv_SetStreamVolume(uint32_t channel, uint32_t vollr, bool writeRegisters);

// Keys both voices on at their buffers and jumps them to the start or pause
// address: 0, or 1 when the jump did not take.
int32_t __slv_StreamStart(uint32_t channel);
// Volume word, then both voices keyed off. 0.
int32_t __slv_StreamStop(uint32_t channel);
// Remembers the left voice's address, silences both voices and pauses the
// channel's interrupt. 0.
int32_t __slv_StreamPause(uint32_t channel);
// Carries out RESUME: answers SLAVE_CMD_START when the stream must still be
// started, else 0.
uint32_t __slv_MainLoop_SlaveCmdResume(uint32_t channel);

// Ends the channel's stream: when it was not idle, stops the voices, sends
// the stream-end notice with the open stream's play ID, closes a host file,
// silences the voices and disables the channel's interrupt. In every case
// the channel becomes idle, is initialised and its swap semaphore drained.
void __slv_Terminate(uint32_t channel);
// Ends a stream that failed: as above, without a notice.
void Error_TerminateStreamSendErrorToEE(uint32_t channel);
// Takes the channel's swap semaphore until it is empty: what an earlier
// stream or a wake-up left there is no refill due to the next stream.
void DrainSwapSema(uint32_t channel);

// Bytes played: tracks x ((interrupts / 2) x 0x8000 + left address - left
// buffer), plus the whole 16 KB blocks of the opening byte offset.
uint32_t slv_GetStreamPosition(uint32_t channel);

// Reopens the open stream at a byte position (queued like any open, started
// at once unless it was paused; a paused stream stays paused with its
// interrupt prepared at the second half). 0, or 1 when nothing is open, the
// position lies beyond the file or the open cannot be queued.
int32_t slv_SetStreamPosition(uint32_t channel, uint32_t position);
// Track 0's sample rate; 0 for a bad channel.
uint32_t slv_GetStreamSRate(uint32_t channel);
// The channel number plus one.
uint32_t sld_GetStreamNumChannels(uint32_t channel);

}  // namespace zovaudio
