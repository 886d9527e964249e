#pragma once
// A stream channel's thread: it keeps the channel's two voices fed. The
// voices circle through a 32 KB buffer per track in sound memory (two 16 KB
// halves); while one half plays, the thread reads the next data from the
// disc or the host into one of two 128 KB read buffers and transfers 16 KB
// per track into the half that has just finished. An interrupt at the start
// of a half tells the thread when to refill.
#include <cstdint>

namespace zovaudio {

constexpr uint32_t kSpuHalfBytes = 0x4000;
constexpr uint32_t kCdReadBufBytes = 0x20000;
constexpr uint32_t kCdReadBufSectors = 64;

// Shared by both stream threads: at most one channel is between its wake-up
// and its next wait. -1 until the start-up creates it.
extern int32_t giMainLoopSema;

// The thread body; the argument is the channel.
void slv_StreamMainLoop(void* channel);

// Carrying out a queue taken by the full hand-off, and the part carried out
// while a block plays (RESUME, SETVOLUME, PAUSE).
void __slv_ProcessCommandQueue(uint32_t channel, uint32_t queue);
void __slv_ProcessCommandQueue2(uint32_t channel, uint32_t queue);

// Toggles the refill half, reads ahead when a read buffer is free, and
// transfers the next 16 KB per track into the refill half. A failed host
// read is tried again on the next pass, or at once when its data is due;
// when the tries run out (a disc read has made its own), the stream ends as
// an error and the program gets its stream-end notice.
void __slv_ReadAndDma(uint32_t channel, uint32_t dmaChannel, uint32_t signal);
// Fills the read buffer not playing: 0, or 1 when the read failed.
int32_t __slv_ReadNextCdReadBuf(uint32_t channel);
// Disc: sectors from the channel's next sector into the buffer; a request
// reaching the end of the file is the final read (end marks, silence fill,
// trim, the restart of a repeat). 0, or 1 on a failed read.
int32_t __slv_CdReadBuffer(uint32_t channel, uint32_t sectors, uint32_t buffer, uint32_t target, bool async);
// The same without the final read's bookkeeping (finish false): the open
// reads before it knows the headers, and finishes once it does.
int32_t ReadDiscSectors(uint32_t channel, uint32_t sectors, uint32_t buffer, uint32_t target, bool async,
                        bool finish);
// After the opening read of sectorsRead sectors into read buffer 0: when that
// was the whole file, the final read's bookkeeping with the headers known.
int32_t FinishOpeningDiscRead(uint32_t channel, uint32_t sectorsRead);
// Host: the same for bytes of the open file.
int32_t __slv_ReadBuffer(uint32_t channel, uint32_t bytes, uint32_t buffer, uint32_t target);
// The first 32 KB per track marked and sent to the voices' buffers.
int32_t __slv_StreamPreload(uint32_t channel);
// A disc stream opened at a byte offset: the read buffer from there.
int32_t __slv_PreloadAtByteOffset(uint32_t channel);
// Both voices to the loop start in the half not being refilled.
int32_t __slv_JumpToStartFromEndStream(uint32_t channel);

// Arena address of read buffer idx (0 or 1) of the channel.
uint32_t CdReadBuf(uint32_t channel, uint32_t idx);
// Where the sound data starts in a read buffer: a VBX file read by sector
// begins with its 128-byte file header, every other read with data.
uint32_t CdReadBufDataSkip(uint32_t channel);

// Load time: the main-loop semaphore and the read-failure counters.
void ResetSlaveLoop();

}  // namespace zovaudio
