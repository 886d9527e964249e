#pragma once
// The movie's video decoding: CVideoDecoder wraps the MPEG library's
// decoder over the video input buffer (ViBuf.h) and runs the decoder
// thread, which decodes into the output buffer's frames (VoBuf.h) and shows
// them through the GL library's image draw once the movie's audio runs.
//
// The movie player owns two flags the decoder thread reads: audio started,
// and a display transfer in flight (which the player's channel-2
// completion handler clears). It hands them over as an IMovieFlags.
#include <cstdint>

#include "platform/mpeg/LibMpeg.h"

struct SViBufTimestamp;

class IMovieFlags {
public:
    virtual ~IMovieFlags() = default;
    virtual bool IsAudioStarted() const = 0;
    virtual bool IsDisplayTransfer() const = 0;
    virtual void SetDisplayTransfer(bool on) = 0;
};

class CVideoDecoder;
// The one instance (a second construction throws 1u).
extern CVideoDecoder* mpVideoDecoder;

// The decoder's state.
enum : int32_t {
    kVideoDecoding = 0,
    kVideoAbortRequested = 1,
    kVideoEndCodeQueued = 2,
    kVideoFinished = 3,
};

// What the MPEG library needs for its decoder, and the input buffer's
// block and timestamp counts.
constexpr int32_t kVideoWorkAreaSize = 1292288;
constexpr int32_t kVideoInputBlocks = 256;
constexpr int32_t kVideoTimestamps = 512;
// The frame's room in macroblocks (40 x 28) and where it is drawn.
constexpr int32_t kVideoFrameMacroblocks = 1120;
constexpr int32_t kVideoDrawY = 40;

class CVideoDecoder {
public:
    CVideoDecoder();
    ~CVideoDecoder();
    CVideoDecoder(const CVideoDecoder&) = delete;
    CVideoDecoder& operator=(const CVideoDecoder&) = delete;

    // Makes the MPEG decoder over the work area and the input buffer over
    // data (blocks of 2048 bytes) and tags (blocks + 1), both DMA-arena
    // offsets; 0, or -1 when the library refuses.
    int32_t Create(uint8_t* workArea, int32_t workAreaSize, uint32_t data, uint32_t tags, int32_t blocks,
                   SViBufTimestamp* timestamps, int32_t capacity);
    void Delete();
    void SetMovieFlags(IMovieFlags* flags) { mpFlags = flags; }

    void RequestAbort() { mState = kVideoAbortRequested; }
    int32_t GetState() const { return mState; }
    int32_t SetState(int32_t state);
    // 1 when the sequence-end code was queued, 0 when there was no room.
    int32_t PutEndCode();
    bool IsDone();

    sceMpeg* Mpeg() { return &mMpeg; }
    // The demultiplexer's callback for video stream 0 (userData: the decoder).
    static int32_t VideoStreamCallback(const MpegStreamPacket& packet, void* userData);

    // The decoder thread's loop and its showing of a frame.
    void DecodeLoop();
    void ShowFrame();

private:
    sceMpeg mMpeg{};
    bool mbCreated = false;
    volatile int32_t mState = kVideoDecoding;
    IMovieFlags* mpFlags = nullptr;
};

// The instance, made on first use; the program stops when it cannot be.
CVideoDecoder* GetVideoDecoder();
// The decoder thread's function (argument: the video decoder).
void VideoDecoderThreadMain(void* decoder);
