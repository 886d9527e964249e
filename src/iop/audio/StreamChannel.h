#pragma once
// The record of one stream channel (0 music, 1 dialogue): what its stream
// thread and the server thread share. Channel c plays on core c, voices 22
// and 23. The read buffers lie in the arena (transfers and disc reads name
// them by address); everything else is module state.
#include <cstdint>

#include "iop/audio/StreamFormat.h"

namespace zovaudio {

constexpr uint32_t kReadBufferBytes = 393216;  // read buffer 0 at 0, 1 at 0x20000

struct StreamChannel {
    uint32_t mulCh;
    int32_t miFd;                 // host file descriptor, -1 when none
    uint32_t mulFileSectors;
    uint32_t mulFileSize;
    uint32_t mulStartLsn;
    uint32_t mulReadSector;
    uint32_t mulStreamDevice;     // 1 host file, 0 disc
    int32_t miThid;
    int32_t miIdleSema;           // wakes the stream thread
    int32_t miCmdQueueSema;
    int32_t miAnyCommandSema;
    uint32_t mulStartPauseAddr;
    uint32_t mulCurrentVOLLR;
    uint32_t mulCurrentStreamPlayID;
    char mcWorkBuffer[64];
    VbxHeader mVbxHdr;
    VagHeader mVagHdr[2];
    uint32_t mulPlayingCdReadBufIdx;
    uint32_t mulIsIopPreloaded[2];
    uint32_t mulFinalCdReadBufIdx;
    uint32_t mulStreamFinishedSendCB;
    uint32_t mulFinalSpuHalfIdx;
    uint32_t mulFinalSpuOffset;
    uint32_t mulFinalReadHasHappened;
    uint32_t mulSpuBuffL, mulSpuBuffR;
    uint32_t mulLoopCount;
    uint32_t mulInactiveSpuBuffer;
    uint32_t mulCommandQueue;
    uint32_t mulStreamState;
    StreamData mStreamData;
    uint32_t mpCdReadBuffer;      // arena address of the read buffers
    uint32_t mulSpuHalfIdx;
    uint32_t mulEndPointIntrAddr;
    uint32_t mbNextIntrEndOfStream;
    uint32_t mbSkipForwardMode;
    uint32_t mulStartByteOffset;
    uint32_t mulLoopStartOffset;
    uint32_t mulNaxJumpToLoopStart;
    uint32_t mulIRQTicks;         // interrupts counted since the stream started
    uint32_t mulFinalIRQAddr;
    uint32_t mbStreamStartedPlayback;
    uint32_t mulFailedReads;      // host reads of the next read buffer failed in a row
    char mucFileName[2][64];
    uint32_t mulStreamPlayID[2];
    uint32_t mulTempFileSize[2];
    uint32_t mulTempStartLsn[2];
    uint32_t mulTempStartByteOffset[2];
    uint32_t mulSetLoopCount[2];
    uint32_t mulSetVolume[2];
    uint32_t mulTempStartit[2];
};

extern StreamChannel gStream[2];
// Signalled when a channel's buffer half may be refilled (interrupt) or a
// transfer has finished.
extern int32_t giSwapSema[2];

// The channel's stream values. A channel above 1 prints its error line
// (getters answer 0, setters change nothing); a track other than 0 or 1
// likewise.
uint32_t StreamGetFileSize(uint32_t channel);
uint32_t StreamGetOffset(uint32_t channel);
uint32_t StreamGetPos(uint32_t channel);
int32_t StreamGetInterleaveSize(uint32_t channel);
uint32_t StreamGetNumChannels(uint32_t channel);
uint32_t StreamGetFormat(uint32_t channel);
uint32_t StreamGetPitch(uint32_t channel);
uint32_t StreamGetDataSize(uint32_t channel, uint32_t track);
void StreamSetFileSize(uint32_t channel, uint32_t value);
void StreamSetOffset(uint32_t channel, uint32_t value);
void StreamSetPos(uint32_t channel, uint32_t value);
void StreamSetInterleaveSize(uint32_t channel, int32_t value);
void StreamSetNumChannels(uint32_t channel, uint32_t value);
void StreamSetFormat(uint32_t channel, uint32_t value);
void StreamSetPitch(uint32_t channel, uint32_t value);
void StreamSetDataSize(uint32_t channel, uint32_t track, uint32_t value);

// Both records and the swap semaphores back to load time (no semaphores, no
// buffers).
void ResetStreamChannels();

}  // namespace zovaudio
