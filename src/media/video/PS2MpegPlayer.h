#pragma once
// The movie player: one MPEG program stream (".pss", video with PCM sound)
// played full screen. The main thread reads the file into a ring,
// demultiplexes it, moves the sound on to the sound processor and watches
// the first pad; the decoder thread decodes and shows the pictures. The
// play loop returns once the movie is over or was skipped.
//
// The pictures keep pace with the movie's sound: the demultiplexer takes
// sound only as fast as the sound processor plays it. With a fixed-step
// clock (FrameClock.h) sound time moves only as frames pass, so a
// pass of the loop that can do nothing until time passes lets one refresh
// of the display pass with the picture standing, as the real display would
// while the loop waits. A loop that sees no picture and no sound move on
// for kStallMs of real time ends the movie with a line naming it.
#include <cstdint>
#include <string>

#include "media/video/VideoDecoder.h"

class CAudioDecoder;
class CStallWatch;
class CVoBuf;

// The stream's read ring. Free space and readable data are totals, not
// contiguous runs: the demultiplexer follows the wrap itself.
class CPssRingBuffer {
public:
    static constexpr int32_t kSize = 0x50000;

    CPssRingBuffer() = default;
    ~CPssRingBuffer() { Free(); }
    CPssRingBuffer(const CPssRingBuffer&) = delete;
    CPssRingBuffer& operator=(const CPssRingBuffer&) = delete;

    // Memory the system will not give stops the program with its one line,
    // as every fixed need of the game does.
    void Create();
    void Free();
    // Where free space starts, and how much there is.
    uint8_t* FreeSpace(int32_t* bytes);
    void CommitWrite(int32_t bytes);
    // Where readable data starts, and how much there is.
    uint8_t* Readable(int32_t* bytes);
    void CommitRead(int32_t bytes);
    uint8_t* Data() const { return mpData; }
    int32_t Count() const { return mCount; }

private:
    uint8_t* mpData = nullptr;
    int32_t mWrite = 0;
    int32_t mCount = 0;
    int32_t mSize = kSize;
};

// The stream's source: a file on the development host, or the disc's
// streaming reads from a file's first sector.
class CPssReader {
public:
    static constexpr uint32_t kDiscSectors = 80;
    static constexpr uint32_t kDiscBanks = 5;

    // 1 when open.
    int32_t OpenHost(const char* path);
    int32_t OpenDisc(uint32_t sector, uint32_t size);
    // The bytes read (whole sectors from the disc).
    int32_t Read(uint8_t* buffer, int32_t bytes);
    void Close();
    int32_t Size() const { return mSize; }

private:
    int32_t mSize = 0;
    int mFd = -1;
    uint32_t mIopBuffer = 0;
};

class CPS2MpegPlayer : public IMovieFlags {
public:
    static constexpr int32_t kReadBytes = 0x10000;
    static constexpr uint32_t kStallMs = 5000;

    ~CPS2MpegPlayer() override;
    CPS2MpegPlayer(const CPS2MpegPlayer&) = delete;
    CPS2MpegPlayer& operator=(const CPS2MpegPlayer&) = delete;

    // The one player, made on first use; the program stops when it cannot be.
    static CPS2MpegPlayer* GetInstance();
    // The live player, or null.
    static CPS2MpegPlayer* Live();

    // 0 on success, 1 on failure.
    int32_t OpenFile(const char* path);
    // name: what the movie's lines call it (by default its sector).
    int32_t OpenSector(uint32_t sector, uint32_t size, const char* name = nullptr);
    int32_t Play();
    int32_t Stop();
    int32_t SetVolume(float volume);
    int32_t RunPlayLoop();

    // Test seam: called at the start of each pass of the play loop, before
    // the pad is read, with the pass's number (from 1).
    static void SetPassHook(void (*hook)(int32_t pass));
    // Test seam: the real time without progress after which a movie is
    // ended (0 restores kStallMs).
    static void SetStallLimitMs(uint32_t ms);

    bool IsInitialised() const { return mbInitialised; }
    bool IsPlaying() const { return mbPlaying; }
    bool HasAudio() const { return mbHasAudio; }
    int32_t Passes() const { return mPasses; }

    bool IsAudioStarted() const override { return mbAudioStarted; }
    bool IsDisplayTransfer() const override { return mbDisplayTransfer; }
    void SetDisplayTransfer(bool on) override;

private:
    CPS2MpegPlayer();
    int32_t Open(const char* path, uint32_t sector, uint32_t size, const char* name);
    // 0, or -1 after its line with everything it made released by the caller.
    int32_t InitializeAll(const char* path, uint32_t sector, uint32_t size);
    void TerminateAll();
    void ClearScreen();
    // Newly pressed buttons of pad 1 since the last pass.
    uint32_t ReadNewButtons();
    void StartAudioAndDisplay();
    // What has moved on so far: bytes read and demultiplexed, sound sent,
    // pictures decoded and shown. Equal marks mean a pass did nothing.
    uint64_t ProgressMark() const;
    // True, after the line naming the movie and the decoder's abort, once
    // the watch has seen no progress for the limit.
    bool IsStalled(CStallWatch& watch, uint64_t mark);

    static int32_t VideoCallback(const MpegStreamPacket& packet, void* player);
    static int32_t AudioCallback(const MpegStreamPacket& packet, void* player);
    static int32_t OnDisplayDone(int32_t channel);

    enum { kFrames, kFrameTags, kInputData, kInputTags, kWorkArea, kAudioBuffer, kTimestamps, kStack, kBufferCount };
    uint8_t* mpBuffers[kBufferCount] = {};
    uint32_t mInputData = 0;  // DMA-arena offsets of the input buffer
    uint32_t mInputTags = 0;
    CPssRingBuffer mRing;
    CPssReader mReader;
    CVideoDecoder* mpVideo = nullptr;
    CAudioDecoder* mpAudio = nullptr;
    CVoBuf* mpOut = nullptr;
    float mfVolume = 1.0f;  // given to each movie's audio decoder
    volatile bool mbHasAudio = false;
    bool mbInitialised = false;
    bool mbPlaying = false;
    int32_t mStreamSize = 0;
    int32_t mStreamSizeCopy = 0;
    std::string mName;
    int32_t mDmaHandler = 0;
    int32_t mDecoderThread = -1;
    int32_t mMainThread = -1;
    volatile bool mbDisplayTransfer = false;
    volatile bool mbAudioStarted = false;
    volatile int32_t mPicturesShown = 0;  // sent to the display in this play loop
    // Per play loop: the previous buttons, the pass count, and which
    // callbacks refused a packet in this pass.
    enum : uint32_t { kVideoRefused = 1, kAudioRefused = 2 };
    uint32_t mPreviousButtons = 0;
    int32_t mPasses = 0;
    uint32_t mRefused = 0;
    int64_t mBytesTaken = 0;  // read and demultiplexed in this play loop
};
