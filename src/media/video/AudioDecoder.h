#pragma once
// The playing movie's sound: the program stream's PCM stream 0, already in
// the block-transfer layout of the sound processor's sound-data input, goes
// into a ring in main memory, from there by SIF DMA into a ring in
// I/O-processor memory, which core 0 plays round and round through the
// remote sound library's block transfer. The first 40 bytes of the track
// are its header and are never played.
#include <cstdint>

#include "platform/mpeg/MpegDemux.h"

class CAudioDecoder;
// The one instance (a second construction throws 1u).
extern CAudioDecoder* mpAudioDecoder;

constexpr int32_t kAudioHeaderBytes = 40;
constexpr int32_t kAudioRingBytes = 49152;
constexpr int32_t kAudioIopBytes = 24576;
// Sound memory the decoder clears before and after a movie.
constexpr uint32_t kAudioZeroSpuAddress = 0x4000;
constexpr int32_t kAudioZeroBytes = 2048;
// What goes to the I/O processor at a time, and the PCM sub-header the
// demultiplexer leaves in front of each packet's samples.
constexpr int32_t kAudioSendUnit = 1024;
constexpr int32_t kAudioPacketHeaderBytes = 4;

class CAudioDecoder {
public:
    enum : int32_t { kWaitingForHeader = 0, kFilling = 1, kPlaying = 2, kStopping = 3 };

    CAudioDecoder();
    ~CAudioDecoder();
    CAudioDecoder(const CAudioDecoder&) = delete;
    CAudioDecoder& operator=(const CAudioDecoder&) = delete;

    // 1 when the buffers are in place (buffer: the main-memory ring of
    // ringSize bytes), 0 after the failure's line.
    int32_t audioDecCreate(uint8_t* buffer, int32_t ringSize, int32_t iopSize);
    void Release();

    // Where the next bytes go, in at most two parts.
    void GetWriteArea(uint8_t** first, int32_t* firstSize, uint8_t** second, int32_t* secondSize);
    void CommitWrite(int32_t bytes);
    bool IsIopBufferFull() const { return mIopSent >= mIopSize; }
    int32_t SendToIop();
    void StartOutput();
    void StopOutput();
    int32_t SetVolume(float volume);
    void ApplyVolume();
    // One PCM packet of the demultiplexer: 1 when taken (stored, or dropped
    // as unusable), 0 when it must wait for room.
    int32_t TakePacket(const MpegStreamPacket& packet);

    int32_t GetState() const { return mState; }
    float GetVolume() const { return mfVolume; }
    int32_t RingCount() const { return mRingCount; }
    int64_t BytesReceived() const { return mBytesReceived; }
    int64_t IopBytesSent() const { return mIopSent; }
    uint32_t IopRing() const { return mIopRing; }

private:
    void WriteVolume(int32_t value);
    void ClearSoundMemory();
    // Moves bytes from the main ring's read position into the I/O
    // processor's ring at its write position, both wrapping.
    void Transfer(int32_t bytes);

    uint8_t* mpZero = nullptr;
    int32_t mState = kWaitingForHeader;
    float mfVolume = 1.0f;
    uint8_t mHeader[kAudioHeaderBytes] = {};
    int32_t mHeaderCount = 0;
    uint8_t* mpRing = nullptr;
    int32_t mRingWrite = 0;
    int32_t mRingCount = 0;
    int32_t mRingSize = 0;
    int64_t mBytesReceived = 0;
    uint32_t mIopRing = 0;
    int32_t mIopSize = 0;
    int32_t mIopWrite = 0;
    uint32_t mPlayOffset = 0;
    int64_t mIopSent = 0;
    uint32_t mIopZero = 0;
};

// The instance, made on first use; the program stops when it cannot be.
CAudioDecoder* GetAudioDecoder();
